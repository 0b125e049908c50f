// The card wizard's "Změnit klíč karty" and "Vytvořit záznam" and the chip list's cycle again and again
// against a simulated reader on a line with every fault at once: lost requests, lost answers, answers
// that come after the wait, noise, busy frames and wrong checksums, with a fresh random login key at every
// login. Chips come before the command or late, are taken away early or never come, and the user stops or
// closes the list. A round may fail, but whatever is shown is checked against the simulated chip: no
// success that the chip does not hold, no command left armed on the reader once the program stopped
// waiting, and no failure shown for a chip that holds the result without the sentence that it may. Each
// fault costs the link a real wait, so the rows run as tests of their own, side by side.

#include "ChipOutcome.h"
#include "KardimoPN512ChipCodes.h"
#include "SeznamCipuUnit.h"
#include "WizardTestSupport.h"
#include "ui_SeznamCipuUnit.h"

#include "platform/StringGrid.h"
#include "sim/SimConsole.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <map>
#include <random>

namespace {

// Fault chances per frame. A lost or damaged frame costs the link a wait of 100 to 200 ms and a late
// answer up to 750 ms, and a lost chip answer costs the whole ten-second window, so they are rare enough
// for a round to take about half a second on average.
SimLineFaults::Random lineFaults(uint32_t seed)
{
    SimLineFaults::Random faults;
    faults.lostRequests = 0.01;
    faults.droppedAnswers = 0.01;
    faults.lateAnswers = 0.012;
    faults.lateMinMs = 350;
    faults.lateMaxMs = 750;
    faults.lostAfterLate = 0.5;
    faults.noise = 0.05;
    faults.busy = 0.02;
    faults.wrongChecksums = 0.01;
    faults.seed = seed;
    return faults;
}

Bytes randomBytes(std::mt19937 &random, size_t count)
{
    Bytes bytes(count);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

QString hexId(const Bytes &id)
{
    QString text;
    for (uint8_t b : id)
        text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

int between(std::mt19937 &random, int low, int high)
{
    return low + int(random() % uint32_t(high - low + 1));
}

// Where a chip is while a command waits: on the reader before, put on later, put on and taken away at
// once (the user stops when nothing happens), none until the user stops, none until the time window
// ends, or one whose answer comes only after the time window.
enum class Chip { Before, Later, TakenAway, Stop, Never, AnswerTooLate };

// Rounds that end with the time window cost ten seconds each: they are a small part.
Chip drawChip(std::mt19937 &random)
{
    const int u = between(random, 0, 199);
    return u < 136 ? Chip::Before
           : u < 168 ? Chip::Later
           : u < 180 ? Chip::TakenAway
           : u < 198 ? Chip::Stop
           : u < 199 ? Chip::Never
                     : Chip::AnswerTooLate;
}

// What the rounds of a flow came to.
struct Tally
{
    int succeeded = 0;
    int failed = 0;
    int failedMayHold = 0; // failures that say the chip may hold the result
    int windowsEnded = 0;
    int stopped = 0;
    int armed = 0;
    QStringList wrong;
    std::map<QString, int> failures; // by the first line of the first message
};

bool saysTheChipMayHoldIt(const QList<platform::MessageBoxRequest> &boxes)
{
    const QString sentence = chipoutcome::mayHaveBeenCarriedOut(chipoutcome::readChipButton());
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const platform::MessageBoxRequest &box) { return box.text.contains(sentence); });
}

QString boxTexts(const QList<platform::MessageBoxRequest> &boxes)
{
    QStringList texts;
    for (const platform::MessageBoxRequest &box : boxes)
        texts << box.caption + QLatin1Char('/') + box.text;
    return texts.join(QStringLiteral(" | "));
}

void report(const char *flow, int level, int rounds, const Tally &t, const SimLineFaults::Counts &faults)
{
    qInfo("%s, level %d, %d rounds: %d shown done, %d failed (%d saying the chip may hold it), %d time windows "
          "ended, %d stopped; %d left armed, %d wrong; faults: %d lost requests, %d lost answers, %d late "
          "answers, %d noise, %d busy, %d wrong checksums",
          flow, level, rounds, t.succeeded, t.failed, t.failedMayHold, t.windowsEnded, t.stopped, t.armed,
          int(t.wrong.size()), faults.lostRequests, faults.droppedAnswers, faults.lateAnswers, faults.noise,
          faults.busy, faults.wrongChecksums);
    for (const auto &[text, count] : t.failures)
        qInfo("  %d× %s", count, qPrintable(text));
}

// The chip as it is now: on the reader, or as it was taken away.
SimChip chipNow(const ReaderSim &sim, const std::optional<SimChip> &takenAway)
{
    const auto on = sim.chip();
    return on ? *on : *takenAway;
}

// Rounds of one wizard command, each on a fresh DESFire chip.
void wizardRounds(int code, int level, uint32_t seed, int rounds)
{
    ChipWindowFixture f;
    QVERIFY(f.started);
    if (level == 2)
        f.useLevel2(seed);
    f.sim->setRandomFaults(lineFaults(seed));
    std::mt19937 random(seed);
    openWizard(true);
    // The blank chip's card key is zero DES; the new one is AES.
    wui()->AuthenticationKeyNewCB->setCurrentIndex(3);
    wui()->PridatDoSeznamuCB->setChecked(false);
    QPushButton *button = code == 51 ? wui()->ZmenitKlicKartyBtn : wui()->VytvoritZaznamBtn;

    Tally t;
    for (int round = 0; round < rounds; ++round) {
        // A user clicks after the late answers of the last round.
        QVERIFY(f.sim->waitUntilQuiet(std::chrono::seconds(3)));
        f.sim->removeChip();
        const SimChip blank = SimChip::desfire(randomBytes(random, 7));
        const Bytes newCardKey = padded(randomBytes(random, 16));
        const uint32_t application = uint32_t(between(random, 1, 0xFFFFFF));
        const int rangeFrom = between(random, 0, 65535);
        setHexKey(wui()->NovyKlicKartyMemo, wui()->NovyKlicKartyGroup, newCardKey);
        wui()->CisloAplikaceEdit->setText(QString::number(application));
        wui()->RozsahOdEdit->setText(QString::number(rangeFrom));
        QVERIFY(walkToTheEnd());
        wizard()->cardKeyUnknown = false;
        f.boxes().clear();

        const Chip where = drawChip(random);
        const int on = between(random, 20, 700);
        std::optional<SimChip> takenAway;
        QObject timers;
        if (where == Chip::Before)
            f.sim->putChip(blank);
        if (where == Chip::Later || where == Chip::TakenAway)
            QTimer::singleShot(on, &timers, [&] { f.sim->putChip(blank); });
        if (where == Chip::TakenAway)
            QTimer::singleShot(on + between(random, 0, 150), &timers, [&] {
                takenAway = f.sim->chip();
                f.sim->removeChip();
            });
        if (where == Chip::AnswerTooLate)
            QTimer::singleShot(on, &timers, [&] {
                f.sim->setAnswerDelay(chipcodes::ChipWindowMs + 600 - on);
                f.sim->putChip(blank);
                f.sim->setAnswerDelay(0);
            });
        bool stopped = false;
        if (where == Chip::Stop || where == Chip::TakenAway)
            QTimer::singleShot(where == Chip::Stop ? between(random, 100, 900) : 1200, &timers, [&] {
                if (wizard()->PrikazKod != 0) {
                    stopped = true;
                    ProgressForm->ui->BitBtn1->click();
                }
            });
        button->click();
        QVERIFY(QTest::qWaitFor([] { return wizard()->PrikazKod == 0 && wizard()->isEnabled(); }, 14000));
        // A chip that comes once nobody waits is left alone.
        if (where == Chip::Never || where == Chip::Stop)
            f.sim->putChip(blank);
        QVERIFY(f.sim->waitUntilQuiet(std::chrono::seconds(3)));
        QTest::qWait(20);

        const QString at = QStringLiteral("round %1: ").arg(round);
        if (f.sim->pendingChipCommand() != 0) {
            ++t.armed;
            t.wrong << at + QStringLiteral("command %1 left armed").arg(f.sim->pendingChipCommand());
        }
        const SimChip chip = chipNow(*f.sim, takenAway);
        bool holds = false;
        bool shown = false;
        if (code == 51) {
            holds = Bytes(chip.cardKey.begin(), chip.cardKey.end()) == newCardKey && chip.cardKeyType == 4;
            shown = wui()->KlicZmenenLabel->isVisible();
            if (shown && wizard()->cardKeyUnknown)
                t.wrong << at + QStringLiteral("\"Klíč změněn\" shown with the card key unknown");
            if (!shown && holds && !wizard()->cardKeyUnknown)
                t.wrong << at + QStringLiteral("the wizard takes the old card key, the chip holds the new one");
        } else {
            const auto app = chip.applications.find(application);
            holds = app != chip.applications.end() && app->second.files.count(1) &&
                    app->second.files.at(1)[44] == uint8_t(rangeFrom) &&
                    app->second.files.at(1)[45] == uint8_t(rangeFrom >> 8);
            shown = wui()->ZaznamVytvorenLabel->isVisible();
        }
        const QString boxes = boxTexts(f.boxes());
        if (shown) {
            ++t.succeeded;
            if (!holds)
                t.wrong << at + QStringLiteral("shown done, the chip does not hold it");
            if (!f.boxes().isEmpty())
                t.wrong << at + QStringLiteral("shown done with a message: ") + boxes;
            continue;
        }
        const bool windowEnded = std::any_of(f.boxes().begin(), f.boxes().end(), [](const auto &box) {
            return box.text == chipoutcome::noAnswerFromTheChip(chipoutcome::readChipButton());
        });
        t.windowsEnded += windowEnded ? 1 : 0;
        if (stopped && f.boxes().isEmpty()) {
            // The user's "Stop": nothing is claimed.
            ++t.stopped;
            continue;
        }
        ++t.failed;
        ++t.failures[f.boxes().isEmpty() ? QStringLiteral("(nothing)") : f.boxes()[0].text.section(QLatin1Char('\r'), 0, 0)];
        const bool mayHold = saysTheChipMayHoldIt(f.boxes());
        t.failedMayHold += mayHold ? 1 : 0;
        if (holds && !mayHold)
            t.wrong << at + QStringLiteral("the chip holds it, the user was told: ") +
                           (boxes.isEmpty() ? QStringLiteral("nothing") : boxes);
    }

    report(code == 51 ? "wizard 51" : "wizard 202", level, rounds, t, f.sim->faultCounts());
    QVERIFY2(t.wrong.isEmpty(), qPrintable(t.wrong.join('\n')));
    // Most failures are data loads, which the reader's protocol does not repeat.
    QVERIFY(t.succeeded > rounds / 3);
    QVERIFY(t.failed > 0);
}

// Rounds of the chip list: "Přidávat", a chip, then "Zastavit" or the window closed.
void listRounds(int level, uint32_t seed, int rounds)
{
    ChipWindowFixture f;
    QVERIFY(f.started);
    if (level == 2)
        f.useLevel2(seed);
    std::mt19937 random(seed);
    f.ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
    // "Seznam čipů" prepares the chip parameters; the list is then shown without a modal loop.
    QTimer::singleShot(0, SeznamCipuForm, [] { SeznamCipuForm->reject(); });
    f.ui()->SeznamCipuBtn->click();
    TSeznamCipuForm *list = SeznamCipuForm;
    StringGrid *grid = list->ui->SeznamSG;
    list->show();
    f.sim->setRandomFaults(lineFaults(seed));

    std::map<QString, QString> names; // the chips put on, by ID
    Tally t;
    int misses = 0;
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(f.sim->waitUntilQuiet(std::chrono::seconds(3)));
        const Bytes id = randomBytes(random, 7);
        const QString hwid = hexId(id);
        QString name;
        for (int k = between(random, 1, 12); k > 0; --k)
            name += QLatin1Char(char('a' + between(random, 0, 25)));
        names[hwid] = name;
        const SimChip chip = withHolderName(SimChip::desfire(id), name.toStdString());
        f.boxes().clear();

        const Chip where = drawChip(random);
        QObject timers;
        if (where == Chip::Before)
            f.sim->putChip(chip);
        else if (where != Chip::Never && where != Chip::Stop)
            QTimer::singleShot(between(random, 0, 500), &timers, [&] { f.sim->putChip(chip); });
        list->ui->PridavatBtn->click();
        if (list->PrikazKod == 176) {
            if (where == Chip::Never || where == Chip::Stop)
                QTest::qWait(between(random, 100, 600));
            else if (!QTest::qWaitFor([&] { return list->FINDHWID(hwid) != 0; }, 2500))
                ++misses;
        }
        const bool close = between(random, 0, 2) == 0;
        if (close) {
            list->close();
            list->show();
        } else {
            list->ui->ZastavitBtn->click();
            // A cancel that was not acknowledged is sent again when the window closes.
            if (list->PrikazAdresa != 0) {
                list->close();
                list->show();
            }
        }
        // A chip put on once the list stopped is left alone.
        f.sim->removeChip();
        f.sim->putChip(withHolderName(SimChip::desfire(randomBytes(random, 7)), "nikdo"));
        QVERIFY(f.sim->waitUntilQuiet(std::chrono::seconds(3)));
        QTest::qWait(20);
        f.sim->removeChip();

        const QString at = QStringLiteral("round %1: ").arg(round);
        if (f.sim->pendingChipCommand() != 0) {
            ++t.armed;
            t.wrong << at + QStringLiteral("command %1 left armed").arg(f.sim->pendingChipCommand());
        }
        if (list->FINDHWID(hwid) != 0)
            ++t.succeeded;
        else
            ++t.failed;
    }
    // Every row is a chip that was put on, with its own name.
    for (int r = 1; r < grid->RowCount(); ++r) {
        const QString hwid = grid->Cells(3, r);
        const auto chip = names.find(hwid);
        if (chip == names.end())
            t.wrong << QStringLiteral("row %1: a chip never put on: %2 %3").arg(r).arg(hwid, grid->Cells(2, r));
        else if (grid->Cells(2, r) != chip->second || grid->Cells(0, r) != QStringLiteral("DesFire"))
            t.wrong << QStringLiteral("row %1: %2 listed as %3 %4, the chip holds %5")
                           .arg(r)
                           .arg(hwid, grid->Cells(0, r), grid->Cells(2, r), chip->second);
    }

    report("chip list", level, rounds, t, f.sim->faultCounts());
    qInfo("chip list: %d chips on the reader not listed within 2.5 s", misses);
    QVERIFY2(t.wrong.isEmpty(), qPrintable(t.wrong.join('\n')));
    QVERIFY(t.succeeded > rounds / 2);
}

} // namespace

class SoakWizardAndList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CODETABLE.fill(0); }

    void roundsOnAFaultyLine_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("seed");
        QTest::newRow("wizard 51, level 1") << "51" << 1 << 11u;
        QTest::newRow("wizard 51, level 2") << "51" << 2 << 12u;
        QTest::newRow("wizard 202, level 1") << "202" << 1 << 13u;
        QTest::newRow("wizard 202, level 2") << "202" << 2 << 14u;
        QTest::newRow("chip list, level 1") << "list" << 1 << 15u;
        QTest::newRow("chip list, level 2") << "list" << 2 << 16u;
    }
    void roundsOnAFaultyLine()
    {
        QFETCH(QString, flow);
        QFETCH(int, level);
        QFETCH(uint, seed);
        constexpr int Rounds = 150;
        if (flow == "list")
            listRounds(level, seed, Rounds);
        else
            wizardRounds(flow.toInt(), level, seed, Rounds);
    }
};

QTEST_MAIN(SoakWizardAndList)
#include "soak_wizard_chiplist.moc"
