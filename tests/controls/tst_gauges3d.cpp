/*
 * Tests the 3D gauge and the HLS helpers it shades with. It checks the exact round trip between
 * colours and hue, luminance and saturation, and the clamping of ShiftLuminance against the
 * wrapping of highlightColor. It then checks the painted columns: the bar body, its five shaded
 * end columns and the rest's gradient. Expected shades are recomputed with the same helpers rather
 * than written as constants. The canvas's copy mode and text-opaque flag outlive a paint, so they
 * are checked across successive paints.
 */
#include "ControlTestSupport.h"
#include "controls/Gauges.h"
#include "controls/LclColor.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Off-screen render fixed to RGB32 so pixel() values compare with the rgb(...) expectations.
QImage paint(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Luminance on the 0..255 scale that the HLS expectations below use.
int luminanceOf(uint32_t colour)
{
    return gauges::colorToHls(colour).luminance;
}

} // namespace

class TestGauge3D : public QObject
{
    Q_OBJECT

private slots:
    // Hue, luminance and saturation each run 0..255: lime at hue 85 and blue at 170 are a third
    // and two thirds round, full red has luminance 128 and green 0x008000 half of that, 64. Each
    // colour must convert back exactly.
    void hlsRoundTrip_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("luminance");
        QTest::addColumn<int>("saturation");
        QTest::newRow("black") << 0x000000u << 0 << 0 << 0;
        QTest::newRow("white") << 0xFFFFFFu << 0 << 255 << 0;
        QTest::newRow("red") << 0x0000FFu << 0 << 128 << 255;
        QTest::newRow("lime") << 0x00FF00u << 85 << 128 << 255;
        QTest::newRow("blue") << 0xFF0000u << 170 << 128 << 255;
        QTest::newRow("green") << 0x008000u << 85 << 64 << 255;
        QTest::newRow("silver") << 0xC0C0C0u << 0 << 192 << 0;
    }

    void hlsRoundTrip()
    {
        QFETCH(uint, colour);
        QFETCH(int, hue);
        QFETCH(int, luminance);
        QFETCH(int, saturation);
        const gauges::HlsColor hls = gauges::colorToHls(colour);
        QCOMPARE(int(hls.hue), hue);
        QCOMPARE(int(hls.luminance), luminance);
        QCOMPARE(int(hls.saturation), saturation);
        QCOMPARE(gauges::hlsToColor(hls), uint32_t(colour));
    }

    // ShiftLuminance clamps to 0..255 while highlightColor wraps: 240 + 50 is 290, which
    // ShiftLuminance holds at 255 and highlightColor takes modulo 256 down to 34.
    void shiftLuminanceClampsWhereTheHighlightWraps()
    {
        const uint32_t pale = 0xE1E1FF; // red 255, green and blue 225: luminance 240
        QCOMPARE(luminanceOf(pale), 240);
        QCOMPARE(luminanceOf(ShiftLuminance(pale, 50)), 255);
        QCOMPARE(luminanceOf(gauges::highlightColor(pale, 50)), 34);
        // Lowering by 300 clamps at luminance 0, which is black whatever the hue and saturation
        // were.
        QCOMPARE(luminanceOf(ShiftLuminance(pale, -300)), 0);
        QCOMPARE(ShiftLuminance(pale, -300), lcl::clBlack);
        QCOMPARE(ShiftLuminance(0x0000FFu, 0), 0x0000FFu);
        // Hue and saturation are kept.
        const gauges::HlsColor before = gauges::colorToHls(0x0000C0);
        const gauges::HlsColor after = gauges::colorToHls(ShiftLuminance(0x0000C0u, 30));
        QCOMPARE(after.hue, before.hue);
        QCOMPARE(int(after.luminance), int(before.luminance) + 30);
        // The QColor overload must give the same colour as the integer one.
        QCOMPARE(ShiftLuminance(lcl::toQColor(0x0000C0), 30), lcl::toQColor(ShiftLuminance(0x0000C0u, 30)));
    }

    // TGauge3D must match the plain gauge's defaults and property list exactly.
    void defaultsAndPropertyOrder()
    {
        TGauge3D gauge;
        QCOMPARE(gauge.size(), QSize(200, 40));
        QCOMPARE(gauge.Progress(), 0);
        QCOMPARE(gauge.MaxValue(), 100);
        QCOMPARE(gauge.MinValue(), 0);
        QVERIFY(gauge.TextVisible());
        QCOMPARE(gauge.ForeColor(), lcl::toQColor(0xFF0000));
        QCOMPARE(gauge.BackColor(), lcl::toQColor(0x0000FF));
        QCOMPARE(gauge.Color(), lcl::toQColor(lcl::clBlack));
        const QMetaObject *meta = &TGauge3D::staticMetaObject;
        QStringList names;
        // The gauge's own properties, after those of the plain widget (the shared base declares them).
        for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names,
                 QStringList({"Color", "Progress", "MaxValue", "MinValue", "TextVisible", "ForeColor", "BackColor"}));
    }

    // In the range 0..198 of the default gauge the bar width b equals Progress.
    void endColumns_data()
    {
        QTest::addColumn<int>("bar");
        for (int b = 1; b <= 8; ++b)
            QTest::newRow(qPrintable(QString::number(b))) << b;
    }

    // For b from 1 to 8 the end columns b-4..b can fall left of the frame, which the max(1, ...)
    // start skips. For example, b = 3 checks only x = 1..3 with i = 3..5, while b = 8 has a body
    // over 1..3 and end columns 4..8.
    void endColumns()
    {
        QFETCH(int, bar);
        TGauge3D gauge;
        gauge.SetTextVisible(false);
        gauge.SetMaxValue(198);
        gauge.SetProgress(bar);
        const QImage image = paint(gauge);
        const uint32_t fore = 0xFF0000;
        const int middle = 20;
        // The frame.
        QCOMPARE(image.pixel(0, 10), rgb(lcl::clBlack));
        // Row 0 at the bar's last column is still frame, so the bar never covers the top edge.
        QCOMPARE(image.pixel(bar, 0), rgb(lcl::clBlack));
        // The body covers 1..b-5 and starts in ForeColor at the top, the lightest colour in the middle.
        for (int x = 1; x <= bar - 5; ++x) {
            QCOMPARE(image.pixel(x, 1), rgb(fore));
            QCOMPARE(image.pixel(x, middle), rgb(ShiftLuminance(fore, 50)));
        }
        // The end columns b-4..b, only those at x >= 1, each with its own shade.
        for (int x = std::max(1, bar - 4); x <= bar; ++x) {
            // i runs 1..5 from column b-4 to b, each step darkening the top by 5 and the middle by
            // 5 below its +50 highlight, so column b is -25 at the top and +25 in the middle.
            const int i = x - bar + 5;
            QCOMPARE(image.pixel(x, 1), rgb(ShiftLuminance(fore, -5 * i)));
            QCOMPARE(image.pixel(x, middle), rgb(ShiftLuminance(fore, 50 - 5 * i)));
        }
        // The rest starts right after the bar, in BackColor at the top.
        QCOMPARE(image.pixel(bar + 1, 1), rgb(0x0000FF));
        QCOMPARE(image.pixel(198, 1), rgb(0x0000FF));
    }

    // A BackColor of luminance 240 sends the rest's vertical gradient towards highlightColor's
    // wrapped, dark target. The top row is BackColor and row 38, the last inside the frame, ends
    // near luminance 34.
    void restGradientWrapsForALightBackColor()
    {
        TGauge3D gauge;
        gauge.SetTextVisible(false);
        gauge.SetBackColor(lcl::toQColor(0xE1E1FF)); // luminance 240: +50 wraps to 34
        const QImage image = paint(gauge);
        QCOMPARE(image.pixel(100, 1), rgb(0xE1E1FF));
        const uint32_t bottomTarget = gauges::highlightColor(0xE1E1FF, 50);
        QVERIFY(luminanceOf(bottomTarget) < 40);
        // The last row is close to the dark target.
        const uint32_t last = lcl::fromQColor(QColor(image.pixel(100, 38)));
        QVERIFY2(luminanceOf(last) < 50, qPrintable(QString::number(luminanceOf(last))));
    }

    void fullAndEmptyBars()
    {
        TGauge3D gauge;
        gauge.SetTextVisible(false);
        gauge.SetProgress(100); // b = 198: no rest
        QImage image = paint(gauge);
        // Column 198 is then the bar's fifth end column, so its top is ForeColor darkened by 25.
        QCOMPARE(image.pixel(198, 1), rgb(ShiftLuminance(0xFF0000u, -25)));
        gauge.SetProgress(-10); // no bar, rest over 1..198
        image = paint(gauge);
        QCOMPARE(image.pixel(1, 1), rgb(0x0000FF));
        QCOMPARE(image.pixel(198, 1), rgb(0x0000FF));
    }

    // Progress 197 fills through column 197, whose top is the fifth end shade; column 198 belongs
    // to neither the bar nor the rest.
    void oneColumnRemainderShowsTheFrameFill()
    {
        TGauge3D gauge;
        gauge.SetTextVisible(false);
        gauge.SetMaxValue(198);
        gauge.SetProgress(197); // b = Width - 3
        const QImage image = paint(gauge);
        // This paint never sets the brush: the frame's inside keeps the canvas default, white.
        QCOMPARE(image.pixel(198, 10), rgb(lcl::clWhite));
        QCOMPARE(image.pixel(197, 1), rgb(ShiftLuminance(0xFF0000u, -25)));
    }

    // As with the plain gauge, the empty range is widened to MaxValue 1 only by painting.
    void equalRangeIsRepairedByPainting()
    {
        TGauge3D gauge;
        gauge.SetMaxValue(0);
        gauge.SetMinValue(0);
        paint(gauge);
        QCOMPARE(gauge.MaxValue(), 1);
    }

    // The canvas keeps its copy mode and text-opaque flag between paints. The flag is set only by
    // a paint that draws text, and SrcInvert stays after a later paint without text; the initial
    // copy mode is compared as the value given.
    void textLeavesCopyModeAndOpaqueFlag()
    {
        TGauge3D gauge;
        QCOMPARE(gauge.CanvasCopyMode(), uint32_t(0x00CC0020));
        QVERIFY(!gauge.CanvasTextOpaque());
        gauge.SetTextVisible(false);
        paint(gauge);
        QVERIFY(!gauge.CanvasTextOpaque());
        gauge.SetTextVisible(true);
        gauge.SetProgress(50);
        const QImage image = paint(gauge);
        QCOMPARE(gauge.CanvasCopyMode(), TGauge3D::SrcInvert);
        QVERIFY(gauge.CanvasTextOpaque());
        gauge.SetTextVisible(false);
        const QImage withoutText = paint(gauge);
        QCOMPARE(gauge.CanvasCopyMode(), TGauge3D::SrcInvert);
        // The text is drawn without a background box: around the glyphs the bar and rest show.
        const QFontMetrics metrics(gauge.font());
        // Top-left of the centred text box, with the same integer halves as the gauge's 200 x 40
        // default.
        const int x = 100 - metrics.horizontalAdvance(QStringLiteral("50%")) / 2;
        const int y = 20 - metrics.height() / 2;
        QCOMPARE(image.pixel(x, y), withoutText.pixel(x, y));
        // The two pictures must still differ somewhere, which shows the text was drawn.
        QVERIFY(image != withoutText);
    }

    // The OnPaint handler fills the whole widget green, yet the frame and the rest show
    // afterwards, so the gauge draws over whatever the handler painted.
    void onPaintRunsFirst()
    {
        TGauge3D gauge;
        gauge.SetTextVisible(false);
        connect(&gauge, &TGauge3D::OnPaint, this,
                [](QPainter &painter) { painter.fillRect(QRect(0, 0, 200, 40), Qt::green); });
        const QImage image = paint(gauge);
        QCOMPARE(image.pixel(0, 0), rgb(lcl::clBlack));
        QCOMPARE(image.pixel(100, 1), rgb(0x0000FF));
    }
};

QTEST_MAIN(TestGauge3D)
#include "tst_gauges3d.moc"
