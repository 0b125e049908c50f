/*
 * Tests TImageSwitch, a switch drawn from up to four pictures that toggles by clicks, left-button
 * drags and Space. OnArea and OffArea limit where a click or drag sets each state; clicks fall
 * back to plain toggling unless both areas are valid. The areas rescale with every resize,
 * including one caused by setting a picture. Helpers build solid pictures and send enter, leave
 * and move events directly, so no real cursor is needed.
 */
#include "ControlTestSupport.h"
#include "controls/Switches.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

namespace {

// The default 20 x 40 matches the switch's created size, so such a picture leaves the areas where
// they are.
QPixmap solid(QColor colour, int w = 20, int h = 40)
{
    QPixmap pixmap(w, h);
    pixmap.fill(colour);
    return pixmap;
}

QImage paintOf(QWidget &widget)
{
    // Converting to RGB32 makes pixel() values directly comparable with QColor::rgb().
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Right and Bottom are exclusive: (0, 20, 0, 15) covers the same pixels as QRect(0, 0, 20, 15).
void setArea(TArea *area, int left, int right, int top, int bottom)
{
    area->setLeft(left);
    area->setRight(right);
    area->setTop(top);
    area->setBottom(bottom);
}

QList<int> valuesOf(const TArea *area)
{
    return {area->Left(), area->Right(), area->Top(), area->Bottom()};
}

void moveWithButtons(QWidget &widget, QPoint point, Qt::MouseButtons buttons)
{
    // The move event is built by hand so that it carries the held buttons; the changing button is
    // NoButton because nothing is pressed or released.
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget.mapToGlobal(QPointF(point)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

void mouseEnter(QWidget &widget)
{
    // The enter event goes straight to the widget, so MouseInside changes without moving a real
    // cursor.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&widget, &enter);
}

void mouseLeave(QWidget &widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
}

} // namespace

class TestImageSwitch : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        TImageSwitch sw;
        QCOMPARE(sw.size(), QSize(20, 40));
        QVERIFY(!sw.SwitchState());
        // Unlike the animated switches, an image switch is created without TabStop.
        QVERIFY(!sw.TabStop());
        QVERIFY(!sw.MouseInside());
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({0, 0, 0, 0}));
        QCOMPARE(valuesOf(sw.OffArea()), QList<int>({0, 0, 0, 0}));
        QVERIFY(sw.OnImage().isNull() && sw.OffImage().isNull());
        QVERIFY(sw.OnMouseImage().isNull() && sw.OffMouseImage().isNull());

        const QMetaObject *meta = &TImageSwitch::staticMetaObject;
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        // This list is built inline; it gives the own properties in declaration order.
        QCOMPARE(names, QStringList({"OnImage", "OffImage", "OnMouseImage", "OffMouseImage", "SwitchState", "OnArea",
                                     "OffArea", "TabStop"}));
    }

    void programWriteDoesNotFire()
    {
        TImageSwitch sw;
        QSignalSpy changes(&sw, &TImageSwitch::OnChange);
        sw.setSwitchState(true);
        QVERIFY(sw.SwitchState());
        QCOMPARE(changes.count(), 0);
    }

    // Without two valid areas every click toggles, whatever the button.
    void clickWithoutValidAreas_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QRect>("onArea");
        QTest::addColumn<QRect>("offArea");
        // A default QRect is invalid, so these rows have no usable area and any button toggles.
        QTest::newRow("no areas, left") << Qt::LeftButton << QRect() << QRect();
        QTest::newRow("no areas, right") << Qt::RightButton << QRect() << QRect();
        QTest::newRow("no areas, middle") << Qt::MiddleButton << QRect() << QRect();
        QTest::newRow("only OnArea valid") << Qt::LeftButton << QRect(0, 0, 20, 20) << QRect();
        QTest::newRow("only OffArea valid") << Qt::LeftButton << QRect() << QRect(0, 20, 20, 20);
        // A negative width makes OffArea invalid even though OnArea is valid.
        QTest::newRow("OffArea inverted") << Qt::LeftButton << QRect(0, 0, 20, 20) << QRect(20, 20, -5, 20);
    }

    void clickWithoutValidAreas()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QRect, onArea);
        QFETCH(QRect, offArea);
        TImageSwitch sw;
        sw.setOnArea(onArea);
        sw.setOffArea(offArea);
        QSignalSpy changes(&sw, &TImageSwitch::OnChange);
        // The points (10, 30) and (10, 5) would select different areas, but without two valid
        // areas both simply toggle.
        QTest::mouseClick(&sw, button, Qt::NoModifier, QPoint(10, 30));
        QVERIFY(sw.SwitchState());
        QCOMPARE(changes.count(), 1);
        QTest::mouseClick(&sw, button, Qt::NoModifier, QPoint(10, 5));
        QVERIFY(!sw.SwitchState());
        QCOMPARE(changes.count(), 2);
    }

    void clickWithAreas_data()
    {
        QTest::addColumn<QRect>("onArea");
        QTest::addColumn<QRect>("offArea");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("changes");
        const QRect top(0, 0, 20, 15);
        const QRect bottom(0, 25, 20, 15);
        QTest::newRow("off, in OnArea") << top << bottom << false << QPoint(10, 5) << true << 1;
        QTest::newRow("on, in OnArea") << top << bottom << true << QPoint(10, 5) << true << 0;
        QTest::newRow("off, in OffArea") << top << bottom << false << QPoint(10, 30) << false << 0;
        QTest::newRow("on, in OffArea") << top << bottom << true << QPoint(10, 30) << false << 1;
        QTest::newRow("off, between") << top << bottom << false << QPoint(10, 20) << false << 0;
        QTest::newRow("on, between") << top << bottom << true << QPoint(10, 20) << true << 0;
        // y 15 is one past OnArea's last row, so the point is in neither area.
        QTest::newRow("right and bottom edges are outside") << top << bottom << false << QPoint(10, 15) << false << 0;
        // (0, 25) is OffArea's top-left corner and counts as inside.
        QTest::newRow("left and top edges are inside") << top << bottom << true << QPoint(0, 25) << false << 1;
        const QRect upper(0, 0, 20, 30);
        const QRect lower(0, 10, 20, 30);
        // The areas overlap on rows 10 to 29. OnArea is tested first, so from off the click turns
        // on and then off again, firing twice. From on only the OffArea step changes anything.
        QTest::newRow("off, in the overlap: on and off again")
            << upper << lower << false << QPoint(10, 20) << false << 2;
        QTest::newRow("on, in the overlap: off once") << upper << lower << true << QPoint(10, 20) << false << 1;
    }

    void clickWithAreas()
    {
        QFETCH(QRect, onArea);
        QFETCH(QRect, offArea);
        QFETCH(bool, before);
        QFETCH(QPoint, point);
        QFETCH(bool, after);
        QFETCH(int, changes);
        TImageSwitch sw;
        sw.setOnArea(onArea);
        sw.setOffArea(offArea);
        sw.setSwitchState(before);
        QSignalSpy spy(&sw, &TImageSwitch::OnChange);
        // A right click follows the areas just as a left click would.
        QTest::mouseClick(&sw, Qt::RightButton, Qt::NoModifier, point);
        QCOMPARE(sw.SwitchState(), after);
        QCOMPARE(spy.count(), changes);
    }

    void dragging()
    {
        TImageSwitch sw;
        setArea(sw.OnArea(), 0, 20, 0, 15);
        setArea(sw.OffArea(), 0, 20, 25, 40);
        QSignalSpy changes(&sw, &TImageSwitch::OnChange);

        // Moves without the left button do nothing.
        moveWithButtons(sw, QPoint(10, 5), Qt::NoButton);
        moveWithButtons(sw, QPoint(10, 5), Qt::RightButton);
        QCOMPARE(changes.count(), 0);

        // The press lands between the areas, so on its own it changes nothing.
        QTest::mousePress(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
        QCOMPARE(changes.count(), 0);
        // y 16 is still between the areas; y 14 is inside OnArea and switches on during the drag.
        moveWithButtons(sw, QPoint(10, 16), Qt::LeftButton);
        QVERIFY(!sw.SwitchState());
        moveWithButtons(sw, QPoint(10, 14), Qt::LeftButton);
        QVERIFY(sw.SwitchState());
        QCOMPARE(changes.count(), 1);
        // Further moves inside the same state's area, or between the areas, fire nothing.
        moveWithButtons(sw, QPoint(10, 3), Qt::LeftButton);
        moveWithButtons(sw, QPoint(10, 20), Qt::LeftButton);
        QCOMPARE(changes.count(), 1);
        // Other buttons held as well do not stop the drag; y 25 is OffArea's first row.
        moveWithButtons(sw, QPoint(10, 25), Qt::LeftButton | Qt::RightButton);
        QVERIFY(!sw.SwitchState());
        QCOMPARE(changes.count(), 2);
        moveWithButtons(sw, QPoint(10, 39), Qt::LeftButton);
        QCOMPARE(changes.count(), 2);
        QTest::mouseRelease(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(10, 39));
    }

    void draggingWithoutValidAreasDoesNothing()
    {
        TImageSwitch sw;
        setArea(sw.OnArea(), 0, 20, 0, 15);
        QSignalSpy changes(&sw, &TImageSwitch::OnChange);
        for (int y = 0; y < 40; y += 3)
            moveWithButtons(sw, QPoint(10, y), Qt::LeftButton);
        QCOMPARE(changes.count(), 0);
    }

    void space()
    {
        TImageSwitch sw;
        QSignalSpy changes(&sw, &TImageSwitch::OnChange);
        QSignalSpy keys(&sw, &TImageSwitch::OnKeyDown);
        QTest::keyClick(&sw, Qt::Key_Space);
        QVERIFY(sw.SwitchState());
        QCOMPARE(changes.count(), 1);
        QTest::keyClick(&sw, Qt::Key_Return);
        QTest::keyClick(&sw, Qt::Key_A);
        QVERIFY(sw.SwitchState());
        QCOMPARE(changes.count(), 1);
        QTest::keyClick(&sw, Qt::Key_Space);
        QVERIFY(!sw.SwitchState());
        QCOMPARE(changes.count(), 2);
        // OnKeyDown fires for every key, including the two that do not toggle, and carries the key
        // code as its first argument.
        QCOMPARE(keys.count(), 4);
        QCOMPARE(keys.first().first().toInt(), int(Qt::Key_Space));
    }

    // A click outside both areas changes nothing but still takes the focus when TabStop is set.
    void clickTakesFocusOnlyWithTabStop_data()
    {
        QTest::addColumn<bool>("tabStop");
        QTest::newRow("TabStop") << true;
        QTest::newRow("no TabStop") << false;
    }

    void clickTakesFocusOnlyWithTabStop()
    {
        QFETCH(bool, tabStop);
        QWidget window;
        window.resize(100, 100);
        TImageSwitch sw(&window);
        setArea(sw.OnArea(), 0, 20, 0, 15);
        setArea(sw.OffArea(), 0, 20, 25, 40);
        sw.setTabStop(tabStop);
        showActive(window);
        QVERIFY(!sw.hasFocus());
        QSignalSpy changes(&sw, &TImageSwitch::OnChange);
        // y 20 lies between the areas, so the click changes nothing but may still take the focus.
        QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(sw.hasFocus(), tabStop);
    }

    // Which of the four pictures is drawn; an empty one gives the 3-D face, never the state's other picture.
    void pictureByStateMouseAndFocus_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("off") << false << false << false << QColor(Qt::red);
        QTest::newRow("off, mouse") << false << true << false << QColor(Qt::green);
        // Focus alone selects the mouse picture, just as the mouse does.
        QTest::newRow("off, focus") << false << false << true << QColor(Qt::green);
        QTest::newRow("on") << true << false << false << QColor(Qt::blue);
        QTest::newRow("on, mouse and focus") << true << true << true << QColor(Qt::yellow);
        QTest::newRow("on, focus") << true << false << true << QColor(Qt::yellow);
    }

    void pictureByStateMouseAndFocus()
    {
        QFETCH(bool, on);
        QFETCH(bool, mouse);
        QFETCH(bool, focus);
        QFETCH(QColor, expected);
        QWidget window;
        window.resize(100, 100);
        TImageSwitch sw(&window);
        sw.setOffImage(solid(Qt::red));
        sw.setOffMouseImage(solid(Qt::green));
        sw.setOnImage(solid(Qt::blue));
        sw.setOnMouseImage(solid(Qt::yellow));
        sw.setSwitchState(on);
        showActive(window);
        if (focus) {
            sw.setFocus();
            QVERIFY(sw.hasFocus());
        }
        if (mouse)
            mouseEnter(sw);
        QCOMPARE(sw.MouseInside(), mouse);
        // (10, 20) is the middle of the 20 x 40 picture.
        QCOMPARE(paintOf(sw).pixel(10, 20), expected.rgb());
        if (mouse) {
            mouseLeave(sw);
            QVERIFY(!sw.MouseInside());
        }
    }

    void faceFallback_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("mouse");
        QTest::newRow("off without OffImage, OffMouseImage set") << false << false;
        QTest::newRow("off with mouse, OffMouseImage missing") << false << true;
        QTest::newRow("on without OnImage") << true << false;
        QTest::newRow("on with mouse, OnMouseImage missing") << true << true;
    }

    void faceFallback()
    {
        QFETCH(bool, on);
        QFETCH(bool, mouse);
        TImageSwitch sw;
        // Only the other picture of each state is set.
        if (mouse) {
            sw.setOffImage(solid(Qt::red));
            sw.setOnImage(solid(Qt::blue));
        } else {
            sw.setOffMouseImage(solid(Qt::green));
            sw.setOnMouseImage(solid(Qt::yellow));
        }
        sw.setSwitchState(on);
        if (mouse)
            mouseEnter(sw);
        const QImage image = paintOf(sw);
        const QPalette palette = sw.palette();
        // The fallback face fills the inside with the palette's Button colour.
        const QRgb face = palette.color(QPalette::Button).rgb();
        QCOMPARE(image.pixel(10, 20), face);
        // Lowered when on (dark edge at the top left), raised when off (light edge there).
        const QRgb light = palette.color(QPalette::Light).rgb();
        const QRgb dark = palette.color(QPalette::Dark).rgb();
        // The edge checks mean something only if the three palette colours differ.
        QVERIFY(light != dark && light != face && dark != face);
        const QRgb topLeft = on ? dark : light;
        const QRgb bottomRight = on ? light : dark;
        QCOMPARE(image.pixel(1, 1), topLeft);
        QCOMPARE(image.pixel(18, 38), bottomRight);
        // The frame is three pixels wide.
        QCOMPARE(image.pixel(2, 20), topLeft);
        QCOMPARE(image.pixel(3, 20), face);
    }

    void pictureGivesItsSize_data()
    {
        QTest::addColumn<int>("which");
        for (int which = 0; which < 4; ++which)
            QTest::addRow("picture %d", which) << which;
    }

    void pictureGivesItsSize()
    {
        QFETCH(int, which);
        using Setter = void (TImageSwitch::*)(const QPixmap &);
        // The order of these setters matches the data rows 0 to 3.
        const Setter setters[] = {&TImageSwitch::setOnImage, &TImageSwitch::setOffImage, &TImageSwitch::setOnMouseImage,
                                  &TImageSwitch::setOffMouseImage};
        QWidget parent;
        TImageSwitch sw(&parent);
        sw.move(7, 9);
        (sw.*setters[which])(solid(Qt::red, 33, 21));
        // Any of the four pictures resizes the control to its own size and keeps the position.
        QCOMPARE(sw.geometry(), QRect(7, 9, 33, 21));
        (sw.*setters[which])(QPixmap());
        // Setting a null picture gives a 5 x 5 control.
        QCOMPARE(sw.geometry(), QRect(7, 9, 5, 5));
    }

    // Each resize rescales the areas from the size before it, losing odd units on the way down.
    void rescaling_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("not shown") << false;
    }

    void rescaling()
    {
        QFETCH(bool, shown);
        QWidget window;
        window.resize(100, 100);
        TImageSwitch sw(&window);
        if (shown)
            window.show();
        setArea(sw.OnArea(), 3, 15, 7, 33);
        setArea(sw.OffArea(), 1, 20, 0, 39);
        sw.resize(10, 20);
        // Each value scales with its axis and is cut to a whole number. From 20 x 40 to 10 x 20,
        // 3, 15, 7, 33 become 1.5, 7.5, 3.5, 16.5 and read 1, 7, 3, 16.
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({1, 7, 3, 16}));
        QCOMPARE(valuesOf(sw.OffArea()), QList<int>({0, 10, 0, 19}));
        sw.resize(20, 40);
        // Doubling again gives 2, 14, 6, 32, not the written 3, 15, 7, 33.
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({2, 14, 6, 32}));
        QCOMPARE(valuesOf(sw.OffArea()), QList<int>({0, 20, 0, 38}));
        // Values written after a resize refer to the new size.
        sw.resize(40, 80);
        setArea(sw.OnArea(), 0, 40, 0, 40);
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({0, 40, 0, 40}));
        window.show();
        // Showing the window later must not rescale values written after the last resize.
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({0, 40, 0, 40}));
    }

    // The areas scale with the picture that sizes the control; clicks use the rescaled areas.
    void clicksUseRescaledAreas()
    {
        TImageSwitch sw;
        setArea(sw.OnArea(), 0, 20, 0, 20);
        setArea(sw.OffArea(), 0, 20, 20, 40);
        sw.setOnImage(solid(Qt::blue, 40, 80));
        // The 40 x 80 picture doubles the 20 x 40 control, so OffArea moves from rows 20..40 to
        // 40..80.
        QCOMPARE(valuesOf(sw.OffArea()), QList<int>({0, 40, 40, 80}));
        QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QVERIFY(sw.SwitchState());
        QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(30, 45));
        QVERIFY(!sw.SwitchState());
    }

    // Areas hold any 32-bit values: as rectangles they keep their corners, and rescaled to a much larger
    // switch they stay within 32 bits.
    void extremeAreas()
    {
        const int low = std::numeric_limits<int>::min();
        const int high = std::numeric_limits<int>::max();
        TImageSwitch sw;
        sw.setOnArea(QRect(QPoint(low, low), QPoint(high - 1, high - 1)));
        // With exclusive Right and Bottom, a rectangle ending at the int maximum minus 1 reads
        // back the int maximum.
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({low, high, low, high}));
        QCOMPARE(sw.OnAreaRect().topLeft(), QPoint(low, low));
        QCOMPARE(sw.OnAreaRect().bottomRight(), QPoint(high - 1, high - 1));
        sw.resize(20 * 1000, 40 * 1000);
        // A factor of 1000 would take these values far past 32 bits; the check expects them held
        // at the limits.
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({low, high, low, high}));
        setArea(sw.OffArea(), 0, 20000, 0, 1);
        sw.resize(5, 5);
        // From 20000 x 40000 down to 5 x 5: Right 20000 × 5 / 20000 = 5, and Bottom 1 × 5 / 40000
        // is cut to 0.
        QCOMPARE(valuesOf(sw.OffArea()), QList<int>({0, 5, 0, 0}));
    }

    void areaAssignCopiesValues()
    {
        TImageSwitch sw;
        TArea other;
        setArea(&other, 1, 2, 3, 4);
        sw.OnArea()->assign(other);
        QCOMPARE(valuesOf(sw.OnArea()), QList<int>({1, 2, 3, 4}));
        // Right 2 minus Left 1 and Bottom 4 minus Top 3 give a 1 x 1 rectangle at (1, 3).
        QCOMPARE(sw.OnAreaRect(), QRect(1, 3, 1, 1));
        other.setLeft(0);
        // assign copied the values, so a later change to the source does not reach the switch.
        QCOMPARE(sw.OnArea()->Left(), 1);
    }
};

QTEST_MAIN(TestImageSwitch)
#include "tst_switches_image.moc"
