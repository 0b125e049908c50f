// The answer poll of a pending chip command: scripted answers of the reader, Stop and the time window.

#include "ChipTestSupport.h"

#include "link/protocol.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using platform::MsgDlgType;

// A name frame: [4, 255, 1, L, 0, n, 1, 0, name bytes...].
Frame nameFrame(uint8_t n, const Bytes &bytes)
{
    // The four fixed bytes come before the name bytes, which are copied unchanged, so trailing
    // zeros in bytes stay in the frame; nameFrame(7, {0x41, 0x42, 0x43, 0, 0}) gives a payload of
    // 9 bytes.
    Bytes payload = {0, n, 1, 0};
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return ReaderSim::makeFrame(4, payload);
}

// A record answer to 187: byte 9 plain (0), then the 48 record bytes.
Frame recordAnswer(const Bytes &record)
{
    // The leading plain byte plus a 48-byte record makes 49 data bytes, which is why the other
    // tests pass Bytes(49, 0) as an all-zero record answer.
    Bytes data = {0};
    data.insert(data.end(), record.begin(), record.end());
    return chipAnswer(187, 0, data);
}

// The mask bytes are consistent with row r sitting in byte 24 + (r - 1) / 8, bit (r - 1) % 8. With
// 0x05 in byte 24, rows 1 and 3 are set, and 0x80 in byte 38 sets row 120. Bytes 40 to 43 become
// the from and to times, 8:05 to 17:30. Bytes 44 and 45 (0x10, 0x27) read little-endian as 0x2710
// = 10000, and 0xFFFF gives 65535.
Bytes sampleRecord()
{
    Bytes record(48, 0);
    const char fixed[] = "ABC";
    std::copy(fixed, fixed + 3, record.begin());
    record[24] = 0x05; // permissions 1 and 3
    record[38] = 0x80; // permission 120
    record[39] = 0x41;
    record[40] = 8;
    record[41] = 5;
    record[42] = 17;
    record[43] = 30;
    record[44] = 0x10;
    record[45] = 0x27;
    record[46] = 0xFF;
    record[47] = 0xFF;
    return record;
}

} // namespace

// Each test slot gets a fresh ChipWindowFixture in init and drops it in cleanup, so simulator
// state, boxes and queued answers never carry over between tests.
class TestChipAnswers : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    // Every chip command is acknowledged and answered with the frames given (none: no chip yet).
    void answerChipCommandsWith(std::vector<Frame> answers)
    {
        // Frames that are not chip commands get nullopt rather than an empty list;
        // cancelNotAcknowledgedGoesAgainWithinItsTime returns an empty list to leave a frame
        // unanswered.
        f->sim->setResponder([answers](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (!isChipCommand(frame))
                return std::nullopt;
            // The acknowledgement goes first and the scripted answers follow in order. With an
            // empty answers list the command is only acknowledged, which looks like a reader with
            // no chip on it.
            std::vector<Frame> all{acknowledgement(frame)};
            all.insert(all.end(), answers.begin(), answers.end());
            return all;
        });
    }
    void clickRead() { form()->findChild<QPushButton *>("PrecistCipBtn")->click(); }
    // All three conditions are needed: the command code cleared, the window enabled again and
    // Timer1 stopped. Checking fewer could pass while the answer poll is still running.
    bool idle() const { return form()->PrikazKod == 0 && form()->isEnabled() && !form()->Timer1->isActive(); }
    // Returns an empty string when no box was shown, so comparisons against it fail readably
    // instead of touching an empty list.
    QString lastBoxText() const { return f->boxes().isEmpty() ? QString() : f->boxes().last().text; }

private slots:
    // Index 1 of TypCipuCB is the same choice that useDesfire selects in the command tests, so
    // every test here runs a DESFire read unless it changes the combo.
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
        ui()->TypCipuCB->setCurrentIndex(1);
    }
    void cleanup() { f.reset(); }

    void recordFillsThePage()
    {
        // The name bytes end in two zeros, and the name field must show only "ABC". Page 0 is
        // selected first so the read can be seen switching to CipSheet, and the key memo is set so
        // the test can check that the read leaves it alone.
        answerChipCommandsWith({recordAnswer(sampleRecord()), nameFrame(7, {0x41, 0x42, 0x43, 0, 0})});
        ui()->PageControl1->setCurrentIndex(0);
        ui()->CipKlicMemo->setPlainText("kept");
        clickRead();
        QTRY_VERIFY(idle());
        QVERIFY(f->boxes().isEmpty());
        QCOMPARE(ui()->PevnaCipMemo->toPlainText(), QStringLiteral("ABC"));
        QCOMPARE(ui()->PovoleneDnyEdit->text(), QStringLiteral("17"));
        QCOMPARE(ui()->OdHodEdit->text(), QStringLiteral("8"));
        QCOMPARE(ui()->OdMinEdit->text(), QStringLiteral("5"));
        QCOMPARE(ui()->DoHodEdit->text(), QStringLiteral("17"));
        QCOMPARE(ui()->DoMinEdit->text(), QStringLiteral("30"));
        QCOMPARE(ui()->RozsahOdEdit->text(), QStringLiteral("10000"));
        QCOMPARE(ui()->RozsahDoEdit->text(), QStringLiteral("65535"));
        // Rows 1 to 120 are checked one by one; only rows 1, 3 and 120 come from set bits in
        // sampleRecord.
        for (int r = 1; r <= 120; ++r)
            QCOMPARE(ui()->MaskaSG->Cells(1, r), QString(r == 1 || r == 3 || r == 120 ? "1" : "0"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("ABC"));
        QCOMPARE(ui()->PageControl1->currentWidget(), ui()->CipSheet);
        QCOMPARE(ui()->CipKlicMemo->toPlainText(), QStringLiteral("kept"));
        QVERIFY(!ProgressForm->isVisible());
    }

    void emptyNameAndOtherFramesBetween()
    {
        // Seven other type-4 frames keep arriving before the name: they use up none of the five waits.
        answerChipCommandsWith({recordAnswer(sampleRecord())});
        clickRead();
        // Waiting until the start command went out and the reader holds no pending command makes
        // sure the scripted frames below arrive while the window is polling, not before the
        // command starts.
        QTRY_VERIFY(f->sim->pendingChipCommand() == 0 && countShortCommand(*f->sim, protocol::StartChipCommand) == 1);
        for (int i = 0; i < 7; ++i)
            f->sim->sendFrame(ReaderSim::makeFrame(4, {0, 3, 0x96, 1, 2}), 20 + 80 * i);
        f->sim->sendFrame(nameFrame(2, {0x41, 0x42}), 20 + 80 * 7);
        // The name is set only after the click, so an empty field at the end can come only from
        // handling the name frame with n = 2.
        ui()->JmenoUzivateleEdit->setText("old");
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 3000);
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QString());
    }

    void noNameFrame()
    {
        answerChipCommandsWith({recordAnswer(sampleRecord())});
        ui()->PageControl1->setCurrentIndex(0);
        clickRead();
        // Without a name frame the poll ends with exactly one error box, and the record's fields
        // are already on the page by then.
        QTRY_VERIFY_WITH_TIMEOUT(!f->boxes().isEmpty(), 3000);
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba při čtení jména karty"));
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        // The record's fields were filled and the page shown before the box.
        QCOMPARE(ui()->PovoleneDnyEdit->text(), QStringLiteral("17"));
        QCOMPARE(ui()->PageControl1->currentWidget(), ui()->CipSheet);
        QVERIFY(idle());
    }

    void nameAnswer()
    {
        // The text stops at the first zero byte, so 'x' after it is dropped and the field reads
        // "Eva", fully selected.
        Bytes data = {0, 'E', 'v', 'a', 0, 'x'};
        answerChipCommandsWith({chipAnswer(176, 0, data)});
        form()->findChild<QPushButton *>("PrecitstJmenoBtn")->click();
        QTRY_VERIFY(idle());
        QVERIFY(f->boxes().isEmpty());
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("Eva"));
        QCOMPARE(ui()->JmenoUzivateleEdit->selectedText(), QStringLiteral("Eva"));
    }

    // Status 12 maps to a named reader error and 14 to the generic text with its number. Any code
    // other than the pending 187 counts as unsolicited whatever its status, with the code in two
    // uppercase hex digits: 202 becomes 0xCA and 5 becomes 0x05.
    void errorsOfTheAnswer_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("reader error") << 187 << 12 << QStringLiteral("Chyba při práci s kartou:Špatný typ karty");
        QTest::newRow("unknown error") << 187 << 14 << QStringLiteral("Chyba při práci s kartou:Neznámá chyba 14");
        QTest::newRow("another code") << 202 << 0 << QStringLiteral("Nevyžádaná odpověď 0xCA");
        QTest::newRow("another code, error") << 5 << 3 << QStringLiteral("Nevyžádaná odpověď 0x05");
    }
    void errorsOfTheAnswer()
    {
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, text);
        answerChipCommandsWith({chipAnswer(uint8_t(code), uint8_t(status))});
        clickRead();
        QTRY_VERIFY(!f->boxes().isEmpty());
        QCOMPARE(lastBoxText(), text);
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        QCOMPARE(f->boxes().last().buttons, platform::MsgDlgButtons(platform::mbAbort));
        QVERIFY(idle());
        QVERIFY(!ProgressForm->isVisible());
    }

    void otherFramesAreNoAnswer()
    {
        // A type-4 frame that is no chip answer is passed over; the answer after it counts.
        answerChipCommandsWith({ReaderSim::makeFrame(4, {0, 3, 0x88, 1, 2}), chipAnswer(187, 0, Bytes(49, 0))});
        clickRead();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 3000);
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba při čtení jména karty"));
    }

    void stopCancelsOnceAndFreesTheWindow()
    {
        answerChipCommandsWith({});
        clickRead();
        QVERIFY(!form()->isEnabled());
        // Pressing Stop closes the progress window at once, while the window is enabled again only
        // after the cancel has gone out, hence the QTRY for that check.
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(!ProgressForm->isVisible());
        QTRY_VERIFY(form()->isEnabled());
        QCOMPARE(form()->PrikazKod, 0);
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        // The poll ends with the wait; an answer that comes after that is passed over without a word, and
        // a read stopped says nothing.
        QVERIFY(idle());
        // This answer comes after the wait has ended; the 500 ms pause gives it time to be
        // handled, and it must raise no box and no second cancel.
        f->sim->sendFrame(chipAnswer(187, 0, Bytes(49, 0)));
        QTest::qWait(500);
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QVERIFY(idle());
    }

    void cancelNotAcknowledgedGoesAgainWithinItsTime()
    {
        int cancels = 0;
        // cancels is captured by reference and read after the run, so the count of cancel frames
        // the reader received can be checked.
        f->sim->setResponder([&cancels](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                return std::vector<Frame>{acknowledgement(frame)};
            // The first five cancels go unanswered.
            if (frame.size() == 8 && frame[0] == 3 && frame[4] == 46 && ++cancels <= 5)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        clickRead();
        ProgressForm->ui->BitBtn1->click();
        QTRY_VERIFY_WITH_TIMEOUT(form()->isEnabled(), StopWithinMs);
        QCOMPARE(cancels, 6);
        QCOMPARE(form()->PrikazKod, 0);
        QVERIFY(!ProgressForm->isVisible());
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QVERIFY(!cancelPending());
    }

    void noChipEndsSilentlyAfterTheWindow()
    {
        answerChipCommandsWith({});
        clickRead();
        // The window's length is Gauge1's maximum; a short one keeps the test quick.
        ProgressForm->ui->Gauge1->SetMaxValue(600);
        QTRY_VERIFY(ProgressForm->ui->Gauge1->Progress() > 0);
        QVERIFY(ProgressForm->ui->Gauge1->Progress() <= 600);
        QVERIFY(!form()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressForm->isVisible(), 3000);
        QVERIFY(idle());
        QVERIFY(f->boxes().isEmpty());
        // The reader is told that nobody waits any more.
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    void wfcdoneEndsThePendingCommand_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        // Error gets Abort and Information and Warning get OK. Custom is given 0 buttons, which
        // the test takes to mean that no box is shown at all.
        QTest::newRow("error") << int(MsgDlgType::Error) << int(platform::mbAbort);
        QTest::newRow("information") << int(MsgDlgType::Information) << int(platform::mbOK);
        QTest::newRow("warning") << int(MsgDlgType::Warning) << int(platform::mbOK);
        QTest::newRow("custom") << int(MsgDlgType::Custom) << 0;
    }
    void wfcdoneEndsThePendingCommand()
    {
        QFETCH(int, type);
        QFETCH(int, buttons);
        // The state of a running command is built by hand, so WFCDONE is checked on its own: it
        // must clear address and code, stop both timers, enable the window and hide the progress
        // window.
        form()->PrikazAdresa = 1;
        form()->PrikazKod = 187;
        form()->Timer1->start();
        form()->Timer2->start();
        form()->setEnabled(false);
        ProgressForm->show();
        form()->WFCDONE(MsgDlgType(type), QStringLiteral("text"));
        QCOMPARE(form()->PrikazAdresa, 0);
        QVERIFY(idle());
        QVERIFY(!form()->Timer2->isActive());
        QVERIFY(!ProgressForm->isVisible());
        if (buttons == 0) {
            QVERIFY(f->boxes().isEmpty());
        } else {
            QCOMPARE(f->boxes().size(), 1);
            QCOMPARE(f->boxes()[0].text, QStringLiteral("text"));
            QCOMPARE(int(f->boxes()[0].type), type);
            QCOMPARE(int(f->boxes()[0].buttons), buttons);
        }
    }

    void createdLabelHidden()
    {
        auto label = ui()->ZaznamVytvorenLabel;
        label->show();
        // The index flips between 0 and 1 so the page always changes. The label is shown again
        // before each of the four triggers, so each hide comes from that trigger alone.
        ui()->PageControl1->setCurrentIndex(ui()->PageControl1->currentIndex() == 0 ? 1 : 0);
        QVERIFY(label->isHidden());
        label->show();
        ui()->PridatDoSeznamuCB->toggle();
        QVERIFY(label->isHidden());
        label->show();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(ui()->JednoduchyCipSheet, &press);
        QVERIFY(label->isHidden());
        label->show();
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(ui()->JCCardNameEdit, &focus);
        QVERIFY(label->isHidden());
    }
};

QTEST_MAIN(TestChipAnswers)
#include "tst_chip_answers.moc"
