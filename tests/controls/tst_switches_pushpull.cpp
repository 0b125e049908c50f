/*
 * Tests for TPushPullSwitch that read the geometry and colours it computes through figure(), and
 * the pixels it paints through grab(). Defaults and the order of its own published properties are
 * checked first. The worked figure is then checked at positions 3, 0 and -3, both as drawn and
 * mirrored (negative PullHeight) and turned (horizontal orientation). Further cases cover the
 * board and side walls, Steps 1, zero board width, a pull beyond the radius, clamped sizes and
 * radius zero. Positions come from moveTo, which feeds the switch a hand-advanced tick source so
 * that animation steps never depend on real time.
 */
#include "ControlTestSupport.h"
#include "controls/LclColor.h"
#include "controls/Switches.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

namespace {

// The tick count that moveTo hands to the switch; tests advance now by hand, so a timer step
// happens only when TimerTick is called after a change.
struct FakeClock
{
    uint32_t now = 1000;
};

// Brings a switch with N = 3 from the rest of False to the position p (3, 0 or -3).
void moveTo(TPushPullSwitch &knob, FakeClock &clock, int p)
{
    // The lambda captures clock by reference, so the clock must outlive every call the switch
    // makes to it; in workedFigure it is declared before the knob and therefore destroyed after
    // it.
    knob.setTickSource([&clock] { return clock.now; });
    // Position -3 is the rest of True and is set directly, with no key presses or ticks.
    if (p == -3) {
        knob.setSwitchState(true);
    } else if (p == 0) {
        // Per the trailing comments, position 0 takes three single-step moves from 3: a Space
        // press, a tick 50 units later, then another press. Position 3 needs none, being the rest
        // of False.
        QTest::keyClick(&knob, Qt::Key_Space); // 2
        clock.now += 50;
        knob.TimerTick();                      // 1
        QTest::keyClick(&knob, Qt::Key_Space); // 0
    }
    QCOMPARE(knob.Position(), p);
}

// The enum order is relied on: it indexes the transforms labels and bounds the data loop from
// Plain to TurnedMirrored.
enum Transform { Plain, Mirrored, Turned, TurnedMirrored };

// The worked figure's points (34 x 64, vertical) as the transformed control must show them.
QPolygon transformed(const QPolygon &points, Transform transform)
{
    QPolygon result;
    for (const QPoint &point : points) {
        // Mirroring reflects x about the width 34, e.g. (12, 32) becomes (22, 32).
        const int x = (transform == Mirrored || transform == TurnedMirrored) ? 34 - point.x() : point.x();
        // Turning swaps the axes after mirroring, so TurnedMirrored maps (12, 32) to (32, 22) and
        // the 34 x 64 figure becomes 64 x 34.
        result << ((transform == Turned || transform == TurnedMirrored) ? QPoint(point.y(), x) : QPoint(x, point.y()));
    }
    return result;
}

// Flattens the box so QCOMPARE can check it against a QList literal in the data table.
QList<int> boxValues(const CornerBox &box)
{
    return {box.x1, box.y1, box.x2, box.y2};
}

} // namespace

class TestPushPullSwitch : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        TPushPullSwitch knob;
        QCOMPARE(knob.size(), QSize(34, 64));
        QCOMPARE(knob.TopColor().rgb(), rgb(lcl::clBlue));
        QCOMPARE(knob.BottomColor().rgb(), rgb(0xFF9F9F));
        QCOMPARE(knob.SideColor().rgb(), rgb(lcl::clGray));
        QCOMPARE(knob.TopSideColor().rgb(), rgb(0xFFDDDD));
        QCOMPARE(knob.BottomSideColor().rgb(), rgb(0x550000));
        QCOMPARE(knob.BoardColor().rgb(), rgb(lcl::clWhite));
        QCOMPARE(knob.PushHeight(), 5);
        QCOMPARE(knob.PullHeight(), 12);
        QCOMPARE(knob.BoardWidth(), 4);
        QCOMPARE(knob.TopWidth(), 2);
        QCOMPARE(knob.BottomWidth(), 0);
        QCOMPARE(knob.Steps(), 6);
        QVERIFY(knob.TabStop());

        const QMetaObject *meta = &TPushPullSwitch::staticMetaObject;
        QStringList names;
        // Starting at propertyOffset skips inherited properties, so only those declared by
        // TPushPullSwitch itself are listed, in declaration order.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names,
                 QStringList({"TopColor", "BottomColor", "SideColor", "TopSideColor", "BottomSideColor", "BoardColor",
                              "PushHeight", "PullHeight", "BoardWidth", "TopWidth", "BottomWidth", "SwitchState"}));
    }

    // The worked figure (34 x 64, N = 3) at its three positions, as drawn and in its mirrored and
    // turned forms (PullHeight -12; horizontal, 64 x 34).
    void workedFigure_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("transform");
        QTest::addColumn<QPolygon>("upper");
        QTest::addColumn<QPolygon>("lower");
        QTest::addColumn<uint>("upperColor");
        QTest::addColumn<uint>("lowerColor");
        struct Row
        {
            const char *name;
            int position;
            QPolygon upper;
            QPolygon lower;
            uint upperColor;
            uint lowerColor;
        };
        const Row rows[] = {
            {"+3", 3, QPolygon({{12, 32}, {25, 32}, {13, 17}, {0, 17}}),
             QPolygon({{12, 32}, {25, 32}, {25, 60}, {12, 60}}), 0x7F0000, 0xFF0000},
            {"0", 0, QPolygon({{12, 32}, {25, 32}, {19, 9}, {6, 9}}), QPolygon({{12, 32}, {25, 32}, {19, 57}, {6, 57}}),
             0xBF0000, 0xFE4F4F},
            {"-3", -3, QPolygon({{12, 32}, {25, 32}, {25, 6}, {12, 6}}),
             QPolygon({{12, 32}, {25, 32}, {13, 50}, {0, 50}}), 0xFF0000, 0xFF9F9F},
        };
        // Row labels come out as e.g. "P -3, horizontal"; the four suffixes follow the Transform
        // order.
        const char *transforms[] = {"", ", PullHeight -12", ", horizontal", ", horizontal, PullHeight -12"};
        // Four transforms times three rows give twelve cases. The colours stay the same in every
        // case, because only the points are transformed.
        for (int t = Plain; t <= TurnedMirrored; ++t)
            for (const Row &row : rows)
                QTest::addRow("P %s%s", row.name, transforms[t])
                    << row.position << t << transformed(row.upper, Transform(t)) << transformed(row.lower, Transform(t))
                    << row.upperColor << row.lowerColor;
    }

    void workedFigure()
    {
        QFETCH(int, position);
        QFETCH(int, transform);
        QFETCH(QPolygon, upper);
        QFETCH(QPolygon, lower);
        QFETCH(uint, upperColor);
        QFETCH(uint, lowerColor);
        FakeClock clock;
        TPushPullSwitch knob;
        // The Mirrored rows are produced by a negative PullHeight, not by a separate mirroring
        // setting.
        if (transform == Mirrored || transform == TurnedMirrored)
            knob.setPullHeight(-12);
        if (transform == Turned || transform == TurnedMirrored) {
            knob.setOrientation(TAniSwitch::udHorizontal);
            QCOMPARE(knob.size(), QSize(64, 34));
        }
        // Moving comes after PullHeight and orientation are set, so the figure is read with the
        // final settings.
        moveTo(knob, clock, position);
        const PushPullFigure figure = knob.figure();
        QCOMPARE(figure.upperFace, upper);
        QCOMPARE(figure.lowerFace, lower);
        QCOMPARE(figure.upperColor.rgb(), rgb(upperColor));
        QCOMPARE(figure.lowerColor.rgb(), rgb(lowerColor));
    }

    void boardAndSides_data()
    {
        QTest::addColumn<int>("pullHeight");
        QTest::addColumn<QList<int>>("board");
        QTest::addColumn<QPolygon>("side");
        QTest::addColumn<QPolygon>("topSide");
        QTest::addColumn<QPolygon>("bottomSide");
        const QPolygon side({{30, 4}, {30, 60}, {25, 60}, {25, 32}, {13, 17}});
        const QPolygon topSide({{21, 4}, {30, 4}, {13, 17}, {0, 17}});
        const QPolygon bottomSide({{21, 60}, {30, 60}, {25, 60}, {12, 60}});
        QTest::newRow("PullHeight 12") << 12 << QList<int>({19, 2, 32, 62}) << side << topSide << bottomSide;
        // The board box mirrors about 34 as well: x 19..32 becomes 34-32 = 2 .. 34-19 = 15, while
        // y stays 2..62.
        QTest::newRow("PullHeight -12") << -12 << QList<int>({2, 2, 15, 62}) << transformed(side, Mirrored)
                                        << transformed(topSide, Mirrored) << transformed(bottomSide, Mirrored);
    }

    void boardAndSides()
    {
        QFETCH(int, pullHeight);
        QFETCH(QList<int>, board);
        QFETCH(QPolygon, side);
        QFETCH(QPolygon, topSide);
        QFETCH(QPolygon, bottomSide);
        TPushPullSwitch knob;
        knob.setPullHeight(pullHeight);
        const PushPullFigure figure = knob.figure();
        QVERIFY(figure.board);
        QCOMPARE(figure.boardPenWidth, 4);
        QCOMPARE(boxValues(figure.boardRect), board);
        QCOMPARE(figure.side, side);
        QCOMPARE(figure.topSide, topSide);
        QCOMPARE(figure.bottomSide, bottomSide);
    }

    // Without animation the switch shows only the two rest figures.
    void stepsOneShowsOnlyRests()
    {
        TPushPullSwitch knob;
        knob.setSteps(1);
        QSignalSpy changes(&knob, &TAniSwitch::OnChange);
        const QPolygon restFalse({{12, 32}, {25, 32}, {13, 17}, {0, 17}});
        const QPolygon restTrue({{12, 32}, {25, 32}, {25, 6}, {12, 6}});
        QCOMPARE(knob.figure().upperFace, restFalse);
        // With one step, each click emits one OnChange and jumps straight to the opposite rest,
        // with no intermediate figure.
        QTest::mouseClick(&knob, Qt::LeftButton);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(knob.figure().upperFace, restTrue);
        QCOMPARE(knob.figure().lowerColor.rgb(), rgb(0xFF9F9F));
        QTest::mouseClick(&knob, Qt::LeftButton);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(knob.figure().upperFace, restFalse);
        QCOMPARE(knob.figure().upperColor.rgb(), rgb(0x7F0000));
    }

    void boardWidthZero()
    {
        TPushPullSwitch knob;
        knob.setBoardWidth(0);
        const PushPullFigure figure = knob.figure();
        QVERIFY(!figure.board);
        // With no board, the side wall starts at the control's edge, x 34, instead of at x 30.
        QCOMPARE(figure.side.first(), QPoint(34, 0));
        QCOMPARE(figure.side.at(1), QPoint(34, 64));
        QCOMPARE(figure.topSide.first(), QPoint(17, 0));
        // The outline is not drawn: the board's column shows the side colour up to the edge.
        const QImage image = knob.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.pixel(33, 32), rgb(lcl::clGray));
    }

    // A pull larger than the halves' radii is limited to a tilt of 90 degrees at the rests.
    void pullHeightBeyondTheRadius()
    {
        TPushPullSwitch knob;
        knob.setPullHeight(40);
        const PushPullFigure figure = knob.figure();
        // Upper half fully tilted at the rest of False: et = rt = 26, ht = -26; lower half flat.
        QCOMPARE(figure.upperFace, QPolygon({{40, 32}, {25, 32}, {-1, 58}, {14, 58}}));
        // The lower half stays untilted at the rest of False: its face is the rectangle from y 32
        // to 60.
        QCOMPARE(figure.lowerFace, QPolygon({{40, 32}, {25, 32}, {25, 60}, {40, 60}}));
    }

    // The sizes are pixels up to the largest widget extent; only PullHeight has a sign.
    void sizesAreBounded_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        const int low = std::numeric_limits<int>::min();
        const int high = std::numeric_limits<int>::max();
        QTest::newRow("BoardWidth min") << "BoardWidth" << low << 0;
        // 16777215 is Qt's largest widget extent, the upper bound the comment above names.
        QTest::newRow("BoardWidth max") << "BoardWidth" << high << 16777215;
        QTest::newRow("PushHeight -1") << "PushHeight" << -1 << 0;
        QTest::newRow("TopWidth max") << "TopWidth" << high << 16777215;
        QTest::newRow("BottomWidth min") << "BottomWidth" << low << 0;
        // PullHeight is clamped symmetrically, so its minimum is the negated maximum rather than
        // 0.
        QTest::newRow("PullHeight min") << "PullHeight" << low << -16777215;
        QTest::newRow("PullHeight max") << "PullHeight" << high << 16777215;
        QTest::newRow("PullHeight -12") << "PullHeight" << -12 << -12;
    }

    void sizesAreBounded()
    {
        QFETCH(QString, property);
        QFETCH(int, written);
        TPushPullSwitch knob;
        // Writing through the meta-object calls the property's setter, so the clamping under test
        // applies; setProperty returns true only if the property exists.
        QVERIFY(knob.setProperty(property.toLatin1().constData(), written));
        QTEST(knob.property(property.toLatin1().constData()).toInt(), "read");
        // Painting once with the clamped value exercises the drawing code at the extremes.
        knob.grab();
    }

    // With no room for a half (radius 0) the figure stays finite and that half does not tilt.
    void radiusZero()
    {
        TPushPullSwitch knob;
        // The half height 4 leaves nothing after BoardWidth 4 and BottomWidth 0, so the lower
        // half's radius is 0.
        knob.resize(34, 8); // H div 2 = BoardWidth + BottomWidth
        const PushPullFigure figure = knob.figure();
        // The lower face collapses onto the line y = 4, with finite coordinates and no tilt.
        QCOMPARE(figure.lowerFace, QPolygon({{12, 4}, {25, 4}, {25, 4}, {12, 4}}));
        knob.grab();
    }

    void paintedFaces()
    {
        TPushPullSwitch knob;
        // Converting to RGB32 makes pixel() return values in the same form as rgb() for
        // comparison.
        QImage image = knob.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.pixel(12, 25), rgb(0x7F0000));     // upper face, half the top colour
        QCOMPARE(image.pixel(18, 45), rgb(0xFF0000));     // lower face, the top colour
        QCOMPARE(image.pixel(27, 32), rgb(lcl::clGray));  // inside the board
        QCOMPARE(image.pixel(31, 32), rgb(lcl::clWhite)); // the board's frame
        QCOMPARE(image.pixel(16, 10), rgb(0xFFDDDD));     // upper side wall
        // Switching to True moves the faces and lights the lower side wall, so the sample points
        // change.
        knob.setSwitchState(true);
        image = knob.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.pixel(18, 20), rgb(0xFF0000));
        QCOMPARE(image.pixel(12, 40), rgb(0xFF9F9F));
        QCOMPARE(image.pixel(22, 56), rgb(0x550000)); // lower side wall
    }
};

// QTEST_MAIN provides main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPushPullSwitch)
#include "tst_switches_pushpull.moc"
