/*
 * Tests the animated switches, mostly TLeverSwitch, by driving their step animation by hand. A
 * FakeClock replaces the tick source, and each test calls TimerTick itself, so every position
 * after a press or tick can be checked exactly. Only timerDrivesTheAnimation leaves the ticks to
 * the switch's own timer. Other tests cover the Steps and Interval bounds, keys and focus,
 * orientation swaps, lever sizes that scale with the control, and the figure and pixels the lever
 * is drawn with.
 */
#include "ControlTestSupport.h"
#include "controls/LclColor.h"
#include "controls/Switches.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

namespace {

// A tick count the test moves by hand.
struct FakeClock
{
    // Only differences from this count matter; tests either keep the start value or set their own
    // before pressing.
    uint32_t now = 1000;
    TAniSwitch::TickSource source()
    {
        // The lambda holds a pointer to the clock. Each test declares its clock before the switch,
        // so the clock is destroyed after the switch that holds this source. Every later write to
        // now is seen on the next read.
        return [this] { return now; };
    }
};

// Starting at propertyOffset skips the properties of base classes, so only those the class
// declares itself are listed, in declaration order.
QStringList ownPropertyNames(const QMetaObject *meta)
{
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

// Lists the corners in x1, y1, x2, y2 order, the order of the expected boxes in the figure tests.
QList<int> boxValues(const CornerBox &box)
{
    return {box.x1, box.y1, box.x2, box.y2};
}

// The order here is LeverWidth, LeverHeight, PipeWidth, PipeHeight, ScrewSize; every expected size
// list in this file uses it.
QList<int> leverSizes(const TLeverSwitch &lever)
{
    return {lever.LeverWidth(), lever.LeverHeight(), lever.PipeWidth(), lever.PipeHeight(), lever.ScrewSize()};
}

// A window that records the keys its children pass on.
struct KeyRecorder : QWidget
{
    // Qt passes a key event the child leaves unaccepted on to its parent, so this list holds
    // exactly the keys the switch let through.
    QList<int> keys;
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

class TestAnimatedSwitches : public QObject
{
    Q_OBJECT

private slots:
    // Every switch toggles on Space and leaves the key to its parent, as a key it only looked at.
    void spaceGoesOnToTheParent_data()
    {
        QTest::addColumn<QString>("className");
        QTest::newRow("image switch") << "TImageSwitch";
        QTest::newRow("lever switch") << "TLeverSwitch";
        QTest::newRow("push-pull switch") << "TPushPullSwitch";
    }

    void spaceGoesOnToTheParent()
    {
        QFETCH(QString, className);
        KeyRecorder window;
        QWidget *control = nullptr;
        // The data row's class name picks which switch is built, as a child of the recording
        // window.
        if (className == QLatin1String("TImageSwitch"))
            control = new TImageSwitch(&window);
        else if (className == QLatin1String("TLeverSwitch"))
            control = new TLeverSwitch(&window);
        else
            control = new TPushPullSwitch(&window);
        // setSteps applies only where the cast succeeds. With one step the toggle completes inside
        // the key press, so SwitchState can be read straight after it.
        if (auto *animated = qobject_cast<TAniSwitch *>(control))
            animated->setSteps(1); // toggles at once
        QTest::keyClick(control, Qt::Key_Space);
        QVERIFY(control->property("SwitchState").toBool());
        // Space both toggled the switch and reached the window, so the switch handled it without
        // accepting it.
        QCOMPARE(window.keys, QList<int>({Qt::Key_Space}));
        // A key the switch does not act on is passed on in the same way.
        QTest::keyClick(control, Qt::Key_A);
        QCOMPARE(window.keys, QList<int>({Qt::Key_Space, Qt::Key_A}));
    }

    void defaults()
    {
        TLeverSwitch lever;
        QCOMPARE(lever.Orientation(), TAniSwitch::udVertical);
        QVERIFY(!lever.SwitchState());
        // Six steps give three half steps. The rest of False is +HalfSteps, so a new lever sits at
        // position 3.
        QCOMPARE(lever.Steps(), 6);
        QCOMPARE(lever.HalfSteps(), 3);
        QCOMPARE(lever.Position(), 3);
        QCOMPARE(lever.Interval(), 50u);
        QVERIFY(lever.TabStop());
        QVERIFY(!lever.Animating());
        QCOMPARE(lever.size(), QSize(20, 56));
        QCOMPARE(lever.Lever().rgb(), rgb(lcl::clRed));
        QCOMPARE(lever.Pipe().rgb(), rgb(lcl::clWhite));
        QCOMPARE(lever.Interior().rgb(), rgb(lcl::clGray));
        QCOMPARE(lever.Front().rgb(), rgb(lcl::clAqua));
        QCOMPARE(lever.Screw().rgb(), rgb(lcl::clBlack));
        QCOMPARE(leverSizes(lever), QList<int>({10, 20, 5, 10, 3}));

        // TLeverSwitch declares SwitchState again, after its own colours and sizes, so the name
        // appears in both lists.
        QCOMPARE(ownPropertyNames(&TAniSwitch::staticMetaObject),
                 QStringList({"Orientation", "SwitchState", "Steps", "Interval", "TabStop"}));
        QCOMPARE(ownPropertyNames(&TLeverSwitch::staticMetaObject),
                 QStringList({"Lever", "Pipe", "Interior", "Front", "Screw", "LeverWidth", "LeverHeight", "PipeWidth",
                              "PipeHeight", "ScrewSize", "SwitchState"}));
    }

    void steps_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("readBack");
        QTest::addColumn<int>("halfSteps");
        // A written value below 2 reads back as 1, and anything else is rounded down to an even
        // number and capped at 10. HalfSteps is half of that, so one step has 0 half steps. For
        // example, 7 becomes 6 with 3 half steps, and 15 becomes 10.
        QTest::newRow("negative") << -4 << 1 << 0;
        QTest::newRow("0") << 0 << 1 << 0;
        QTest::newRow("1") << 1 << 1 << 0;
        QTest::newRow("2") << 2 << 2 << 1;
        QTest::newRow("3") << 3 << 2 << 1;
        QTest::newRow("7") << 7 << 6 << 3;
        QTest::newRow("10") << 10 << 10 << 5;
        QTest::newRow("15") << 15 << 10 << 5;
    }

    // Steps is halved; the position moves to the rest of the current state for the new count.
    void steps()
    {
        QFETCH(int, written);
        QFETCH(int, readBack);
        QFETCH(int, halfSteps);
        // With no half steps, the rests are still ±1 rather than 0. Writing 1 puts False at 1 and
        // True at -1.
        const int rest = halfSteps == 0 ? 1 : halfSteps;
        TLeverSwitch lever;
        lever.setSteps(written);
        QCOMPARE(lever.Steps(), readBack);
        QCOMPARE(lever.HalfSteps(), halfSteps);
        QCOMPARE(lever.Position(), rest);
        lever.setSwitchState(true);
        // The rest of True is the negative of the rest of False.
        QCOMPARE(lever.Position(), -rest);
        // Writing the same Steps again keeps the switch at the rest of its current state.
        lever.setSteps(written);
        QCOMPARE(lever.Position(), -rest);
    }

    void interval_data()
    {
        QTest::addColumn<uint>("written");
        QTest::addColumn<uint>("readBack");
        // Zero is the only value raised; values above the signed 32-bit limit are kept as
        // unsigned.
        QTest::newRow("0 is taken as 1") << 0u << 1u;
        QTest::newRow("1") << 1u << 1u;
        QTest::newRow("250") << 250u << 250u;
        QTest::newRow("beyond the signed range") << 3000000000u << 3000000000u;
    }

    void interval()
    {
        QFETCH(uint, written);
        QFETCH(uint, readBack);
        TLeverSwitch lever;
        lever.setInterval(written);
        QCOMPARE(lever.Interval(), readBack);
    }

    // Without animation (N = 0) every press toggles at once and fires at once; the timer never runs.
    void stepsOneTogglesAtOnce()
    {
        TLeverSwitch lever;
        lever.setSteps(1);
        QSignalSpy changes(&lever, &TAniSwitch::OnChange);
        // Any mouse button presses, so a right click toggles too.
        QTest::mouseClick(&lever, Qt::RightButton);
        QVERIFY(lever.SwitchState());
        QCOMPARE(lever.Position(), -1);
        QCOMPARE(changes.count(), 1);
        QVERIFY(!lever.Animating());
        QTest::keyClick(&lever, Qt::Key_Space);
        QVERIFY(!lever.SwitchState());
        QCOMPARE(lever.Position(), 1);
        QCOMPARE(changes.count(), 2);
        QVERIFY(!lever.Animating());
    }

    // Each tick adds every whole interval since the press, so the movement accelerates; a tick inside
    // the first interval still moves one step; a late tick moves further.
    void animationSequence_data()
    {
        QTest::addColumn<bool>("startState");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QList<int>>("positions");
        // Traced from False with Steps 6: the press moves 3 to 2. At 50 ms one whole interval has
        // passed, giving 1. At 100 ms two more steps give -1. At 150 ms three more would give -4,
        // which stops at the rest of True, -3, and ends the animation.
        QTest::newRow("from False, on time") << false << QList<int>({50, 100, 150}) << QList<int>({1, -1, -3});
        QTest::newRow("from True, on time") << true << QList<int>({50, 100, 150}) << QList<int>({-1, 1, 3});
        // Ticks before 50 ms count zero intervals but still move one step each: 2 to 1, 0, -1. At
        // 150 ms, three steps go past -3 and stop there.
        QTest::newRow("early ticks move one step")
            << false << QList<int>({0, 10, 49, 150}) << QList<int>({1, 0, -1, -3});
        // At 400 ms eight intervals have passed; the position stops at -3 instead of overshooting.
        QTest::newRow("a late tick ends it") << false << QList<int>({400}) << QList<int>({-3});
        QTest::newRow("uneven ticks") << false << QList<int>({60, 149, 160}) << QList<int>({1, -1, -3});
    }

    void animationSequence()
    {
        QFETCH(bool, startState);
        QFETCH(QList<int>, ticks);
        QFETCH(QList<int>, positions);
        FakeClock clock;
        // The press happens 16 counts before the 32-bit count wraps, so the elapsed times are only
        // right if they are computed with unsigned wrap-around.
        clock.now = 0xFFFFFFF0u; // the count wraps during the animation
        TLeverSwitch lever;
        lever.setTickSource(clock.source());
        lever.setSwitchState(startState);
        QSignalSpy changes(&lever, &TAniSwitch::OnChange);

        const uint32_t pressedAt = clock.now;
        QTest::mouseClick(&lever, Qt::LeftButton);
        // The press moves one step towards the other rest at once; SwitchState keeps its old value
        // until the animation ends.
        QCOMPARE(lever.Position(), startState ? -2 : 2);
        QVERIFY(lever.Animating());
        QCOMPARE(lever.SwitchState(), startState);
        for (int i = 0; i < ticks.size(); ++i) {
            // The unsigned addition wraps past zero just as the fake clock does.
            clock.now = pressedAt + uint32_t(ticks[i]);
            lever.TimerTick();
            QCOMPARE(lever.Position(), positions[i]);
            const bool last = i == ticks.size() - 1;
            // OnChange fires only at the tick that reaches the other rest, never while the switch
            // is moving.
            QCOMPARE(changes.count(), last ? 1 : 0);
            QCOMPARE(lever.Animating(), !last);
        }
        QCOMPARE(lever.SwitchState(), !startState);
    }

    void oneHalfStepEndsAtTheFirstTick()
    {
        FakeClock clock;
        TLeverSwitch lever;
        lever.setTickSource(clock.source());
        lever.setSteps(2);
        QSignalSpy changes(&lever, &TAniSwitch::OnChange);
        QTest::keyClick(&lever, Qt::Key_Space);
        QCOMPARE(lever.Position(), 0);
        lever.TimerTick();
        QCOMPARE(lever.Position(), -1);
        QVERIFY(lever.SwitchState());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!lever.Animating());
    }

    // A press during the animation adds a step and restarts the elapsed-time count.
    void pressDuringAnimation()
    {
        FakeClock clock;
        TLeverSwitch lever;
        lever.setTickSource(clock.source());
        QSignalSpy changes(&lever, &TAniSwitch::OnChange);
        // Traced: the press moves 3 to 2 and the tick at +50 ms moves it to 1. The second press at
        // +60 ms moves it to 0 and restarts the count. At +20 ms only the one-step minimum
        // applies, giving -1. At +50 ms since that press one interval has passed, giving -2.
        QTest::mouseClick(&lever, Qt::LeftButton);
        clock.now += 50;
        lever.TimerTick();
        QCOMPARE(lever.Position(), 1);
        clock.now += 10;
        QTest::mouseClick(&lever, Qt::LeftButton);
        QCOMPARE(lever.Position(), 0);
        clock.now += 20;
        lever.TimerTick();
        QCOMPARE(lever.Position(), -1);
        clock.now += 30;
        lever.TimerTick();
        QCOMPARE(lever.Position(), -2);
        QCOMPARE(changes.count(), 0);
        // Presses never push the position past the other rest.
        QTest::mouseClick(&lever, Qt::LeftButton);
        // The second of these presses would reach -4 but is held at the rest of True, -3; the
        // state changes only at the next tick.
        QTest::mouseClick(&lever, Qt::LeftButton);
        QCOMPARE(lever.Position(), -3);
        QVERIFY(!lever.SwitchState());
        lever.TimerTick();
        QVERIFY(lever.SwitchState());
        QCOMPARE(changes.count(), 1);
    }

    // A program write during an animation jumps to the written state's rest; the timer keeps running and
    // the ticks then carry the switch to the other state.
    void programWriteDuringAnimation()
    {
        FakeClock clock;
        TLeverSwitch lever;
        lever.setTickSource(clock.source());
        QSignalSpy changes(&lever, &TAniSwitch::OnChange);
        QTest::mouseClick(&lever, Qt::LeftButton);
        // The press moved 3 to 2; writing True jumps to -3 with no OnChange. The ticks then move
        // towards +3: one interval gives -2, three more at 150 ms give 1, and a repeat tick at the
        // same time gives three more, held at 3 as False.
        lever.setSwitchState(true);
        QCOMPARE(lever.Position(), -3);
        QVERIFY(lever.Animating());
        QCOMPARE(changes.count(), 0);
        clock.now += 50;
        lever.TimerTick();
        QCOMPARE(lever.Position(), -2);
        clock.now += 100;
        lever.TimerTick();
        QCOMPARE(lever.Position(), 1);
        lever.TimerTick();
        QCOMPARE(lever.Position(), 3);
        QVERIFY(!lever.SwitchState());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!lever.Animating());
    }

    // The real timer drives the ticks; the fake clock advances one interval per reading.
    void timerDrivesTheAnimation()
    {
        uint32_t now = 5000;
        TPushPullSwitch knob;
        // Each reading adds 10 and the interval is 10, so every timer tick sees at least one more
        // whole interval. wait returns once OnChange fires or after 5 s.
        knob.setTickSource([&now] { return now += 10; });
        knob.setInterval(10);
        QSignalSpy changes(&knob, &TAniSwitch::OnChange);
        QTest::mouseClick(&knob, Qt::LeftButton);
        QVERIFY(knob.Animating());
        QVERIFY(changes.wait(5000));
        QVERIFY(knob.SwitchState());
        // The push-pull switch also starts with six steps, so True rests at -3.
        QCOMPARE(knob.Position(), -3);
        QVERIFY(!knob.Animating());
        QCOMPARE(changes.count(), 1);
    }

    void keys()
    {
        FakeClock clock;
        TLeverSwitch lever;
        lever.setTickSource(clock.source());
        QSignalSpy keysDown(&lever, &TAniSwitch::OnKeyDown);
        // Return and X are reported through OnKeyDown but do not press, which is why OnKeyDown
        // counts three keys.
        QTest::keyClick(&lever, Qt::Key_Return);
        QTest::keyClick(&lever, Qt::Key_X);
        QVERIFY(!lever.Animating());
        QCOMPARE(lever.Position(), 3);
        QTest::keyClick(&lever, Qt::Key_Space);
        QVERIFY(lever.Animating());
        QCOMPARE(lever.Position(), 2);
        QCOMPARE(keysDown.count(), 3);
    }

    // A click takes the focus only with TabStop; a click with another button presses too.
    void clickAndFocus_data()
    {
        QTest::addColumn<bool>("tabStop");
        QTest::newRow("TabStop") << true;
        QTest::newRow("no TabStop") << false;
    }

    void clickAndFocus()
    {
        QFETCH(bool, tabStop);
        QWidget window;
        window.resize(100, 100);
        TLeverSwitch lever(&window);
        lever.setSteps(1);
        lever.setTabStop(tabStop);
        showActive(window);
        QVERIFY(!lever.hasFocus());
        // A middle click presses as well; focus is only taken when TabStop is set.
        QTest::mouseClick(&lever, Qt::MiddleButton);
        QVERIFY(lever.SwitchState());
        QCOMPARE(lever.hasFocus(), tabStop);
    }

    void orientation_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QList<int>>("sizesAfter");
        // Each row sets the from orientation, resizes to the given size, then switches to the to
        // orientation.
        const int h = TAniSwitch::udHorizontal;
        const int v = TAniSwitch::udVertical;
        const QList<int> kept;
        QTest::newRow("tall vertical to horizontal") << QSize(20, 56) << v << h << QSize(56, 20) << kept;
        QTest::newRow("wide horizontal to vertical") << QSize(56, 20) << h << v << QSize(20, 56) << kept;
        QTest::newRow("same value swaps nothing") << QSize(20, 56) << v << v << QSize(20, 56) << kept;
        QTest::newRow("square keeps its size") << QSize(30, 30) << v << h << QSize(30, 30) << kept;
        // The shape does not follow: the control keeps its size, and the lever's sizes follow the
        // extents across and along the new axis (56 x 20 seen as 20 across and 56 along).
        const QList<int> turned({10, 19, 5, 8, 2});
        // The figures are consistent with truncating integer scaling. Resized to 56 x 20 while
        // vertical, LeverHeight goes 20 to 7 along the axis. Turned horizontal, along becomes 56
        // again and 7 becomes 19; PipeHeight goes 10 to 3 to 8 and ScrewSize 3 to 8 to 2.
        QTest::newRow("wide vertical does not follow") << QSize(56, 20) << v << h << QSize(56, 20) << turned;
        QTest::newRow("tall horizontal does not follow") << QSize(20, 56) << h << v << QSize(20, 56) << turned;
    }

    void orientation()
    {
        QFETCH(QSize, size);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QSize, expected);
        QFETCH(QList<int>, sizesAfter);
        QWidget window;
        window.resize(200, 200);
        TLeverSwitch lever(&window);
        window.show();
        // Setting from first means a horizontal start turns the created 20 x 56 control before the
        // row's size is applied.
        lever.setOrientation(TAniSwitch::TUDOrientation(from));
        lever.resize(size);
        const QList<int> sizes = leverSizes(lever);
        lever.setOrientation(TAniSwitch::TUDOrientation(to));
        QCOMPARE(lever.size(), expected);
        QCOMPARE(lever.Orientation(), TAniSwitch::TUDOrientation(to));
        // An empty sizesAfter means the sizes read before the turn must not change.
        QCOMPARE(leverSizes(lever), sizesAfter.isEmpty() ? sizes : sizesAfter);
    }

    // The lever's sizes follow the control: across the axis LeverWidth, PipeWidth, ScrewSize; along it
    // LeverHeight, PipeHeight.
    void leverRescaling_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("shown");
        QTest::newRow("vertical, shown") << false << true;
        QTest::newRow("vertical, not shown") << false << false;
        QTest::newRow("horizontal, shown") << true << true;
        QTest::newRow("horizontal, not shown") << true << false;
    }

    void leverRescaling()
    {
        QFETCH(bool, horizontal);
        QFETCH(bool, shown);
        QWidget window;
        window.resize(300, 300);
        TLeverSwitch lever(&window);
        if (shown)
            window.show();
        if (horizontal)
            lever.setOrientation(TAniSwitch::udHorizontal);
        auto sized = [horizontal](int across, int along) {
            // Maps the extent across the axis and the extent along it to width and height for the
            // orientation under test.
            return horizontal ? QSize(along, across) : QSize(across, along);
        };
        QCOMPARE(lever.size(), sized(20, 56));
        QCOMPARE(leverSizes(lever), QList<int>({10, 20, 5, 10, 3}));
        lever.resize(sized(40, 112));
        // Doubling both extents doubles every size.
        QCOMPARE(leverSizes(lever), QList<int>({20, 40, 10, 20, 6}));
        lever.resize(sized(30, 28));
        // Scaling is from the previous size: across 40 to 30 gives PipeWidth 10 × 30 / 40 = 7.5,
        // cut to 7, and ScrewSize 4.5, cut to 4. Along 112 to 28 gives LeverHeight 40 to 10.
        QCOMPARE(leverSizes(lever), QList<int>({15, 10, 7, 5, 4}));
        lever.resize(sized(20, 56));
        // Back at the created size the cut units stay lost: PipeWidth 7 × 20 / 30 = 4.67 reads 4,
        // and ScrewSize reads 2 instead of 3.
        QCOMPARE(leverSizes(lever), QList<int>({10, 20, 4, 10, 2}));
        // Sizes written after the bounds (as a loaded form does) stay as written.
        lever.resize(sized(60, 168));
        lever.setLeverWidth(11);
        lever.setPipeHeight(13);
        // Showing the window must not rescale the sizes written after the last resize.
        window.show();
        QCOMPARE(lever.LeverWidth(), 11);
        QCOMPARE(lever.PipeHeight(), 13);
    }

    // The sizes are pixels, 0..16777215, when written and when a resize scales them.
    void leverSizesAreBounded()
    {
        QWidget window;
        window.resize(100, 100);
        TLeverSwitch lever(&window);
        window.show();
        lever.setScrewSize(std::numeric_limits<int>::min());
        lever.setLeverWidth(-3);
        lever.setPipeHeight(std::numeric_limits<int>::max());
        // Written values are clamped to 0..16777215, so the int minimum and -3 both read 0 and the
        // int maximum reads 16777215.
        QCOMPARE(leverSizes(lever), QList<int>({0, 20, 5, 16777215, 0}));
        lever.grab();
        // Scaled from 1 pixel across to the widest control.
        lever.setPipeWidth(16777215);
        lever.resize(1, 56);
        lever.setPipeWidth(16777215);
        lever.resize(16777215, 56);
        QCOMPARE(lever.PipeWidth(), 16777215);
        lever.grab(QRect(0, 0, 100, 56));
    }

    // An orientation that is neither of the two (as setProperty can write one) changes nothing.
    void orientationOutsideTheEnumIsIgnored()
    {
        TLeverSwitch lever;
        for (const int value : {6, -1, 2}) {
            // setProperty reports the write as accepted even though the value is dropped, and the
            // size stays unswapped.
            QVERIFY(lever.setProperty("Orientation", value));
            QCOMPARE(lever.Orientation(), TAniSwitch::udVertical);
            QCOMPARE(lever.size(), QSize(20, 56));
        }
    }

    // The stem (a..b) and knob (c..d) of the worked positions, for the control as created.
    void leverFigure_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QList<int>>("stem");
        QTest::addColumn<QList<int>>("knob");
        // Boxes are x1, y1, x2, y2 for the created 20 x 56 control. For True the knob runs from y
        // 20 up to 0, the False box mirrored about y 28 with its corners kept in the same order,
        // so y2 is below y1.
        QTest::newRow("rest of False") << 6 << false << false << QList<int>({8, 28, 12, 38})
                                       << QList<int>({5, 36, 15, 56});
        // With Steps 2, a pressed switch sits at position 0, the middle of the travel.
        QTest::newRow("middle") << 2 << false << true << QList<int>({8, 26, 12, 30}) << QList<int>({5, 23, 15, 33});
        QTest::newRow("rest of True") << 6 << true << false << QList<int>({8, 28, 12, 18})
                                      << QList<int>({5, 20, 15, 0});
        // One step rests at ±1 with no half steps, yet draws the same stem and knob as the
        // six-step rests.
        QTest::newRow("no animation, False")
            << 1 << false << false << QList<int>({8, 28, 12, 38}) << QList<int>({5, 36, 15, 56});
        QTest::newRow("no animation, True")
            << 1 << true << false << QList<int>({8, 28, 12, 18}) << QList<int>({5, 20, 15, 0});
        // Space from the False rest with six steps leaves the switch at position 2.
        QTest::newRow("one step from False")
            << 6 << false << true << QList<int>({8, 27, 12, 35}) << QList<int>({5, 31, 15, 48});
    }

    void leverFigure()
    {
        QFETCH(int, steps);
        QFETCH(bool, state);
        QFETCH(bool, pressed);
        QFETCH(QList<int>, stem);
        QFETCH(QList<int>, knob);
        TLeverSwitch lever;
        lever.setSteps(steps);
        lever.setSwitchState(state);
        if (pressed)
            QTest::keyClick(&lever, Qt::Key_Space);
        const LeverFigure figure = lever.figure();
        // The plate, the slot and the stem radii do not depend on the position, so they are
        // checked against fixed values for every row.
        QVERIFY(figure.ring);
        QCOMPARE(figure.ringWidth, 3);
        QCOMPARE(boxValues(figure.plate), QList<int>({1, 19, 19, 37}));
        QCOMPARE(boxValues(figure.slot), QList<int>({7, 21, 13, 35}));
        QCOMPARE(boxValues(figure.stem), stem);
        QCOMPARE(figure.stemRadiusX, 2);
        QCOMPARE(figure.stemRadiusY, 5);
        QCOMPARE(boxValues(figure.knob), knob);
    }

    void leverFigureHorizontal()
    {
        TLeverSwitch lever;
        lever.setOrientation(TAniSwitch::udHorizontal);
        QCOMPARE(lever.size(), QSize(56, 20));
        const LeverFigure figure = lever.figure();
        // Each box is the vertical one with x and y swapped, and the stem radii swap too.
        QCOMPARE(boxValues(figure.plate), QList<int>({19, 1, 37, 19}));
        QCOMPARE(boxValues(figure.slot), QList<int>({21, 7, 35, 13}));
        QCOMPARE(boxValues(figure.stem), QList<int>({28, 8, 38, 12}));
        QCOMPARE(figure.stemRadiusX, 5);
        QCOMPARE(figure.stemRadiusY, 2);
        QCOMPARE(boxValues(figure.knob), QList<int>({36, 5, 56, 15}));
    }

    // The plate's ring is drawn in Screw, and not at all when ScrewSize is 0.
    void leverRing_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("screwSize");
        QTest::addColumn<uint>("expected");
        QTest::newRow("vertical, ring") << false << 3 << uint(lcl::clBlack);
        QTest::newRow("vertical, ScrewSize 0") << false << 0 << uint(lcl::clAqua);
        QTest::newRow("horizontal, ring") << true << 3 << uint(lcl::clBlack);
        QTest::newRow("horizontal, ScrewSize 0") << true << 0 << uint(lcl::clAqua);
    }

    void leverRing()
    {
        QFETCH(bool, horizontal);
        QFETCH(int, screwSize);
        QFETCH(uint, expected);
        TLeverSwitch lever;
        if (horizontal)
            lever.setOrientation(TAniSwitch::udHorizontal);
        lever.setScrewSize(screwSize);
        // figure reports a ring exactly when ScrewSize is not 0.
        QCOMPARE(lever.figure().ring, screwSize != 0);
        const QImage image = lever.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A point on the ring's line, away from the slot and the lever.
        const QPoint onRing = horizontal ? QPoint(28, 1) : QPoint(1, 28);
        // Without the ring, this point shows the Front colour, clAqua by default.
        QCOMPARE(image.pixel(onRing), rgb(expected));
        // The knob and the slot are drawn in their colours.
        const QPoint onKnob = horizontal ? QPoint(50, 10) : QPoint(10, 50);
        QCOMPARE(image.pixel(onKnob), rgb(lcl::clRed));
        const QPoint onSlot = horizontal ? QPoint(24, 10) : QPoint(10, 24);
        // These points sit on the knob, the slot and the stem of the lever at the False rest,
        // drawn in Lever, Interior and Pipe.
        QCOMPARE(image.pixel(onSlot), rgb(lcl::clGray));
        const QPoint onStem = horizontal ? QPoint(32, 10) : QPoint(10, 32);
        QCOMPARE(image.pixel(onStem), rgb(lcl::clWhite));
    }
};

QTEST_MAIN(TestAnimatedSwitches)
#include "tst_switches_animated.moc"
