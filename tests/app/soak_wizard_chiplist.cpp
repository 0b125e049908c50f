// The card wizard's "Změnit klíč karty" and "Vytvořit záznam" and the chip list's cycle again and again
// against a simulated reader on a line with every fault at once: lost requests, lost answers, answers
// that come after the wait, noise, busy frames and wrong checksums, with a fresh random login key at every
// login. Chips come before the command or late, are taken away early or never come, and the user stops or
// closes the list. A round may fail, but whatever is shown is checked against the simulated chip: no
// success that the chip does not hold, no command left armed on the reader once the program stopped
// waiting, and no failure shown for a chip that holds the result without the sentence that it may. The
// rows "with the user's events" add, in every round, one thing a user does at a random moment: Stop (or
// "Zastavit") after the chip was put on, a second click during the start, or the window closed; they also
// count operations that ran inside another and boxes shown once the window had closed. A row asserts the
// counts it names; the draws are seeded, so a row repeats its events (the line's timing may differ). Each
// fault costs the link a real wait, so the rows run as tests of their own, side by side.

#include "ReaderOperationChecks.h"
#include "SoakSeed.h"
#include "SoakUserEvents.h"
#include "WizardTestSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"
#include "app/chips/KardimoPN512ChipCodes.h"
#include "app/reader/ReaderOperation.h"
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
    return u < 136   ? Chip::Before
           : u < 168 ? Chip::Later
           : u < 180 ? Chip::TakenAway
           : u < 198 ? Chip::Stop
           : u < 199 ? Chip::Never
                     : Chip::AnswerTooLate;
}

using soak::Event;
using soak::eventName;

Event drawEvent(std::mt19937 &random)
{
    return std::array{Event::Stop, Event::SecondClick, Event::Close}[random() % 3];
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
    soak::FaultTally faults;
    std::map<QString, int> failures; // by the first line of the first message
    std::map<QString, int> events;   // the rounds by the event that happened in them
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

// Prints the row and returns the lines of the faults it asserts.
QStringList report(const char *flow, int level, uint32_t seed, int rounds, const Tally &t,
                   const SimLineFaults::Counts &faults, int asserted)
{
    qInfo("%s, level %d, seed %u, %d rounds: %d shown done, %d failed (%d saying the chip may hold it), %d time "
          "windows ended, %d stopped; faults: %d lost requests, %d lost answers, %d late answers, %d noise, %d "
          "busy, %d wrong checksums",
          flow, level, seed, rounds, t.succeeded, t.failed, t.failedMayHold, t.windowsEnded, t.stopped,
          faults.lostRequests, faults.droppedAnswers, faults.lateAnswers, faults.noise, faults.busy,
          faults.wrongChecksums);
    for (const auto &[text, count] : t.events)
        qInfo("  event: %d× %s", count, qPrintable(text));
    const QStringList held = t.faults.report(asserted);
    for (const auto &[text, count] : t.failures)
        qInfo("  %d× %s", count, qPrintable(text));
    return held;
}

// The chip as it is now: on the reader, or as it was taken away.
SimChip chipNow(const ReaderSim &sim, const std::optional<SimChip> &takenAway)
{
    const auto on = sim.chip();
    return on ? *on : *takenAway;
}

// Rounds of one wizard command, each on a fresh DESFire chip.
void wizardRounds(int code, int level, uint32_t seed, int rounds, bool events, int asserted)
{
    using soak::Fault;
    ChipWindowFixture f;
    QVERIFY(f.started);
    if (level == 2)
        f.useLevel2(seed);
    f.sim->setRandomFaults(lineFaults(seed));
    std::mt19937 random(seed);
    soak::SecondClickWatch watch;
    watch.install();
    openWizard(true);
    // The blank chip's card key is zero DES; the new one is AES.
    wui()->AuthenticationKeyNewCB->setCurrentIndex(3);
    wui()->PridatDoSeznamuCB->setChecked(false);
    QPushButton *button = code == 51 ? wui()->ZmenitKlicKartyBtn : wui()->VytvoritZaznamBtn;
    QPushButton *otherButton = code == 51 ? wui()->VytvoritZaznamBtn : wui()->ZmenitKlicKartyBtn;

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

        const Event event = events ? drawEvent(random) : Event::None;
        bool happened = false;
        bool inFirstClick = false;
        bool nested = false;
        QString secondText;
        qsizetype closedAt = -1;
        const auto underWay = [&] { return inFirstClick || wizard()->PrikazKod != 0; };

        // With Stop after the chip, the chip comes once the wizard waits and needs 150 ms.
        const Chip where = event == Event::Stop ? Chip::Later : drawChip(random);
        const int on = event == Event::Stop ? between(random, 150, 500) : between(random, 20, 700);
        std::optional<SimChip> takenAway;
        QObject timers;
        if (where == Chip::Before)
            f.sim->putChip(blank);
        if (where == Chip::Later || where == Chip::TakenAway)
            QTimer::singleShot(on, &timers, [&] {
                f.sim->setAnswerDelay(event == Event::Stop ? 150 : 0);
                f.sim->putChip(blank);
                f.sim->setAnswerDelay(0);
            });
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
        const auto stop = [&] {
            if (wizard()->PrikazKod != 0 && ProgressForm->isVisible()) {
                stopped = true;
                happened = true;
                ProgressForm->ui->BitBtn1->click();
            }
        };
        if (where == Chip::Stop || where == Chip::TakenAway)
            QTimer::singleShot(where == Chip::Stop ? between(random, 100, 900) : 1200, &timers, stop);
        if (event == Event::Stop)
            QTimer::singleShot(on + between(random, 0, 400), &timers, stop);
        if (event == Event::SecondClick) {
            QPushButton *second = between(random, 0, 1) == 0 ? button : otherButton;
            QTimer::singleShot(between(random, 0, 700), &timers, [&, second] {
                if (!underWay())
                    return;
                happened = true;
                secondText = second->text();
                const qsizetype shown = f.boxes().size();
                // A click as the user makes it: through the window's input, which the program may refuse.
                nested = watch.reachedTheReader([second] { QTest::mouseClick(second, Qt::LeftButton); });
                // What the second click shows belongs to no round.
                f.boxes().remove(shown, f.boxes().size() - shown);
            });
        }
        if (event == Event::Close)
            QTimer::singleShot(between(random, 0, 1500), &timers, [&] {
                if (!underWay())
                    return;
                happened = true;
                closedAt = f.boxes().size();
                wizard()->close();
            });
        inFirstClick = true;
        button->click();
        inFirstClick = false;
        // (A closed wizard is not used again.)
        QVERIFY(QTest::qWaitFor([&] { return wizard()->PrikazKod == 0 && (wizard()->isEnabled() || closedAt >= 0); },
                                14000));
        // A chip that comes once nobody waits is left alone: nothing is armed for it.
        const uint8_t armedBeforeChip = soak::leftArmed(f.sim->pendingChipCommand());
        if (where == Chip::Never || where == Chip::Stop)
            f.sim->putChip(blank);
        QVERIFY(f.sim->waitUntilQuiet(std::chrono::seconds(3)));
        QTest::qWait(20);
        ++t.events[QString::fromLatin1(eventName(happened ? event : Event::None))];

        const QString at = QStringLiteral("round %1 (%2): ").arg(round).arg(QString::fromLatin1(eventName(event)));
        const QString boxes = boxTexts(f.boxes());
        if (nested)
            t.faults.add(Fault::Nested, at + secondText + QStringLiteral(" ran inside the command"));
        const uint8_t armed = armedBeforeChip != 0 ? armedBeforeChip : soak::leftArmed(f.sim->pendingChipCommand());
        if (armed != 0) {
            ++t.armed;
            t.faults.add(Fault::LeftArmed, at + QStringLiteral("command %1 left armed").arg(armed));
            // What a row does not hold at zero must not spill into the next round.
            cancelChipCommand(UART_DEVID, armed, 0);
        }
        if (closedAt >= 0) {
            if (f.boxes().size() > closedAt)
                t.faults.add(Fault::AfterClose, at + QStringLiteral("a box once the wizard had closed: ") + boxes);
            if (ProgressForm->isVisible())
                t.faults.add(Fault::AfterClose,
                             at + QStringLiteral("the progress window on screen once the wizard had closed"));
            // Opened again for the next round, as the main window opens it.
            ProgressForm->hide();
            showWizard();
        }
        const SimChip chip = chipNow(*f.sim, takenAway);
        bool holds = false;
        bool shown = false;
        if (code == 51) {
            holds = Bytes(chip.cardKey.begin(), chip.cardKey.end()) == newCardKey && chip.cardKeyType == 4;
            shown = wui()->KlicZmenenLabel->isVisible();
            if (shown && wizard()->cardKeyUnknown)
                t.faults.add(Fault::FalseSuccess,
                             at + QStringLiteral("\"Klíč změněn\" shown with the card key unknown"));
            if (!shown && holds && !wizard()->cardKeyUnknown && closedAt < 0)
                t.faults.add(Fault::SilentChange,
                             at + QStringLiteral("the wizard takes the old card key, the chip holds the new one"));
        } else {
            const auto app = chip.applications.find(application);
            holds = app != chip.applications.end() && app->second.files.count(1) &&
                    app->second.files.at(1)[44] == uint8_t(rangeFrom) &&
                    app->second.files.at(1)[45] == uint8_t(rangeFrom >> 8);
            shown = wui()->ZaznamVytvorenLabel->isVisible();
        }
        if (shown) {
            ++t.succeeded;
            if (!holds)
                t.faults.add(Fault::FalseSuccess, at + QStringLiteral("shown done, the chip does not hold it"));
            if (!f.boxes().isEmpty())
                t.faults.add(Fault::FalseSuccess, at + QStringLiteral("shown done with a message: ") + boxes);
            continue;
        }
        const bool windowEnded = std::any_of(f.boxes().begin(), f.boxes().end(), [](const auto &box) {
            return box.text == chipoutcome::noAnswerFromTheChip(chipoutcome::readChipButton());
        });
        t.windowsEnded += windowEnded ? 1 : 0;
        const bool mayHold = saysTheChipMayHoldIt(f.boxes());
        // Once the wizard has closed there is nobody to tell. (The rows without events take a silent Stop
        // as the user's: the rows with them count a chip changed before it.)
        const bool silentStop = stopped && f.boxes().isEmpty();
        if (holds && !mayHold && closedAt < 0 && (events || !silentStop))
            t.faults.add(Fault::SilentChange, at + QStringLiteral("the chip holds it, the user was told: ") +
                                                  (boxes.isEmpty() ? QStringLiteral("nothing") : boxes));
        if (silentStop) {
            // The user's "Stop": nothing is claimed.
            ++t.stopped;
            continue;
        }
        ++t.failed;
        ++t.failures[f.boxes().isEmpty() ? QStringLiteral("(nothing)")
                                         : f.boxes()[0].text.section(QLatin1Char('\r'), 0, 0)];
        t.failedMayHold += mayHold ? 1 : 0;
    }

    const QStringList held =
        report(code == 51 ? "wizard 51" : "wizard 202", level, seed, rounds, t, f.sim->faultCounts(), asserted);
    QVERIFY2(held.isEmpty(), qPrintable(held.join('\n')));
    // Most failures are data loads, which the reader's protocol does not repeat.
    QVERIFY(t.succeeded > (events ? rounds / 5 : rounds / 3));
    QVERIFY(t.failed > 0);
}

// Rounds of the chip list: "Přidávat", a chip, then "Zastavit" or the window closed; with the user's
// events, "Zastavit" after the chip was put on, "Přidávat" again during the start, or the list closed at a
// random moment.
void listRounds(int level, uint32_t seed, int rounds, bool events, int asserted)
{
    using soak::Fault;
    ChipWindowFixture f;
    QVERIFY(f.started);
    if (level == 2)
        f.useLevel2(seed);
    std::mt19937 random(seed);
    soak::SecondClickWatch watch;
    watch.install();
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

        const Event event = events ? drawEvent(random) : Event::None;
        bool happened = false;
        bool inFirstClick = false;
        bool nested = false;
        bool fired = false; // the event's moment has come
        qsizetype closedAt = -1;
        const Chip where = event == Event::Stop ? Chip::Later : drawChip(random);
        const int on = between(random, 0, event == Event::Stop ? 300 : 500);
        QObject timers;
        if (where == Chip::Before)
            f.sim->putChip(chip);
        else if (where != Chip::Never && where != Chip::Stop)
            QTimer::singleShot(on, &timers, [&] {
                // With "Zastavit" after the chip, the chip needs 150 ms.
                f.sim->setAnswerDelay(event == Event::Stop ? 150 : 0);
                f.sim->putChip(chip);
                f.sim->setAnswerDelay(0);
            });
        if (event == Event::Stop)
            QTimer::singleShot(on + between(random, 0, 400), &timers, [&] {
                fired = true;
                if (list->PrikazKod == 0)
                    return;
                happened = true;
                list->ui->ZastavitBtn->click();
            });
        if (event == Event::SecondClick)
            QTimer::singleShot(between(random, 0, 400), &timers, [&] {
                if (!inFirstClick)
                    return;
                happened = true;
                const qsizetype shown = f.boxes().size();
                nested = watch.reachedTheReader([&] { QTest::mouseClick(list->ui->PridavatBtn, Qt::LeftButton); });
                f.boxes().remove(shown, f.boxes().size() - shown);
            });
        if (event == Event::Close)
            QTimer::singleShot(between(random, 0, 800), &timers, [&] {
                fired = true;
                if (!inFirstClick && list->PrikazKod == 0)
                    return;
                happened = true;
                closedAt = f.boxes().size();
                list->close();
            });
        inFirstClick = true;
        list->ui->PridavatBtn->click();
        inFirstClick = false;
        if (event == Event::Stop || event == Event::Close) {
            // The event ends the listing; a close that came once the start was over ends it now.
            QVERIFY(QTest::qWaitFor([&] { return fired; }, 1500));
            // (A list that has not stopped by then is closed below, as before.)
            static_cast<void>(QTest::qWaitFor([&] { return list->PrikazKod == 0; }, 3000));
            if (closedAt < 0 && event == Event::Close) {
                happened = true;
                closedAt = f.boxes().size();
                list->close();
            }
        } else if (list->PrikazKod == 176) {
            if (where == Chip::Never || where == Chip::Stop)
                QTest::qWait(between(random, 100, 600));
            else if (!QTest::qWaitFor([&] { return list->FINDHWID(hwid) != 0; }, 2500))
                ++misses;
        }
        if (closedAt >= 0) {
            QTest::qWait(300);
            if (f.boxes().size() > closedAt)
                t.faults.add(Fault::AfterClose, QStringLiteral("round %1 (%2): a box once the list had closed: %3")
                                                    .arg(round)
                                                    .arg(QString::fromLatin1(eventName(event)), boxTexts(f.boxes())));
            list->show();
        } else {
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
        }
        ++t.events[QString::fromLatin1(eventName(happened ? event : Event::None))];
        // A chip put on once the list stopped is left alone: nothing is armed for it.
        const uint8_t armedBeforeChip = soak::leftArmed(f.sim->pendingChipCommand());
        f.sim->removeChip();
        f.sim->putChip(withHolderName(SimChip::desfire(randomBytes(random, 7)), "nikdo"));
        QVERIFY(f.sim->waitUntilQuiet(std::chrono::seconds(3)));
        QTest::qWait(20);
        f.sim->removeChip();

        const QString at = QStringLiteral("round %1 (%2): ").arg(round).arg(QString::fromLatin1(eventName(event)));
        if (nested)
            t.faults.add(Fault::Nested, at + QStringLiteral("\"Přidávat\" ran inside the start"));
        const uint8_t armed = armedBeforeChip != 0 ? armedBeforeChip : soak::leftArmed(f.sim->pendingChipCommand());
        if (armed != 0) {
            ++t.armed;
            t.faults.add(Fault::LeftArmed, at + QStringLiteral("command %1 left armed").arg(armed));
            // What a row does not hold at zero must not spill into the next round.
            cancelChipCommand(UART_DEVID, armed, 0);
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
            t.faults.add(Fault::FalseSuccess,
                         QStringLiteral("row %1: a chip never put on: %2 %3").arg(r).arg(hwid, grid->Cells(2, r)));
        else if (grid->Cells(2, r) != chip->second || grid->Cells(0, r) != QStringLiteral("DesFire"))
            t.faults.add(Fault::FalseSuccess, QStringLiteral("row %1: %2 listed as %3 %4, the chip holds %5")
                                                  .arg(r)
                                                  .arg(hwid, grid->Cells(0, r), grid->Cells(2, r), chip->second));
    }

    const QStringList held = report("chip list", level, seed, rounds, t, f.sim->faultCounts(), asserted);
    qInfo("chip list: %d chips on the reader not listed within 2.5 s", misses);
    QVERIFY2(held.isEmpty(), qPrintable(held.join('\n')));
    QVERIFY(t.succeeded > (events ? rounds / 4 : rounds / 2));
}

} // namespace

class SoakWizardAndList : public QObject
{
    Q_OBJECT

private slots:
    // KARDIMO_GUARD_OFF=1 in the environment switches the one-operation guard off: the rows then show
    // what it prevents.
    void init() { readeroperation_checks::setEnforced(!qEnvironmentVariableIsSet("KARDIMO_GUARD_OFF")); }
    void cleanup() { CODETABLE.fill(0); }

    // Each flow at access levels 1 and 2: rows at the line's faults alone, and rows where the user acts at
    // random moments as well. `asserted` names the counts a row holds at zero.
    void roundsOnAFaultyLine_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("seed");
        QTest::addColumn<bool>("events");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("asserted");
        const int all = soak::AllFaults;
        QTest::newRow("wizard 51, level 1") << "51" << 1 << 11u << false << 150 << all;
        QTest::newRow("wizard 51, level 2") << "51" << 2 << 12u << false << 150 << all;
        QTest::newRow("wizard 202, level 1") << "202" << 1 << 13u << false << 150 << all;
        QTest::newRow("wizard 202, level 2") << "202" << 2 << 14u << false << 150 << all;
        QTest::newRow("chip list, level 1") << "list" << 1 << 15u << false << 150 << all;
        QTest::newRow("chip list, level 2") << "list" << 2 << 16u << false << 150 << all;
        QTest::newRow("wizard 51 with events, level 1") << "51" << 1 << 111u << true << 150 << all;
        QTest::newRow("wizard 51 with events, level 2") << "51" << 2 << 112u << true << 150 << all;
        QTest::newRow("wizard 202 with events, level 1") << "202" << 1 << 113u << true << 150 << all;
        QTest::newRow("wizard 202 with events, level 2") << "202" << 2 << 114u << true << 150 << all;
        QTest::newRow("chip list with events, level 1") << "list" << 1 << 115u << true << 150 << all;
        QTest::newRow("chip list with events, level 2") << "list" << 2 << 116u << true << 150 << all;
    }
    void roundsOnAFaultyLine()
    {
        QFETCH(QString, flow);
        QFETCH(int, level);
        QFETCH(uint, seed);
        seed = soak::seedOf(seed);
        QFETCH(bool, events);
        QFETCH(int, rounds);
        QFETCH(int, asserted);
        if (flow == "list")
            listRounds(level, seed, rounds, events, asserted);
        else
            wizardRounds(flow.toInt(), level, seed, rounds, events, asserted);
    }
};

QTEST_MAIN(SoakWizardAndList)
#include "soak_wizard_chiplist.moc"
