/*
 * Tests the plain gauge's defaults, its property order and what a paint draws on the default 200 x
 * 40 widget. A paint draws a black frame, a ForeColor bar sized by where Progress lies between
 * MinValue and MaxValue, a BackColor rest, and the centred percentage text on an inverted
 * background. Each test renders the gauge off screen with grab and reads pixels back. textBox
 * repeats the gauge's text layout from the same font metrics, so the test can find the text.
 * Painting also repairs an empty range, so range properties are read back after a paint.
 */
#include "ControlTestSupport.h"
#include "controls/Gauges.h"
#include "controls/LclColor.h"

#include <QFontMetrics>
#include <QImage>
#include <QtTest>
#include <limits>

namespace {

// Renders the widget into a pixmap without showing it; converting to RGB32 makes every pixel read
// back as 0xffRRGGBB, so pixel() compares directly with the rgb(...) values the tests expect.
QImage paintGauge(TGauge &gauge)
{
    return gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Columns [from, to] of row y all have the colour.
bool rowSpan(const QImage &image, int y, int from, int to, QRgb colour)
{
    // Both ends are inclusive; with from greater than to the loop never runs and the span counts
    // as matching.
    for (int x = from; x <= to; ++x)
        if (image.pixel(x, y) != colour)
            return false;
    return true;
}

// The box the percentage text is drawn in, as the gauge lays it out.
QRect textBox(const TGauge &gauge, const QString &text)
{
    // Mirrors the gauge's centring with integer halves: for the 200 x 40 default and a text w
    // pixels wide the box starts at x = 100 - w / 2 and y = 20 - h / 2.
    const QFontMetrics metrics(gauge.font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    return QRect(gauge.width() / 2 - w / 2, gauge.height() / 2 - h / 2, w, h);
}

} // namespace

class TestGauge : public QObject
{
    Q_OBJECT

private slots:
    // Colours here are in the order with red in the low byte (0x0000FF is red in the 3D gauge's
    // tests), so ForeColor 0xFF0000 and BackColor 0x0000FF go through lcl::toQColor before
    // comparing.
    void defaults()
    {
        TGauge gauge;
        QCOMPARE(gauge.size(), QSize(200, 40));
        QCOMPARE(gauge.Progress(), 0);
        QCOMPARE(gauge.MaxValue(), 100);
        QCOMPARE(gauge.MinValue(), 0);
        QVERIFY(gauge.TextVisible());
        QCOMPARE(gauge.ForeColor(), lcl::toQColor(0xFF0000));
        QCOMPARE(gauge.BackColor(), lcl::toQColor(0x0000FF));
        QCOMPARE(gauge.Color(), lcl::toQColor(lcl::clBlack));
    }

    void propertyOrder()
    {
        const QMetaObject *meta = &TGauge::staticMetaObject;
        QStringList names;
        // The gauge's own properties, after those of the plain widget (the shared base declares them).
        for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names,
                 QStringList({"Color", "Progress", "MaxValue", "MinValue", "TextVisible", "ForeColor", "BackColor"}));
    }

    // barColumns is the last filled column of the 198 inside the frame: 50 of 0..100 gives 198 *
    // 50 / 100 = 99. Values past either end clamp the bar to 198 or 0 columns, but the text still
    // shows the unclamped 150% or -10%.
    void bar_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("barColumns");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 50 << 99 << "50%";
        QTest::newRow("full") << 100 << 198 << "100%";
        QTest::newRow("above the maximum") << 150 << 198 << "150%";
        QTest::newRow("below the minimum") << -10 << 0 << "-10%";
        QTest::newRow("empty") << 0 << 0 << "0%";
    }

    void bar()
    {
        QFETCH(int, progress);
        QFETCH(int, barColumns);
        QFETCH(QString, text);
        TGauge gauge;
        gauge.SetProgress(progress);
        const QImage image = paintGauge(gauge);
        const int y = 2; // above the text
        QCOMPARE(image.pixel(0, y), rgb(lcl::clBlack));
        QCOMPARE(image.pixel(199, y), rgb(lcl::clBlack));
        // Rows 0 and 39 are the frame's top and bottom edges, black across all 200 columns
        // whatever the bar.
        QVERIFY(rowSpan(image, 0, 0, 199, rgb(lcl::clBlack)));
        QVERIFY(rowSpan(image, 39, 0, 199, rgb(lcl::clBlack)));
        // The bar check is skipped when there is no bar and the rest check when the bar fills all
        // 198 columns, since rowSpan would otherwise test a reversed span.
        if (barColumns > 0)
            QVERIFY(rowSpan(image, y, 1, barColumns, rgb(0xFF0000)));
        if (barColumns < 198)
            QVERIFY(rowSpan(image, y, barColumns + 1, 198, rgb(0x0000FF)));

        // The text sits on the inverted frame colour (white for black), centred.
        const QRect box = textBox(gauge, text);
        // White corners with non-white pixels just outside pin both the place and the width of the
        // text's inverted background to textBox's numbers.
        QCOMPARE(image.pixel(box.left(), box.top()), rgb(lcl::clWhite));
        QCOMPARE(image.pixel(box.right(), box.top()), rgb(lcl::clWhite));
        QVERIFY(image.pixel(box.left() - 1, box.top()) != rgb(lcl::clWhite));
        QVERIFY(image.pixel(box.right() + 1, box.top()) != rgb(lcl::clWhite));
        // Some glyph pixels in the font colour.
        bool glyph = false;
        // A pixel darker than grey 128 inside the white box shows that glyphs were drawn over it.
        for (int x = box.left(); x <= box.right() && !glyph; ++x)
            for (int yy = box.top(); yy <= box.bottom() && !glyph; ++yy)
                glyph = qGray(image.pixel(x, yy)) < 128;
        QVERIFY(glyph);
    }

    // MaxValue 198 makes each unit one column, so 197 fills columns 1..197 and leaves only column
    // 198 between the bar and the frame, a column no fill covers.
    void oneColumnRemainderIsNotFilled()
    {
        TGauge gauge;
        gauge.SetTextVisible(false);
        gauge.SetMaxValue(198);
        gauge.SetProgress(197); // b = Width - 3
        QImage image = paintGauge(gauge);
        QVERIFY(rowSpan(image, 20, 1, 197, rgb(0xFF0000)));
        // The first paint's frame is filled with the canvas default brush, white.
        QCOMPARE(image.pixel(198, 20), rgb(lcl::clWhite));
        // Later paints fill the frame with what the previous paint left: BackColor with no text.
        image = paintGauge(gauge);
        QCOMPARE(image.pixel(198, 20), rgb(0x0000FF));
    }

    // A range with MaxValue equal to MinValue is stored as written and widened to MaxValue 1 only
    // by the paint. Progress 0 then gives no bar, BackColor over all 198 columns and the text 0%.
    void equalRangeIsRepairedByPainting()
    {
        TGauge gauge;
        gauge.SetMaxValue(0);
        gauge.SetMinValue(0);
        QCOMPARE(gauge.MaxValue(), 0);
        const QImage image = paintGauge(gauge);
        QCOMPARE(gauge.MaxValue(), 1);
        QVERIFY(rowSpan(image, 2, 1, 198, rgb(0x0000FF)));
        const QRect box = textBox(gauge, QStringLiteral("0%"));
        QCOMPARE(image.pixel(box.left(), box.top()), rgb(lcl::clWhite));
    }

    // Every 32-bit range is drawn; the repair of an empty range at the top of the 32 bits, where MinValue
    // has no successor, lowers MinValue instead.
    void extremeRanges_data()
    {
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("minAfter");
        QTest::addColumn<int>("maxAfter");
        QTest::addColumn<int>("barEnd");
        QTest::addColumn<QString>("text");
        const int low = std::numeric_limits<int>::min();
        const int high = std::numeric_limits<int>::max();
        // An empty range at INT_MAX cannot raise MaxValue, so MinValue drops to INT_MAX - 1 and
        // Progress at the top reads 100%; at INT_MIN MaxValue rises to INT_MIN + 1 instead and the
        // bar is empty.
        QTest::newRow("empty at the top") << high << high << high << high - 1 << high << 198 << "100%";
        QTest::newRow("empty at the bottom") << low << low << low << low << low + 1 << 0 << "0%";
        // Over the whole 32-bit range Progress 0 lies 2^31 above MinValue in a span of 2^32 - 1,
        // just over half, giving 99 columns and 50%. With MinValue above MaxValue the bar is full
        // while the text still reads 50%.
        QTest::newRow("whole range, middle") << low << high << 0 << low << high << 99 << "50%";
        QTest::newRow("whole range, top") << low << high << high << low << high << 198 << "100%";
        QTest::newRow("whole range reversed") << high << low << 0 << high << low << 198 << "50%";
    }

    void extremeRanges()
    {
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, progress);
        TGauge gauge;
        gauge.SetMinValue(minValue);
        gauge.SetMaxValue(maxValue);
        gauge.SetProgress(progress);
        const QImage image = paintGauge(gauge);
        // Read after the paint, since painting is what repairs an empty range.
        QTEST(gauge.MinValue(), "minAfter");
        QTEST(gauge.MaxValue(), "maxAfter");
        QFETCH(int, barEnd);
        if (barEnd > 0)
            QVERIFY(rowSpan(image, 2, 1, barEnd, rgb(0xFF0000)));
        if (barEnd < 198)
            QVERIFY(rowSpan(image, 2, barEnd + 1, 198, rgb(0x0000FF)));
        QFETCH(QString, text);
        const QRect box = textBox(gauge, text);
        QCOMPARE(image.pixel(box.left(), box.top()), rgb(lcl::clWhite));
    }

    // With MinValue 10 above MaxValue 0 the bar fills all 198 columns, while the text 50% matches
    // (5 - 10) / (0 - 10).
    void maximumBelowMinimumIsAlwaysFull()
    {
        TGauge gauge;
        gauge.SetMinValue(10);
        gauge.SetMaxValue(0);
        gauge.SetProgress(5);
        const QImage image = paintGauge(gauge);
        QVERIFY(rowSpan(image, 2, 1, 198, rgb(0xFF0000)));
        const QRect box = textBox(gauge, QStringLiteral("50%"));
        QCOMPARE(image.pixel(box.left(), box.top()), rgb(lcl::clWhite));
    }

    // With the text hidden, row 20 shows the split directly: 50 fills columns 1..99 and BackColor
    // covers 100..198.
    void hiddenText()
    {
        TGauge gauge;
        gauge.SetTextVisible(false);
        gauge.SetProgress(50);
        const QImage image = paintGauge(gauge);
        QVERIFY(rowSpan(image, 20, 1, 99, rgb(0xFF0000)));
        QVERIFY(rowSpan(image, 20, 100, 198, rgb(0x0000FF)));
    }

    void narrowGaugeDrawsOnlyTheFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("2") << 2;
        QTest::newRow("1") << 1;
    }

    // At widths 1 and 2 no column lies between the frame's left and right edges, so even a full
    // Progress leaves only black in row 20.
    void narrowGaugeDrawsOnlyTheFrame()
    {
        QFETCH(int, width);
        TGauge gauge;
        gauge.SetTextVisible(false);
        gauge.SetProgress(100);
        gauge.resize(width, 40);
        const QImage image = paintGauge(gauge);
        for (int x = 0; x < width; ++x)
            QCOMPARE(image.pixel(x, 20), rgb(lcl::clBlack));
    }

    // Writing an unchanged value must still schedule a repaint. OnPaint fires once per paint, so
    // after the show's own paints are flushed and the count reset, each write adds exactly one.
    void everyWriteRequestsARepaint()
    {
        TGauge gauge;
        gauge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gauge));
        int paints = 0;
        connect(&gauge, &TGauge::OnPaint, this, [&paints](QPainter &) { ++paints; });
        // Delivers the paints queued by showing the window so they are not counted below.
        QCoreApplication::processEvents();
        paints = 0;
        gauge.SetProgress(gauge.Progress());
        QTRY_COMPARE(paints, 1);
        gauge.SetMaxValue(gauge.MaxValue());
        QTRY_COMPARE(paints, 2);
    }

    // Four fixed cases of lcl::invertColor; the greys show it is not a bitwise complement, since
    // silver 0xC0C0C0 gives 0x202020 where a complement would give 0x3F3F3F.
    void invertedColours_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<uint>("inverted");
        QTest::newRow("black") << 0x000000u << 0xFFFFFFu;
        QTest::newRow("silver") << 0xC0C0C0u << 0x202020u;
        QTest::newRow("dark grey") << 0x404040u << 0xE0E0E0u;
        QTest::newRow("red") << 0x0000FFu << 0xFFFF00u;
    }

    void invertedColours()
    {
        QFETCH(uint, colour);
        QFETCH(uint, inverted);
        QCOMPARE(lcl::invertColor(colour), uint32_t(inverted));
    }
};

// QTEST_MAIN creates the application and runs every private slot, feeding each test from its _data
// slot row by row.
QTEST_MAIN(TestGauge)
#include "tst_gauges.moc"
