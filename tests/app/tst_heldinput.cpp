// The user's input while a handler talks to the reader, delivered as the window system delivers it
// (Qt's QPA interface) at a person's pace: keys and clicks 23 to 97 ms apart, the gaps drawn from a seed.
// Every key, click, wheel turn and input method's text reaches its window in its order once the handler's
// step has ended; the stop controls act at once; nothing runs inside another operation's wait; input to a
// disabled window is dropped as Qt drops it.

#include "ChipTestSupport.h"

#include "ReaderOperationChecks.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/reader/ReaderOperation.h"
#include "ui_SeznamCipuUnit.h"

#include "link/hardware_checks.h"
#include "platform/StringGrid.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <qpa/qwindowsysteminterface.h>

#include <deque>

namespace {

// A holder's name as an installer types it; its accented letters come through the input method.
const QString HolderName = QStringLiteral("Jiřina Nováková-Šťastná 1234");
constexpr int FastestGapMs = 23;
constexpr int SlowestGapMs = 97;
// The name column of the chip list's grid.
constexpr int NameColumn = 2;

// The user's hand: taps (a key, an input method's text, a click, a wheel turn) one after another, the
// gaps between them drawn from the seed, each sent as the window system sends a real one. It counts the
// taps that came while a handler talked to the reader.
class Hand : public QObject
{
public:
    explicit Hand(quint32 seed)
        : random_(seed)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tap(); });
    }

    // Each character a key, except the accented letters: those are the input method's text for the focus.
    void type(QWindow *window, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() > 0x7F) {
                add([c] {
                    // After the keys before it, as the window system delivered them.
                    QWindowSystemInterface::flushWindowSystemEvents();
                    QInputMethodEvent commit;
                    commit.setCommitString(QString(c));
                    if (QObject *focus = QGuiApplication::focusObject())
                        QCoreApplication::sendEvent(focus, &commit);
                });
                continue;
            }
            add([window, c] { key(window, c); });
        }
    }
    // A click of the left button on widget (its middle), times times.
    void click(QWidget *widget, int times = 1)
    {
        for (int k = 0; k < times; ++k)
            add([widget] { clickNow<QWindowSystemInterface::AsynchronousDelivery>(widget); });
    }
    // Once when() holds: a key, and right behind it a click on widget, both taken in at once (as they are
    // while the program waits for the reader).
    void keyThenClickOnce(QWindow *window, QChar c, QWidget *widget, std::function<bool()> when)
    {
        add(
            [window, c, widget] {
                key(window, c);
                QWindowSystemInterface::flushWindowSystemEvents();
                clickNow<QWindowSystemInterface::SynchronousDelivery>(widget);
            },
            std::move(when));
    }
    // Once when() holds: the keys of text, all taken in at once.
    void keysOnce(QWindow *window, const QString &text, std::function<bool()> when)
    {
        add(
            [window, text] {
                for (const QChar c : text)
                    key(window, c);
                QWindowSystemInterface::flushWindowSystemEvents();
            },
            std::move(when));
    }
    // Once when() holds: a click on widget, taken in at once.
    void clickOnce(QWidget *widget, std::function<bool()> when)
    {
        add([widget] { clickNow<QWindowSystemInterface::SynchronousDelivery>(widget); }, std::move(when));
    }
    // One notch of the wheel towards the user over widget, times times.
    void turnWheel(QWidget *widget, int times)
    {
        for (int k = 0; k < times; ++k)
            add([widget] {
                QWindow *window = widget->window()->windowHandle();
                const QPointF at = widget->mapTo(widget->window(), widget->rect().center());
                const QPointF global = widget->mapToGlobal(widget->rect().center());
                QWindowSystemInterface::handleWheelEvent(window, at, global, QPoint(),
                                                         QPoint(0, -QWheelEvent::DefaultDeltasPerStep));
            });
    }

    void start() { timer_.start(gap()); }
    bool done() const { return taps_.empty() && !timer_.isActive(); }
    size_t tapsLeft() const { return taps_.size(); }
    int tapsInsideAStep() const { return insideAStep_; }

private:
    struct Tap
    {
        std::function<void()> send;
        std::function<bool()> when;
    };
    // How often a tap that waits for its moment looks again.
    static constexpr int LookAgainMs = 2;

    static void key(QWindow *window, QChar c)
    {
        const int code = c == QLatin1Char('\r') ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        const QString text = c == QLatin1Char('\r') ? QString() : QString(c);
        using Delivery = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyPress, code, modifiers, text);
        QWindowSystemInterface::handleKeyEvent<Delivery>(window, QEvent::KeyRelease, code, modifiers, text);
    }
    template <typename Delivery> static void clickNow(QWidget *widget)
    {
        QWindow *window = widget->window()->windowHandle();
        const QPointF at = widget->mapTo(widget->window(), widget->rect().center());
        const QPointF global = widget->mapToGlobal(widget->rect().center());
        QWindowSystemInterface::handleMouseEvent<Delivery>(window, at, global, Qt::LeftButton, Qt::LeftButton,
                                                           QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Delivery>(window, at, global, Qt::NoButton, Qt::LeftButton,
                                                           QEvent::MouseButtonRelease);
    }
    void add(std::function<void()> send, std::function<bool()> when = {})
    {
        taps_.push_back({std::move(send), std::move(when)});
    }
    int gap() { return std::uniform_int_distribution<int>(FastestGapMs, SlowestGapMs)(random_); }
    void tap()
    {
        if (taps_.empty())
            return;
        if (taps_.front().when && !taps_.front().when()) {
            timer_.start(LookAgainMs);
            return;
        }
        if (ReaderOperation::inStep())
            ++insideAStep_;
        const Tap next = std::move(taps_.front());
        taps_.pop_front();
        next.send();
        if (!taps_.empty())
            timer_.start(gap());
    }

    std::mt19937 random_;
    QTimer timer_;
    std::deque<Tap> taps_;
    int insideAStep_ = 0;
};

// The main window probing its reader ("Existuje") again and again, as long as it lives: most of the time
// a handler waits for the reader.
class Probes
{
public:
    explicit Probes(QPushButton *exist)
    {
        timer_.setInterval(timings::ChipPollMs);
        QObject::connect(&timer_, &QTimer::timeout, exist, [exist] { exist->click(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace

class TestHeldInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    int32_t framesBefore = 0;

    Ui::TKardimoPN512Form *ui() const { return f->ui(); }
    TSeznamCipuForm *list() const { return SeznamCipuForm; }
    StringGrid *grid() const { return list()->ui->SeznamSG; }

    // The reader answers late and says it is busy first: every request waits, and the windows run inside
    // each wait.
    void useSlowReader()
    {
        f->sim->setAnswerDelay(60);
        f->sim->setBusy(250, 20);
    }
    // The chip list shown, listing ("Přidávat"): each tick of its poll waits for the reader.
    void startListing()
    {
        list()->show();
        list()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list()));
        list()->ui->PridavatBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return list()->PrikazKod == 176; }, 5000));
    }
    // The list with one chip in it, its holder's name being edited.
    void editNameOfAListedChip()
    {
        list()->PRIDEJDOKARET(9, QStringLiteral("04A1B2C3D4E5F6"), QString());
        grid()->setFocus();
        grid()->setCurrentCell(0, NameColumn);
        grid()->editItem(grid()->item(0, NameColumn));
        QVERIFY(qobject_cast<QLineEdit *>(list()->focusWidget()));
    }
    void finish(Hand &hand)
    {
        hand.start();
        QVERIFY(QTest::qWaitFor([&hand] { return hand.done(); }, 30000));
        // What is still held goes once the step under way has ended.
        QVERIFY(QTest::qWaitFor([] { return !ReaderOperation::inStep(); }, StopWithinMs));
        QTest::qWait(timings::ChipPollMs);
        qInfo("%d taps came while a handler talked to the reader", hand.tapsInsideAStep());
        QVERIFY(hand.tapsInsideAStep() > 0);
    }
    bool nothingRanInsideAnother() const
    {
        return readeroperation_checks::ranInsideAnother() == 0 && framesSentInsideAWait() == framesBefore;
    }
    void stopListing()
    {
        list()->ui->ZastavitBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return f->sim->pendingChipCommand() == 0; }, StopWithinMs));
    }

    static void addSeeds(int count)
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= quint32(count); ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
        KardimoPN512Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(KardimoPN512Form));
        readeroperation_checks::resetCounts();
        framesBefore = framesSentInsideAWait();
    }
    void cleanup() { f.reset(); }

    // A holder's name typed into a row of the chip list while "Přidávat" lists: every character is kept,
    // in its order, the accented ones from the input method among the keys.
    void nameTypedIntoTheListWhileItLists_data() { addSeeds(10); }
    void nameTypedIntoTheListWhileItLists()
    {
        QFETCH(quint32, seed);
        startListing();
        editNameOfAListedChip();
        Hand hand(seed);
        hand.type(list()->windowHandle(), HolderName + QLatin1Char('\r'));
        finish(hand);
        QCOMPARE(grid()->Cells(NameColumn, 1), HolderName);
        QCOMPARE(list()->PrikazKod, 176);
        QVERIFY(nothingRanInsideAnother());
        stopListing();
    }

    // The same name typed into the main window's field while the window probes its reader; the click
    // that puts the cursor into the field comes first and gives it the focus.
    void nameTypedIntoTheMainWindowDuringItsProbe_data() { addSeeds(10); }
    void nameTypedIntoTheMainWindowDuringItsProbe()
    {
        QFETCH(quint32, seed);
        useSlowReader();
        ui()->PageControl1->setCurrentWidget(ui()->CipSheet);
        QLineEdit *field = ui()->JmenoUzivateleEdit;
        field->clear();
        const Probes probes(ui()->ExistButton);
        Hand hand(seed);
        hand.click(field);
        hand.type(KardimoPN512Form->windowHandle(), HolderName);
        finish(hand);
        QCOMPARE(field->text(), HolderName);
        QVERIFY(nothingRanInsideAnother());
    }

    // Clicks on the chip list's check box while it lists: every click toggles it.
    void clicksInTheListWhileItLists_data() { addSeeds(5); }
    void clicksInTheListWhileItLists()
    {
        QFETCH(quint32, seed);
        constexpr int Clicks = 15;
        startListing();
        QCheckBox *box = list()->ui->SchrankaCB;
        const bool before = box->isChecked();
        QSignalSpy clicked(box, &QCheckBox::clicked);
        Hand hand(seed);
        hand.click(box, Clicks);
        finish(hand);
        QCOMPARE(clicked.size(), Clicks);
        QCOMPARE(box->isChecked(), !before);
        QVERIFY(nothingRanInsideAnother());
        stopListing();
    }

    // "Existuje" clicked again and again while the main window probes: no probe runs inside another's
    // wait, and every click runs its own once the one before has ended.
    void readerButtonClickedDuringEachWait_data() { addSeeds(5); }
    void readerButtonClickedDuringEachWait()
    {
        QFETCH(quint32, seed);
        constexpr int Clicks = 8;
        useSlowReader();
        Hand hand(seed);
        hand.click(ui()->ExistButton, Clicks);
        // The first probe starts before the hand: its clicks come inside its waits.
        ui()->ExistButton->click();
        hand.start();
        QVERIFY(QTest::qWaitFor([&hand] { return hand.done(); }, 30000));
        QVERIFY(QTest::qWaitFor([this] { return f->boxes().size() == 1 + Clicks; }, 20000));
        QVERIFY(hand.tapsInsideAStep() > 0);
        QTest::qWait(2 * timings::ChipPollMs);
        QCOMPARE(f->boxes().size(), 1 + Clicks);
        for (const platform::MessageBoxRequest &box : f->boxes())
            QCOMPARE(box.type, platform::MsgDlgType::Information);
        QVERIFY(nothingRanInsideAnother());
    }

    // The wheel turned over the chip list's rows while it lists: every notch scrolls.
    void wheelTurnedOverTheListWhileItLists_data() { addSeeds(3); }
    void wheelTurnedOverTheListWhileItLists()
    {
        QFETCH(quint32, seed);
        constexpr int Notches = 8;
        for (int k = 0; k < 100; ++k)
            list()->PRIDEJDOKARET(9, QStringLiteral("04A1B2C3D4E5%1").arg(k, 2, 10, QLatin1Char('0')), QString());
        startListing();
        grid()->setCurrentCell(0, NameColumn);
        grid()->scrollToTop();
        QScrollBar *bar = grid()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > Notches * QApplication::wheelScrollLines());
        Hand hand(seed);
        hand.turnWheel(grid()->viewport(), Notches);
        finish(hand);
        QCOMPARE(bar->value(), Notches * QApplication::wheelScrollLines());
        stopListing();
    }

    // "Zastavit" clicked while a tick of the listing waits for the reader acts at once, inside that wait,
    // while the key typed just before it is held; the click takes no focus from the name being typed, and
    // the whole name is kept.
    void stopActsAtOnceWhileInputIsHeld_data() { addSeeds(3); }
    void stopActsAtOnceWhileInputIsHeld()
    {
        QFETCH(quint32, seed);
        startListing();
        editNameOfAListedChip();
        bool stoppedInsideAWait = false;
        QSignalSpy stops(list()->ui->ZastavitBtn, &QPushButton::clicked);
        connect(list()->ui->ZastavitBtn, &QPushButton::clicked, list(),
                [&stoppedInsideAWait] { stoppedInsideAWait = ReaderOperation::inStep(); });
        Hand hand(seed);
        hand.type(list()->windowHandle(), HolderName.chopped(1));
        hand.keyThenClickOnce(list()->windowHandle(), HolderName.back(), list()->ui->ZastavitBtn,
                              [this] { return ReaderOperation::inStepOf(list()); });
        finish(hand);
        QCOMPARE(stops.size(), 1);
        QVERIFY(stoppedInsideAWait);
        QCOMPARE(list()->PrikazKod, 0);
        QVERIFY(QTest::qWaitFor([this] { return f->sim->pendingChipCommand() == 0; }, StopWithinMs));
        // The edit ends when the grid takes the focus back.
        grid()->setFocus();
        QVERIFY(QTest::qWaitFor([this] { return grid()->Cells(NameColumn, 1) == HolderName; }, 1000));
        QVERIFY(nothingRanInsideAnother());
    }

    // Input past the bound of the held input, all of it inside one wait: what the bound holds is
    // delivered in its order, the rest is refused.
    void inputPastTheBoundIsRefused()
    {
        constexpr size_t Past = 5;
        const size_t taps = ReaderOperation::HeldInputMost / 2 + Past; // a key's press and release
        startListing();
        editNameOfAListedChip();
        QString typed;
        for (size_t k = 0; k < taps; ++k)
            typed += QChar(char16_t(u'a' + k % 26));
        Hand hand(1);
        hand.keysOnce(list()->windowHandle(), typed, [this] { return ReaderOperation::inStepOf(list()); });
        finish(hand);
        auto *editor = qobject_cast<QLineEdit *>(list()->focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed.left(qsizetype(ReaderOperation::HeldInputMost / 2)));
        stopListing();
    }

    // Clicks on "Existuje" while "Záznam" logs in (the window enabled, its input held), while it waits for
    // a chip (the window disabled) and while the tick after "Stop" cancels the command (still disabled; the
    // same step makes the window usable again): none of them runs, then or once the window is usable.
    void clicksToADisabledWindowAreDropped_data() { addSeeds(3); }
    void clicksToADisabledWindowAreDropped()
    {
        QFETCH(quint32, seed);
        useSlowReader();
        ui()->TypCipuCB->setCurrentIndex(chipcodes::DesfireItem);
        QSignalSpy probes(ui()->ExistButton, &QPushButton::clicked);
        Hand hand(seed);
        hand.click(ui()->ExistButton, 10);
        hand.clickOnce(ui()->ExistButton, [] {
            return ReaderOperation::inStepOf(KardimoPN512Form) && !ProgressForm->isVisible() &&
                   !KardimoPN512Form->isEnabled();
        });
        hand.start();
        ui()->VytvoritZaznamBtn->click();
        QVERIFY(QTest::qWaitFor([this] { return KardimoPN512Form->PrikazKod != 0; }, 5000));
        QVERIFY(QTest::qWaitFor([&hand] { return hand.tapsLeft() == 1; }, 30000));
        QVERIFY(!KardimoPN512Form->isEnabled());
        ProgressForm->ui->BitBtn1->click();
        QVERIFY(QTest::qWaitFor([&hand] { return hand.done(); }, StopWithinMs));
        QVERIFY(QTest::qWaitFor([] { return KardimoPN512Form->PrikazKod == 0 && KardimoPN512Form->isEnabled(); },
                                StopWithinMs));
        QTest::qWait(2 * timings::ChipPollMs);
        QCOMPARE(probes.size(), 0);
        QVERIFY(nothingRanInsideAnother());
    }
};

QTEST_MAIN(TestHeldInput)
#include "tst_heldinput.moc"
