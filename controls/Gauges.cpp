#include "controls/Gauges.h"

#include "controls/AccessibleDisplays.h"
#include "controls/DisplayLooks.h"
#include "controls/LclColor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

TCustomGauge::TCustomGauge(QWidget *parent)
    : QWidget(parent)
{
    FMaxValue = 100;
    FMinValue = 0;
    FProgress = 0;
    FForeColor = lcl::toQColor(0xFF0000);
    FBackColor = lcl::toQColor(0x0000FF);
    FTextVisible = true;
    FColor = lcl::toQColor(lcl::clBlack);
    FBrushColor = lcl::toQColor(lcl::clWhite);
    resize(CreatedSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TCustomGauge::sizeHint() const
{
    return CreatedSize;
}

QSize TCustomGauge::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(QStringLiteral("100%")) + 4, metrics.height() + 2).boundedTo(CreatedSize);
}

void TCustomGauge::SetProgress(int32_t value)
{
    const bool changed = value != FProgress;
    FProgress = value;
    update();
    if (changed)
        accessibledisplays::valueChanged(this, FProgress);
}

void TCustomGauge::SetMaxValue(int32_t value)
{
    FMaxValue = value;
    update();
}

void TCustomGauge::SetMinValue(int32_t value)
{
    FMinValue = value;
    update();
}

void TCustomGauge::SetTextVisible(bool value)
{
    FTextVisible = value;
    update();
}

void TCustomGauge::SetForeColor(const QColor &value)
{
    FForeColor = value;
    update();
}

void TCustomGauge::SetBackColor(const QColor &value)
{
    FBackColor = value;
    update();
}

void TCustomGauge::SetColor(const QColor &value)
{
    FColor = value;
    update();
}

void TCustomGauge::DrawFrame(QPainter &painter) const
{
    // Outline in Color, inside in whatever colour the brush still has.
    painter.setPen(QPen(displaylooks::shown(this, FColor), 1));
    painter.setBrush(displaylooks::shown(this, FBrushColor));
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

int64_t TCustomGauge::BarWidth()
{
    if (FMaxValue == FMinValue) {
        // A range of one unit; at the top of the 32-bit range it ends at MaxValue instead.
        if (FMinValue == std::numeric_limits<int32_t>::max())
            FMinValue = FMaxValue - 1;
        else
            FMaxValue = FMinValue + 1;
    }
    int64_t p = FProgress;
    if (p < FMinValue)
        p = FMinValue;
    if (p > FMaxValue)
        p = FMaxValue;
    const int64_t innerWidth = width() - 2;
    return ((p - FMinValue) * innerWidth) / (int64_t(FMaxValue) - int64_t(FMinValue));
}

QString TCustomGauge::PercentText() const
{
    const int64_t percent = ((int64_t(FProgress) - FMinValue) * 100) / (int64_t(FMaxValue) - int64_t(FMinValue));
    return QString::fromStdString(std::to_string(percent) + "%");
}

TGauge::TGauge(QWidget *parent)
    : TCustomGauge(parent)
{}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    emit OnPaint(painter);

    const int w = width();
    const int h = height();

    DrawFrame(painter);
    painter.setPen(Qt::NoPen);
    const int64_t bar = BarWidth();

    FBrushColor = FForeColor;
    if (bar > 0)
        painter.fillRect(QRect(1, 1, int(bar), h - 2), displaylooks::shown(this, FBrushColor));

    FBrushColor = FBackColor;
    if (w > bar + 3)
        painter.fillRect(QRect(int(bar) + 1, 1, w - 2 - int(bar), h - 2), displaylooks::shown(this, FBrushColor));

    const QString text = PercentText();

    if (FTextVisible) {
        FBrushColor = lcl::toQColor(lcl::invertColor(lcl::fromQColor(FColor)));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text);
        const int textHeight = metrics.height();
        const int x = w / 2 - textWidth / 2;
        const int y = h / 2 - textHeight / 2;
        const QColor box = displaylooks::shown(this, FBrushColor);
        painter.fillRect(QRect(x, y, textWidth, textHeight), box);
        // The text in the palette's colour, the window's when the text colour would not stand out on
        // the box (a dark palette's light text on the white box of a black frame).
        painter.setPen(
            displaylooks::contrasting(box, palette().color(QPalette::WindowText), palette().color(QPalette::Window)));
        painter.drawText(QRect(x, y, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

// ---------------------------------------------------------------------------------------------
// Colour arithmetic

namespace gauges {

namespace {

constexpr int Hue000 = 0;
constexpr int Hue060 = 43;
constexpr int Hue120 = 85;
constexpr int Hue180 = 128;
constexpr int Hue240 = 170;

uint8_t hueToChannel(uint8_t n1, uint8_t n2, int hue)
{
    if (hue > 255)
        hue -= 255;
    else if (hue < 0)
        hue += 255;
    if (hue < Hue060)
        return uint8_t(n1 + (n2 - n1) * hue / Hue060);
    if (hue < Hue180)
        return n2;
    if (hue < Hue240)
        return uint8_t(n1 + (n2 - n1) * (Hue240 - hue) / Hue060);
    return n1;
}

} // namespace

HlsColor colorToHls(uint32_t color)
{
    const int r = int(color & 0xFF);
    const int g = int((color >> 8) & 0xFF);
    const int b = int((color >> 16) & 0xFF);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    const int diff = cMax - cMin;
    HlsColor hls;
    hls.luminance = uint8_t((cMax + cMin + 1) / 2);
    if (diff == 0)
        return hls;
    if (hls.luminance <= 128)
        hls.saturation = uint8_t(diff * 255 / (cMax + cMin));
    else
        hls.saturation = uint8_t(diff * 255 / (510 - cMax - cMin));
    const int rDelta = cMax - r;
    const int gDelta = cMax - g;
    const int bDelta = cMax - b;
    if (r == cMax)
        hls.hue = uint8_t((Hue000 + (bDelta - gDelta) * Hue060 / diff) & 0xFF);
    else if (g == cMax)
        hls.hue = uint8_t(Hue120 + (rDelta - bDelta) * Hue060 / diff);
    else
        hls.hue = uint8_t(Hue240 + (gDelta - rDelta) * Hue060 / diff);
    return hls;
}

uint32_t hlsToColor(HlsColor hls)
{
    const int l = hls.luminance;
    const int s = hls.saturation;
    if (s == 0)
        return uint32_t(l) | (uint32_t(l) << 8) | (uint32_t(l) << 16);
    int n1;
    int n2;
    if (l < 128) {
        n2 = l + l * s / 255;
        n1 = 2 * l - n2;
    } else {
        n2 = s + l - l * s / 255;
        n1 = 2 * l - n2 - 1;
    }
    const uint8_t r = hueToChannel(uint8_t(n1), uint8_t(n2), hls.hue + Hue120);
    const uint8_t g = hueToChannel(uint8_t(n1), uint8_t(n2), hls.hue);
    const uint8_t b = hueToChannel(uint8_t(n1), uint8_t(n2), hls.hue - Hue120);
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

uint32_t highlightColor(uint32_t color, int32_t delta)
{
    HlsColor hls = colorToHls(color);
    hls.luminance = uint8_t(uint32_t(hls.luminance) + uint32_t(delta));
    return hlsToColor(hls);
}

} // namespace gauges

uint32_t ShiftLuminance(uint32_t color, int32_t delta)
{
    gauges::HlsColor hls = gauges::colorToHls(color);
    int64_t l = int64_t(hls.luminance) + delta;
    if (l > 255)
        l = 255;
    if (l < 0)
        l = 0;
    hls.luminance = uint8_t(l);
    return gauges::hlsToColor(hls);
}

QColor ShiftLuminance(const QColor &color, int32_t delta)
{
    return lcl::toQColor(ShiftLuminance(lcl::fromQColor(color), delta));
}

namespace {

// Fills the rectangle (left, top)-(right, bottom), right and bottom exclusive, row by row with the
// pen, from start at the top towards stop at the bottom. Only the rows within visible are drawn.
void verticalGradient(QPainter &painter, const QRect &visible, int left, int top, int right, int bottom, uint32_t start,
                      uint32_t stop)
{
    if (right <= left || bottom <= top)
        return;
    const int rStart = int(start & 0xFF), gStart = int((start >> 8) & 0xFF), bStart = int((start >> 16) & 0xFF);
    const int rDiff = int(stop & 0xFF) - rStart;
    const int gDiff = int((stop >> 8) & 0xFF) - gStart;
    const int bDiff = int((stop >> 16) & 0xFF) - bStart;
    const int count = bottom - top;
    const int first = std::max(0, visible.top() - top);
    const int last = std::min(count, visible.bottom() + 1 - top);
    for (int i = first; i < last; ++i) {
        const int64_t row = i;
        painter.setPen(QColor(int(rStart + (row * rDiff) / count), int(gStart + (row * gDiff) / count),
                              int(bStart + (row * bDiff) / count)));
        painter.drawLine(left, top + i, right - 1, top + i);
    }
}

// The rectangle whose outline covers the pixels left..right-1, top..bottom-1 with a one-pixel pen.
QRect outlineBox(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

// Angle in 1/16 degree, counter-clockwise from three o'clock, of the ray from the centre of the
// box through the point, in the parametric form the painter's arcs use.
int boxAngle16(const QRect &box, QPointF point)
{
    const double cx = box.left() + (box.width() + 1) / 2.0;
    const double cy = box.top() + (box.height() + 1) / 2.0;
    const double rx = std::max(1.0, (box.width() + 1) / 2.0);
    const double ry = std::max(1.0, (box.height() + 1) / 2.0);
    const double a = std::atan2(-(point.y() - cy) / ry, (point.x() - cx) / rx);
    return int(std::lround(a * 180.0 / std::numbers::pi * 16.0));
}

// A wedge of the ellipse in box, counter-clockwise from the ray through start to the ray through end.
struct PieAngles
{
    int start16;
    int span16;
};
PieAngles pieBetween(const QRect &box, QPointF start, QPointF end)
{
    const int a0 = boxAngle16(box, start);
    int span = boxAngle16(box, end) - a0;
    while (span <= 0)
        span += 360 * 16;
    return {a0, span};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TGauge3D

TGauge3D::TGauge3D(QWidget *parent)
    : TCustomGauge(parent)
{}

void TGauge3D::paintEvent(QPaintEvent *event)
{
    const QRect visible = event->rect();
    QPainter painter(this);
    emit OnPaint(painter);

    const int w = width();
    const int h = height();

    DrawFrame(painter);
    painter.setBrush(Qt::NoBrush);
    const int bar = int(BarWidth());
    const int middle = h / 2;

    const uint32_t fore = lcl::fromQColor(displaylooks::shown(this, FForeColor));
    if (bar > 0) {
        if (bar > 5) {
            verticalGradient(painter, visible, 1, 1, bar - 4, middle, fore, ShiftLuminance(fore, 50));
            verticalGradient(painter, visible, 1, middle, bar - 4, h - 1, ShiftLuminance(fore, 50),
                             ShiftLuminance(fore, -50));
        }
        // The rounded end: five columns, each five units of luminance darker than the one before.
        for (int i = 1; i <= 5; ++i) {
            const int x = bar + i - 5;
            if (x < 1)
                continue;
            verticalGradient(painter, visible, x, 1, x + 1, middle, ShiftLuminance(fore, -5 * i),
                             ShiftLuminance(fore, 50 - 5 * i));
            verticalGradient(painter, visible, x, middle, x + 1, h - 1, ShiftLuminance(fore, 50 - 5 * i),
                             ShiftLuminance(fore, -50 - 5 * i));
        }
    }

    if (w > bar + 3) {
        const uint32_t back = lcl::fromQColor(displaylooks::shown(this, FBackColor));
        verticalGradient(painter, visible, bar + 1, 1, w - 1, h - 1, back, gauges::highlightColor(back, 50));
    }

    const QString text = PercentText();

    if (FTextVisible) {
        // Opaque text flag and copy mode are set and stay set; with the brush cleared the text
        // itself is drawn without a background box.
        FTextOpaque = true;
        FCopyMode = SrcInvert;
        const QFontMetrics metrics(font());
        const int x = w / 2 - metrics.horizontalAdvance(text) / 2;
        const int y = h / 2 - metrics.height() / 2;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
    }
}

// ---------------------------------------------------------------------------------------------
// TLED

TLED::TLED(QWidget *parent)
    : QWidget(parent)
{
    FOffColor = lcl::toQColor(lcl::clGreen);
    FOnColor = lcl::toQColor(lcl::clLime);
    FLit = false;
    resize(CreatedSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TLED::sizeHint() const
{
    return CreatedSize;
}

void TLED::SetLit(bool value)
{
    const bool changed = value != FLit;
    FLit = value;
    update();
    if (changed)
        accessibledisplays::checkedChanged(this);
}

void TLED::SetOnColor(const QColor &value)
{
    FOnColor = value;
    update();
}

void TLED::SetOffColor(const QColor &value)
{
    FOffColor = value;
    update();
}

void TLED::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
    QWidget::mouseReleaseEvent(event);
}

void TLED::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    emit OnPaint(painter);
    drawLamp(painter, event->rect(), 0, 0, width(), height());
}

namespace {

// Whether the outline of the ellipse in box runs through visible (give or take the pen): the ellipse's
// normalised distance, ((x - cx) / rx)^2 + ((y - cy) / ry)^2, is 1 on the outline; over a rectangle it is
// smallest at the point nearest the centre and largest at a corner.
// The normalised distances of the area around visible from the ellipse in box: the smallest and the
// largest.
struct Reach
{
    double nearest = 0.0;
    double farthest = 0.0;
};

Reach outlineReach(const QRect &box, const QRect &visible)
{
    const double rx = box.width() / 2.0;
    const double ry = box.height() / 2.0;
    const double cx = box.left() + rx;
    const double cy = box.top() + ry;
    const QRectF area = QRectF(visible).adjusted(-2.0, -2.0, 3.0, 3.0);
    auto distance = [&](double x, double y) {
        return ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry);
    };
    Reach reach;
    reach.nearest = distance(std::clamp(cx, area.left(), area.right()), std::clamp(cy, area.top(), area.bottom()));
    reach.farthest = std::max({distance(area.left(), area.top()), distance(area.right(), area.top()),
                               distance(area.left(), area.bottom()), distance(area.right(), area.bottom())});
    return reach;
}

bool outlineMayShow(const QRect &box, const QRect &visible)
{
    if (!box.adjusted(-2, -2, 2, 2).intersects(visible))
        return false;
    if (box.width() / 2.0 <= 3.0 || box.height() / 2.0 <= 3.0)
        return true;
    const Reach reach = outlineReach(box, visible);
    return reach.nearest <= 1.0 && reach.farthest >= 1.0;
}

// The first of low..high (high + 1 if none) for which a predicate holds that, once it holds, holds for
// every later one.
template <typename Predicate> int firstHolding(int low, int high, Predicate holds)
{
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle - 1;
        else
            low = middle + 1;
    }
    return low;
}

// The painter flattens an arc into pieces in proportion to its size, also where it lies far outside
// what is painted. An arc larger than this is drawn as polylines over the parts that cross the painted
// area only.
constexpr int LargeArc = 2048;

// An arc of the ellipse in box (the painter's parametric angles, in 1/16 degree, counter-clockwise from
// three o'clock) drawn with a one-pixel pen: the painter's own for a small box, otherwise the parts
// within visible (give or take the pen) as polylines whose chords stray less than a quarter pixel.
void drawArcWithin(QPainter &painter, const QRect &box, int start16, int span16, const QRect &visible)
{
    if (box.width() <= LargeArc && box.height() <= LargeArc) {
        painter.drawArc(box, start16, span16);
        return;
    }
    const double rx = box.width() / 2.0;
    const double ry = box.height() / 2.0;
    const double cx = box.left() + rx;
    const double cy = box.top() + ry;
    const QRectF area = QRectF(visible).adjusted(-2.0, -2.0, 3.0, 3.0);
    constexpr double Turn = 2.0 * std::numbers::pi;
    const double first = start16 / 16.0 * std::numbers::pi / 180.0;
    const double span = std::clamp(span16 / 16.0 * std::numbers::pi / 180.0, -Turn, Turn);
    const double from = std::min(first, first + span);
    const double to = std::max(first, first + span);
    auto at = [&](double t) { return QPointF(cx + rx * std::cos(t), cy - ry * std::sin(t)); };
    // Where the ellipse crosses the lines of the area's edges, within from..to.
    std::vector<double> cuts{from, to};
    auto addCut = [&](double t) {
        for (double u = t - 2 * Turn; u <= to + Turn; u += Turn)
            if (u > from && u < to)
                cuts.push_back(u);
    };
    for (const double x : {area.left(), area.right()}) {
        const double c = (x - cx) / rx;
        if (c >= -1.0 && c <= 1.0) {
            addCut(std::acos(c));
            addCut(-std::acos(c));
        }
    }
    for (const double y : {area.top(), area.bottom()}) {
        const double v = (cy - y) / ry;
        if (v >= -1.0 && v <= 1.0) {
            addCut(std::asin(v));
            addCut(std::numbers::pi - std::asin(v));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    const double step = std::sqrt(2.0 / std::max(rx, ry));
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i];
        const double b = cuts[i + 1];
        if (b <= a || !area.contains(at((a + b) / 2.0)))
            continue;
        const int pieces = int(std::min(std::ceil((b - a) / step), 100000.0));
        QPolygonF line;
        line.reserve(pieces + 1);
        for (int k = 0; k <= pieces; ++k)
            line.append(at(a + (b - a) * k / std::max(pieces, 1)));
        painter.drawPolyline(line);
    }
}

// The painter fills an ellipse or a pie scan line by scan line over its whole height, also where it lies
// far outside what is painted. A shape in a box larger than LargeArc is filled over the rows and columns
// within visible only, in the normalised coordinates of its ellipse (u to the right, v up, the outline
// at u^2 + v^2 = 1), and outlined by the parts of its outline that cross visible. wedge tells for a
// row v the parts of u within -reach..reach to fill.
template <typename Wedge>
void fillRowsWithin(QPainter &painter, const QRect &box, const QColor &colour, const QRect &visible, Wedge wedge)
{
    const double rx = box.width() / 2.0;
    const double ry = box.height() / 2.0;
    const double cx = box.left() + rx;
    const double cy = box.top() + ry;
    const QRect area = visible.adjusted(-1, -1, 1, 1) & box.adjusted(0, 0, 1, 1);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double v = -(y + 0.5 - cy) / ry;
        if (v <= -1.0 || v >= 1.0)
            continue;
        const double reach = std::sqrt(1.0 - v * v);
        wedge(v, reach, [&](double u0, double u1) {
            const double left = std::max(std::ceil(cx + u0 * rx - 0.5), double(area.left()));
            const double right = std::min(std::floor(cx + u1 * rx - 0.5), double(area.right()));
            if (left <= right)
                painter.fillRect(QRect(int(left), y, int(right - left) + 1, 1), colour);
        });
    }
}

// An ellipse in box with the painter's pen and brush, as drawEllipse draws it.
void drawEllipseWithin(QPainter &painter, const QRect &box, const QRect &visible)
{
    if (box.width() <= LargeArc && box.height() <= LargeArc) {
        painter.drawEllipse(box);
        return;
    }
    if (painter.brush().style() != Qt::NoBrush)
        fillRowsWithin(painter, box, painter.brush().color(), visible,
                       [](double, double reach, auto fill) { fill(-reach, reach); });
    if (painter.pen().style() != Qt::NoPen)
        drawArcWithin(painter, box, 0, 360 * 16, visible);
}

// A pie of the ellipse in box from the parametric angle start16 over span16 (1/16 degree, both
// counter-clockwise, 0 < span16 <= a full turn), with the painter's pen and brush, as drawPie draws it.
void drawPieWithin(QPainter &painter, const QRect &box, int start16, int span16, const QRect &visible)
{
    if (box.width() <= LargeArc && box.height() <= LargeArc) {
        painter.drawPie(box, start16, span16);
        return;
    }
    const double a0 = start16 / 16.0 * std::numbers::pi / 180.0;
    const double a1 = (start16 + span16) / 16.0 * std::numbers::pi / 180.0;
    const bool convex = span16 <= 180 * 16;
    if (painter.brush().style() != Qt::NoBrush) {
        // The side of a ray's line where the pie lies, on the row v: the u with s * (cos a * v - sin a * u)
        // >= 0, as an interval of -reach..reach.
        auto side = [](double a, double sign, double v, double reach, double &lo, double &hi) {
            const double c = std::cos(a) * v * sign;
            const double k = std::sin(a) * sign; // c - k * u >= 0
            lo = -reach;
            hi = reach;
            if (std::fabs(k) < 1e-12) {
                if (c < 0.0)
                    lo = reach + 1.0; // nothing
                return;
            }
            if (k > 0.0)
                hi = std::min(hi, c / k);
            else
                lo = std::max(lo, c / k);
        };
        fillRowsWithin(painter, box, painter.brush().color(), visible, [&](double v, double reach, auto fill) {
            double lo0, hi0, lo1, hi1;
            side(a0, 1.0, v, reach, lo0, hi0);  // left of the first ray
            side(a1, -1.0, v, reach, lo1, hi1); // right of the last ray
            if (convex) {
                fill(std::max(lo0, lo1), std::min(hi0, hi1));
            } else {
                fill(lo0, hi0);
                fill(lo1, hi1);
            }
        });
    }
    if (painter.pen().style() != Qt::NoPen) {
        drawArcWithin(painter, box, start16, span16, visible);
        const QPointF centre(box.left() + box.width() / 2.0, box.top() + box.height() / 2.0);
        for (const double a : {a0, a1})
            painter.drawLine(centre, QPointF(centre.x() + box.width() / 2.0 * std::cos(a),
                                             centre.y() - box.height() / 2.0 * std::sin(a)));
    }
}

} // namespace

void TLED::drawLamp(QPainter &painter, const QRect &visible, int x0, int y0, int wd, int ht) const
{
    const QColor black = displaylooks::shown(this, lcl::toQColor(lcl::clBlack));
    const QRect box = outlineBox(x0, y0, x0 + wd, y0 + ht);

    painter.setPen(black);
    painter.setBrush(displaylooks::shown(this, lcl::toQColor(lcl::clWhite)));
    drawEllipseWithin(painter, box, visible);

    const QColor silver = displaylooks::shown(this, lcl::toQColor(lcl::clSilver));
    painter.setPen(silver);
    painter.setBrush(silver);
    const PieAngles light = pieBetween(box, QPointF(x0 + wd, y0 + 3), QPointF(x0 + 3, y0 + ht));
    drawPieWithin(painter, box, light.start16, light.span16, visible);

    const QColor gray = displaylooks::shown(this, lcl::toQColor(lcl::clGray));
    painter.setPen(gray);
    painter.setBrush(gray);
    const PieAngles shade = pieBetween(box, QPointF(x0 + wd - 3, y0), QPointF(x0, y0 + ht - 3));
    drawPieWithin(painter, box, shade.start16, shade.span16, visible);

    painter.setPen(black);
    painter.setBrush(Qt::NoBrush);
    drawEllipseWithin(painter, box, visible);

    const uint32_t c = lcl::fromQColor(displaylooks::shown(this, currentColor()));
    painter.setBrush(lcl::toQColor(c));
    painter.setPen(lcl::toQColor(ShiftLuminance(c, -20)));
    drawEllipseWithin(painter, outlineBox(x0 + 3, y0 + 3, x0 + wd - 3, y0 + ht - 3), visible);

    // A box of width 0 has no rings (their offsets divide by the width).
    if (wd <= 0)
        return;
    const int64_t l = gauges::colorToHls(c).luminance;
    const int64_t k = (l * 400) >> 6;
    painter.setBrush(Qt::NoBrush);
    // The rings of a family lie one pixel apart, so that a painted area is crossed by few of them, except
    // in a lamp many times wider than high (or higher than wide), where thousands of flat rings can run
    // through the same pixels. Only the rings that cross the painted area are drawn, and of those at most
    // as many as the area is wide and high, the last ones of each family, which are drawn over the others.
    const int rings = wd / 10;
    auto growBox = [&](int i) {
        return outlineBox(x0 + (3 * wd) / 7 - i, y0 + (3 * ht) / 7 - int((int64_t(ht) * i) / wd), x0 + (4 * wd) / 7 + i,
                          y0 + int((int64_t(ht) * i) / wd) + (4 * ht) / 7);
    };
    auto shrinkBox = [&](int i) {
        return outlineBox(x0 + (3 * wd) / 7 - wd / 5 + i, y0 + int((int64_t(i - wd / 5) * ht) / wd) + (3 * ht) / 7,
                          x0 + (4 * wd) / 7 + wd / 5 - i, y0 + int((int64_t(wd / 5 - i) * ht) / wd) + (4 * ht) / 7);
    };
    const int most = visible.width() + visible.height();
    auto pen = [&](int i) { return lcl::toQColor(ShiftLuminance(c, int32_t((int64_t(i) * k) / wd))); };
    if (rings <= LargeArc) {
        int growCrossing = 0;
        int shrinkCrossing = 0;
        for (int i = 0; i <= rings; ++i) {
            growCrossing += outlineMayShow(growBox(i), visible);
            shrinkCrossing += outlineMayShow(shrinkBox(i), visible);
        }
        int growSeen = 0;
        int shrinkSeen = 0;
        for (int i = 0; i <= rings; ++i) {
            const QRect grow = growBox(i);
            if (outlineMayShow(grow, visible) && growSeen++ >= growCrossing - most) {
                painter.setPen(pen(i));
                drawArcWithin(painter, grow, 720, 3000, visible);
            }
            const QRect shrink = shrinkBox(i);
            if (outlineMayShow(shrink, visible) && shrinkSeen++ >= shrinkCrossing - most) {
                painter.setPen(pen(i));
                drawArcWithin(painter, shrink, 720, 3000, visible);
            }
        }
        return;
    }
    // A large lamp has too many rings to look at each: the growing rings get larger with i and the
    // shrinking ones smaller, so those whose outline crosses the painted area are one run of each
    // family, found by halving. Of each run the last ones are drawn, as above.
    auto nearOf = [&](const QRect &box) { return outlineReach(box, visible).nearest <= 1.0; };
    auto farOf = [&](const QRect &box) { return outlineReach(box, visible).farthest >= 1.0; };
    const int growFirst = firstHolding(0, rings, [&](int i) { return nearOf(growBox(i)); });
    const int growLast = firstHolding(0, rings, [&](int i) { return !farOf(growBox(i)); }) - 1;
    const int shrinkFirst = firstHolding(0, rings, [&](int i) { return farOf(shrinkBox(i)); });
    const int shrinkLast = firstHolding(0, rings, [&](int i) { return !nearOf(shrinkBox(i)); }) - 1;
    std::vector<int> drawn;
    for (int i = std::max(growFirst, growLast - most + 1); i <= growLast; ++i)
        drawn.push_back(i);
    for (int i = std::max(shrinkFirst, shrinkLast - most + 1); i <= shrinkLast; ++i)
        drawn.push_back(i);
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    for (const int i : drawn) {
        const QRect grow = growBox(i);
        if (i >= growFirst && i <= growLast && outlineMayShow(grow, visible)) {
            painter.setPen(pen(i));
            drawArcWithin(painter, grow, 720, 3000, visible);
        }
        const QRect shrink = shrinkBox(i);
        if (i >= shrinkFirst && i <= shrinkLast && outlineMayShow(shrink, visible)) {
            painter.setPen(pen(i));
            drawArcWithin(painter, shrink, 720, 3000, visible);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TLEDLabel

TLEDLabel::TLEDLabel(QWidget *parent)
    : TLED(parent)
{
    FCaption = objectName();
    resize(width(), CreatedSize.height());
    resize(CreatedSize.width(), height());
    FLabelPosition = lpRight;
    FTransparent = false;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TLEDLabel::sizeHint() const
{
    if (FLabelPosition == lpLeft || FLabelPosition == lpRight) {
        // A lamp as high as the control, 5 pixels and the caption.
        const QFontMetrics metrics(font());
        const int h = std::max(CreatedSize.height(), metrics.height());
        return QSize(std::max(CreatedSize.width(), h + 5 + metrics.horizontalAdvance(FCaption)), h);
    }
    return captionSize(FLabelPosition);
}

QSize TLEDLabel::minimumSizeHint() const
{
    const QSize caption = captionSize(FLabelPosition);
    // A caption of any length: a layout may cut one wider than the largest minimum of the controls.
    const QSize largest(displaylooks::LargestMinimum, displaylooks::LargestMinimum);
    if (FLabelPosition == lpLeft || FLabelPosition == lpRight)
        return caption.boundedTo(largest);
    // The lamp below or above the caption is as wide as the caption is high.
    const int th = QFontMetrics(font()).height();
    return QSize(std::max(caption.width(), th), caption.height()).boundedTo(largest);
}

QSize TLEDLabel::captionSize(TLabelPosition position) const
{
    const QFontMetrics metrics(font());
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(FCaption);
    if (position == lpAbove || position == lpBelow)
        return QSize(tw, 2 * th + 5);
    return QSize(tw + th + 5, th);
}

void TLEDLabel::SetColor(const QColor &value)
{
    FColor = value;
    update();
}

void TLEDLabel::SetLabelPosition(TLabelPosition value)
{
    if (value < lpAbove || value > lpRight || value == FLabelPosition)
        return;
    FLabelPosition = value;
    resize(captionSize(value));
    updateGeometry();
    update();
}

void TLEDLabel::SetTransparent(bool value)
{
    FTransparent = value;
    update();
}

void TLEDLabel::SetCaption(const QString &value)
{
    FCaption = value;
    updateGeometry();
    update();
}

void TLEDLabel::DrawLED(QPainter &painter, const QRect &visible, int x, int y, int size)
{
    if (size < 8)
        return;
    FBrushClear = false;
    drawLamp(painter, visible, x, y, size, size);
}

void TLEDLabel::paintEvent(QPaintEvent *event)
{
    const QRect visible = event->rect();
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor brush = FColor.isValid() ? FColor : palette().color(QPalette::Window);
    if (FTransparent)
        FBrushClear = true;
    else if (!FBrushClear)
        painter.fillRect(QRect(0, 0, w, h), brush);

    const QFontMetrics metrics(font());
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(FCaption);
    auto textOut = [&](int x, int y) {
        if (!FBrushClear)
            painter.fillRect(QRect(x, y, tw, th), brush);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop, FCaption);
    };

    switch (FLabelPosition) {
    case lpAbove:
        textOut((w - tw) / 2, 0);
        DrawLED(painter, visible, (th + w - h + 5) / 2, th + 5, h - th - 5);
        break;
    case lpBelow:
        textOut((w - tw) / 2, h - th);
        DrawLED(painter, visible, (th + w - h + 5) / 2, 0, h - th - 5);
        break;
    case lpLeft:
        textOut(0, (h - th) / 2);
        // Covers a caption that runs into the lamp's place.
        if (!FBrushClear)
            painter.fillRect(QRect(w - h - 5, 0, h + 5, h), brush);
        DrawLED(painter, visible, w - h, 0, h);
        break;
    case lpRight:
        textOut(h + 5, (h - th) / 2);
        DrawLED(painter, visible, 0, 0, h);
        break;
    }
}
