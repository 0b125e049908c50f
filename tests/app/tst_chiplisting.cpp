// The chip list's listing cycle against the simulated reader: chips presented one after another, the
// re-send rule, "Zastavit" and closing in the middle of a tick, and the main window's "Seznam čipů".

#include "ChipTestSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "ui_SeznamCipuUnit.h"

#include "link/protocol.h"
#include "platform/StringGrid.h"
#include "sim/SimConsole.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <QLabel>

#include <atomic>
#include <sys/resource.h>

namespace {

constexpr int MifareItem = 0;
constexpr int DesfireItem = 1;

size_t countListCommands(const ReaderSim &sim)
{
    size_t count = 0;
    for (const auto &[command, parameter] : receivedShortCommands(sim))
        count += command == 44 && parameter == 176 ? 1 : 0;
    return count;
}

// The report of the last chip in the form that carries its type: [4, 255, 1, L, 0, n, 0x99, 0, type, ID].
Frame confirmationReport(uint8_t type, const Bytes &id)
{
    Bytes payload = {0, uint8_t(3 + id.size()), 0x99, 0, type};
    payload.insert(payload.end(), id.begin(), id.end());
    return ReaderSim::makeFrame(4, payload);
}

// The CPU time the process has used (all its threads), in milliseconds.
qint64 cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

class TestChipListing : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TSeznamCipuForm *list() const { return SeznamCipuForm; }
    StringGrid *grid() const { return list()->ui->SeznamSG; }
    QStringList row(int r) const
    {
        return {grid()->Cells(0, r), grid()->Cells(1, r), grid()->Cells(2, r), grid()->Cells(3, r)};
    }

    // "Seznam čipů" in the main window (either page's button), the list closed again as soon as it is
    // shown; true when it was shown modally.
    bool openAndCloseTheList(bool onSimpleChipPage = false)
    {
        auto modal = std::make_shared<bool>(false);
        QTimer::singleShot(0, list(), [this, modal] {
            *modal = QApplication::activeModalWidget() == list();
            list()->reject();
        });
        (onSimpleChipPage ? f->ui()->SeznamCipuBtn1 : f->ui()->SeznamCipuBtn)->click();
        return *modal;
    }
    // The list shown (not modally, so that the test goes on) and listing, with the chip parameters that
    // "Seznam čipů" prepared; the timer is left to the test when manualTicks.
    void startListing(int chipItem, bool manualTicks)
    {
        f->ui()->TypCipuCB->setCurrentIndex(chipItem);
        openAndCloseTheList();
        list()->show();
        list()->ui->PridavatBtn->click();
        QCOMPARE(list()->PrikazKod, 176);
        QCOMPARE(list()->PrikazAdresa, 1);
        QVERIFY(list()->Timer1->isActive());
        if (manualTicks)
            list()->Timer1->stop();
    }
    // One tick run by the test; the timer it switches on again is stopped.
    void tick()
    {
        list()->Timer1Timer();
        list()->Timer1->stop();
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup() { f.reset(); }

    void chipsPresentedOneAfterAnother_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("chipItem");
        QTest::newRow("MIFARE, plain") << 1 << MifareItem;
        QTest::newRow("DESFire, plain") << 1 << DesfireItem;
        QTest::newRow("MIFARE, enciphered") << 2 << MifareItem;
        QTest::newRow("DESFire, enciphered") << 2 << DesfireItem;
    }
    void chipsPresentedOneAfterAnother()
    {
        QFETCH(int, level);
        QFETCH(int, chipItem);
        f->sim->setAccessLevel(uint8_t(level));
        const bool desfire = chipItem == DesfireItem;
        const std::string type = desfire ? "6" : "1";
        const QString typeName = desfire ? QStringLiteral("DesFire") : QStringLiteral("MiFare 1k");
        list()->ui->SchrankaCB->setChecked(true);
        list()->ZDesitkoveCislo->trigger();
        QGuiApplication::clipboard()->clear();

        startListing(chipItem, false);
        QCOMPARE(KardimoPN512Form->UrovenPristupu, level);
        // The parameter block alone was loaded, as "Seznam čipů" adjusted it, enciphered at level 2.
        const auto loads = receivedLoads(*f->sim);
        QCOMPARE(loads.size(), size_t(1));
        QCOMPARE(int(loads[0].kind), 2);
        QCOMPARE(loads[0].frameLength, size_t(level == 2 ? 15 + 19 : 15 + 11));
        if (level == 1)
            QCOMPARE(int(loads[0].data[desfire ? 8 : 0]), desfire ? 2 : 4);

        QCOMPARE(runConsoleCommand(*f->sim, "chip " + type + ":04A1B2C3D4E5F6 Jan Novák"), std::string());
        QTRY_COMPARE_WITH_TIMEOUT(grid()->RowCount(), 2, 5000);
        QCOMPARE(row(1), QStringList({typeName, "3285509622", "Jan Novák", "04A1B2C3D4E5F6"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("04A1B2C3D4E5F6"));
        f->sim->removeChip();

        QCOMPARE(runConsoleCommand(*f->sim, "chip " + type + ":11223344 Eva Malá"), std::string());
        QTRY_COMPARE_WITH_TIMEOUT(grid()->RowCount(), 3, 5000);
        QCOMPARE(row(2), QStringList({typeName, "0287454020", "Eva Malá", "11223344"}));
        QCOMPARE(grid()->currentRow() + 1, 2);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("11223344"));
        f->sim->removeChip();

        // The first chip once more: no new row, the listed one selected.
        QCOMPARE(runConsoleCommand(*f->sim, "chip " + type + ":04A1B2C3D4E5F6 Jiné jméno"), std::string());
        QTRY_COMPARE_WITH_TIMEOUT(grid()->currentRow() + 1, 1, 5000);
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(row(1), QStringList({typeName, "3285509622", "Jan Novák", "04A1B2C3D4E5F6"}));
        QVERIFY(f->boxes().isEmpty());
        QCOMPARE(countShortCommand(*f->sim, 132), size_t(0));

        list()->ui->ZastavitBtn->click();
        QCOMPARE(list()->PrikazKod, 0);
        QCOMPARE(list()->PrikazAdresa, 0);
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    // Every fault of the line at once, at access level 2 with a fresh login key for each login: chips put
    // on one after another, each for as long as a person holds one, end up listed each with its own type,
    // ID and name, and nothing else is listed. The faults are drawn from fixed seeds, so that a row gives
    // the same answer on every run.
    void underEveryFaultAtOnce_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
    }
    void underEveryFaultAtOnce()
    {
        QFETCH(uint, seed);
        f->sim->setAccessLevel(2);
        startListing(DesfireItem, false);
        SimLineFaults::Random rates;
        rates.droppedAnswers = rates.lateAnswers = rates.noise = rates.busy = rates.wrongChecksums = 0.1;
        rates.seed = seed;
        f->sim->setRandomFaults(rates);
        const std::vector<std::pair<std::string, QString>> chips = {
            {"04A1B2C3D4E5F6", "Jan Novák"}, {"0411223344556677", "Eva Malá"}, {"04CAFE00BEEF01", "Petr"}};
        for (const auto &[id, name] : chips) {
            QCOMPARE(runConsoleCommand(*f->sim, "chip 6:" + id + " " + name.toStdString()), std::string());
            QTRY_VERIFY_WITH_TIMEOUT(list()->FINDHWID(QString::fromStdString(id)) != 0, 30000);
            QTest::qWait(1500);
            f->sim->removeChip();
            QTest::qWait(500);
        }
        f->sim->setRandomFaults(std::nullopt);
        QCOMPARE(grid()->RowCount(), int(chips.size()) + 1);
        for (const auto &[id, name] : chips) {
            const int r = list()->FINDHWID(QString::fromStdString(id));
            QCOMPARE(row(r), QStringList({"DesFire", QString::fromStdString(id), name, QString::fromStdString(id)}));
        }
    }

    // A name answer with a non-zero status lists the chip as "?" and gives the reader 132 with 5; a name
    // answer after which no report of the chip comes adds nothing.
    void nameNotRead()
    {
        startListing(DesfireItem, true);
        // A DESFire chip without the application of the name.
        f->sim->putChip(SimChip::desfire({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
        tick();
        QCOMPARE(grid()->RowCount(), 2);
        QCOMPARE(row(1), QStringList({"DesFire", "01020304050607", "?", "01020304050607"}));
        const auto commands = receivedShortCommands(*f->sim);
        QCOMPARE(commands.back(), std::make_pair(uint8_t(132), uint8_t(5)));
        QCOMPARE(countShortCommand(*f->sim, 132), size_t(1));
        f->sim->removeChip();

        f->sim->setLastCardReport(ReaderSim::LastCardReport::KeyExpired);
        f->sim->sendFrame(chipAnswer(176, 0, Bytes{0, 'X', 0}));
        tick();
        QCOMPARE(grid()->RowCount(), 2);
        QCOMPARE(countShortCommand(*f->sim, 132), size_t(1));
        QVERIFY(f->boxes().isEmpty());
    }

    // Command 176 goes again on the 11th tick and then every 10 ticks while no chip comes, on every tick
    // while the reader does not acknowledge it, and on the 5th tick after a chip was read.
    void resendTiming()
    {
        startListing(MifareItem, true);
        QCOMPARE(countListCommands(*f->sim), size_t(1));
        std::vector<int> sentOnTick;
        const auto runTicks = [&](int first, int last) {
            for (int t = first; t <= last; ++t) {
                const size_t before = countListCommands(*f->sim);
                tick();
                if (countListCommands(*f->sim) > before)
                    sentOnTick.push_back(t);
            }
        };
        runTicks(1, 21);
        QCOMPARE(sentOnTick, std::vector<int>({11, 21}));

        // Not acknowledged on tick 31 (all five tries lost): tried again on tick 32, then counted from
        // there.
        runTicks(22, 30);
        f->sim->dropAnswers(5);
        runTicks(31, 42);
        QCOMPARE(sentOnTick, std::vector<int>({11, 21, 31, 32, 42}));
        QCOMPARE(countListCommands(*f->sim), size_t(1 + 1 + 1 + 5 + 1 + 1));

        // A chip read on tick 43: the next 176 on tick 48.
        sentOnTick.clear();
        f->sim->putChip(withHolderName(SimChip::mifare({0xA1, 0xA2, 0xA3, 0xA4}), "Petr"));
        runTicks(43, 43);
        QCOMPARE(grid()->RowCount(), 2);
        f->sim->removeChip();
        runTicks(44, 58);
        QCOMPARE(sentOnTick, std::vector<int>({48, 58}));
        QCOMPARE(list()->PrikazKod, 176);
    }

    // "Zastavit" while a tick waits for the reader: that tick adds nothing and sends nothing again, and
    // the timer stays off. The name answer that comes just after the cancel is the chip read: the list
    // asks the reader which chip it was (this reader knows of none, so nothing is listed).
    void stopWhileATickWaits()
    {
        startListing(MifareItem, true);
        for (int t = 0; t < 10; ++t)
            tick();
        // The next tick would send 176 again.
        QCOMPARE(list()->PocetCyklu, 10);
        const size_t sent = countListCommands(*f->sim);
        // A busy frame keeps the tick waiting past the first pause for the GUI, where "Zastavit" comes;
        // the name answer follows after it.
        f->sim->sendFrame(ReaderSim::makeFrame(10, {0, 250}));
        f->sim->sendFrame(chipAnswer(176, 0, Bytes{0, 'A', 'n', 'n', 'a', 0}), 330);
        QTimer::singleShot(20, list(), [this] { list()->ui->ZastavitBtn->click(); });
        list()->Timer1Timer();
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(grid()->RowCount(), 1);
        QCOMPARE(countListCommands(*f->sim), sent);
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(countShortCommand(*f->sim, 14), size_t(1));
        QCOMPARE(list()->PrikazKod, 0);
        QCOMPARE(list()->PrikazAdresa, 0);
    }

    // "Zastavit" while the report of the chip is awaited: the chip read is still listed, but nothing is
    // sent again and the timer stays off. A name that could not be read is still signalled to the reader
    // at its address, though the cancel has cleared the pending command's.
    void stopWhileTheChipReportIsAwaited_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("name read") << 0 << "Ota";
        QTest::newRow("name not read") << 129 << "?";
    }
    void stopWhileTheChipReportIsAwaited()
    {
        QFETCH(int, status);
        QFETCH(QString, name);
        startListing(MifareItem, true);
        for (int t = 0; t < 10; ++t)
            tick();
        const size_t sent = countListCommands(*f->sim);
        std::atomic<bool> reportAsked = false;
        f->sim->setResponder([&reportAsked](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame.size() != 8 || frame[0] != 3 || frame[4] != 14)
                return std::nullopt;
            reportAsked = true;
            return std::vector<Frame>{acknowledgement(frame)};
        });
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!reportAsked)
                return;
            watch.stop();
            list()->ui->ZastavitBtn->click();
            f->sim->sendFrame(confirmationReport(1, {0x0A, 0x0B, 0x0C, 0x0D}));
        });
        watch.start();
        f->sim->sendFrame(chipAnswer(176, uint8_t(status), Bytes{0, 'O', 't', 'a', 0}));
        list()->Timer1Timer();
        QVERIFY(reportAsked);
        QCOMPARE(grid()->RowCount(), 2);
        QCOMPARE(row(1), QStringList({"MiFare 1k", "0A0B0C0D", name, "0A0B0C0D"}));
        QCOMPARE(list()->PrikazAdresa, 0);
        std::vector<Frame> readerSignals;
        for (const Frame &frame : f->sim->receivedFrames())
            if (frame.size() == 8 && frame[0] == 3 && frame[4] == 132)
                readerSignals.push_back(frame);
        QCOMPARE(readerSignals.size(), size_t(status == 0 ? 0 : 1));
        if (status != 0)
            QCOMPARE(readerSignals[0], ReaderSim::makeFrame(3, {132, 132, 5}, 1, 255));
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(countListCommands(*f->sim), sent);
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(list()->PrikazKod, 0);
    }

    // A cancel whose frames are lost on the line is sent again until the reader has taken it: nothing
    // stays armed that a chip put on later would answer.
    void lostCancelIsSentAgain()
    {
        startListing(MifareItem, false);
        // All five tries of the first round are lost.
        f->sim->loseRequests(5);
        list()->ui->ZastavitBtn->click();
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QVERIFY(countShortCommand(*f->sim, protocol::CancelChipCommand) > 0);
        list()->close();
        f->sim->putChip(withHolderName(SimChip::mifare({0xA1, 0xA2, 0xA3, 0xA4}), "Petr"));
        QTest::qWait(300);
        QVERIFY(f->sim->waitUntilQuiet(std::chrono::milliseconds(1000)));
        QCOMPARE(countShortCommand(*f->sim, 14), size_t(0));
        QCOMPARE(grid()->RowCount(), 1);
    }

    // A cancel that the reader never acknowledges: "Zastavit" gives up within the cancel's time and says
    // so once; closing the window sends nothing more, and the next start sends the cancel first.
    void cancelsThatAreNotAcknowledged()
    {
        startListing(MifareItem, false);
        f->sim->dropAnswers(1000);
        list()->ui->ZastavitBtn->click();
        // The last cancel written may still be on its way to the reader: count once nothing more comes.
        size_t sent = 0;
        for (size_t before = SIZE_MAX; sent != before; QTest::qWait(50)) {
            before = sent;
            sent = countShortCommand(*f->sim, protocol::CancelChipCommand);
        }
        QVERIFY(sent > 1);
        QCOMPARE(list()->PrikazAdresa, 0);
        QCOMPARE(list()->PrikazKod, 0);
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(f->boxes().size(), 1);
        QVERIFY(cancelPending());
        list()->close();
        QVERIFY(!list()->isVisible());
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), sent);
        QCOMPARE(f->boxes().size(), 1);

        // Listing again: the cancel goes before the login, and is taken.
        f->sim->dropAnswers(0);
        f->sim->clearReceived();
        startListing(MifareItem, false);
        QCOMPARE(int(receivedShortCommands(*f->sim).front().first), protocol::CancelChipCommand);
        QVERIFY(!cancelPending());
        // Closed during listing: the cancel goes out.
        f->sim->clearReceived();
        list()->ui->KonecBtn->click();
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(list()->PrikazAdresa, 0);
        QCOMPARE(list()->PrikazKod, 0);
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        // Closed when nothing is pending: nothing is sent.
        list()->show();
        list()->close();
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(f->boxes().size(), 1);
    }

    // "Zastavit" while "Přidávat" still waits for the reader (its answers come slowly): during the login
    // or the load nothing more is sent and nothing is armed; once command 176 has gone, it is cancelled.
    void stopWhileStarting_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("login") << 0;
        QTest::newRow("chip parameters") << 1;
        QTest::newRow("command 176") << 2;
    }
    void stopWhileStarting()
    {
        QFETCH(int, phase);
        f->ui()->TypCipuCB->setCurrentIndex(MifareItem);
        openAndCloseTheList();
        list()->show();
        // A slow reader: every answer comes late, and busy frames ask the program to wait for it, so the GUI
        // runs while each request of the start is awaited.
        f->sim->setAnswerDelay(120);
        f->sim->setBusy(200, 40);
        const auto reached = [&] {
            for (const Frame &frame : f->sim->receivedFrames()) {
                if ((phase == 0 && frame.size() == 8 && frame[0] == 3 && frame[4] == 3) ||
                    (phase == 1 && frame.size() > 6 && frame[0] == 4 && frame[6] == 45) ||
                    (phase == 2 && isChipCommand(frame) && frame[6] == 176))
                    return true;
            }
            return false;
        };
        bool pressed = false;
        QTimer watch;
        watch.setInterval(2);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!pressed && reached()) {
                pressed = true;
                list()->ui->ZastavitBtn->click();
            }
        });
        watch.start();
        list()->ui->PridavatBtn->click();
        watch.stop();
        QVERIFY2(pressed,
                 qPrintable(QStringLiteral("%1 frames, %2 boxes").arg(f->sim->receivedCount()).arg(f->boxes().size())));
        f->sim->setAnswerDelay(0);
        f->sim->setBusy(0, 0);
        QVERIFY(f->sim->waitUntilQuiet(std::chrono::seconds(2)));
        QTest::qWait(300);
        QCOMPARE(list()->PrikazKod, 0);
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QCOMPARE(countListCommands(*f->sim), size_t(phase == 2 ? 1 : 0));
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(phase == 2 ? 1 : 0));
        QCOMPARE(receivedLoads(*f->sim).size(), size_t(phase == 0 ? 0 : 1));
        QCOMPARE(list()->PrikazAdresa, 0);
        QVERIFY(f->boxes().isEmpty());
    }

    // The reader's end of the line closes while the list is listing: the listing stops at once, nothing
    // goes on polling the dead port (the process's CPU time and the GUI's idle calls over a few seconds
    // stay near nothing), and both windows show that the reader is not connected until a port is opened
    // again.
    void lineHangsUpWhileListing()
    {
        startListing(MifareItem, false);
        QVERIFY(list()->ui->HardwareLabel->isHidden());
        int idleCalls = 0;
        const auto previousHook = ProcessMessagesHook;
        ProcessMessagesHook = [&idleCalls, previousHook] {
            ++idleCalls;
            previousHook();
        };
        f->sim->hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(list()->PrikazKod, 0, 2000);
        QVERIFY(!list()->Timer1->isActive());
        QVERIFY(LINELOST());
        QVERIFY(!list()->ui->HardwareLabel->isHidden());
        QCOMPARE(f->ui()->InfoLabel->text(), QStringLiteral("Hardware: nepřipojen"));

        idleCalls = 0;
        const qint64 cpuBefore = cpuMilliseconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(3000);
        const qint64 cpu = cpuMilliseconds() - cpuBefore;
        ProcessMessagesHook = previousHook;
        // A loop polling the hung-up port calls the GUI about a thousand times a second.
        QVERIFY2(idleCalls < 20, QByteArray::number(idleCalls));
        QVERIFY2(cpu * 10 < wall.elapsed(), QByteArray::number(cpu));
        QCOMPARE(list()->PrikazKod, 0);

        // "Přidávat" on the lost line sends nothing and shows no box; the window still says why.
        list()->ui->PridavatBtn->click();
        QVERIFY(!list()->Timer1->isActive());
        QVERIFY(f->boxes().isEmpty());
        QVERIFY(!list()->ui->HardwareLabel->isHidden());

        // A port opened again is a sound line.
        CLOSEFTDI();
        QVERIFY(!LINELOST());
        ReaderSim other;
        QVERIFY(other.start());
        QVERIFY(openSimulatorPort(other) >= 0);
        QVERIFY(!LINELOST());
        list()->ui->PridavatBtn->click();
        QCOMPARE(list()->PrikazKod, 176);
        QVERIFY(list()->ui->HardwareLabel->isHidden());
        list()->ui->ZastavitBtn->click();
        CLOSEFTDI();
    }

    void withoutAnOpenPortTheUserIsTold()
    {
        CLOSEFTDI();
        list()->show();
        list()->ui->PridavatBtn->click();
        QVERIFY(!list()->Timer1->isActive());
        QCOMPARE(list()->PrikazKod, 0);
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, NoReaderText);
        QCOMPARE(f->sim->receivedCount(), size_t(0));
        QVERIFY(!list()->ui->HardwareLabel->isHidden());
    }

    // "Seznam čipů" prepares the chip parameters from the fields each time: the holder's name lies four
    // MIFARE blocks or one DESFire file behind the record.
    void openingTheListAdjustsTheChipParameters()
    {
        f->ui()->TypCipuCB->setCurrentIndex(MifareItem);
        f->ui()->CipAddressEdit->setText(QStringLiteral("254"));
        for (bool simpleChipPage : {false, true}) {
            QVERIFY(openAndCloseTheList(simpleChipPage));
            QCOMPARE(int(KardimoPN512Form->ParametryCipu[0]), 2); // 254 + 4, modulo 256
        }
        f->ui()->TypCipuCB->setCurrentIndex(DesfireItem);
        for (bool simpleChipPage : {false, true}) {
            QVERIFY(openAndCloseTheList(simpleChipPage));
            QCOMPARE(int(KardimoPN512Form->ParametryCipu[8]), 2);
        }
        QVERIFY(!list()->isVisible());
        // A bad chip field: its message, and no list.
        f->ui()->CipAddressEdit->setText(QStringLiteral("256"));
        QVERIFY(!openAndCloseTheList());
        QCOMPARE(f->boxes().size(), 1);
    }
};

QTEST_MAIN(TestChipListing)
#include "tst_chiplisting.moc"
