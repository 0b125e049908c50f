// The chip work of the main window again and again against a simulated reader on a line with every fault
// at once: lost requests, lost answers, answers after the wait, noise, busy frames and wrong checksums,
// with a fresh random login key at every login, the chip on the reader from the start or put on late.
// A round may fail, but what the window tells must agree with the chip the reader holds:
//  - no success is shown that the chip does not hold;
//  - no failure is shown for a chip that holds all of the round's data without the sentence that the chip
//    may have carried the command out;
//  - no chip command is left armed on the reader once the window stopped waiting.
// The rows "with the user's events" add, in every round, one thing a user does at a random moment: Stop
// after the chip was put on, a second click during the start, the window closed, or (for "Vytvořit čip")
// the chip swapped for another one at a random step of the chain. They count what the window told against
// the chips, commands left armed, operations that ran inside another (a click during an operation that
// reached the reader or opened the chip list) and boxes shown once the window had closed (the close's own
// word that the reader did not confirm the cancel comes while the window is still there). A row asserts
// the counts it names; the draws are seeded, so a row repeats its events (the line's timing may differ).
// Each fault costs a real wait, so the rows run as tests of their own, side by side.

#include "ChipTestSupport.h"

#include "ReaderOperationChecks.h"
#include "SoakSeed.h"
#include "SoakUserEvents.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"
#include "app/reader/ReaderOperation.h"
#include "link/hardware_checks.h"

#include "link/KardimoPN512Defs.h"
#include "link/protocol.h"
#include "platform/RadioGroup.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>
#include <atomic>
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

using namespace soak;

// What one row counted.
struct Tally
{
    int done = 0;
    int failed = 0;
    int failedComplete = 0;        // failures for a chip that holds the round's data (all with the sentence)
    int windowEnds = 0;            // rounds that ended with the time window
    FaultTally faults;             // what the window told against the chips, by kind
    QMap<QString, int> failures;   // by the first message of the round
    QMap<QString, int> events;     // the rounds by the event that happened in them
    QMap<QString, qint64> eventMs; // and the time they took
};

// A blank chip of the kind, changed in any way.
bool changedFromBlank(const SimChip &chip)
{
    if (chip.isDesfire())
        return chip.cardKey != SimChip::Key{} || chip.cardKeyType != 1 || !chip.applications.empty();
    const SimChip::Sector blank;
    return std::any_of(chip.sectors.begin(), chip.sectors.end(), [&](const auto &sector) {
        return sector.second.key != blank.key || sector.second.data != blank.data;
    });
}

class ChipRounds
{
public:
    ChipRounds(Flow flow, int level, uint32_t seed, bool events)
        : flow_(flow)
        , events_(events)
        , random_(seed)
    {
        f_.sim->setRandomFaults(lineFaults(seed));
        if (level == 2)
            f_.useLevel2(seed);
        else
            platform::setRandomBytesSource({});
        installHandlers();
        // The chip answers the reader sent, for a swap after a step of the chain.
        f_.sim->setFrameLog([this](char direction, const Frame &frame) {
            if (direction == 't' && frame.size() > 7 && frame[0] == 4 && frame[6] == protocol::ChipAnswer)
                ++chipAnswersSent_;
        });
    }
    ~ChipRounds()
    {
        f_.sim->setFrameLog({});
        platform::setMessageBoxHandler(previous_);
    }
    bool started() const { return f_.started; }

    // The boxes are recorded here, and a click during an operation is watched.
    void installHandlers()
    {
        previous_ = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &request) {
            // A close whose cancel the reader did not confirm says so while the window is still there.
            if (closedAt_ >= 0 && KardimoPN512Form->isVisible() &&
                request.text.contains(chipoutcome::cancelNotConfirmed()))
                return ModalResult::OK;
            boxes_ << request.text;
            // A chain's prompt to repeat a step is answered "Ano" a few times a round, while the window is
            // open.
            if (!request.text.contains(QStringLiteral("Opakovat?")))
                return ModalResult::OK;
            return closedAt_ < 0 && ++repeats_ <= 3 ? ModalResult::Yes : ModalResult::No;
        });
        watch_.install();
    }

    void round(int number, Tally &tally)
    {
        QVERIFY(f_.sim->waitUntilQuiet(std::chrono::seconds(3)));
        boxes_.clear();
        repeats_ = 0;
        round_ = number;
        event_ = events_ ? drawEvent() : Event::None;
        // The user clicks on the page that holds the flow's buttons.
        if (events_)
            ui()->PageControl1->setCurrentWidget(
                flow_ == Flow::Record || flow_ == Flow::Read ? ui()->PrikazyCipuSheet : ui()->JednoduchyCipSheet);
        QElapsedTimer took;
        took.start();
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
        if (QTest::currentTestFailed())
            return;
        const QString happened = QString::fromLatin1(eventName(happened_ ? event_ : Event::None));
        ++tally.events[happened];
        tally.eventMs[happened] += took.elapsed();
        if (nested_)
            wrong(tally, Nested, QStringLiteral("%1 ran inside the operation").arg(secondButton_));
        // However the round ended, the reader holds nothing armed once the window stopped waiting.
        const uint8_t armed = armedBeforeChip_ != 0 ? armedBeforeChip_ : soak::leftArmed(f_.sim->pendingChipCommand());
        if (armed != 0)
            wrong(tally, LeftArmed, QStringLiteral("command %1 left armed").arg(armed));
        if (closedAt_ >= 0) {
            if (boxes_.size() > closedAt_)
                wrong(tally, AfterClose, QStringLiteral("a box once the window had closed"));
            if (progressAfterClose_)
                wrong(tally, AfterClose, QStringLiteral("the progress window on screen once the window had closed"));
            // The next round finds the program as a user who starts it again finds it.
            f_.windows.reset();
            forgetOwedReplies();
            f_.windows = std::make_unique<AppFixture>();
            installHandlers();
            QVERIFY(openSimulatorPort(*f_.sim) >= 0);
            KardimoPN512Form->show();
        }
        // What a row does not hold at zero must not spill into the next round.
        if (armed != 0)
            cancelChipCommand(UART_DEVID, armed, 0);
    }

    SimLineFaults::Counts faults() const { return f_.sim->faultCounts(); }

private:
    Ui::TKardimoPN512Form *ui() const { return f_.ui(); }

    Event drawEvent()
    {
        const int kinds = flow_ == Flow::Create ? 4 : 3;
        return std::array{Event::Stop, Event::SecondClick, Event::Close, Event::Swap}[random_() % kinds];
    }

    void wrong(Tally &tally, Fault kind, const QString &what)
    {
        tally.faults.add(kind,
                         QStringLiteral("round %1 (%2): %3 [%4]")
                             .arg(round_)
                             .arg(QString::fromLatin1(eventName(event_)), what, boxes_.join(QStringLiteral(" | "))));
    }

    bool underWay() const { return inFirstClick_ || KardimoPN512Form->PrikazKod != 0; }

    // The other buttons a user may click while the operation is under way: the same one again, or one
    // that starts another operation.
    QList<QPushButton *> secondButtons(QPushButton *button) const
    {
        switch (flow_) {
        case Flow::Record:
        case Flow::Read:
            return {button, ui()->PrecitstJmenoBtn, ui()->SeznamCipuBtn};
        case Flow::Create:
            return {button, ui()->OveritCipBtn};
        case Flow::Verify:
            return {button, ui()->JednoduchyBtn};
        }
        return {button};
    }

    // The second click: what it shows belongs to no round, and whether it reached the reader (or opened
    // the chip list, which shares the chip parameters) while the first operation was under way is noted.
    void secondClick(QPushButton *button)
    {
        if (!underWay())
            return;
        happened_ = true;
        secondButton_ = button->text();
        const qsizetype shown = boxes_.size();
        bool listOpened = false;
        QTimer closeList;
        closeList.setSingleShot(true);
        QObject::connect(&closeList, &QTimer::timeout, SeznamCipuForm, [&] {
            if (SeznamCipuForm->isVisible()) {
                listOpened = true;
                SeznamCipuForm->reject();
            }
        });
        if (button == ui()->SeznamCipuBtn)
            closeList.start(0);
        // A click as the user makes it: through the window's input, which the program may refuse.
        const bool reached = watch_.reachedTheReader([button] { QTest::mouseClick(button, Qt::LeftButton); });
        closeList.stop();
        nested_ = reached || listOpened;
        boxes_.remove(shown, boxes_.size() - shown);
    }

    // The click, with the chip on the reader from the start or put on up to 1.5 s after it, and the
    // round's event at a random moment.
    void click(QPushButton *button, const SimChip &chip, const SimChip &swapIn = {})
    {
        happened_ = false;
        nested_ = false;
        closedAt_ = -1;
        progressAfterClose_ = false;
        armedBeforeChip_ = 0;
        swappedOut_.reset();
        chipAnswersSent_ = 0;
        bool late = random_() % 3 == 0;
        int delayMs = int(random_() % 1500);
        QObject timers; // the round's timers end with it
        QTimer swapWatch;
        switch (event_) {
        case Event::None:
            break;
        case Event::Stop:
            // Put on once the window waits, the chip needs 150 ms; Stop comes after it was put on.
            late = true;
            delayMs = 100 + int(random_() % 400);
            break;
        case Event::SecondClick: {
            const QList<QPushButton *> buttons = secondButtons(button);
            QPushButton *second = buttons[int(random_() % uint32_t(buttons.size()))];
            QTimer::singleShot(int(random_() % 700), &timers, [this, second] { secondClick(second); });
            break;
        }
        case Event::Close:
            QTimer::singleShot(int(random_() % 1500), &timers, [this] {
                if (!underWay())
                    return;
                happened_ = true;
                closedAt_ = boxes_.size();
                KardimoPN512Form->close();
            });
            break;
        case Event::Swap: {
            // After the answer of a random step of the chain, before the next one starts.
            late = false;
            const int step = 1 + int(random_() % (chip.isDesfire() ? 3 : 2));
            swapWatch.setInterval(2);
            QObject::connect(&swapWatch, &QTimer::timeout, &timers, [this, step, swapIn, &swapWatch] {
                if (chipAnswersSent_ < step)
                    return;
                swapWatch.stop();
                happened_ = true;
                swappedOut_ = f_.sim->chip();
                f_.sim->removeChip();
                f_.sim->putChip(swapIn);
            });
            swapWatch.start();
            break;
        }
        }
        if (!late)
            f_.sim->putChip(chip);
        else
            f_.sim->removeChip();
        inFirstClick_ = true;
        button->click();
        inFirstClick_ = false;
        if (late) {
            QTest::qWait(delayMs);
            // The window that no longer waits has left nothing for the chip that comes now.
            if (!underWay() && ReaderOperation::idle())
                armedBeforeChip_ = soak::leftArmed(f_.sim->pendingChipCommand());
            if (event_ == Event::Stop)
                f_.sim->setAnswerDelay(150);
            f_.sim->putChip(chip);
            f_.sim->setAnswerDelay(0);
            if (event_ == Event::Stop) {
                QTest::qWait(int(random_() % (flow_ == Flow::Create ? 1500 : 400)));
                if (ProgressForm->isVisible()) {
                    happened_ = true;
                    ProgressForm->ui->BitBtn1->click();
                }
            }
        }
        // (A closed window is not used again.)
        const bool idle = QTest::qWaitFor(
            [this] { return KardimoPN512Form->PrikazKod == 0 && (KardimoPN512Form->isEnabled() || closedAt_ >= 0); },
            40000);
        QVERIFY(idle);
        swapWatch.stop();
        if (closedAt_ >= 0) {
            // A box or the progress window that comes with the next tick of a wait still counts.
            QTest::qWait(300);
            progressAfterClose_ = ProgressForm->isVisible();
            return;
        }
        QVERIFY(!ProgressForm->isVisible());
    }

    // Counts the round: done when the window told success, else failed. A success must be what the chip
    // holds; a failure of a command that changes the chip, for a chip that holds all of the round's data,
    // must carry the sentence. (Once the window has closed there is nobody to tell.)
    void count(Tally &tally, bool success, bool complete, bool changes, const QString &checkButton)
    {
        const QString all = boxes_.join(QStringLiteral("\r\n"));
        if (all.contains(QStringLiteral("Odpověď čipu nepřišla")))
            ++tally.windowEnds;
        if (success) {
            ++tally.done;
            if (!complete)
                wrong(tally, FalseSuccess, QStringLiteral("success shown for a chip that does not hold the data"));
            return;
        }
        ++tally.failed;
        ++tally.failures[boxes_.isEmpty() ? QStringLiteral("(no message)") : boxes_.first()];
        if (complete && changes) {
            ++tally.failedComplete;
            if (closedAt_ < 0 && !all.contains(chipoutcome::mayHaveBeenCarriedOut(checkButton)))
                wrong(tally, SilentChange, QStringLiteral("failure shown for a complete chip without the sentence"));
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
        if (QTest::currentTestFailed())
            return;

        const Bytes meant(KardimoPN512Form->ZaznamCipu.begin(), KardimoPN512Form->ZaznamCipu.begin() + 48);
        const std::optional<SimChip> chip = f_.sim->chip();
        bool complete = false;
        if (chip && chip->applications.count(1)) {
            const auto &files = chip->applications.at(1).files;
            complete = files.count(1) && files.count(2) && hex(files.at(1)) == hex(meant) &&
                       hex(files.at(2)) == hex(padded(Bytes(name.begin(), name.end()), 32));
        }
        if (chip && !complete && changedFromBlank(*chip) && closedAt_ < 0 && boxes_.isEmpty())
            wrong(tally, SilentChange, QStringLiteral("the chip was changed, nothing was said"));
        count(tally, boxes_.contains(QStringLiteral("Záznam vytvořen")), complete, true, chipoutcome::readChipButton());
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
        if (QTest::currentTestFailed())
            return;

        // A read ends silently with its time window; what it shows is a record when the fields were set.
        const bool shown = ui()->OdHodEdit->text() != QStringLiteral("x");
        const bool named = shown && boxes_.isEmpty();
        if (!shown && boxes_.isEmpty())
            ++tally.windowEnds;
        if (shown) {
            const QString fields =
                QStringList{ui()->OdHodEdit->text(), ui()->OdMinEdit->text(),    ui()->DoHodEdit->text(),
                            ui()->DoMinEdit->text(), ui()->RozsahOdEdit->text(), ui()->RozsahDoEdit->text()}
                    .join(QLatin1Char(' '));
            const QString held = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                     .arg(record[40])
                                     .arg(record[41])
                                     .arg(record[42])
                                     .arg(record[43])
                                     .arg(record[44] | record[45] << 8)
                                     .arg(record[46] | record[47] << 8);
            if (fields != held)
                wrong(tally, FalseSuccess, QStringLiteral("record shown %1, the chip holds %2").arg(fields, held));
            if (named && ui()->JmenoUzivateleEdit->text() != QString::fromLatin1(name))
                wrong(tally, FalseSuccess,
                      QStringLiteral("name shown %1, the chip holds %2")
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
        // A swapped chip must not be listed for the one written.
        ui()->PridatDoSeznamuCB->setChecked(event_ == Event::Swap);
        const auto blank = [&] {
            return mifare ? SimChip::mifare(randomBytes(random_, 4)) : SimChip::desfire(randomBytes(random_, 7));
        };
        const SimChip first = blank();
        const SimChip second = blank();
        click(ui()->JednoduchyBtn, first, second);
        if (QTest::currentTestFailed())
            return;

        const auto holds = [&](const std::optional<SimChip> &chip) {
            if (chip && mifare && chip->sectors.count(4)) {
                const SimChip::Sector &sector = chip->sectors.at(4);
                return hex(Bytes(sector.key.begin(), sector.key.end())) == hex(Bytes(key.begin(), key.begin() + 6)) &&
                       hex(Bytes(sector.data.begin(), sector.data.end())) == hex(simpleChipRecord(fixed));
            }
            if (chip && !mifare && chip->applications.count(1)) {
                const auto &application = chip->applications.at(1);
                return chip->cardKey == asKey(key) && application.key == asKey(key) && application.files.count(1) &&
                       application.files.count(2) && hex(application.files.at(1)) == hex(simpleChipRecord(fixed)) &&
                       hex(application.files.at(2)) == hex(padded(Bytes(name.begin(), name.end()), 32));
            }
            return false;
        };
        // (Before the label, the chain may have asked to repeat a step.)
        const bool labelShown = ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet);
        if (!swappedOut_) {
            const std::optional<SimChip> chip = f_.sim->chip();
            const bool complete = holds(chip);
            if (chip && !complete && changedFromBlank(*chip) && closedAt_ < 0 && !labelShown && boxes_.isEmpty())
                wrong(tally, SilentChange, QStringLiteral("the chip was changed, nothing was said"));
            count(tally, labelShown, complete, true, chipoutcome::verifyChipButton());
            return;
        }
        // A swap: each chip as it is now, the one taken away and the one put on in its place.
        const std::optional<SimChip> put = f_.sim->chip();
        const bool firstHolds = holds(swappedOut_);
        const bool secondHolds = holds(put);
        for (const auto &[chip, holdsIt] : {std::pair{swappedOut_, firstHolds}, std::pair{put, secondHolds}}) {
            if (!chip)
                continue;
            const QString id = hex(chip->id);
            if (SeznamCipuForm->FINDHWID(id) != 0 && !holdsIt)
                wrong(tally, FalseSuccess, QStringLiteral("chip %1 listed, it does not hold the data").arg(id));
            if (changedFromBlank(*chip) && !labelShown && boxes_.isEmpty())
                wrong(tally, SilentChange, QStringLiteral("chip %1 was changed, nothing was said").arg(id));
        }
        if (labelShown) {
            ++tally.done;
            if (!firstHolds && !secondHolds)
                wrong(tally, FalseSuccess, QStringLiteral("success shown, neither chip holds the data"));
        } else {
            ++tally.failed;
            ++tally.failures[boxes_.isEmpty() ? QStringLiteral("(no message)") : boxes_.first()];
        }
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
        if (QTest::currentTestFailed())
            return;

        const QString agreed = QStringLiteral("Data souhlasí\r\n") + QString::fromLatin1(name);
        const QString rangeVerdict = QStringLiteral("Rozsah do je %1, má být 65535").arg(rangeTo);
        // The check did its work when it told the truth about the chip: "Data souhlasí" for a good one,
        // the range for the other.
        const bool success = boxes_ == QStringList{good ? agreed : rangeVerdict};
        if (!good && boxes_.contains(agreed))
            wrong(tally, FalseSuccess, QStringLiteral("a chip with another range verified"));
        // A verdict on the chip's content must be the chip's.
        for (const QString &text : boxes_) {
            const bool verdict =
                text.startsWith(QStringLiteral("Pevná část")) || text.startsWith(QStringLiteral("Povolení")) ||
                text.startsWith(QStringLiteral("Rozsah")) || text.startsWith(QStringLiteral("Data souhlasí"));
            if (verdict && text != (good ? agreed : rangeVerdict))
                wrong(tally, FalseSuccess, QStringLiteral("verdict against the chip"));
        }
        count(tally, success, true, false, chipoutcome::verifyChipButton());
    }

    ChipWindowFixture f_;
    Flow flow_;
    bool events_;
    std::mt19937 random_;
    QStringList boxes_;
    int repeats_ = 0;
    int round_ = 0;
    platform::MessageBoxHandler previous_;
    SecondClickWatch watch_;

    // The round's event and what came of it.
    Event event_ = Event::None;
    bool happened_ = false;
    bool inFirstClick_ = false;
    bool nested_ = false;
    QString secondButton_;
    qsizetype closedAt_ = -1; // the boxes shown before the window closed; -1: not closed
    bool progressAfterClose_ = false;
    uint8_t armedBeforeChip_ = 0; // what the reader held when a late chip came after the window's wait
    std::optional<SimChip> swappedOut_;
    std::atomic<int> chipAnswersSent_ = 0;
};

} // namespace

Q_DECLARE_METATYPE(Flow)

class ChipSoakTest : public QObject
{
    Q_OBJECT

private slots:
    // KARDIMO_GUARD_OFF=1 in the environment switches the one-operation guard off: the rows then show
    // what it prevents.
    void init() { readeroperation_checks::setEnforced(!qEnvironmentVariableIsSet("KARDIMO_GUARD_OFF")); }

    // Each flow at access levels 1 and 2: rows at the line's faults alone, and rows where the user acts at
    // random moments as well. `asserted` names the counts a row holds at zero.
    void chipFlowsOnAFaultyLine_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("seed");
        QTest::addColumn<bool>("events");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("asserted");
        QTest::newRow("record, level 1") << Flow::Record << 1 << 11u << false << 150 << AllFaults;
        QTest::newRow("record, level 2") << Flow::Record << 2 << 12u << false << 150 << AllFaults;
        QTest::newRow("read, level 1") << Flow::Read << 1 << 21u << false << 150 << AllFaults;
        QTest::newRow("read, level 2") << Flow::Read << 2 << 22u << false << 150 << AllFaults;
        QTest::newRow("create, level 1") << Flow::Create << 1 << 31u << false << 150 << AllFaults;
        QTest::newRow("create, level 2") << Flow::Create << 2 << 32u << false << 150 << AllFaults;
        QTest::newRow("verify, level 1") << Flow::Verify << 1 << 41u << false << 150 << AllFaults;
        QTest::newRow("verify, level 2") << Flow::Verify << 2 << 42u << false << 150 << AllFaults;
        const int held = AllFaults;
        QTest::newRow("record with events, level 1") << Flow::Record << 1 << 111u << true << 150 << held;
        QTest::newRow("record with events, level 2") << Flow::Record << 2 << 112u << true << 150 << held;
        QTest::newRow("read with events, level 1") << Flow::Read << 1 << 121u << true << 150 << held;
        QTest::newRow("read with events, level 2") << Flow::Read << 2 << 122u << true << 150 << held;
        QTest::newRow("create with events, level 1") << Flow::Create << 1 << 131u << true << 150 << held;
        QTest::newRow("create with events, level 2") << Flow::Create << 2 << 132u << true << 150 << held;
        QTest::newRow("verify with events, level 1") << Flow::Verify << 1 << 141u << true << 150 << held;
        QTest::newRow("verify with events, level 2") << Flow::Verify << 2 << 142u << true << 150 << held;
    }
    void chipFlowsOnAFaultyLine()
    {
        QFETCH(Flow, flow);
        QFETCH(int, level);
        QFETCH(uint, seed);
        seed = soak::seedOf(seed);
        QFETCH(bool, events);
        QFETCH(int, rounds);
        QFETCH(int, asserted);
        forgetOwedReplies();
        ChipRounds chips(flow, level, seed, events);
        QVERIFY(chips.started());
        Tally tally;
        for (int k = 0; k < rounds; ++k) {
            chips.round(k, tally);
            if (QTest::currentTestFailed())
                return;
        }
        const SimLineFaults::Counts faults = chips.faults();
        qInfo("seed %u, %d rounds: %d done, %d failed (%d of them for a chip holding the data), %d ended with "
              "the time window; faults: %d lost requests, %d lost answers, %d late answers, %d noise, %d busy, "
              "%d wrong checksums",
              seed, rounds, tally.done, tally.failed, tally.failedComplete, tally.windowEnds, faults.lostRequests,
              faults.droppedAnswers, faults.lateAnswers, faults.noise, faults.busy, faults.wrongChecksums);
        for (auto event = tally.events.cbegin(); event != tally.events.cend(); ++event)
            qInfo("  event: %d x %s (%lld s)", event.value(), qPrintable(event.key()),
                  tally.eventMs.value(event.key()) / 1000);
        const QStringList held = tally.faults.report(asserted);
        for (auto failure = tally.failures.cbegin(); failure != tally.failures.cend(); ++failure)
            qInfo("  %d x %s", failure.value(), qPrintable(failure.key()));
        QVERIFY2(held.isEmpty(), qPrintable(held.join('\n')));
        QVERIFY(tally.done > (events ? rounds / 4 : rounds / 2));
    }
};

QTEST_MAIN(ChipSoakTest)
#include "soak_chips.moc"
