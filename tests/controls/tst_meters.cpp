/*
 * Checks TAnalogMeter: defaults and declared properties, the clamping done by each setter, which
 * writes recompute the scale geometry, and pixel-exact drawing against a worked figure.
 * initTestCase sets an application font of text height 14, which every expected coordinate
 * assumes, and skips the class when no pixel size gives it. Placed puts each meter on a shown
 * parent, because without a parent ScaleRadius and PivotY stay 0, and grabs it as RGB32 for pixel
 * comparison. Expected tick and number positions are recomputed in long double with the same
 * truncation as the figures.
 */
#include "ControlTestSupport.h"
#include "controls/LclColor.h"
#include "controls/Meters.h"

#include <QFontMetrics>
#include <QImage>
#include <QtTest>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A font whose text height is 14, the height the worked figure of the meter assumes.
QFont fontOfHeight14()
{
    // Pixel sizes 6 to 39 are tried in turn and the first whose metrics height is 14 wins; with
    // some fonts none matches.
    for (int pixels = 6; pixels < 40; ++pixels) {
        QFont font;
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() == 14)
            return font;
    }
    // The default font returned when nothing matches makes initTestCase see a height other than 14
    // and skip.
    return QFont();
}

// A shown parent holding a meter, so that writes draw at once.
struct Placed
{
    QWidget parent;
    TAnalogMeter *meter;
    Placed()
    {
        parent.resize(300, 200);
        meter = new TAnalogMeter(&parent);
        // A new meter picks Arial 8 for itself (see defaults), so the application font of height
        // 14 has to be set on it explicitly.
        meter->setFont(QApplication::font());
        parent.show();
    }
    // The grab renders the meter alone, so image coordinates are the meter's own.
    QImage image() const { return meter->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The area is not clamped to the image; callers pass rectangles inside it.
bool anyPixel(const QImage &image, const QRect &area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

} // namespace

class TestMeters : public QObject
{
    Q_OBJECT

private slots:
    // QSKIP here skips every test of the class, since all pixel expectations rest on a text height
    // of 14.
    void initTestCase()
    {
        const QFont font = fontOfHeight14();
        if (QFontMetrics(font).height() != 14)
            QSKIP("no font of text height 14");
        QApplication::setFont(font);
    }

    void defaults()
    {
        TAnalogMeter meter;
        QCOMPARE(meter.size(), QSize(241, 105));
        QCOMPARE(meter.Background(), lcl::toQColor(lcl::clBlack));
        QCOMPARE(meter.BevelWidth(), 5);
        QCOMPARE(meter.NumDistance(), 15);
        QCOMPARE(meter.Ticks(), 51);
        QCOMPARE(meter.Color1(), lcl::toQColor(lcl::clLime));
        QCOMPARE(meter.Color2(), lcl::toQColor(lcl::clYellow));
        QCOMPARE(meter.Color3(), lcl::toQColor(lcl::clRed));
        QCOMPARE(meter.BigTicksDiv(), 10);
        QCOMPARE(meter.TickHeight(), 5);
        QCOMPARE(meter.BigTickHeight(), 10);
        QCOMPARE(meter.NeedleColor(), lcl::toQColor(lcl::clWhite));
        QCOMPARE(meter.NeedleWidth(), 1);
        QCOMPARE(meter.Angle(), 90);
        QCOMPARE(meter.Min(), 0.0);
        QCOMPARE(meter.Max(), 5.0);
        QCOMPARE(meter.Position(), 0.0);
        QCOMPARE(meter.Precision(), 2);
        QCOMPARE(meter.Digits(), 1);
        QCOMPARE(meter.Percent1(), 60);
        QCOMPARE(meter.Percent2(), 20);
        QCOMPARE(meter.font().family(), QStringLiteral("Arial"));
        QCOMPARE(meter.font().pointSize(), 8);
        QCOMPARE(meter.palette().color(QPalette::WindowText), lcl::toQColor(lcl::clWhite));
        // The inner bevel sits BevelWidth 5 inside the 241 x 105 outer one (241 - 10 = 231, 105 -
        // 10 = 95); InnerRect runs from (6, 6) to (235, 99).
        QCOMPARE(meter.InnerRect(), QRect(QPoint(6, 6), QPoint(235, 99)));
        QCOMPARE(meter.InnerBevel()->geometry(), QRect(5, 5, 231, 95));
        QCOMPARE(meter.OuterBevel()->geometry(), QRect(0, 0, 241, 105));
        // Without a parent no geometry is computed.
        QCOMPARE(meter.ScaleRadius(), 0);
        QCOMPARE(meter.PivotY(), 0);
        meter.resize(300, 150);
        // A resize without a parent still computes nothing.
        QCOMPARE(meter.ScaleRadius(), 0);

        const QMetaObject *meta = &TAnalogMeter::staticMetaObject;
        QStringList names;
        // Counting from propertyOffset lists only TAnalogMeter's own properties, in declaration
        // order.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names,
                 QStringList({"Background", "BevelWidth",  "NumDistance", "Ticks",         "Color1",      "Color2",
                              "Color3",     "BigTicksDiv", "TickHeight",  "BigTickHeight", "NeedleColor", "NeedleWidth",
                              "Angle",      "Min",         "Max",         "Position",      "Precision",   "Digits",
                              "Percent1",   "Percent2",    "Caption"}));
    }

    void workedFigure()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        // Inner height 94 (rows 6 to 99): R = (94 * 5) div 4 - 5 - NumDistance 15 - text height 14
        // - BigTickHeight 10 = 117 - 44 = 73, and PivotY = 15 + 5 + 14 + 73 + InnerRect top 6 =
        // 113.
        QCOMPARE(meter.ScaleRadius(), 73);
        QCOMPARE(meter.PivotY(), 113);
        meter.SetCaption(QStringLiteral("Volts"));
        QImage image = placed.image();
        const QRgb lime = rgb(lcl::clLime);
        const QRgb red = rgb(lcl::clRed);
        const QRgb black = rgb(lcl::clBlack);
        const QRgb white = rgb(lcl::clWhite);
        // Tick 25, small, from (120, 40) towards (120, 35); the end point itself is left out.
        for (int y = 36; y <= 40; ++y)
            QCOMPARE(image.pixel(120, y), lime);
        QCOMPARE(image.pixel(120, 35), black);
        QCOMPARE(image.pixel(120, 41), black);
        // Tick 50 from (171, 62) towards (178, 55), in the third zone.
        QCOMPARE(image.pixel(171, 62), red);
        // The inner end is 73 * sin 45 = 51.6, truncated to 51, from the pivot (120, 113), giving
        // (171, 62); the big tick's outer end at radius 83 gives 58, that is (178, 55), left out
        // like the small tick's end.
        QCOMPARE(image.pixel(177, 56), red);
        QCOMPARE(image.pixel(178, 55), black);
        // Numbers centred above their anchors (58, 51) and (182, 51).
        const QFontMetrics metrics(meter.font());
        // Number anchors lie at radius R + NumDistance = 88 at minus and plus 45 degrees: 88 * sin
        // 45 = 62.2 truncates to 62, so x is 120 - 62 = 58 or 182 and y is 113 - 62 = 51.
        const int w0 = metrics.horizontalAdvance(QStringLiteral("0.0"));
        const int w5 = metrics.horizontalAdvance(QStringLiteral("5.0"));
        QVERIFY(anyPixel(image, QRect(58 - w0 / 2, 51 - 14, w0, 14), white));
        QVERIFY(anyPixel(image, QRect(182 - w5 / 2, 51 - 14, w5, 14), white));
        QVERIFY(!anyPixel(image, QRect(58 - w0 / 2, 51, w0, 3), white));
        // The caption at y = 75.
        const int wc = metrics.horizontalAdvance(QStringLiteral("Volts"));
        QVERIFY(anyPixel(image, QRect(120 - wc / 2, 75, wc, 14), white));
        QVERIFY(!anyPixel(image, QRect(120 - wc / 2, 70, wc, 5), white));
        // The needle at Position 0 lies along tick 0, out to the radius of the big ticks.
        QCOMPARE(image.pixel(90, 83), white);
        QCOMPARE(image.pixel(69, 62), white);
        QCOMPARE(image.pixel(63, 56), white);

        // Position 5: the needle moves to tick 50 and tick 0 shows, from (69, 62) towards (62, 55).
        meter.SetPosition(5);
        image = placed.image();
        QCOMPARE(image.pixel(69, 62), lime);
        QCOMPARE(image.pixel(66, 59), lime);
        QCOMPARE(image.pixel(63, 56), lime);
        QCOMPARE(image.pixel(62, 55), black);
        QCOMPARE(image.pixel(90, 83), black);
        QCOMPARE(image.pixel(171, 62), white);

        // Position 2.5: the needle runs from the pivot (below the face) up to (120, 30).
        meter.SetPosition(2.5);
        image = placed.image();
        // Rows 75 to 88 are skipped because the caption's 14 rows from y = 75 cover the needle
        // there; the needle starts at the pivot, row 113, and shows only inside the face.
        for (int y = 31; y <= 99; ++y)
            if (y < 75 || y > 88)
                QCOMPARE(image.pixel(120, y), white);
        QCOMPARE(image.pixel(120, 30), black);
        QCOMPARE(image.pixel(90, 83), black);
        // The face is clipped to the inner rectangle; the bevels frame it.
        QCOMPARE(image.pixel(6, 6), black);
        QCOMPARE(image.pixel(234, 98), black);
        // The inner bevel is drawn sunken, Light at its right column 235 and Dark at its left
        // column 5, while the outer bevel is Light at column 0.
        QCOMPARE(image.pixel(235, 50), meter.palette().color(QPalette::Light).rgb());
        QCOMPARE(image.pixel(5, 50), meter.palette().color(QPalette::Dark).rgb());
        QCOMPARE(image.pixel(0, 50), meter.palette().color(QPalette::Light).rgb());
    }

    // lastOfZone1 and lastOfZone2 are the last ticks of 0 to 50 drawn in Color1 and Color2:
    // Percent1 60 of 50 gives 30, Percent2 20 adds 10 up to 40, and later ticks are Color3;
    // percents are clamped to 0 to 100 first, so -10 and 200 give 0 and 50.
    void zoneColours_data()
    {
        QTest::addColumn<int>("percent1");
        QTest::addColumn<int>("percent2");
        QTest::addColumn<int>("lastOfZone1");
        QTest::addColumn<int>("lastOfZone2");
        QTest::newRow("defaults") << 60 << 20 << 30 << 40;
        QTest::newRow("all first zone") << 100 << 20 << 50 << 50;
        QTest::newRow("no third zone") << 50 << 50 << 25 << 50;
        QTest::newRow("no second zone") << 40 << 0 << 20 << 20;
        QTest::newRow("clamped") << -10 << 200 << 0 << 50;
    }

    void zoneColours()
    {
        QFETCH(int, percent1);
        QFETCH(int, percent2);
        QFETCH(int, lastOfZone1);
        QFETCH(int, lastOfZone2);
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetPosition(2.55); // the needle between ticks 25 and 26
        meter.SetPercent1(percent1);
        meter.SetPercent2(percent2);
        const QImage image = placed.image();
        // With the needle between two ticks, no inner end lies under it; theta spreads ticks 0 to
        // 50 over the 90-degree Angle, -45 to +45, at radius 73 from (120, 113), so tick 0's inner
        // end is (69, 62).
        for (int i = 0; i < 51; ++i) {
            // The inner end of tick i, P(R, theta).
            const long double theta =
                (long double)((i - 25.0) / 50.0) * std::numbers::pi_v<long double> * 90.0L / 180.0L;
            const int x = 120 + int(std::trunc(73.0L * std::sin(theta)));
            const int y = 113 - int(std::trunc(73.0L * std::cos(theta)));
            const uint32_t expected = i <= lastOfZone1 ? lcl::clLime : i <= lastOfZone2 ? lcl::clYellow : lcl::clRed;
            QVERIFY2(image.pixel(x, y) == rgb(expected), qPrintable(QString::number(i)));
        }
    }

    void bigTicksAndNumbers()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetBigTicksDiv(0);
        // A divisor of 0 is raised to 1, which makes every tick a big one.
        QCOMPARE(meter.BigTicksDiv(), 1);
        meter.SetTicks(6);
        meter.SetDigits(0);
        QImage image = placed.image();
        // Every tick long: tick 1 at -27 degrees reaches radius 83.
        const long double theta = -27.0L * std::numbers::pi_v<long double> / 180.0L;
        // Radius 82 is one inside the end at 83 (73 + BigTickHeight 10), whose own pixel is not
        // drawn; the 3 x 3 search absorbs rounding.
        const int x = 120 + int(std::trunc(82.0L * std::sin(theta)));
        const int y = 113 - int(std::trunc(82.0L * std::cos(theta)));
        QVERIFY(anyPixel(image, QRect(x - 1, y - 1, 3, 3), rgb(lcl::clLime)));
        // Numbers 0..5 without decimals, tick 5 at the end.
        const QFontMetrics metrics(meter.font());
        const int w = metrics.horizontalAdvance(QStringLiteral("5"));
        // Row 37 is the anchor row 51 less the text height 14.
        QVERIFY(anyPixel(image, QRect(182 - w / 2, 37, w, 14), rgb(lcl::clWhite)));
        // Digits grouped in thousands.
        meter.SetMax(12345);
        meter.SetDigits(1);
        image = placed.image();
        const int wide = metrics.horizontalAdvance(QStringLiteral("12,345.0"));
        QVERIFY(anyPixel(image, QRect(182 - wide / 2, 37, wide / 3, 14), rgb(lcl::clWhite)));
    }

    // Each row writes through setProperty and reads back the setter's clamp: Ticks 2 to 10000,
    // BigTicksDiv and Angle at least 1, Angle at most 360, Digits 0 to 15, pixel sizes within
    // 16777215 either way, and negative NumDistance kept. Min, Max and Position keep Min <=
    // Position <= Max, and a non-finite value leaves the old one. BevelWidth is capped by the 241
    // x 105 size: (105 - 20) div 2 = 42.
    void accessorLimits_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("Ticks 1") << "Ticks" << QVariant(1) << QVariant(2);
        QTest::newRow("Ticks -5") << "Ticks" << QVariant(-5) << QVariant(2);
        QTest::newRow("Ticks 20000") << "Ticks" << QVariant(20000) << QVariant(10000);
        QTest::newRow("Ticks 10000") << "Ticks" << QVariant(10000) << QVariant(10000);
        QTest::newRow("BigTicksDiv 0") << "BigTicksDiv" << QVariant(0) << QVariant(1);
        QTest::newRow("TickHeight -1") << "TickHeight" << QVariant(-1) << QVariant(0);
        QTest::newRow("BigTickHeight -3") << "BigTickHeight" << QVariant(-3) << QVariant(0);
        QTest::newRow("NeedleWidth -2") << "NeedleWidth" << QVariant(-2) << QVariant(0);
        QTest::newRow("Precision -1") << "Precision" << QVariant(-1) << QVariant(0);
        QTest::newRow("Digits -1") << "Digits" << QVariant(-1) << QVariant(0);
        QTest::newRow("Angle 0") << "Angle" << QVariant(0) << QVariant(1);
        QTest::newRow("Angle -10") << "Angle" << QVariant(-10) << QVariant(1);
        QTest::newRow("Percent1 -5") << "Percent1" << QVariant(-5) << QVariant(0);
        QTest::newRow("Percent1 150") << "Percent1" << QVariant(150) << QVariant(100);
        QTest::newRow("Percent2 101") << "Percent2" << QVariant(101) << QVariant(100);
        QTest::newRow("NumDistance -4") << "NumDistance" << QVariant(-4) << QVariant(-4);
        // Pixel sizes end at the largest widget extent, the decimals at those of a double, the angle at a
        // full turn.
        QTest::newRow("NumDistance max") << "NumDistance" << QVariant(INT_MAX) << QVariant(16777215);
        QTest::newRow("NumDistance min") << "NumDistance" << QVariant(INT_MIN) << QVariant(-16777215);
        QTest::newRow("TickHeight max") << "TickHeight" << QVariant(INT_MAX) << QVariant(16777215);
        QTest::newRow("BigTickHeight max") << "BigTickHeight" << QVariant(INT_MAX) << QVariant(16777215);
        QTest::newRow("NeedleWidth max") << "NeedleWidth" << QVariant(INT_MAX) << QVariant(16777215);
        QTest::newRow("Angle 361") << "Angle" << QVariant(361) << QVariant(360);
        QTest::newRow("Digits 16") << "Digits" << QVariant(16) << QVariant(15);
        QTest::newRow("Digits 760306183") << "Digits" << QVariant(760306183) << QVariant(15);
        QTest::newRow("Min above Position") << "Min" << QVariant(3.0) << QVariant(0.0);
        QTest::newRow("Min below") << "Min" << QVariant(-2.0) << QVariant(-2.0);
        QTest::newRow("Max below Position") << "Max" << QVariant(-2.0) << QVariant(0.0);
        QTest::newRow("Position above Max") << "Position" << QVariant(7.0) << QVariant(5.0);
        QTest::newRow("Position below Min") << "Position" << QVariant(-1.0) << QVariant(0.0);
        QTest::newRow("Position NaN") << "Position" << QVariant(qQNaN()) << QVariant(0.0);
        QTest::newRow("Position infinite") << "Position" << QVariant(qInf()) << QVariant(0.0);
        QTest::newRow("Max NaN") << "Max" << QVariant(qQNaN()) << QVariant(5.0);
        QTest::newRow("Max infinite") << "Max" << QVariant(qInf()) << QVariant(5.0);
        QTest::newRow("Min minus infinite") << "Min" << QVariant(-qInf()) << QVariant(0.0);
        QTest::newRow("BevelWidth -3") << "BevelWidth" << QVariant(-3) << QVariant(0);
        QTest::newRow("BevelWidth too wide") << "BevelWidth" << QVariant(200) << QVariant(42);
        QTest::newRow("BevelWidth too high") << "BevelWidth" << QVariant(45) << QVariant(42);
        QTest::newRow("BevelWidth fits") << "BevelWidth" << QVariant(42) << QVariant(42);
        QTest::newRow("BevelWidth largest") << "BevelWidth" << QVariant(2147483647) << QVariant(42);
    }

    void accessorLimits()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        Placed placed;
        // setProperty accepts every written value, so the clamping happens inside the setter
        // rather than by refusing the write.
        QVERIFY(placed.meter->setProperty(qPrintable(property), written));
        QCOMPARE(placed.meter->property(qPrintable(property)), read);
    }

    void raisingTheWholeRange()
    {
        TAnalogMeter meter;
        meter.SetMin(6); // above Position: becomes Position
        QCOMPARE(meter.Min(), 0.0);
        // Max goes up first so that Position 8 fits, and Position goes up before Min, since Min
        // may not pass Position; that order moves the whole range upward.
        meter.SetMax(10);
        meter.SetPosition(8);
        meter.SetMin(6);
        QCOMPARE(meter.Min(), 6.0);
        QCOMPARE(meter.Max(), 10.0);
        QCOMPARE(meter.Position(), 8.0);
        meter.SetMax(9);
        meter.SetPosition(3); // below Min: clamped
        QCOMPARE(meter.Position(), 6.0);
        meter.SetMax(1); // below Position: Position
        QCOMPARE(meter.Max(), 6.0);
    }

    void equalRangeKeepsTheNeedleAtTheStart()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetMax(0);
        QCOMPARE(meter.Max(), 0.0);
        const QImage image = placed.image();
        // A range of zero width leaves the needle along tick 0, at (90, 83).
        QCOMPARE(image.pixel(90, 83), rgb(lcl::clWhite));
    }

    void bevelWidthReplacesTheInnerBevel()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetBevelWidth(10);
        // The inner bevel shrinks by the new width on each side: 241 - 20 = 221 and 105 - 20 = 85.
        QCOMPARE(meter.InnerBevel()->geometry(), QRect(10, 10, 221, 85));
        QCOMPARE(meter.InnerRect(), QRect(QPoint(11, 11), QPoint(230, 94)));
        // Geometry again: R = (84*5) div 4 - 5 - 15 - 14 - 10 = 61.
        QCOMPARE(meter.ScaleRadius(), 61);
        // NumDistance 15 + 5 + text height 14 + R 61 + InnerRect top 11 = 106.
        QCOMPARE(meter.PivotY(), 15 + 5 + 14 + 61 + 11);
    }

    void bevelWidthNeverNegative()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetBevelWidth(0);
        meter.resize(5, 5); // the smallest size for bevel width 0 is 20 x 15
        QCOMPARE(meter.size(), QSize(20, 15));
        meter.SetBevelWidth(3); // (20 - 20) div 2 = 0, then (15 - 20) div 2 = -2, then 0
        QCOMPARE(meter.BevelWidth(), 0);
    }

    void shrinkingKeepsTheSmallestSize()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.resize(10, 10);
        // With BevelWidth 5 the smallest size is the bevel-0 minimum of 20 x 15 plus the bevel on
        // both sides, leaving a 20 x 15 inner bevel.
        QCOMPARE(meter.size(), QSize(30, 25));
        QCOMPARE(meter.InnerBevel()->geometry(), QRect(5, 5, 20, 15));
    }

    // Resize, BevelWidth, Angle and a new font recompute the geometry; the other sizes show with the old one.
    void whatRecomputesTheGeometry()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetNumDistance(30);
        meter.SetBigTickHeight(20);
        meter.SetTicks(11);
        // Painting with the new NumDistance, BigTickHeight and Ticks leaves ScaleRadius and PivotY
        // at their first values.
        placed.image();
        QCOMPARE(meter.ScaleRadius(), 73);
        QCOMPARE(meter.PivotY(), 113);
        meter.SetAngle(90); // now with the new values
        // (94 * 5) / 4 - 5 - 30 - 14 - 20 = 117 - 69 = 48.
        QCOMPARE(meter.ScaleRadius(), (94 * 5) / 4 - 5 - 30 - 14 - 20);
        // The numbers keep their room in a new font at once (also in one a style sheet gives).
        QFont bigger = meter.font();
        bigger.setPixelSize(30);
        meter.setFont(bigger);
        const int th = QFontMetrics(bigger).height();
        QCOMPARE(meter.ScaleRadius(), (94 * 5) / 4 - 5 - 30 - th - 20);
    }

    void endsBelowTheFaceShrinkTheRadius()
    {
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        meter.SetAngle(180);
        // yEnd = pivot - Trunc(cos(90) * R) = pivot > Bottom - 5: R from the second formula.
        const int r =
            int(std::trunc((100.0L - 6 - 5 - 15 - 14 - 10) / (1.0L - std::cos(std::numbers::pi_v<long double> / 2))));
        QCOMPARE(meter.ScaleRadius(), r);
        QCOMPARE(meter.PivotY(),
                 6 + r + 15 + 10 + int(std::trunc(14.0L * std::sin(std::numbers::pi_v<long double> / 2))));
        // A far negative number distance (clamped to the largest widget extent) gives a huge radius;
        // drawing it stays cheap and safe.
        meter.SetNumDistance(-1000000000);
        QCOMPARE(meter.NumDistance(), -16777215);
        meter.SetAngle(90);
        // NumDistance is subtracted in the radius formula, so -16777215 adds to it and R passes 16
        // million.
        QVERIFY(meter.ScaleRadius() > 16000000);
        // These grabs only have to finish; no pixel is checked.
        placed.image();
        meter.SetNeedleWidth(3);
        meter.SetPosition(4);
        placed.image();
    }

    // Numbers with Digits decimals grouped in thousands, and in exponent form where a double has no more
    // integer digits, so that none runs across the face.
    void scaleNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << 12345.0 << 1 << "12,345.0";
        QTest::newRow("no decimals") << -2.0 << 0 << "-2";
        // At 1e15 the text switches to exponent form with Digits decimals, while 999999999999999,
        // one below, still prints fixed and grouped.
        QTest::newRow("largest fixed") << 999999999999999.0 << 0 << "999,999,999,999,999";
        QTest::newRow("10^15") << 1e15 << 1 << "1.0e+15";
        QTest::newRow("1e308") << 1e308 << 1 << "1.0e+308";
        QTest::newRow("lowest double") << -std::numeric_limits<double>::max() << 2 << "-1.80e+308";
    }

    void scaleNumbers()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        // A fixed locale keeps the expected text independent of the system locale.
        QTEST(meters::scaleNumber(value, digits, QLocale::c()), "text");
    }

    // The needle points at Position for any finite range, also one wider than the largest double; it
    // runs along tick 0 at Min, straight up in the middle, along tick 50 at Max.
    void needleForAnyFiniteRange_data()
    {
        const double top = std::numeric_limits<double>::max();
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("position");
        QTest::addColumn<QPoint>("onTheNeedle");
        // (90, 83), (120, 83) and (150, 83) lie 30 rows above the pivot row 113, on the needle at
        // Min, at the middle and at Max.
        QTest::newRow("-1e308..1e308 at the top") << -1e308 << 1e308 << 1e308 << QPoint(150, 83);
        QTest::newRow("-1e308..1e308 in the middle") << -1e308 << 1e308 << 0.0 << QPoint(120, 83);
        QTest::newRow("-1e308..1e308 at the bottom") << -1e308 << 1e308 << -1e308 << QPoint(90, 83);
        QTest::newRow("whole doubles at the top") << -top << top << top << QPoint(150, 83);
        QTest::newRow("1e308..max at the bottom") << 1e308 << top << 1e308 << QPoint(90, 83);
        QTest::newRow("1e308..max at the top") << 1e308 << top << top << QPoint(150, 83);
    }

    void needleForAnyFiniteRange()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, position);
        QFETCH(QPoint, onTheNeedle);
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        // Min may not pass Position, nor Position pass Max, so the order Max, Position, Min,
        // Position reaches any target range from 0 to 5; a Position below 0 is clamped the first
        // time, which is why it is written again after Min.
        meter.SetMax(max);
        meter.SetPosition(position);
        meter.SetMin(min);
        meter.SetPosition(position);
        QCOMPARE(meter.Min(), min);
        QCOMPARE(meter.Max(), max);
        QCOMPARE(meter.Position(), position);
        QCOMPARE(placed.image().pixel(onTheNeedle), rgb(lcl::clWhite));
    }

    // At its minimum size hint the face is readable: a scale radius of twice the text height, and the
    // numbers of both end ticks within the face.
    void minimumSizeShowsAReadableFace_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("bevelWidth");
        QTest::addColumn<int>("numDistance");
        QTest::newRow("as created") << 90 << 1 << 5.0 << 5 << 15;
        QTest::newRow("wide numbers") << 90 << 3 << 123456.0 << 5 << 15;
        QTest::newRow("half a turn") << 180 << 1 << 5.0 << 5 << 15;
        QTest::newRow("wide bevels, far numbers") << 60 << 1 << 5.0 << 12 << 40;
    }

    void minimumSizeShowsAReadableFace()
    {
        QFETCH(int, angle);
        QFETCH(int, digits);
        QFETCH(double, max);
        QFETCH(int, bevelWidth);
        QFETCH(int, numDistance);
        Placed placed;
        TAnalogMeter &meter = *placed.meter;
        placed.parent.resize(1000, 1000);
        meter.SetAngle(angle);
        meter.SetDigits(digits);
        meter.SetMax(max);
        meter.SetBevelWidth(bevelWidth);
        meter.SetNumDistance(numDistance);
        meter.resize(meter.minimumSizeHint());
        // The meter takes its minimum size hint exactly, so the hint is never below the meter's
        // own smallest size.
        QCOMPARE(meter.size(), meter.minimumSizeHint());
        const QFontMetrics metrics(meter.font());
        const int th = metrics.height();
        QVERIFY2(meter.ScaleRadius() >= 2 * th, qPrintable(QString::number(meter.ScaleRadius())));
        const QRect face = meter.InnerRect();
        // End numbers anchor at minus and plus half the Angle on radius R + NumDistance from
        // (width / 2, PivotY), as in the worked figure; each box is centred, w wide and th tall
        // above its anchor.
        const long double half = angle / 2.0L * std::numbers::pi_v<long double> / 180.0L;
        const long double r = meter.ScaleRadius() + numDistance;
        for (const double value : {0.0, max}) {
            const int sign = value == 0.0 ? -1 : 1;
            const QPoint anchor(meter.width() / 2 + sign * int(std::trunc(r * std::sin(half))),
                                meter.PivotY() - int(std::trunc(r * std::cos(half))));
            const int w = metrics.horizontalAdvance(meters::scaleNumber(value, digits, QLocale()));
            const QRect number(anchor.x() - w / 2, anchor.y() - th, w, th);
            QVERIFY2(face.contains(number),
                     qPrintable(QStringLiteral("%1 x %2").arg(meter.width()).arg(meter.height())));
        }
    }

    void click()
    {
        Placed placed;
        int clicks = 0;
        connect(placed.meter, &TAnalogMeter::OnClick, this, [&clicks] { ++clicks; });
        QTest::mouseClick(placed.meter, Qt::LeftButton, {}, QPoint(3, 3)); // on the outer bevel
        QTest::mouseClick(placed.meter, Qt::LeftButton, {}, QPoint(100, 50));
        // The click on the outer bevel counts too, so bevel clicks also emit OnClick.
        QCOMPARE(clicks, 2);
    }
};

QTEST_MAIN(TestMeters)
#include "tst_meters.moc"
