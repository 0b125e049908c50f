// The display controls draw their own content under a parent's style sheet, in any font from the first
// paint on, readable on a dark palette, greyed when disabled, and size themselves to their content. The
// checks compare a control with itself drawn plainly, so that no style or font of the machine enters
// beyond "some text is drawn".

#include "ControlTestSupport.h"
#include "DisplayControls.h"
#include "controls/DisplayLooks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace {

// A control of the class on a shown window of its own, with the window's style sheet and palette.
struct Shown
{
    QWidget window;
    QWidget *control = nullptr;
    explicit Shown(const QString &name, const QString &sheet = QString())
    {
        window.resize(400, 300);
        if (!sheet.isEmpty())
            window.setStyleSheet(sheet);
        control = makeDisplayControl(name, &window);
        control->move(10, 10);
        window.show();
    }
    // The control as it shows on the window (with what shows through where it leaves the background).
    QImage image() { return window.grab(control->geometry()).toImage().convertToFormat(QImage::Format_RGB32); }
};

// The share of the pixels that differ between two images of one size, leaving out the pixels where
// the first shows the colour given (the background behind the control).
double shareDiffering(const QImage &first, const QImage &second, QRgb leaveOut)
{
    if (first.size() != second.size())
        return 1.0;
    qint64 differing = 0;
    qint64 counted = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            if (first.pixel(x, y) == leaveOut)
                continue;
            ++counted;
            differing += first.pixel(x, y) != second.pixel(x, y);
        }
    return counted == 0 ? 0.0 : double(differing) / double(counted);
}

// Of the pixels the control draws in the first image (those not of its background there), the share
// that shows the second image's background instead: what the control no longer draws.
double shareLost(const QImage &first, QRgb firstBackground, const QImage &second, QRgb secondBackground)
{
    qint64 lost = 0;
    qint64 drawn = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            if (first.pixel(x, y) == firstBackground)
                continue;
            ++drawn;
            lost += second.pixel(x, y) == secondBackground;
        }
    return drawn == 0 ? 1.0 : double(lost) / double(drawn);
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x20, 0x20, 0x20);
    const QColor text(0xe0, 0xe0, 0xe0);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, QColor(0x10, 0x10, 0x10));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
        palette.setColor(group, QPalette::ButtonText, text);
    }
    return palette;
}

} // namespace

class TestDisplayLooks : public QObject
{
    Q_OBJECT

private slots:
    // A style sheet on the parent changes what shows through around a control, never what the control
    // draws itself.
    void ownContentUnderAParentStyleSheet_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : displayControlClasses())
            QTest::newRow(qPrintable(name)) << name;
    }

    void ownContentUnderAParentStyleSheet()
    {
        QFETCH(QString, name);
        Shown plain(name);
        Shown styled(name, QStringLiteral("QWidget { background-color: #203040; }"));
        QVERIFY(QTest::qWaitForWindowExposed(&styled.window));
        const QRgb background = plain.window.palette().color(QPalette::Window).rgb();
        const double share = shareLost(plain.image(), background, styled.image(), QColor(0x20, 0x30, 0x40).rgb());
        qInfo("%s: %.1f %% of its own pixels lost", qPrintable(name), share * 100);
        QVERIFY2(share < 0.1, qPrintable(QString::number(share)));
    }

    // The meter lays out its face for the font it draws with from its first paint on: under a large
    // application font and under a parent's style sheet font, its first paint is the paint it gives after
    // a new layout.
    void meterFirstPaintInItsOwnFont_data()
    {
        QTest::addColumn<int>("applicationPoints");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("40 pt application font") << 40 << QString();
        QTest::newRow("14 pt from a style sheet") << 0 << QStringLiteral("QWidget { font-size: 14pt; }");
    }

    void meterFirstPaintInItsOwnFont()
    {
        QFETCH(int, applicationPoints);
        QFETCH(QString, sheet);
        const QFont before = QApplication::font();
        if (applicationPoints > 0) {
            QFont large = before;
            large.setPointSize(applicationPoints);
            QApplication::setFont(large);
        }
        {
            Shown shown(QStringLiteral("TAnalogMeter"), sheet);
            QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
            const QImage first = shown.image();
            const QSize size = shown.control->size();
            shown.control->resize(size + QSize(1, 1));
            shown.control->resize(size);
            QCOMPARE(first, shown.image());
        }
        QApplication::setFont(before);
    }

    // Squeezed to any height down to its smallest, the meter's scale never turns upside down: the
    // radius stays positive or zero and the ticks rise from the pivot.
    void meterScaleNeverUpsideDown()
    {
        QWidget parent;
        parent.resize(400, 300);
        auto *meter = new TAnalogMeter(&parent);
        parent.show();
        for (int height = 0; height <= 105; ++height) {
            meter->resize(300, height);
            QVERIFY2(meter->ScaleRadius() >= 0,
                     qPrintable(QStringLiteral("%1: %2").arg(meter->height()).arg(meter->ScaleRadius())));
        }
        meter->resize(300, meter->minimumSizeHint().height());
        QVERIFY(meter->ScaleRadius() >= 0);
    }

    // On a dark palette the gauge's percentage stands out on its box: the text pixels differ clearly in
    // lightness from the box around them.
    void gaugeTextReadableOnADarkPalette()
    {
        QWidget window;
        window.setPalette(darkPalette());
        window.resize(300, 100);
        auto *gauge = new TGauge(&window);
        gauge->SetProgress(0);
        gauge->SetBackColor(gauge->ForeColor());
        window.show();
        const QImage image = gauge->grab().toImage().convertToFormat(QImage::Format_RGB32);
        gauge->SetTextVisible(false);
        const QImage without = gauge->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The box is the most common of the pixels the text adds; its text the one farthest from it.
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != without.pixel(x, y))
                    ++counts[image.pixel(x, y)];
        QVERIFY2(counts.size() > 1, "no text drawn");
        QRgb box = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(box))
                box = it.key();
        int contrast = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(box)));
        qInfo("text against its box: %d of 255 in lightness", contrast);
        QVERIFY2(contrast >= 128, qPrintable(QString::number(contrast)));
    }

    // A disabled control looks disabled: most of what it draws changes.
    void disabledLooksDisabled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        // The image switch draws nothing of its own without a picture: it is tried with one.
        for (const QString &name : displayControlClasses())
            if (name != QLatin1String("TImageSwitch"))
                QTest::newRow(qPrintable(name)) << name << false;
        QTest::newRow("TImageSwitch with a picture") << QStringLiteral("TImageSwitch") << true;
    }

    void disabledLooksDisabled()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        Shown shown(name);
        if (picture) {
            QPixmap pixmap(30, 50);
            pixmap.fill(QColor(0xc0, 0x20, 0x20));
            static_cast<TImageSwitch *>(shown.control)->setOffImage(pixmap);
        }
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        const QRgb background = shown.window.palette().color(QPalette::Window).rgb();
        const QImage enabled = shown.image();
        shown.control->setEnabled(false);
        const double share = shareDiffering(enabled, shown.image(), background);
        qInfo("%s: %.1f %% of its own pixels change when disabled", qPrintable(name), share * 100);
        QVERIFY2(share > 0.5, qPrintable(QString::number(share)));
    }

    // The image switch asks a layout for the size of its picture.
    void imageSwitchSizeFollowsItsPicture()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *imageSwitch = new TImageSwitch;
        layout->addWidget(imageSwitch);
        QPixmap picture(30, 50);
        picture.fill(Qt::darkGreen);
        imageSwitch->setOnImage(picture);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(imageSwitch->size(), QSize(30, 50));
        QCOMPARE(imageSwitch->sizeHint(), QSize(30, 50));
    }

    // Whatever their properties, the controls' minimum size hints stay within the largest minimum, so
    // that a form of them at their largest values stays within the largest widget extent.
    void minimumSizeHintsStayWithinTheLargestMinimum()
    {
        const QSize largest(displaylooks::LargestMinimum, displaylooks::LargestMinimum);
        QWidget parent;
        parent.resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QFont large;
        large.setPixelSize(4000);

        auto *meter = new TAnalogMeter(&parent);
        meter->resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        meter->setFont(large);
        meter->SetNumDistance(QWIDGETSIZE_MAX);
        meter->SetBigTickHeight(QWIDGETSIZE_MAX);
        meter->SetAngle(360);
        meter->SetDigits(15);
        meter->SetMax(1e300);
        meter->SetBevelWidth(100);
        auto *label = new TLEDLabel(&parent);
        label->setFont(large);
        label->SetCaption(QString(2000, QLatin1Char('W')));
        auto *above = new TLEDLabel(&parent);
        above->SetCaption(label->Caption());
        above->SetLabelPosition(TLEDLabel::lpAbove);
        auto *imageSwitch = new TImageSwitch(&parent);
        imageSwitch->setOnImage(QPixmap(8000, 8));
        auto *gauge = new TGauge(&parent);
        gauge->setFont(large);

        for (QWidget *control : std::initializer_list<QWidget *>{meter, label, above, imageSwitch, gauge}) {
            const QSize hint = control->minimumSizeHint();
            QVERIFY2(hint.boundedTo(largest) == hint, qPrintable(QStringLiteral("%1: %2 x %3")
                                                                     .arg(control->metaObject()->className())
                                                                     .arg(hint.width())
                                                                     .arg(hint.height())));
        }
    }
};

QTEST_MAIN(TestDisplayLooks)
#include "tst_display_looks.moc"
