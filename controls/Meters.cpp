#include "controls/Meters.h"

#include "controls/AccessibleDisplays.h"
#include "controls/DisplayLooks.h"
#include "controls/LclColor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// A one-pixel box frame, raised (light top and left) or lowered (light bottom and right). It
// leaves its inside unpainted and lets the mouse through to the meter.
class MeterBevel : public QWidget
{
public:
    MeterBevel(QWidget *parent, bool raised)
        : QWidget(parent)
        , FRaised(raised)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A frame over the meter's face: no background of its own, whatever a style sheet gives widgets.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const int r = width() - 1;
        const int b = height() - 1;
        painter.setPen(FRaised ? light : dark);
        painter.drawLine(0, b, 0, 0);
        painter.drawLine(0, 0, r, 0);
        painter.setPen(FRaised ? dark : light);
        painter.drawLine(r, 0, r, b);
        painter.drawLine(r, b, 0, b);
    }

private:
    bool FRaised;
};

namespace {

// Clips the segment a-b to the box; t0 and t1 give the part inside as fractions of the segment.
bool clipSegment(QPointF a, QPointF b, const QRectF &box, double &t0, double &t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// A line from a towards b that, as a move-to/line-to pair does, leaves out the end point. Only the
// part that can reach the clip box is rasterised, so far-away points cost nothing.
void lineTo(QPainter &painter, QPoint a, QPoint b, const QColor &colour, int width, const QRect &clip)
{
    if (a == b)
        return;
    if (width > 1) {
        double t0;
        double t1;
        const QRectF box = QRectF(clip).adjusted(-width, -width, width, width);
        if (!clipSegment(a, b, box, t0, t1))
            return;
        const QPointF from = QPointF(a) + (QPointF(b) - QPointF(a)) * t0;
        const QPointF to = QPointF(a) + (QPointF(b) - QPointF(a)) * t1;
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from, to);
        return;
    }
    const int64_t dx = int64_t(b.x()) - a.x();
    const int64_t dy = int64_t(b.y()) - a.y();
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    double t0;
    double t1;
    if (!clipSegment(a, b, QRectF(clip).adjusted(-2, -2, 2, 2), t0, t1))
        return;
    const int64_t first = std::max<int64_t>(0, int64_t(std::floor(t0 * double(n))) - 1);
    const int64_t last = std::min<int64_t>(n, int64_t(std::ceil(t1 * double(n))) + 2);
    std::vector<QPoint> points;
    points.reserve(size_t(std::max<int64_t>(0, last - first)));
    // The products reach beyond 64 bits for the longest lines of 32-bit coordinates.
    auto step = [n](int64_t k, int64_t d) {
        const __int128 numerator = __int128(2) * k * d + n;
        const __int128 denominator = __int128(2) * n;
        __int128 q = numerator / denominator;
        if (numerator % denominator != 0 && numerator < 0)
            --q;
        return int64_t(q);
    };
    for (int64_t k = first; k < last; ++k)
        points.emplace_back(int(a.x() + step(k, dx)), int(a.y() + step(k, dy)));
    painter.setPen(QPen(colour, 1));
    painter.drawPoints(points.data(), int(points.size()));
}

// Text on a box of the background colour, as text is written with a solid brush.
void textOut(QPainter &painter, const QFontMetrics &metrics, int x, int y, const QString &text,
             const QColor &background, const QColor &colour)
{
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    painter.fillRect(box, background);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

int32_t truncToInt(long double value)
{
    if (!std::isfinite(value))
        return 0;
    const long double t = std::trunc(value);
    if (t >= 9.2e18L || t <= -9.2e18L)
        return 0;
    return int32_t(uint32_t(uint64_t(int64_t(t))));
}

// The largest extent of a widget, the bound of the meter's pixel sizes.
constexpr int32_t MaxExtent = QWIDGETSIZE_MAX;

} // namespace

namespace meters {

QString scaleNumber(double value, int digits, const QLocale &locale)
{
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    if (std::isfinite(value) && std::fabs(value) < 1e15)
        return grouped.toString(value, 'f', digits);
    return grouped.toString(value, 'e', digits);
}

} // namespace meters

QSize TAnalogMeter::sizeHint() const
{
    return QSize(241, 105);
}

QSize TAnalogMeter::smallestSize() const
{
    return QSize(2 * FBevelWidth + 20, 2 * FBevelWidth + 15);
}

QSize TAnalogMeter::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int64_t th = metrics.height();
    const int64_t bevels = 2 * int64_t(FBevelWidth);
    // The face's height for a radius of 2 TH by either formula of the geometry, and the meter's.
    const int64_t distance = std::max<int64_t>(FNumDistance, 0);
    const long double halfAngle = (long double)FAngle / 2.0L * std::numbers::pi_v<long double> / 180.0L;
    const int64_t face =
        std::max((4 * (5 + distance + 3 * th + FBigTickHeight) + 4) / 5,
                 5 + distance + th + FBigTickHeight + int64_t(std::ceil(2.0L * th * (1.0L - std::cos(halfAngle)))));
    const int64_t height = face + bevels + 1;
    // Wide enough for the numbers at both ends of the scale, centred on their anchors.
    const Geometry geometry = geometryFor(FBevelWidth + 1, FBevelWidth + 1 + face, th);
    const QLocale locale;
    const int64_t number = std::max(metrics.horizontalAdvance(meters::scaleNumber(FMin, FDigits, locale)),
                                    metrics.horizontalAdvance(meters::scaleNumber(FMax, FDigits, locale)));
    const long double half =
        std::min<long double>((long double)FAngle / 2.0L, 90.0L) * std::numbers::pi_v<long double> / 180.0L;
    const int64_t reach =
        int64_t(std::ceil(std::fabs((long double)(int64_t(geometry.radius) + FNumDistance) * std::sin(half))));
    const int64_t width = std::max(height * 241 / 105, 2 * reach + number + bevels + 4);
    auto extent = [](int64_t value) { return int(std::clamp<int64_t>(value, 0, MaxExtent)); };
    // Never more than the largest minimum of the controls, so that a form of them stays within the
    // largest widget extent; only bevels wider than that need more.
    return QSize(extent(width), extent(height))
        .boundedTo(QSize(displaylooks::LargestMinimum, displaylooks::LargestMinimum))
        .expandedTo(smallestSize());
}

TAnalogMeter::TAnalogMeter(QWidget *parent)
    : QWidget(parent)
{
    resize(241, 105);
    FOuterBevel = new MeterBevel(this, true);
    FOuterBevel->setGeometry(0, 0, 241, 105);
    FBevelWidth = 5;
    FInnerBevel = new MeterBevel(this, false);
    FInnerBevel->setGeometry(FBevelWidth, FBevelWidth, 241 - 2 * FBevelWidth, 105 - 2 * FBevelWidth);
    FInnerLeft = FBevelWidth + 1;
    FInnerTop = FBevelWidth + 1;
    FInnerRight = FBevelWidth + FInnerBevel->width();
    FInnerBottom = FBevelWidth + FInnerBevel->height();

    FBackground = lcl::toQColor(lcl::clBlack);
    FNumDistance = 15;
    FTicks = 51;
    FColor1 = lcl::toQColor(lcl::clLime);
    FColor2 = lcl::toQColor(lcl::clYellow);
    FColor3 = lcl::toQColor(lcl::clRed);
    FBigTicksDiv = 10;
    FTickHeight = 5;
    FBigTickHeight = 10;
    FNeedleColor = lcl::toQColor(lcl::clWhite);
    FNeedleWidth = 1;
    FAngle = 90;
    FMin = 0;
    FMax = 5;
    FPosition = 0;
    FPrecision = 2;
    FDigits = 1;
    FPercent1 = 60;
    FPercent2 = 20;
    setFont(QFont(QStringLiteral("Arial"), 8));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, lcl::toQColor(lcl::clWhite));
    setPalette(palette);
    // Placed on a parent at creation: the meter sizes its face as a placed meter does.
    if (parent)
        Resize();
}

TAnalogMeter::~TAnalogMeter()
{
    delete FOuterBevel;
    delete FInnerBevel;
}

QWidget *TAnalogMeter::OuterBevel() const
{
    return FOuterBevel;
}

QWidget *TAnalogMeter::InnerBevel() const
{
    return FInnerBevel;
}

void TAnalogMeter::redraw()
{
    if (isVisible())
        repaint();
    else
        update();
}

void TAnalogMeter::placeInnerBevel()
{
    FInnerBevel->setGeometry(FBevelWidth, FBevelWidth, width() - 2 * FBevelWidth, height() - 2 * FBevelWidth);
    FInnerLeft = FBevelWidth + 1;
    FInnerTop = FBevelWidth + 1;
    FInnerRight = FBevelWidth + FInnerBevel->width();
    FInnerBottom = FBevelWidth + FInnerBevel->height();
}

TAnalogMeter::Geometry TAnalogMeter::geometryFor(int64_t top, int64_t bottom, int64_t th) const
{
    // With the bounded properties every term stays far within 64 bits; the radius and the pivot are
    // kept within 32 bits (a larger one lies far beyond any face).
    auto narrow = [](long double value) {
        if (!std::isfinite(value))
            return int32_t(0);
        return int32_t(std::clamp<long double>(std::trunc(value), -2147483647.0L, 2147483647.0L));
    };
    // A face too low for the ticks, the numbers and the text gets a radius of 0, not a negative one
    // (which would turn the scale upside down): the ticks then start at the pivot.
    auto radius = [&](long double value) { return std::max(narrow(value), int32_t(0)); };
    const int64_t distance = FNumDistance;
    const int64_t bigTick = FBigTickHeight;
    Geometry geometry;
    geometry.radius = radius((long double)(((bottom - top) * 5) / 4 - 5 - distance - th - bigTick));
    geometry.pivotY = narrow((long double)(distance + 5 + th + int64_t(geometry.radius) + top));
    const long double half = (long double)FAngle / 2.0L * std::numbers::pi_v<long double> / 180.0L;
    const int64_t yEnd = int64_t(geometry.pivotY) - narrow(std::cos(half) * (long double)geometry.radius);
    if (bottom - 5 < yEnd && FAngle != 0) {
        geometry.radius = radius((long double)(bottom - top - 5 - distance - th - bigTick) / (1.0L - std::cos(half)));
        geometry.pivotY = narrow((long double)(top + int64_t(geometry.radius) + distance + bigTick +
                                               narrow((long double)th * std::sin(half))));
    }
    return geometry;
}

void TAnalogMeter::computeGeometry()
{
    const Geometry geometry = geometryFor(FInnerTop, FInnerBottom, QFontMetrics(font()).height());
    FRadius = geometry.radius;
    FPivotY = geometry.pivotY;
}

void TAnalogMeter::Resize()
{
    const QSize smallest = smallestSize();
    if (width() < smallest.width() || height() < smallest.height())
        resize(size().expandedTo(smallest));
    if (parentWidget()) {
        placeInnerBevel();
        computeGeometry();
        redraw();
    }
}

void TAnalogMeter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FOuterBevel->setGeometry(rect());
    Resize();
}

bool TAnalogMeter::event(QEvent *event)
{
    // A meter placed on a parent lays out its face as after a resize.
    if (event->type() == QEvent::ParentChange && parentWidget())
        Resize();
    // The geometry leaves room for the numbers in the meter's own font (one a style sheet may give it).
    if (event->type() == QEvent::FontChange && parentWidget())
        computeGeometry();
    return QWidget::event(event);
}

void TAnalogMeter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
    QWidget::mouseReleaseEvent(event);
}

void TAnalogMeter::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit OnDblClick();
    QWidget::mouseDoubleClickEvent(event);
}

QPoint TAnalogMeter::scalePoint(int64_t radius, long double radians) const
{
    return scalePoint(radius, Direction{std::sin(radians), std::cos(radians)});
}

QPoint TAnalogMeter::scalePoint(int64_t radius, const Direction &direction) const
{
    const long double r = (long double)radius;
    return QPoint(int32_t(uint32_t(int64_t(width() / 2) + truncToInt(r * direction.sine))),
                  int32_t(uint32_t(int64_t(FPivotY) - truncToInt(r * direction.cosine))));
}

long double TAnalogMeter::needleRadians() const
{
    // With Min = Max the needle rests at the start of the scale.
    double fraction = -0.5;
    if (FMax != FMin) {
        const double span = FMax - FMin;
        const double middle = (FMin + FMax) * 0.5;
        if (std::isfinite(span) && std::isfinite(middle))
            fraction = (FPosition - middle) / span;
        else // a range wider than the largest double: the same fraction from the halved values
            fraction = (FPosition * 0.5 - (FMin * 0.5 + FMax * 0.5) * 0.5) / (FMax * 0.5 - FMin * 0.5);
    }
    return (long double)fraction * std::numbers::pi_v<long double> * (long double)FAngle / 180.0L;
}

double TAnalogMeter::tickValue(int64_t i, int64_t steps) const
{
    const double t = double(i) / double(steps);
    const double span = FMax - FMin;
    // A range wider than the largest double is weighted from its ends instead.
    const double value = std::isfinite(span) ? FMin + span * t : FMin * (1.0 - t) + FMax * t;
    return std::clamp(value, FMin, FMax);
}

void TAnalogMeter::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setFont(font());
    // Only the exposed part of the face is drawn: the lines are cut to it before their points are
    // worked out, so that a paint costs what is shown whatever the meter's size.
    const QRect exposed = InnerRect() & event->rect();
    painter.fillRect(exposed, displaylooks::shown(this, FBackground));
    DrawScale(painter, true, exposed);
}

void TAnalogMeter::DrawScale(QPainter &painter, bool drawNumbers, const QRect &clip)
{
    if (clip.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip);
    auto shown = [this](const QColor &colour) { return displaylooks::shown(this, colour); };
    const QColor textColour = shown(palette().color(QPalette::Active, QPalette::WindowText));
    const QColor background = shown(FBackground);
    const QFontMetrics metrics(painter.font());
    const int64_t steps = int64_t(FTicks) - 1;
    QColor pen = shown(FColor1);
    const QLocale locale;

    // A number whose box would overlap the last number placed is left out, so that numbers that crowd
    // together (many big ticks on a short arc, a large font) are not written over one another by the
    // thousand: what is written follows the room the scale has. The numbers are placed in turn from
    // those whose anchors lie near the painted part, as far out as the widest number (at most 40
    // characters) and a text height more: those beyond cannot reach it, and are not worked out.
    const int textHeight = metrics.height();
    const int64_t reach = std::min<int64_t>(int64_t(metrics.maxWidth()) * 40 + textHeight, MaxExtent);
    const int64_t bandLeft = int64_t(clip.left()) - reach;
    const int64_t bandRight = int64_t(clip.right()) + reach;
    const int64_t bandTop = int64_t(clip.top()) - reach;
    const int64_t bandBottom = int64_t(clip.bottom()) + textHeight + reach;
    QRect lastPlaced;
    for (int64_t i = 0; i < FTicks; ++i) {
        const int64_t percent = (i * 100) / steps;
        if (percent > FPercent1)
            pen = shown(percent > int64_t(FPercent1) + FPercent2 ? FColor3 : FColor2);
        const bool big = i % FBigTicksDiv == 0;
        const double fraction = (double(i) - double(steps) * 0.5) / double(steps);
        const long double theta =
            (long double)fraction * std::numbers::pi_v<long double> * (long double)FAngle / 180.0L;
        const int64_t length = big ? FBigTickHeight : FTickHeight;
        // The sine and cosine once for the tick's points (most of the work of a paint with many ticks).
        const Direction direction{std::sin(theta), std::cos(theta)};
        lineTo(painter, scalePoint(FRadius, direction), scalePoint(int64_t(FRadius) + length, direction), pen, 1, clip);
        if (big && drawNumbers) {
            const QPoint anchor = scalePoint(int64_t(FRadius) + FNumDistance, direction);
            if (anchor.x() < bandLeft || anchor.x() > bandRight || anchor.y() < bandTop || anchor.y() > bandBottom)
                continue;
            // An anchor within the last box (a box holds its anchor's column) overlaps it whatever the
            // number's width: no text needs to be worked out for it.
            if (lastPlaced.isValid() && anchor.x() >= lastPlaced.left() && anchor.x() <= lastPlaced.right() &&
                std::llabs(int64_t(anchor.y()) - (int64_t(lastPlaced.bottom()) + 1)) < textHeight)
                continue;
            const QString text = meters::scaleNumber(tickValue(i, steps), FDigits, locale);
            const int textWidth = metrics.horizontalAdvance(text);
            const QRect box(anchor.x() - textWidth / 2, anchor.y() - textHeight, textWidth, textHeight);
            if (lastPlaced.isValid() && box.intersects(lastPlaced))
                continue;
            lastPlaced = box;
            // A number above or below the painted part shows nothing; one in it is written.
            if (box.intersects(clip))
                textOut(painter, metrics, box.x(), box.y(), text, background, textColour);
        }
    }

    textOut(painter, metrics, width() / 2 - metrics.horizontalAdvance(FCaption) / 2,
            FInnerBottom - metrics.height() - 11, FCaption, background, textColour);

    lineTo(painter, QPoint(width() / 2, FPivotY), scalePoint(int64_t(FRadius) + FBigTickHeight, needleRadians()),
           shown(FNeedleColor), FNeedleWidth, clip);
    painter.restore();
}

void TAnalogMeter::SetBackground(const QColor &value)
{
    FBackground = value;
    redraw();
}

void TAnalogMeter::SetBevelWidth(int32_t value)
{
    FBevelWidth = value;
    if (2 * int64_t(FBevelWidth) + 20 > width())
        FBevelWidth = (width() - 20) / 2;
    if (2 * int64_t(FBevelWidth) + 20 > height())
        FBevelWidth = (height() - 20) / 2;
    if (FBevelWidth < 0)
        FBevelWidth = 0;
    placeInnerBevel();
    computeGeometry();
    redraw();
}

void TAnalogMeter::SetNumDistance(int32_t value)
{
    FNumDistance = std::clamp(value, -MaxExtent, MaxExtent);
    redraw();
}

void TAnalogMeter::SetTicks(int32_t value)
{
    FTicks = std::clamp(value, 2, 10000);
    redraw();
}

void TAnalogMeter::SetColor1(const QColor &value)
{
    FColor1 = value;
    redraw();
}

void TAnalogMeter::SetColor2(const QColor &value)
{
    FColor2 = value;
    redraw();
}

void TAnalogMeter::SetColor3(const QColor &value)
{
    FColor3 = value;
    redraw();
}

void TAnalogMeter::SetBigTicksDiv(int32_t value)
{
    FBigTicksDiv = std::max(value, 1);
    redraw();
}

void TAnalogMeter::SetTickHeight(int32_t value)
{
    FTickHeight = std::clamp(value, 0, MaxExtent);
    redraw();
}

void TAnalogMeter::SetBigTickHeight(int32_t value)
{
    FBigTickHeight = std::clamp(value, 0, MaxExtent);
    redraw();
}

void TAnalogMeter::SetNeedleColor(const QColor &value)
{
    FNeedleColor = value;
    redraw();
}

void TAnalogMeter::SetNeedleWidth(int32_t value)
{
    FNeedleWidth = std::clamp(value, 0, MaxExtent);
    redraw();
}

void TAnalogMeter::SetAngle(int32_t value)
{
    FAngle = std::clamp(value, 1, 360);
    computeGeometry();
    redraw();
}

void TAnalogMeter::SetMin(double value)
{
    if (!std::isfinite(value))
        return;
    if (value > FPosition)
        value = FPosition;
    if (value > FMax)
        value = FMax;
    FMin = value;
    redraw();
}

void TAnalogMeter::SetMax(double value)
{
    if (!std::isfinite(value))
        return;
    if (value < FPosition)
        value = FPosition;
    if (value < FMin)
        value = FMin;
    FMax = value;
    redraw();
}

void TAnalogMeter::SetPosition(double value)
{
    if (!std::isfinite(value))
        return;
    if (value > FMax)
        value = FMax;
    if (value < FMin)
        value = FMin;
    const bool changed = value != FPosition;
    FPosition = value;
    redraw();
    if (changed)
        accessibledisplays::valueChanged(this, FPosition);
}

void TAnalogMeter::SetPrecision(int32_t value)
{
    FPrecision = std::max(value, 0);
    redraw();
}

void TAnalogMeter::SetDigits(int32_t value)
{
    FDigits = std::clamp(value, 0, 15);
    redraw();
}

void TAnalogMeter::SetPercent1(int32_t value)
{
    FPercent1 = std::clamp(value, 0, 100);
    redraw();
}

void TAnalogMeter::SetPercent2(int32_t value)
{
    FPercent2 = std::clamp(value, 0, 100);
    redraw();
}

void TAnalogMeter::SetCaption(const QString &value)
{
    FCaption = value;
}
