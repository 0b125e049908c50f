// "Stop" in the card wizard and "Zastavit" in the chip list right after the chip carried the command out:
// the chip's answer before, during or just after the cancel is the command's outcome; after the program
// stopped waiting it is passed over, and a command that changes the chip says that it may have. And a
// reader that never confirms a cancel: the window is free again at once and the user is told once.

#include "StopMoments.h"
#include "WizardTestSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"
#include "ui_SeznamCipuUnit.h"

#include "platform/StringGrid.h"
#include "sim/SimConsole.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const QString MayHaveBeenCarriedOut = chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Přečíst čip"));

SimChip namedChip()
{
    return withHolderName(*parseSimChip("6:04A1B2C3D4E5F6"), "Jan Novák");
}

} // namespace

class TestStopWizardChipList : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TSeznamCipuForm *list() const { return SeznamCipuForm; }
    StringGrid *grid() const { return list()->ui->SeznamSG; }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : f->boxes())
            texts << box.text;
        return texts;
    }

    // Whatever the reader still sends has arrived, and the program had the time to say anything about it.
    bool quiet()
    {
        const bool done = f->sim->waitUntilQuiet(std::chrono::milliseconds(3000));
        QTest::qWait(400);
        return done;
    }
    void useLevel(int level)
    {
        if (level == 2)
            f->useLevel2(23);
    }
    bool wizardIdle() const { return wizard()->PrikazKod == 0 && wizard()->isEnabled(); }
    // The list shown (not modally, so that the test goes on) and listing DESFire chips.
    void startListing()
    {
        f->ui()->TypCipuCB->setCurrentIndex(1);
        QTimer::singleShot(0, list(), [this] { list()->reject(); });
        f->ui()->SeznamCipuBtn->click();
        list()->show();
        list()->ui->PridavatBtn->click();
        QCOMPARE(list()->PrikazKod, 176);
        QVERIFY(QTest::qWaitFor([this] { return f->sim->pendingChipCommand() == 176; }, 3000));
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup()
    {
        list()->hide();
        f.reset();
    }

    // The wizard's "Změnit klíč karty" (51) and "Vytvořit záznam" (202).
    void wizardStoppedAfterTheChipActed_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("code");
        for (int code : {51, 202}) {
            for (int level : {1, 2}) {
                const QByteArray suffix = ", " + QByteArray::number(code) + ", level " + QByteArray::number(level);
                QTest::newRow("before the cancel" + suffix) << Moment::Before << level << code;
                QTest::newRow("during the cancel" + suffix) << Moment::During << level << code;
                QTest::newRow("after the cancel" + suffix) << Moment::After << level << code;
                QTest::newRow("too late" + suffix) << Moment::TooLate << level << code;
            }
        }
    }
    void wizardStoppedAfterTheChipActed()
    {
        QFETCH(Moment, moment);
        QFETCH(int, level);
        QFETCH(int, code);
        useLevel(level);
        const Bytes newCardKey =
            padded({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7});
        openWizard(true);
        setHexKey(wui()->NovyKlicKartyMemo, wui()->NovyKlicKartyGroup, newCardKey);
        wui()->AuthenticationKeyNewCB->setCurrentIndex(3); // AES
        QVERIFY(walkToTheEnd());
        (code == 51 ? wui()->ZmenitKlicKartyBtn : wui()->VytvoritZaznamBtn)->click();
        QVERIFY(QTest::qWaitFor([&] { return f->sim->pendingChipCommand() == uint8_t(code); }, 5000));
        QVERIFY(chipAtMoment(*f->sim, moment, SimChip::desfire(DesfireId)));
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(QTest::qWaitFor([this] { return wizardIdle(); }, 4000));
        QVERIFY(quiet());
        QVERIFY(wizardIdle());

        const SimChip chip = *f->sim->chip();
        if (code == 51)
            QCOMPARE(Bytes(chip.cardKey.begin(), chip.cardKey.end()), newCardKey);
        else
            QVERIFY(chip.applications.count(1));
        QLabel *label = code == 51 ? wui()->KlicZmenenLabel : wui()->ZaznamVytvorenLabel;
        if (moment == Moment::TooLate) {
            QCOMPARE(boxTexts(), QStringList{MayHaveBeenCarriedOut});
            QVERIFY(label->isHidden());
            QCOMPARE(wizard()->cardKeyUnknown, code == 51);
        } else {
            QVERIFY2(f->boxes().isEmpty(), qPrintable(boxTexts().join(" | ")));
            QVERIFY(label->isVisible());
            QVERIFY(!wizard()->cardKeyUnknown);
        }
    }

    // "Zastavit" in the chip list (176), or the list closed: a chip whose name came is listed; after that,
    // silence.
    void chipListStoppedAfterTheChipActed_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("close");
        for (bool close : {false, true}) {
            for (int level : {1, 2}) {
                const QByteArray suffix =
                    (close ? ", closed" : ", Zastavit") + QByteArray(", level ") + QByteArray::number(level);
                QTest::newRow("before the cancel" + suffix) << Moment::Before << level << close;
                QTest::newRow("during the cancel" + suffix) << Moment::During << level << close;
                QTest::newRow("after the cancel" + suffix) << Moment::After << level << close;
                QTest::newRow("too late" + suffix) << Moment::TooLate << level << close;
            }
        }
    }
    void chipListStoppedAfterTheChipActed()
    {
        QFETCH(Moment, moment);
        QFETCH(int, level);
        QFETCH(bool, close);
        useLevel(level);
        startListing();
        list()->Timer1->stop(); // the ticks would take an answer in time
        QVERIFY(chipAtMoment(*f->sim, moment, namedChip()));
        if (close)
            list()->reject();
        else
            list()->ui->ZastavitBtn->click();
        QCOMPARE(list()->PrikazAdresa, 0);
        QCOMPARE(list()->isVisible(), !close);
        QVERIFY(quiet());

        QVERIFY2(f->boxes().isEmpty(), qPrintable(boxTexts().join(" | ")));
        if (moment == Moment::TooLate) {
            QCOMPARE(grid()->RowCount(), 1);
        } else {
            QCOMPARE(grid()->RowCount(), 2);
            QCOMPARE(grid()->Cells(2, 1), QStringLiteral("Jan Novák"));
        }
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    // The chip answered just before the stop, and the login that asks for its ID is refused: "Zastavit"
    // says so, as a tick would; closing the list says nothing, for the user has left it.
    void chipListIdLoginRefusedAtTheStop_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("close");
        QTest::newRow("Zastavit, level 1") << 1 << false;
        QTest::newRow("Zastavit, level 2") << 2 << false;
        QTest::newRow("closed, level 1") << 1 << true;
        QTest::newRow("closed, level 2") << 2 << true;
    }
    void chipListIdLoginRefusedAtTheStop()
    {
        QFETCH(int, level);
        QFETCH(bool, close);
        useLevel(level);
        startListing();
        list()->Timer1->stop();
        QVERIFY(chipAtMoment(*f->sim, Moment::During, namedChip()));
        f->sim->setPassword("jine heslo");
        if (close)
            list()->reject();
        else
            list()->ui->ZastavitBtn->click();
        QVERIFY(quiet());

        QCOMPARE(boxTexts(), close ? QStringList{} : QStringList{QStringLiteral("Přístup zamítnut")});
        QCOMPARE(grid()->RowCount(), 1);
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    // A reader that never confirms a cancel: the wizard's Stop, the list's "Zastavit" and "Konec" are
    // done within the cancel's budget, and the user is told once.
    void wizardCancelNeverConfirmed()
    {
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isCancel(frame))
                return std::vector<Frame>{};
            return std::nullopt;
        });
        openWizard(true);
        QVERIFY(walkToTheEnd());
        wui()->VytvoritZaznamBtn->click();
        QVERIFY(QTest::qWaitFor([&] { return f->sim->pendingChipCommand() == 202; }, 5000));
        StillTimes still;
        QElapsedTimer clock;
        clock.start();
        still.start();
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(still.waitNoting([&] { return wizardIdle(); }, 10000));
        const qint64 ms = clock.elapsed();
        QVERIFY(stopKeptItsPromise("wizard, the reader never confirming the cancel", ms, still.longest()));
        QTest::qWait(500);
        QVERIFY(!ProgressForm->isVisible());
        QCOMPARE(boxTexts(), QStringList{MayHaveBeenCarriedOut + "\r\n" + chipoutcome::cancelNotConfirmed()});
        QVERIFY(cancelPending());
    }

    void chipListCancelNeverConfirmed()
    {
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isCancel(frame))
                return std::vector<Frame>{};
            return std::nullopt;
        });
        startListing();
        StillTimes still;
        QElapsedTimer clock;
        clock.start();
        still.start();
        list()->ui->ZastavitBtn->click();
        const qint64 stopMs = clock.elapsed();
        qInfo("chip list: %lld ms from \"Zastavit\" to a usable window, the reader never confirming the cancel",
              stopMs);
        QVERIFY2(stopMs < StopWithinMs, qPrintable(QString::number(stopMs)));
        // The windows repainted all the while.
        const qint64 longestStill = still.longest();
        QVERIFY2(longestStill < timings::LongestStillMs, qPrintable(QString::number(longestStill)));
        QCOMPARE(boxTexts(), QStringList{chipoutcome::cancelNotConfirmed()});
        QVERIFY(!list()->Timer1->isActive());
        QVERIFY(cancelPending());

        // "Konec" after that says nothing more; listing again and closing is as prompt.
        clock.restart();
        list()->reject();
        qInfo("chip list: %lld ms for \"Konec\" after the unconfirmed cancel", clock.elapsed());
        QCOMPARE(f->boxes().size(), 1);
        list()->show();
        list()->ui->PridavatBtn->click();
        QCOMPARE(list()->PrikazKod, 176);
        clock.restart();
        list()->reject();
        const qint64 closeMs = clock.elapsed();
        qInfo("chip list: %lld ms for \"Konec\" while listing, the reader never confirming the cancel", closeMs);
        QVERIFY2(closeMs < StopWithinMs, qPrintable(QString::number(closeMs)));
        QCOMPARE(f->boxes().size(), 2);
        QCOMPARE(f->boxes().last().text, chipoutcome::cancelNotConfirmed());
    }

    // "Zastavit" while the cycle sends 176 again and waits for the reader, which takes none of those tries:
    // one cancel, for the runs of every send, ends the cycle, so a reader that never confirms it costs one
    // cancel's budget, not one for each send (the user told once).
    void chipListStoppedWhileTheCommandGoesAgain_data()
    {
        QTest::addColumn<bool>("confirms");
        QTest::newRow("cancel confirmed") << true;
        QTest::newRow("cancel never confirmed") << false;
    }
    void chipListStoppedWhileTheCommandGoesAgain()
    {
        QFETCH(bool, confirms);
        startListing();
        list()->Timer1->stop();
        for (int t = 0; t < 10; ++t) {
            list()->Timer1Timer();
            list()->Timer1->stop();
        }
        QCOMPARE(list()->PocetCyklu, 10);
        f->sim->clearReceived();
        std::atomic<bool> sentAgain = false;
        f->sim->setResponder([&sentAgain, confirms](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                sentAgain = true;
            if (isChipCommand(frame) || (isCancel(frame) && !confirms))
                return std::vector<Frame>{};
            return std::nullopt;
        });
        QElapsedTimer clock;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!sentAgain)
                return;
            watch.stop();
            clock.start();
            list()->ui->ZastavitBtn->click();
        });
        watch.start();
        list()->Timer1Timer();
        QVERIFY(clock.isValid());
        const qint64 stopMs = clock.elapsed();
        qInfo("chip list: %lld ms from \"Zastavit\" during a send of 176 again to a usable window", stopMs);
        QVERIFY2(stopMs < StopWithinMs, qPrintable(QString::number(stopMs)));
        QCOMPARE(list()->PrikazKod, 0);
        QCOMPARE(list()->PrikazAdresa, 0);
        QVERIFY(!list()->Timer1->isActive());
        if (confirms) {
            QVERIFY(quiet());
            QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
            QCOMPARE(boxTexts(), QStringList());
            QVERIFY(!cancelPending());
        } else {
            QCOMPARE(boxTexts(), QStringList{chipoutcome::cancelNotConfirmed()});
            QVERIFY(cancelPending());
        }
    }
};

QTEST_MAIN(TestStopWizardChipList)
#include "tst_stop_wizard_chiplist.moc"
