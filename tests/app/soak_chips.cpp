// The chip work of the main window again and again against a simulated reader on a line with every fault
// at once: lost requests, lost answers, answers after the wait, noise, busy frames and wrong checksums,
// with a fresh random login key at every login, the chip on the reader from the start or put on late.
// A round may fail, but what the window tells must agree with the chip the reader holds:
//  - no success is shown that the chip does not hold;
//  - no failure is shown for a chip that holds all of the round's data without the sentence that the chip
//    may have carried the command out;
//  - no chip command is left armed on the reader once the window stopped waiting.
// Each fault costs a real wait, so the rows run as tests of their own, side by side.

#include "ChipTestSupport.h"

#include "ChipOutcome.h"

#include "link/KardimoPN512Defs.h"
#include "platform/RadioGroup.h"

#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <random>

namespace {

using platform::ModalResult;

// Fault chances per frame. A lost chip answer ends the round with the 10 s time window, so the faults
// that lose answers are rarer than the others.
SimLineFaults::Random lineFaults(uint32_t seed)
{
    SimLineFaults::Random faults;
    faults.lostRequests = 0.005;
    faults.droppedAnswers = 0.004;
    faults.lateAnswers = 0.008;
    faults.lateMinMs = 350;
    faults.lateMaxMs = 750;
    faults.lostAfterLate = 0.5;
    faults.noise = 0.05;
    faults.busy = 0.02;
    faults.wrongChecksums = 0.004;
    faults.seed = seed;
    return faults;
}

QByteArray randomLetters(std::mt19937 &random, int low, int high)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray text;
    for (int k = low + int(random() % uint32_t(high - low + 1)); k > 0; --k)
        text += letters[random() % 52];
    return text;
}

Bytes randomBytes(std::mt19937 &random, size_t count)
{
    Bytes bytes(count);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

SimChip::Key asKey(const Bytes &bytes)
{
    SimChip::Key key{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

enum class Flow { Record, Read, Create, Verify };

// What one row counted.
struct Tally
{
    int done = 0;
    int failed = 0;
    int failedComplete = 0; // failures for a chip that holds the round's data (all with the sentence)
    int windowEnds = 0;     // rounds that ended with the time window
    QStringList wrong;      // what the window told against the chip
    QMap<QString, int> failures; // by the first message of the round
};

class ChipRounds
{
public:
    ChipRounds(Flow flow, int level, uint32_t seed)
        : flow_(flow)
        , random_(seed)
    {
        f_.sim->setRandomFaults(lineFaults(seed));
        if (level == 2)
            f_.useLevel2(seed);
        else
            platform::setRandomBytesSource({});
        previous_ = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &request) {
            boxes_ << request.text;
            // A chain's prompt to repeat a step is answered "Ano".
            return request.text.contains(QStringLiteral("Opakovat?")) ? ModalResult::Yes : ModalResult::OK;
        });
    }
    ~ChipRounds() { platform::setMessageBoxHandler(previous_); }
    bool started() const { return f_.started; }

    void round(int number, Tally &tally)
    {
        QVERIFY(f_.sim->waitUntilQuiet(std::chrono::seconds(3)));
        boxes_.clear();
        round_ = number;
        switch (flow_) {
        case Flow::Record:
            record(tally);
            break;
        case Flow::Read:
            read(tally);
            break;
        case Flow::Create:
            create(tally);
            break;
        case Flow::Verify:
            verify(tally);
            break;
        }
        // However the round ended, the reader holds nothing armed once the window stopped waiting.
        if (f_.sim->pendingChipCommand() != 0)
            wrong(tally, QStringLiteral("command %1 left armed").arg(f_.sim->pendingChipCommand()));
    }

    SimLineFaults::Counts faults() const { return f_.sim->faultCounts(); }

private:
    Ui::TKardimoPN512Form *ui() const { return f_.ui(); }

    void wrong(Tally &tally, const QString &what)
    {
        tally.wrong << QStringLiteral("round %1: %2 [%3]").arg(round_).arg(what, boxes_.join(QStringLiteral(" | ")));
    }

    // The chip on the reader from the start, or put on up to 1.5 s after the click.
    void click(QPushButton *button, const SimChip &chip)
    {
        const bool late = random_() % 3 == 0;
        const int delayMs = int(random_() % 1500);
        if (!late)
            f_.sim->putChip(chip);
        else
            f_.sim->removeChip();
        button->click();
        if (late) {
            QTest::qWait(delayMs);
            f_.sim->putChip(chip);
        }
        const bool idle = QTest::qWaitFor(
            [this] { return KardimoPN512Form->PrikazKod == 0 && KardimoPN512Form->isEnabled(); }, 40000);
        QVERIFY(idle);
        QVERIFY(!ProgressForm->isVisible());
    }

    // Counts the round: done when the window told success, else failed. A success must be what the chip
    // holds; a failure of a command that changes the chip, for a chip that holds all of the round's data,
    // must carry the sentence.
    void count(Tally &tally, bool success, bool complete, bool changes, const QString &checkButton)
    {
        const QString all = boxes_.join(QStringLiteral("\r\n"));
        if (all.contains(QStringLiteral("Odpověď čipu nepřišla")))
            ++tally.windowEnds;
        if (success) {
            ++tally.done;
            if (!complete)
                wrong(tally, QStringLiteral("success shown for a chip that does not hold the data"));
            return;
        }
        ++tally.failed;
        ++tally.failures[boxes_.isEmpty() ? QStringLiteral("(no message)") : boxes_.first()];
        if (complete && changes) {
            ++tally.failedComplete;
            if (!all.contains(chipoutcome::mayHaveBeenCarriedOut(checkButton)))
                wrong(tally, QStringLiteral("failure shown for a complete chip without the sentence"));
        }
    }

    // ---- "Záznam" on the chip page: a blank DESFire chip gets this round's record and name ----
    void record(Tally &tally)
    {
        ui()->TypCipuCB->setCurrentIndex(1);
        ui()->PevnaCipGroup->setItemIndex(0);
        const QByteArray fixed = randomLetters(random_, 1, 24);
        const QByteArray name = randomLetters(random_, 1, 32);
        ui()->PevnaCipMemo->setPlainText(QString::fromLatin1(fixed));
        ui()->JmenoUzivateleEdit->setText(QString::fromLatin1(name));
        click(ui()->VytvoritZaznamBtn, SimChip::desfire(randomBytes(random_, 7)));

        const Bytes meant(KardimoPN512Form->ZaznamCipu.begin(), KardimoPN512Form->ZaznamCipu.begin() + 48);
        const std::optional<SimChip> chip = f_.sim->chip();
        bool complete = false;
        if (chip && chip->applications.count(1)) {
            const auto &files = chip->applications.at(1).files;
            complete = files.count(1) && files.count(2) && hex(files.at(1)) == hex(meant) &&
                       hex(files.at(2)) == hex(padded(Bytes(name.begin(), name.end()), 32));
        }
        count(tally, boxes_ == QStringList{QStringLiteral("Záznam vytvořen")}, complete, true,
              chipoutcome::readChipButton());
    }

    // ---- "Přečíst čip": a chip holding a random record; what the page shows must be the chip's ----
    void read(Tally &tally)
    {
        ui()->TypCipuCB->setCurrentIndex(1);
        Bytes record = randomBytes(random_, 48);
        record[40] = uint8_t(random_() % 25);
        record[41] = uint8_t(random_() % 60);
        record[42] = uint8_t(random_() % 25);
        record[43] = uint8_t(random_() % 60);
        const QByteArray name = randomLetters(random_, 1, 30);
        SimChip chip = SimChip::desfire(randomBytes(random_, 7));
        SimChip::Application application;
        application.files[1] = record;
        application.files[2] = padded(Bytes(name.begin(), name.end()), 32);
        chip.applications[1] = application;
        ui()->OdHodEdit->setText(QStringLiteral("x")); // a record shown sets every field
        click(ui()->PrecistCipBtn, chip);

        // A read ends silently with its time window; what it shows is a record when the fields were set.
        const bool shown = ui()->OdHodEdit->text() != QStringLiteral("x");
        const bool named = shown && boxes_.isEmpty();
        if (!shown && boxes_.isEmpty())
            ++tally.windowEnds;
        if (shown) {
            const QString fields = QStringList{ui()->OdHodEdit->text(), ui()->OdMinEdit->text(),
                                               ui()->DoHodEdit->text(), ui()->DoMinEdit->text(),
                                               ui()->RozsahOdEdit->text(), ui()->RozsahDoEdit->text()}
                                       .join(QLatin1Char(' '));
            const QString held = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                     .arg(record[40])
                                     .arg(record[41])
                                     .arg(record[42])
                                     .arg(record[43])
                                     .arg(record[44] | record[45] << 8)
                                     .arg(record[46] | record[47] << 8);
            if (fields != held)
                wrong(tally, QStringLiteral("record shown %1, the chip holds %2").arg(fields, held));
            if (named && ui()->JmenoUzivateleEdit->text() != QString::fromLatin1(name))
                wrong(tally, QStringLiteral("name shown %1, the chip holds %2")
                                 .arg(ui()->JmenoUzivateleEdit->text(), QString::fromLatin1(name)));
        }
        // What was shown is checked above; a read changes nothing, so a failure needs no sentence.
        count(tally, named, true, false, chipoutcome::readChipButton());
    }

    // The comparison page's key and fixed part for this round.
    void comparisonData(Bytes &key, QByteArray &fixed)
    {
        key = randomBytes(random_, 16);
        fixed = randomLetters(random_, 1, 24);
        ui()->CardKeyType->setItemIndex(1);
        ui()->CardKeyMemo->setPlainText(hex(key));
        ui()->PevnaCastType->setItemIndex(0);
        ui()->PevnaCastMemo->setPlainText(QString::fromLatin1(fixed));
    }

    // ---- "Vytvořit čip": a blank chip (two in three DESFire) made with this round's data ----
    void create(Tally &tally)
    {
        Bytes key;
        QByteArray fixed;
        comparisonData(key, fixed);
        const bool mifare = random_() % 3 == 0;
        ui()->TypCipuCB->setCurrentIndex(mifare ? 0 : 1);
        const QByteArray name = randomLetters(random_, 1, 32);
        ui()->JCCardNameEdit->setText(QString::fromLatin1(name));
        ui()->PridatDoSeznamuCB->setChecked(false);
        click(ui()->JednoduchyBtn, mifare ? SimChip::mifare(randomBytes(random_, 4)) : SimChip::desfire(randomBytes(random_, 7)));

        const std::optional<SimChip> chip = f_.sim->chip();
        bool complete = false;
        if (chip && mifare && chip->sectors.count(4)) {
            const SimChip::Sector &sector = chip->sectors.at(4);
            complete = hex(Bytes(sector.key.begin(), sector.key.end())) == hex(Bytes(key.begin(), key.begin() + 6)) &&
                       hex(Bytes(sector.data.begin(), sector.data.end())) == hex(simpleChipRecord(fixed));
        } else if (chip && !mifare && chip->applications.count(1)) {
            const auto &application = chip->applications.at(1);
            complete = chip->cardKey == asKey(key) && application.key == asKey(key) && application.files.count(1) &&
                       application.files.count(2) && hex(application.files.at(1)) == hex(simpleChipRecord(fixed)) &&
                       hex(application.files.at(2)) == hex(padded(Bytes(name.begin(), name.end()), 32));
        }
        // (Before the label, the chain may have asked to repeat a step.)
        const bool labelShown = ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet);
        count(tally, labelShown, complete, true, chipoutcome::verifyChipButton());
    }

    // ---- "Ověřit čip": a chip made with this round's data, good or with a range that is not whole ----
    void verify(Tally &tally)
    {
        Bytes key;
        QByteArray fixed;
        comparisonData(key, fixed);
        ui()->TypCipuCB->setCurrentIndex(1);
        const bool good = random_() % 2 == 0;
        const int rangeTo = good ? 65535 : int(random_() % 65535);
        Bytes record = simpleChipRecord(fixed);
        record[46] = uint8_t(rangeTo);
        record[47] = uint8_t(rangeTo >> 8);
        const QByteArray name = randomLetters(random_, 1, 30);
        SimChip chip = SimChip::desfire(randomBytes(random_, 7));
        chip.cardKey = asKey(key);
        SimChip::Application application;
        application.key = asKey(key);
        application.files[1] = record;
        application.files[2] = padded(Bytes(name.begin(), name.end()), 32);
        chip.applications[1] = application;
        click(ui()->OveritCipBtn, chip);

        const QString agreed = QStringLiteral("Data souhlasí\r\n") + QString::fromLatin1(name);
        const QString rangeVerdict = QStringLiteral("Rozsah do je %1, má být 65535").arg(rangeTo);
        // The check did its work when it told the truth about the chip: "Data souhlasí" for a good one,
        // the range for the other.
        const bool success = boxes_ == QStringList{good ? agreed : rangeVerdict};
        if (!good && boxes_.contains(agreed))
            wrong(tally, QStringLiteral("a chip with another range verified"));
        // A verdict on the chip's content must be the chip's.
        for (const QString &text : boxes_) {
            const bool verdict = text.startsWith(QStringLiteral("Pevná část")) ||
                                 text.startsWith(QStringLiteral("Povolení")) || text.startsWith(QStringLiteral("Rozsah")) ||
                                 text.startsWith(QStringLiteral("Data souhlasí"));
            if (verdict && text != (good ? agreed : rangeVerdict))
                wrong(tally, QStringLiteral("verdict against the chip"));
        }
        count(tally, success, true, false, chipoutcome::verifyChipButton());
    }

    ChipWindowFixture f_;
    Flow flow_;
    std::mt19937 random_;
    QStringList boxes_;
    int round_ = 0;
    platform::MessageBoxHandler previous_;
};

} // namespace

Q_DECLARE_METATYPE(Flow)

class ChipSoakTest : public QObject
{
    Q_OBJECT

private slots:
    // 150 rounds a row; each flow at access levels 1 and 2.
    void chipFlowsOnAFaultyLine_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("seed");
        QTest::newRow("record, level 1") << Flow::Record << 1 << 11u;
        QTest::newRow("record, level 2") << Flow::Record << 2 << 12u;
        QTest::newRow("read, level 1") << Flow::Read << 1 << 21u;
        QTest::newRow("read, level 2") << Flow::Read << 2 << 22u;
        QTest::newRow("create, level 1") << Flow::Create << 1 << 31u;
        QTest::newRow("create, level 2") << Flow::Create << 2 << 32u;
        QTest::newRow("verify, level 1") << Flow::Verify << 1 << 41u;
        QTest::newRow("verify, level 2") << Flow::Verify << 2 << 42u;
    }
    void chipFlowsOnAFaultyLine()
    {
        QFETCH(Flow, flow);
        QFETCH(int, level);
        QFETCH(uint, seed);
        constexpr int rounds = 150;
        forgetOwedReplies();
        ChipRounds chips(flow, level, seed);
        QVERIFY(chips.started());
        Tally tally;
        for (int k = 0; k < rounds; ++k) {
            chips.round(k, tally);
            if (QTest::currentTestFailed())
                return;
        }
        const SimLineFaults::Counts faults = chips.faults();
        qInfo("%d rounds: %d done, %d failed (%d of them for a chip holding the data, each with the sentence), "
              "%d ended with the time window; %d shown against the chip; faults: %d lost requests, %d lost "
              "answers, %d late answers, %d noise, %d busy, %d wrong checksums",
              rounds, tally.done, tally.failed, tally.failedComplete, tally.windowEnds, int(tally.wrong.size()),
              faults.lostRequests, faults.droppedAnswers, faults.lateAnswers, faults.noise, faults.busy,
              faults.wrongChecksums);
        for (auto failure = tally.failures.cbegin(); failure != tally.failures.cend(); ++failure)
            qInfo("  %d x %s", failure.value(), qPrintable(failure.key()));
        QVERIFY2(tally.wrong.isEmpty(), qPrintable(tally.wrong.join('\n')));
        QVERIFY(tally.done > rounds / 2);
    }
};

QTEST_MAIN(ChipSoakTest)
#include "soak_chips.moc"
