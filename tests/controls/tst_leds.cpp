/*
 * Checks the LED lamp and the LED label by grabbing them into RGB32 images and comparing single
 * pixels against lcl colours, besides their defaults, declared properties, signals and sizing
 * rules. paint() is the one way pixels are read. Host puts a label on a self-filling magenta
 * parent, so any label pixel left unpainted comes out magenta, and labelImage crops the host's
 * grab to the label's geometry. anyDark scans a rectangle for dark pixels, which confirms a
 * caption was drawn without depending on glyph shapes.
 */
#include "ControlTestSupport.h"
#include "controls/Gauges.h"
#include "controls/LclColor.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Grabbing renders the widget off screen, so it need not be shown; converting to RGB32 makes
// pixel() return opaque values that compare directly with rgb() of an lcl colour.
QImage paint(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A parent with a loud background, to see what a label leaves unpainted.
struct Host
{
    // The label is parented to this widget, so Qt deletes it together with the host.
    QWidget widget;
    TLEDLabel *label;
    explicit Host(const QString &caption)
    {
        widget.resize(300, 100);
        // Auto-fill paints the host in its Window colour, set to magenta below, so a label pixel
        // left unpainted shows magenta.
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        widget.setPalette(palette);
        label = new TLEDLabel(&widget);
        // A silver label colour gives a known background against which the caption and the lamp
        // are told apart.
        label->SetColor(lcl::toQColor(lcl::clSilver));
        label->SetCaption(caption);
        QPalette text = label->palette();
        // Black caption text is what anyDark's threshold picks out against the silver background.
        text.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(text);
    }
    // The label's own pixels, as drawn over the host.
    QImage labelImage() { return paint(widget).copy(label->geometry()); }
};

// The bounds are clamped to the image, so a rectangle partly outside is scanned only where it
// overlaps; a pixel with qGray below 100 counts as dark, which black text meets.
bool anyDark(const QImage &image, const QRect &area)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    // An empty area, or one wholly outside the image, scans nothing and gives false.
    return false;
}

} // namespace

class TestLeds : public QObject
{
    Q_OBJECT

private slots:
    void ledDefaults()
    {
        TLED led;
        QCOMPARE(led.size(), QSize(20, 20));
        QVERIFY(!led.Lit());
        QCOMPARE(led.OnColor(), lcl::toQColor(lcl::clLime));
        QCOMPARE(led.OffColor(), lcl::toQColor(lcl::clGreen));
        // Counting from propertyOffset lists only the properties TLED declares itself, not
        // QWidget's, in declaration order, so the comparison also fixes that order.
        const QMetaObject *meta = &TLED::staticMetaObject;
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, QStringList({"Lit", "OnColor", "OffColor"}));
    }

    // expected carries an lcl colour value as uint; the test turns it into a pixel with rgb()
    // before comparing.
    void lampColour_data()
    {
        QTest::addColumn<bool>("lit");
        QTest::addColumn<uint>("expected");
        QTest::newRow("off") << false << lcl::clGreen;
        QTest::newRow("on") << true << lcl::clLime;
    }

    void lampColour()
    {
        QFETCH(bool, lit);
        QFETCH(uint, expected);
        TLED led;
        // At 40 x 40 the lamp's circle is centred at (20, 20): (27, 27) lies inside it, (36, 20)
        // on its outline near the right edge, and (20, 0) and (0, 20) on the rim.
        led.resize(40, 40);
        led.SetLit(lit);
        const QImage image = paint(led);
        // Lower right of the lamp: away from the highlight rings, which sit on the upper left.
        QCOMPARE(image.pixel(27, 27), rgb(expected));
        // Outer rim black, corners untouched by the lamp.
        QCOMPARE(image.pixel(20, 0), rgb(lcl::clBlack));
        QCOMPARE(image.pixel(0, 20), rgb(lcl::clBlack));
        // The lamp's outline is its colour 20 units darker.
        QCOMPARE(image.pixel(36, 20), rgb(ShiftLuminance(uint32_t(expected), -20)));
        // The highlight rings are lighter than the lamp.
        bool lighter = false;
        // The scan stops at the first pixel of the upper-left block (x and y 10 to 19) whose HLS
        // luminance is above the lamp colour's; one such pixel is enough.
        for (int x = 10; x < 20 && !lighter; ++x)
            for (int y = 10; y < 20 && !lighter; ++y)
                lighter = gauges::colorToHls(lcl::fromQColor(QColor(image.pixel(x, y)))).luminance >
                          gauges::colorToHls(expected).luminance;
        QVERIFY(lighter);
    }

    // A 60 x 20 widget stretches the lamp into an ellipse: the rim touches the top and bottom rows
    // at the centre column 30, and (45, 13), right of centre and low, shows the lit lime.
    void ellipticalLamp()
    {
        TLED led;
        led.resize(60, 20);
        led.SetLit(true);
        const QImage image = paint(led);
        QCOMPARE(image.pixel(30, 0), rgb(lcl::clBlack));
        QCOMPARE(image.pixel(30, 19), rgb(lcl::clBlack));
        QCOMPARE(image.pixel(45, 13), rgb(lcl::clLime));
    }

    // There is no comparison: the row passes if rendering a zero-width lamp into a 1 x 20 pixmap
    // returns without crashing.
    void zeroWidthDrawsNothingAndSurvives()
    {
        TLED led;
        led.resize(0, 20);
        QPixmap pixmap(1, 20);
        led.render(&pixmap);
    }

    // The corner (0, 0), outside the lamp, keeps the handler's blue while (13, 13) inside the lamp
    // shows the off colour, so the handler draws first and the lamp is painted over it.
    void ledOnPaintRunsBeforeTheLamp()
    {
        TLED led;
        connect(&led, &TLED::OnPaint, this, [](QPainter &painter) { painter.fillRect(0, 0, 20, 20, Qt::blue); });
        const QImage image = paint(led);
        QCOMPARE(image.pixel(0, 0), QColor(Qt::blue).rgb());
        QCOMPARE(image.pixel(13, 13), rgb(lcl::clGreen));
    }

    void labelDefaults()
    {
        TLEDLabel label;
        QCOMPARE(label.size(), QSize(100, 20));
        QCOMPARE(label.LabelPosition(), TLEDLabel::lpRight);
        QVERIFY(!label.Transparent());
        QVERIFY(label.Caption().isEmpty());
        // An invalid colour is the default; the label then paints in its palette's Window colour,
        // as defaultColourIsTheWindowBackground checks.
        QVERIFY(!label.Color().isValid());
        const QMetaObject *meta = &TLEDLabel::staticMetaObject;
        QStringList names;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, QStringList({"Color", "LabelPosition", "Transparent", "Caption"}));
    }

    // A value that is no position (as a form or setProperty can write one) changes nothing.
    void labelPositionOutsideTheEnumIsIgnored()
    {
        TLEDLabel label;
        label.SetCaption(QStringLiteral("Lamp"));
        const QSize size = label.size();
        // 8, -1 and 4 lie outside the four positions; setProperty still returns true, so the
        // setter receives them and leaves position and size alone.
        for (const int value : {8, -1, 4}) {
            QVERIFY(label.setProperty("LabelPosition", value));
            QCOMPARE(label.LabelPosition(), TLEDLabel::lpRight);
            QCOMPARE(label.size(), size);
        }
    }

    void labelPositionSizesToTheCaption_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("above") << int(TLEDLabel::lpAbove);
        QTest::newRow("below") << int(TLEDLabel::lpBelow);
        QTest::newRow("left") << int(TLEDLabel::lpLeft);
    }

    // With text height th and caption width tw, above and below stack caption, a 5-pixel gap and a
    // lamp of side th (height 2 * th + 5, width tw); left puts caption, gap and lamp in a row
    // (width tw + th + 5).
    void labelPositionSizesToTheCaption()
    {
        QFETCH(int, position);
        const auto lp = TLEDLabel::TLabelPosition(position);
        Host host(QStringLiteral("Lamp"));
        TLEDLabel &label = *host.label;
        label.SetLit(true);
        const QFontMetrics metrics(label.font());
        const int th = metrics.height();
        const int tw = metrics.horizontalAdvance(QStringLiteral("Lamp"));
        label.SetLabelPosition(lp);
        QImage image = host.labelImage();
        int lampX = 0;
        int lampY = 0;
        QRect text;
        switch (lp) {
        case TLEDLabel::lpAbove:
            QCOMPARE(label.size(), QSize(tw, 2 * th + 5));
            // (th + tw - (2 * th + 5) + 5) / 2 reduces to (tw - th) / 2, which centres the lamp
            // across the caption; for example tw 30 and th 14 give 8.
            lampX = (th + tw - (2 * th + 5) + 5) / 2;
            lampY = th + 5;
            text = QRect(0, 0, tw, th);
            break;
        case TLEDLabel::lpBelow:
            QCOMPARE(label.size(), QSize(tw, 2 * th + 5));
            lampX = (th + tw - (2 * th + 5) + 5) / 2;
            text = QRect(0, th + 5, tw, th);
            break;
        default:
            QCOMPARE(label.size(), QSize(tw + th + 5, th));
            lampX = tw + 5;
            text = QRect(0, 0, tw, th);
            break;
        }
        // The lamp is a square of side th: rim at the top centre, lit colour inside.
        QCOMPARE(image.pixel(lampX + th / 2, lampY), rgb(lcl::clBlack));
        // Just past the lamp's centre, this pixel is inside the lit face and away from the rim.
        QCOMPARE(image.pixel(lampX + th / 2 + 1, lampY + th / 2 + 1), rgb(lcl::clLime));
        // Dark pixels inside the expected caption rectangle show the text was drawn in its place.
        QVERIFY(anyDark(image, text));

        // Back to lpRight: the lamp at the left, the caption after it.
        label.SetLabelPosition(TLEDLabel::lpRight);
        QCOMPARE(label.size(), QSize(tw + th + 5, th));
        image = host.labelImage();
        QCOMPARE(image.pixel(th / 2, 0), rgb(lcl::clBlack));
        QVERIFY(anyDark(image, QRect(th + 5, 0, tw, th)));
    }

    // A form sets the geometry, then the properties in their declared order: LabelPosition
    // sizes the label to the caption it has then, the empty one of a new label.
    void storedLabelIsSizedToTheCaptionOfCreate()
    {
        TLEDLabel label;
        label.setGeometry(10, 10, 120, 40);
        const QVariantMap stored{{"Lit", true}, {"LabelPosition", int(TLEDLabel::lpAbove)}, {"Caption", "Stored"}};
        const QMetaObject *meta = label.metaObject();
        // All properties are walked in meta-object order, QWidget's first, so geometry comes
        // before Lit, LabelPosition and Caption; LabelPosition then sizes the label to the
        // still-empty caption (width 0, height 2 * th + 5 for lpAbove), and the later Caption does
        // not resize it.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const char *name = meta->property(i).name();
            if (stored.contains(QLatin1String(name)))
                QVERIFY(label.setProperty(name, stored.value(QLatin1String(name))));
        }
        const int th = QFontMetrics(label.font()).height();
        QCOMPARE(label.size(), QSize(0, 2 * th + 5));
        QCOMPARE(label.Caption(), QStringLiteral("Stored"));
    }

    void samePositionNeitherResizesNorRepaints()
    {
        TLEDLabel label;
        label.SetCaption(QStringLiteral("Lamp"));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        PaintCounter counter;
        label.installEventFilter(&counter);
        // Processing events before zeroing the counter flushes paints left over from showing, so
        // only the effect of SetLabelPosition is counted.
        QCoreApplication::processEvents();
        counter.paints = 0;
        label.SetLabelPosition(TLEDLabel::lpRight);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(label.size(), QSize(100, 20));
        // A new caption repaints without resizing.
        label.SetCaption(QStringLiteral("A much longer caption than before"));
        // QTRY_COMPARE waits for the posted update; exactly one paint is expected.
        QTRY_COMPARE(counter.paints, 1);
        QCOMPARE(label.size(), QSize(100, 20));
    }

    // At height 7 under lpRight the lamp is not drawn: the first 7 x 7 pixels stay silver, while
    // the caption still leaves dark pixels from x = 12 on.
    void rightAtHeightSevenDrawsOnlyTheCaption()
    {
        Host host(QStringLiteral("WWWW"));
        host.label->resize(100, 7);
        const QImage image = host.labelImage();
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y)
                QCOMPARE(image.pixel(x, y), rgb(lcl::clSilver));
        QVERIFY(anyDark(image, QRect(12, 0, 60, 7)));
    }

    void transparentLeavesTheBackground()
    {
        Host host(QStringLiteral("Lamp"));
        host.label->SetTransparent(true);
        QImage image = host.labelImage();
        // (99, 19) is the last pixel of the default 100 x 20 label and (22, 0) lies past the
        // lamp's place; an opaque label would fill both.
        QCOMPARE(image.pixel(99, 19), QColor(Qt::magenta).rgb());
        QCOMPARE(image.pixel(22, 0), QColor(Qt::magenta).rgb());
        // Under lpLeft the fill of the lamp's place uses the clear brush too.
        host.label->SetLabelPosition(TLEDLabel::lpLeft);
        const QSize size = host.label->size();
        image = host.labelImage();
        // Under lpLeft the lamp starts at width - height (tw + 5), so 3 pixels before it is inside
        // the 5-pixel gap after the caption.
        QCOMPARE(image.pixel(size.width() - size.height() - 3, 1), QColor(Qt::magenta).rgb());
        // Opaque again: the background colour returns.
        host.label->SetTransparent(false);
        image = host.labelImage();
        QCOMPARE(image.pixel(size.width() - size.height() - 3, 1), rgb(lcl::clSilver));
    }

    void defaultColourIsTheWindowBackground()
    {
        QWidget parent;
        auto *label = new TLEDLabel(&parent);
        const QImage image = paint(*label);
        // (99, 19) is the last pixel of a label at its default 100 x 20 size.
        QCOMPARE(image.pixel(99, 19), label->palette().color(QPalette::Window).rgb());
    }

    // The label is connected through TLED's OnPaint, so it has the signal, yet painting it never
    // emits it.
    void labelNeverFiresOnPaint()
    {
        TLEDLabel label;
        int calls = 0;
        connect(&label, &TLED::OnPaint, this, [&calls](QPainter &) { ++calls; });
        paint(label);
        QCOMPARE(calls, 0);
    }

    void clickFires()
    {
        TLEDLabel label;
        int clicks = 0;
        connect(&label, &TLED::OnClick, this, [&clicks] { ++clicks; });
        // One press and release at (5, 5) must emit OnClick exactly once.
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(TestLeds)
#include "tst_leds.moc"
