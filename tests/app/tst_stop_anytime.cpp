// "Stop" at any moment of a chain of chip commands: "Vytvořit čip" (identify, the card key, the record) and
// the card wizard's record, with the chip on the reader from the start, at both access levels, with readers
// that answer at once, after 60 ms and after 150 ms. The moment is drawn from the row's seed and lands
// anywhere: in a wait for a chip answer, in a load between two steps, while a command is being armed.
// Whatever the moment, no chip command goes to the reader after the Stop, nothing stays armed on it, and
// what the chip now holds is what the window says (a success, or that the chip may have carried the
// command out, or that its card key was changed).

#include "WizardTestSupport.h"
#include "app/chips/ChipOutcome.h"

#include <QLabel>

#include <chrono>
#include <random>
#include <thread>

namespace {

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const Bytes MifareId = {0xDE, 0xAD, 0xBE, 0xEF};
const QString ComparisonKeyHex = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const Bytes ComparisonKey = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// About how many frames the reader receives in a chain without a stop (logins at level 2 add some): the
// moments are drawn over them (a moment past the end stops nothing, and the row checks the finished chain).
constexpr uint32_t ChainFrames = 16;
// The wizard's record: the login, the loads and the command.
constexpr uint32_t WizardFrames = 10;
// The busy frames of a slow reader: what they ask for, and how often they come.
constexpr uint8_t BusyAskMs = 50;
constexpr int BusyIntervalMs = 10;

// The rows: seeds at both levels and the three answer delays.
void addSeedRows(std::initializer_list<unsigned> seeds)
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("delay");
    for (int level : {1, 2}) {
        for (int delay : {0, 60, 150}) {
            for (unsigned seed : seeds) {
                QTest::addRow("seed %u, level %d, %d ms", seed, level, delay) << seed << level << delay;
            }
        }
    }
}

} // namespace

class TestStopAnytime : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    // The frames the reader had received when "Stop" was pressed; none while it was not.
    std::optional<size_t> framesAtStop;
    bool giveUpStopping = false;

    QString boxesSaid() const
    {
        QStringList texts;
        for (const auto &box : f->boxes())
            texts << box.text;
        return texts.join(QStringLiteral(" | "));
    }

    // "Stop" once the reader has received the frame given, a number of milliseconds later (or as soon
    // after as the progress window offers it): while the program waits for that frame's answer, or while
    // it works on the answer. The check runs inside the program's waits, which handle the GUI's events.
    void stopAfter(size_t frame, int ms)
    {
        auto *poll = new QTimer(this);
        poll->setInterval(1);
        connect(poll, &QTimer::timeout, this, [this, poll, frame, ms] {
            if (giveUpStopping || framesAtStop) {
                poll->deleteLater();
                return;
            }
            if (f->sim->receivedCount() < frame)
                return;
            poll->stop();
            poll->deleteLater();
            QTimer::singleShot(ms, this, [this] { tryToStop(); });
        });
        poll->start();
    }
    void tryToStop()
    {
        if (framesAtStop || giveUpStopping)
            return;
        if (!ProgressForm->isVisible()) {
            QTimer::singleShot(5, this, [this] { tryToStop(); });
            return;
        }
        // Everything the program wrote before the click has reached the reader: the program sends
        // nothing while this handler runs.
        size_t count = f->sim->receivedCount();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t now = f->sim->receivedCount();
            if (now == count)
                break;
            count = now;
        }
        framesAtStop = count;
        ProgressForm->ui->BitBtn1->click();
    }

    // Waits until the operation has ended and the reader has nothing more to say.
    bool settle(const std::function<bool()> &idle)
    {
        if (!QTest::qWaitFor(idle, 20000))
            return false;
        giveUpStopping = true;
        const bool quiet = f->sim->waitUntilQuiet(std::chrono::milliseconds(3000));
        QTest::qWait(400);
        return quiet && idle();
    }

    // No chip command was sent after "Stop", and none is armed.
    void checkNothingArmedAfterStop()
    {
        const std::vector<Frame> frames = f->sim->receivedFrames();
        if (framesAtStop) {
            for (size_t k = *framesAtStop; k < frames.size(); ++k)
                QVERIFY2(!isChipCommand(frames[k]),
                         qPrintable(QStringLiteral("chip command %1 armed after Stop").arg(frames[k][6])));
        }
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    void useLevel(int level, unsigned seed)
    {
        if (level == 2)
            f->useLevel2(seed);
    }
    // A reader that answers after the delay; while it holds an answer back it says that it is busy, so that
    // the program's waits handle the user's events (a Stop) in every step, loads included.
    void useAnswerDelay(int ms)
    {
        f->sim->setAnswerDelay(ms);
        f->sim->setBusy(BusyAskMs, BusyIntervalMs);
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
        framesAtStop.reset();
        giveUpStopping = false;
    }
    void cleanup()
    {
        if (wizard())
            wizard()->hide();
        f.reset();
    }

    void simpleChip_data() { addSeedRows({3, 8, 21}); }
    void simpleChip()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, level);
        QFETCH(int, delay);
        std::seed_seq seeds{seed, unsigned(level), unsigned(delay)};
        std::mt19937 random(seeds);
        const bool mifare = random() % 2 == 0;
        useLevel(level, seed);
        useAnswerDelay(delay);
        ui()->CardKeyType->setItemIndex(1);
        ui()->CardKeyMemo->setPlainText(ComparisonKeyHex);
        ui()->PevnaCastType->setItemIndex(0);
        ui()->PevnaCastMemo->setPlainText(QStringLiteral("FIRMA"));
        ui()->TypCipuCB->setCurrentIndex(mifare ? 0 : 1);
        f->sim->putChip(mifare ? SimChip::mifare(MifareId) : SimChip::desfire(DesfireId));

        const size_t frame = 1 + random() % ChainFrames;
        stopAfter(frame, int(random() % uint32_t(delay + 20)));
        ui()->JednoduchyBtn->click();
        TKardimoPN512Form *form = KardimoPN512Form;
        QVERIFY(settle([form] {
            return form->PrikazKod == 0 && form->isEnabled() && !form->Timer2->isActive() && !ProgressForm->isVisible();
        }));
        checkNothingArmedAfterStop();
        const SimChip chip = *f->sim->chip();
        const Bytes record = simpleChipRecord("FIRMA");
        const bool written = mifare ? chip.sectors.count(4) && Bytes(chip.sectors.at(4).data.begin(),
                                                                     chip.sectors.at(4).data.end()) == record
                                    : chip.applications.count(1) && chip.applications.at(1).files.count(1) &&
                                          chip.applications.at(1).files.at(1) == record;
        const bool keyChanged = !mifare && Bytes(chip.cardKey.begin(), chip.cardKey.begin() + 16) == ComparisonKey;
        const bool createdShown = ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet);
        const QString said = boxesSaid();
        const bool mayHave = said.contains(chipoutcome::mayHaveBeenCarriedOut(chipoutcome::verifyChipButton()));
        qInfo("Stop after frame %d of %d, record %s, card key %s; said: %s", framesAtStop ? int(*framesAtStop) : -1,
              int(f->sim->receivedCount()), written ? "written" : "not written", keyChanged ? "changed" : "blank",
              qPrintable(said));
        // No success without the record; a record (or a changed card key) is never left unsaid.
        QVERIFY2(!createdShown || written, qPrintable(said));
        if (written)
            QVERIFY2(createdShown || mayHave, qPrintable(said));
        else if (keyChanged)
            QVERIFY2(said.contains(chipoutcome::cardKeyChanged()) || mayHave, qPrintable(said));
    }

    void wizardRecord_data() { addSeedRows({5, 13}); }
    void wizardRecord()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, level);
        QFETCH(int, delay);
        std::seed_seq seeds{seed, unsigned(level), unsigned(delay)};
        std::mt19937 random(seeds);
        useLevel(level, seed);
        useAnswerDelay(delay);
        openWizard(true);
        QVERIFY(walkToTheEnd());
        f->sim->putChip(SimChip::desfire(DesfireId));

        const size_t frame = 1 + random() % WizardFrames;
        stopAfter(frame, int(random() % uint32_t(delay + 20)));
        wui()->VytvoritZaznamBtn->click();
        QVERIFY(settle([] { return wizard()->PrikazKod == 0 && wizard()->isEnabled() && !ProgressForm->isVisible(); }));
        checkNothingArmedAfterStop();

        const SimChip chip = *f->sim->chip();
        const bool written = chip.applications.count(1) && chip.applications.at(1).files.count(1);
        const bool createdShown = wui()->ZaznamVytvorenLabel->isVisible();
        const QString said = boxesSaid();
        const bool mayHave = said.contains(chipoutcome::mayHaveBeenCarriedOut(chipoutcome::readChipButton()));
        qInfo("Stop after frame %d of %d, record %s; said: %s", framesAtStop ? int(*framesAtStop) : -1,
              int(f->sim->receivedCount()), written ? "written" : "not written", qPrintable(said));
        QVERIFY2(!createdShown || written, qPrintable(said));
        if (written)
            QVERIFY2(createdShown || mayHave, qPrintable(said));
    }
};

QTEST_MAIN(TestStopAnytime)
#include "tst_stop_anytime.moc"
