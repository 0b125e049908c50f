// "Stop" on the main window's chip commands (the chip page and "Jednoduchý čip") right after the chip
// carried the command out: the chip's answer on the line before the cancel, between the cancel and its
// acknowledgement, just after it, or after the program stopped waiting. And a reader that never confirms
// a cancel: the window is free again at once, the user is told once, and the next command cancels first;
// closing the main window then is as prompt, and says so before the window goes.

#include "ChipTestSupport.h"
#include "StopMoments.h"

#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"
#include "app/reader/ReaderOperation.h"
#include "ui_SeznamCipuUnit.h"

#include "link/protocol.h"
#include "platform/RadioGroup.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringList>

namespace {

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const Bytes MifareId = {0xDE, 0xAD, 0xBE, 0xEF};
const Bytes ComparisonKey = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

SimChip::Key keyOf(const Bytes &bytes)
{
    SimChip::Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

Bytes bytesOf(const std::array<uint8_t, 48> &data)
{
    return Bytes(data.begin(), data.end());
}

} // namespace

class TestChipStop : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }
    bool idle() const
    {
        return form()->PrikazKod == 0 && form()->isEnabled() && !form()->Timer1->isActive() &&
               !form()->Timer2->isActive();
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : f->boxes())
            texts << box.text;
        return texts;
    }

    // Waits until command code waits for a chip on the reader.
    bool waitingFor(int code)
    {
        return QTest::qWaitFor(
            [&] { return form()->PrikazKod == code && f->sim->pendingChipCommand() == uint8_t(code); }, 5000);
    }
    // The chip arrives at the moment given, and the user presses "Stop"; true once the window is free.
    bool stopWith(Moment moment, const SimChip &chip)
    {
        if (!chipAtMoment(*f->sim, moment, chip))
            return false;
        ProgressForm->ui->BitBtn1->click();
        if (!QTest::qWaitFor([this] { return idle(); }, 4000))
            return false;
        // Whatever the reader still sends has arrived, and nothing more is said about it.
        if (!f->sim->waitUntilQuiet(std::chrono::milliseconds(3000)))
            return false;
        QTest::qWait(400);
        return idle();
    }
    void useLevel(int level)
    {
        if (level == 2)
            f->useLevel2(17);
    }
    // A reader that takes every command but never confirms a cancel until confirming is set.
    void useComparisonData(bool mifare)
    {
        ui()->CardKeyType->setItemIndex(1);
        ui()->CardKeyMemo->setPlainText(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
        ui()->PevnaCastType->setItemIndex(0);
        ui()->PevnaCastMemo->setPlainText(QStringLiteral("FIRMA"));
        ui()->TypCipuCB->setCurrentIndex(mifare ? 0 : 1);
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup()
    {
        SeznamCipuForm->hide();
        f.reset();
    }

    // "Záznam" (202): an answer that came is its success; without one, the chip may hold the record.
    void recordStoppedAfterTheChipActed_data() { addMomentRows(); }
    void recordStoppedAfterTheChipActed()
    {
        QFETCH(Moment, moment);
        QFETCH(int, level);
        useLevel(level);
        ui()->TypCipuCB->setCurrentIndex(1);
        ui()->VytvoritZaznamBtn->click();
        QVERIFY(waitingFor(202));
        QVERIFY(stopWith(moment, SimChip::desfire(DesfireId)));

        // The chip holds the record either way.
        const auto chip = f->sim->chip();
        QVERIFY(chip && chip->applications.count(1) && chip->applications.at(1).files.count(1));
        QCOMPARE(chip->applications.at(1).files.at(1),
                 Bytes(form()->ZaznamCipu.begin(), form()->ZaznamCipu.begin() + 48));
        const QString said = moment == Moment::TooLate
                                 ? chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Přečíst čip"))
                                 : QStringLiteral("Záznam vytvořen");
        QCOMPARE(boxTexts(), QStringList{said});
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    // "Přečíst čip" (187): a record that came is shown; a read without an answer ends silently.
    void readStoppedAfterTheChipActed_data() { addMomentRows(); }
    void readStoppedAfterTheChipActed()
    {
        QFETCH(Moment, moment);
        QFETCH(int, level);
        useLevel(level);
        ui()->TypCipuCB->setCurrentIndex(1);
        SimChip chip = SimChip::desfire(DesfireId);
        Bytes record(48, 0);
        record[44] = 0x10;
        record[45] = 0x27;
        chip.applications[1].files[1] = record;
        ui()->PrecistCipBtn->click();
        QVERIFY(waitingFor(187));
        QVERIFY(stopWith(moment, chip));

        QVERIFY2(f->boxes().isEmpty(), qPrintable(boxTexts().join(" | ")));
        QCOMPARE(ui()->RozsahOdEdit->text(), moment == Moment::TooLate ? QStringLiteral("0") : QStringLiteral("10000"));
    }

    // "Vytvořit čip" on a DESFire chip stopped while the card key changes (52): a change that came is said,
    // and the chain goes no further.
    void simpleChipStoppedAtTheCardKey_data() { addMomentRows(); }
    void simpleChipStoppedAtTheCardKey()
    {
        QFETCH(Moment, moment);
        QFETCH(int, level);
        useLevel(level);
        useComparisonData(false);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->removeChipOn([](const Frame &frame) { return isChipCommand(frame) && frame[6] == 52; });
        ui()->JednoduchyBtn->click();
        QVERIFY(waitingFor(52));
        QVERIFY(stopWith(moment, SimChip::desfire(DesfireId)));

        QCOMPARE(f->sim->chip()->cardKey, keyOf(ComparisonKey));
        QCOMPARE(boxTexts(), QStringList{moment == Moment::TooLate
                                             ? chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Ověřit čip"))
                                             : chipoutcome::cardKeyChanged()});
        for (const auto &[command, code] : receivedShortCommands(*f->sim))
            QVERIFY(command != 44 || code != 202);
        QVERIFY(ui()->ZaznamVytvorenLabel->isHidden());
    }

    // "Vytvořit čip" stopped while the record is written (202), on a DESFire chip whose card key the chain
    // has changed and on a MIFARE chip: a record that came shows "Záznam vytvořen".
    void simpleChipStoppedAtTheRecord_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("mifare");
        for (bool mifare : {false, true}) {
            for (int level : {1, 2}) {
                const QByteArray suffix =
                    QByteArray(mifare ? ", MIFARE" : ", DESFire") + ", level " + QByteArray::number(level);
                QTest::newRow("before the cancel" + suffix) << Moment::Before << level << mifare;
                QTest::newRow("during the cancel" + suffix) << Moment::During << level << mifare;
                QTest::newRow("after the cancel" + suffix) << Moment::After << level << mifare;
                QTest::newRow("too late" + suffix) << Moment::TooLate << level << mifare;
            }
        }
    }
    void simpleChipStoppedAtTheRecord()
    {
        QFETCH(Moment, moment);
        QFETCH(int, level);
        QFETCH(bool, mifare);
        useLevel(level);
        useComparisonData(mifare);
        // The chip as the chain leaves it before the record: a DESFire chip opens with the comparison key.
        SimChip chip = mifare ? SimChip::mifare(MifareId) : SimChip::desfire(DesfireId);
        if (!mifare) {
            chip.cardKey = keyOf(ComparisonKey);
            chip.cardKeyType = 4;
        }
        f->sim->putChip(mifare ? chip : SimChip::desfire(DesfireId));
        f->sim->removeChipOn([](const Frame &frame) { return isChipCommand(frame) && frame[6] == 202; });
        ui()->JednoduchyBtn->click();
        QVERIFY(waitingFor(202));
        QVERIFY(stopWith(moment, chip));

        const SimChip after = *f->sim->chip();
        const Bytes record = simpleChipRecord("FIRMA");
        if (mifare)
            QCOMPARE(bytesOf(after.sectors.at(4).data), record);
        else
            QCOMPARE(after.applications.at(1).files.at(1), record);
        if (moment == Moment::TooLate) {
            QStringList said;
            if (!mifare)
                said << chipoutcome::cardKeyChanged();
            said << chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Ověřit čip"));
            QCOMPARE(boxTexts(), QStringList{said.join("\r\n")});
            QVERIFY(ui()->ZaznamVytvorenLabel->isHidden());
        } else {
            QVERIFY2(f->boxes().isEmpty(), qPrintable(boxTexts().join(" | ")));
            QVERIFY(ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet));
        }
    }

    // A reader that takes every command but never confirms a cancel: "Stop" frees the window within the
    // cancel's budget, the user is told once, and the next command first sends the cancel again.
    void cancelNeverConfirmed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("Záznam") << "VytvoritZaznamBtn" << 202;
        QTest::newRow("Přečíst čip") << "PrecistCipBtn" << 187;
    }
    void cancelNeverConfirmed()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        auto confirming = std::make_shared<std::atomic<bool>>(false);
        neverConfirmCancels(*f->sim, confirming);
        ui()->TypCipuCB->setCurrentIndex(1);
        form()->findChild<QPushButton *>(button)->click();
        QVERIFY(waitingFor(code));

        StillTimes still;
        QElapsedTimer clock;
        clock.start();
        still.start();
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(still.waitNoting([&] { return idle(); }, 10000));
        const qint64 ms = clock.elapsed();
        qInfo("chip page: %lld ms from Stop to a usable window, the reader never confirming the cancel", ms);
        QVERIFY2(ms < StopWithinMs, qPrintable(QString::number(ms)));
        // The windows repainted all the while.
        const qint64 longestStill = still.longest();
        QVERIFY2(longestStill < timings::LongestStillMs, qPrintable(QString::number(longestStill)));
        QVERIFY(!ProgressForm->isVisible());
        QTest::qWait(500);
        QVERIFY(!ProgressForm->isVisible());

        QStringList said;
        if (code == 202)
            said << chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Přečíst čip"));
        said << chipoutcome::cancelNotConfirmed();
        QCOMPARE(boxTexts(), QStringList{said.join("\r\n")});
        QVERIFY(cancelPending());

        // The next command, once the acknowledgements the unconfirmed cancels were owed can no longer come
        // (else the retry must outnumber them within its budget, which a loaded machine may not give),
        // begins with the cancel, which the reader now takes.
        QTest::qWait(LATE_REPLY_MS);
        *confirming = true;
        f->sim->clearReceived();
        f->boxes().clear();
        f->sim->putChip(SimChip::desfire(DesfireId));
        ui()->PrecistCipBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return idle(); }, 5000));
        const auto commands = receivedShortCommands(*f->sim);
        QVERIFY(!commands.empty());
        QCOMPARE(int(commands.front().first), protocol::CancelChipCommand);
        QVERIFY(!cancelPending());
    }

    // The main window closed while a chip command is armed (its own, or the chip list's listing) and the
    // reader never confirms the cancel: the window goes within the promise, the windows repaint while the
    // cancel runs, and the user is told before the window goes. Closed while the command waits for a chip,
    // or while a slow reader's acknowledgement of the arm is awaited (the close then runs once the start
    // has unwound).
    void closedWhileTheCancelIsNeverConfirmed_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("duringTheArm");
        QTest::newRow("Záznam") << protocol::ChipCreateRecord << false;
        QTest::newRow("Záznam, during the arm") << protocol::ChipCreateRecord << true;
        QTest::newRow("Přečíst čip") << protocol::ChipReadRecord << false;
        QTest::newRow("Přečíst čip, during the arm") << protocol::ChipReadRecord << true;
        QTest::newRow("chip list's Přidávat") << protocol::ChipReadName << false;
    }
    void closedWhileTheCancelIsNeverConfirmed()
    {
        QFETCH(int, code);
        QFETCH(bool, duringTheArm);
        neverConfirmCancels(*f->sim);
        if (duringTheArm) {
            f->sim->setAnswerDelay(150);
            f->sim->setBusy(250, 20);
        }
        ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
        const BoxesBesideTheWindow boxes;
        QSignalSpy closed(form(), &TKardimoPN512Form::Closed);

        // The user's close comes as the window manager's does, through the event loop.
        QElapsedTimer clock;
        const auto closeNow = [&] {
            clock.start();
            QMetaObject::invokeMethod(form(), &QWidget::close, Qt::QueuedConnection);
        };
        const std::function<void()> serveWindows = ProcessMessagesHook;
        ProcessMessagesHook = [&] {
            if (duringTheArm && !clock.isValid() && ReaderOperation::inStepOf(nullptr) &&
                f->sim->pendingChipCommand() == uint8_t(code))
                closeNow();
            serveWindows();
        };
        const auto restore = qScopeGuard([&] { ProcessMessagesHook = serveWindows; });
        StillTimes still;
        still.start();
        if (code == protocol::ChipReadName) {
            SeznamCipuForm->show();
            SeznamCipuForm->ui->PridavatBtn->click();
            QVERIFY(QTest::qWaitFor([&] { return f->sim->pendingChipCommand() == uint8_t(code); }, 5000));
        } else {
            (code == protocol::ChipCreateRecord ? ui()->VytvoritZaznamBtn : ui()->PrecistCipBtn)->click();
            if (!duringTheArm)
                QVERIFY(waitingFor(code));
        }
        if (!duringTheArm)
            closeNow();
        QVERIFY(clock.isValid());
        QVERIFY(still.waitNoting([&] { return !closed.isEmpty(); }, 10000));
        const qint64 ms = clock.elapsed();
        QVERIFY(stopKeptItsPromise("close, the reader never confirming the cancel", ms, still.longest()));
        // Said in Stop's words, while the window was still there.
        const int32_t own = code == protocol::ChipReadName ? 0 : code;
        QCOMPARE(boxTexts(), QStringList{chipoutcome::stopped(own, false, chipoutcome::readChipButton())});
        QVERIFY(boxes.shownWithTheWindow());
        QCOMPARE(closed.size(), 1);
        QVERIFY(!form()->isVisible());
    }
};

QTEST_MAIN(TestChipStop)
#include "tst_chip_stop.moc"
