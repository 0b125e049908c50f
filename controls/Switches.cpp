/*
 * Implements a picture switch, TImageSwitch, and an animated switch base, TAniSwitch, with two
 * drawn kinds built on it: a lever, TLeverSwitch, and a push-pull button, TPushPullSwitch. TArea
 * holds a half-open rectangle and calls a hook before each access; the picture switch uses that
 * hook to rescale its on and off click areas to the widget's current size. A TAniSwitch press
 * starts a timer, and each tick moves a signed position toward the other rest; at the far end the
 * state flips and OnChange is emitted. Each drawn kind builds a figure from size, position and
 * part sizes, and then paints it.
 */
#include "controls/Switches.h"

#include "controls/AccessibleDisplays.h"
#include "controls/DisplayLooks.h"
#include "controls/LclColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <qdrawutil.h>
#include <tuple>
#include <utility>

namespace {

// Whether a control may take the focus now: it and its parents are shown and enabled.
bool canTakeFocus(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled();
}

int64_t clampTo(int64_t value, int64_t low, int64_t high)
{
    return std::clamp(value, low, high);
}

// A 64-bit result kept within 32 bits.
int32_t clampToInt32(int64_t value)
{
    return int32_t(clampTo(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The bound of the switches' pixel sizes: the largest extent of a widget.
constexpr int32_t MaxExtent = QWIDGETSIZE_MAX;

int32_t pixelSize(int64_t value)
{
    // Negative sizes become 0 and anything past the largest widget extent is capped there.
    return int32_t(clampTo(value, 0, MaxExtent));
}

// The painter works out a large shape in pieces in proportion to its size, also where it lies outside
// what is painted. A shape larger than this is filled row by row over the painted rows only.
constexpr double LargeShape = 2048.0;

// Fills the rectangle with corners rounded by the radii rx, ry (an ellipse when they are half its
// sides) within visible, one span a row.
void fillRoundedWithin(QPainter &painter, const QRectF &rect, double rx, double ry, const QRect &visible,
                       const QColor &colour)
{
    // Radii larger than half a side would make the corner arcs overlap, so they are capped at half
    // the side, which gives an ellipse.
    rx = std::clamp(rx, 0.0, rect.width() / 2.0);
    ry = std::clamp(ry, 0.0, rect.height() / 2.0);
    // Only rows that are both inside the shape's pixel bounds and inside the painted region are
    // visited, so the cost follows the repaint area rather than the shape's size.
    const QRect rows = visible & rect.toAlignedRect();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        // Each row is sampled at its pixel centre; a row whose centre falls outside the shape gets
        // no span.
        const double yc = y + 0.5;
        if (yc < rect.top() || yc >= rect.bottom())
            continue;
        double inset = 0.0;
        // How far the row centre lies inside the top or bottom corner band; it is zero or negative
        // along the straight middle part, where the span is the full width.
        const double fromCorner = std::max(rect.top() + ry - yc, yc - (rect.bottom() - ry));
        if (fromCorner > 0.0 && ry > 0.0) {
            const double d = std::min(fromCorner / ry, 1.0);
            // Inset from the ellipse equation. For example, with rx = ry = 10 and a row centre 0.5
            // below the top, fromCorner = 9.5 and d = 0.95, so inset = 10 * (1 - 0.312) = 6.88;
            // five rows further down, d = 0.5 and inset = 1.34.
            inset = rx * (1.0 - std::sqrt(1.0 - d * d));
        }
        const double left = std::max(rect.left() + inset, double(visible.left()));
        // The span is also cut to the visible columns; visible.right() + 1 is the exclusive right
        // edge.
        const double right = std::min(rect.right() - inset, double(visible.right() + 1));
        const int x1 = int(std::lround(left));
        const int x2 = int(std::lround(right));
        // Both ends are rounded to pixel edges, and a span that rounds to nothing is skipped.
        if (x2 > x1)
            painter.fillRect(QRect(x1, y, x2 - x1, 1), colour);
    }
}

bool isLarge(const QRectF &rect)
{
    return rect.width() > LargeShape || rect.height() > LargeShape;
}

} // namespace

// ---------------------------------------------------------------------------------------------- TArea

TArea::TArea(QObject *parent)
    : QObject(parent)
{}

// Every accessor of the area runs this first, so the stored edges are brought up to date, for
// example rescaled to the owner's size, before they are read or changed.
void TArea::touch() const
{
    if (FBeforeAccess)
        FBeforeAccess();
}

int32_t TArea::Left() const
{
    touch();
    return FLeft;
}

int32_t TArea::Right() const
{
    touch();
    return FRight;
}

int32_t TArea::Top() const
{
    touch();
    return FTop;
}

int32_t TArea::Bottom() const
{
    touch();
    return FBottom;
}

void TArea::setLeft(int32_t value)
{
    touch();
    FLeft = value;
}

void TArea::setRight(int32_t value)
{
    touch();
    FRight = value;
}

void TArea::setTop(int32_t value)
{
    touch();
    FTop = value;
}

void TArea::setBottom(int32_t value)
{
    touch();
    FBottom = value;
}

void TArea::assign(const TArea &other)
{
    // Goes through toRect and setRect, so the hooks of both areas run. The round trip keeps every
    // value, except that a right or bottom edge at the lowest 32-bit value comes back one higher.
    const QRect values = other.toRect();
    setRect(values);
}

bool TArea::isValid() const
{
    touch();
    // Right and bottom are exclusive, so an area with left == right is empty and not valid.
    return FLeft < FRight && FTop < FBottom;
}

bool TArea::contains(int x, int y) const
{
    touch();
    return FLeft <= x && x < FRight && FTop <= y && y < FBottom;
}

QRect TArea::toRect() const
{
    touch();
    // Built from its corners (a right or bottom edge at the lowest 32-bit value has no pixel before it).
    return QRect(QPoint(FLeft, FTop), QPoint(clampToInt32(int64_t(FRight) - 1), clampToInt32(int64_t(FBottom) - 1)));
}

void TArea::setRect(const QRect &rect)
{
    touch();
    FLeft = rect.left();
    FTop = rect.top();
    // A QRect's right and bottom are inclusive, and the area's are exclusive, hence + 1; clamping
    // keeps an edge at the largest 32-bit value from wrapping.
    FRight = clampToInt32(int64_t(rect.right()) + 1);
    FBottom = clampToInt32(int64_t(rect.bottom()) + 1);
}

// --------------------------------------------------------------------------------------- TImageSwitch

TImageSwitch::TImageSwitch(QWidget *parent)
    : QWidget(parent)
{
    // The areas are children of the switch, so they are deleted with it.
    FOnArea = new TArea(this);
    FOnArea->setObjectName(QStringLiteral("OnArea"));
    FOffArea = new TArea(this);
    FOffArea->setObjectName(QStringLiteral("OffArea"));
    // The hooks rescale both areas whenever the widget's size has changed since they were last
    // adjusted.
    FOnArea->FBeforeAccess = [this] { followSize(); };
    FOffArea->FBeforeAccess = [this] { followSize(); };
    // The reference size equals the created geometry below, so areas set before any resize keep
    // their values.
    FReferenceWidth = 20;
    FReferenceHeight = 40;
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 20, 40);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TImageSwitch::sizeHint() const
{
    // The largest of the pictures, so that a layout shows whichever is drawn whole; without one the
    // created size.
    QSize size;
    // A default QSize is invalid (-1 x -1); expanding it by the first non-null picture gives that
    // picture's size, and later pictures only enlarge it.
    for (const QPixmap *picture : {&FOnImage, &FOffImage, &FOnMouseImage, &FOffMouseImage})
        if (!picture->isNull())
            size = size.expandedTo(picture->size());
    if (!size.isValid())
        return QSize(20, 40);
    return size.expandedTo(QSize(5, 5)).boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// A layout keeps the size of the pictures (the 5 x 5 floor of resizeEvent is for sizes given
// directly); a picture larger than the largest minimum of the controls may be squeezed down to that.
QSize TImageSwitch::minimumSizeHint() const
{
    return sizeHint().boundedTo(QSize(displaylooks::LargestMinimum, displaylooks::LargestMinimum));
}

TImageSwitch::~TImageSwitch()
{
    // The areas are children and go with the widget; nothing may rescale them from here on.
    FOnArea->FBeforeAccess = nullptr;
    FOffArea->FBeforeAccess = nullptr;
}

void TImageSwitch::setPicture(QPixmap &target, const QPixmap &picture)
{
    target = picture;
    // Setting any picture, even a null one, makes the switch that picture's size, at least 5 x 5.
    setGeometry(x(), y(), std::max(picture.width(), 5), std::max(picture.height(), 5));
    // The areas are rescaled to the new size now, rather than only when a resize event arrives.
    followSize();
    // Tells layouts that sizeHint, which depends on the pictures, has changed.
    updateGeometry();
    update();
}

void TImageSwitch::setOnImage(const QPixmap &picture)
{
    setPicture(FOnImage, picture);
}

void TImageSwitch::setOffImage(const QPixmap &picture)
{
    setPicture(FOffImage, picture);
}

void TImageSwitch::setOnMouseImage(const QPixmap &picture)
{
    setPicture(FOnMouseImage, picture);
}

void TImageSwitch::setOffMouseImage(const QPixmap &picture)
{
    setPicture(FOffMouseImage, picture);
}

void TImageSwitch::setSwitchState(bool value)
{
    // A programmatic change repaints and notifies accessibility only; unlike a user toggle it
    // emits no OnChange.
    const bool changed = value != FSwitchState;
    FSwitchState = value;
    update();
    if (changed)
        accessibledisplays::checkedChanged(this);
}

bool TImageSwitch::TabStop() const
{
    // True when the focus policy includes Tab focus, which only setTabStop sets here.
    return focusPolicy() & Qt::TabFocus;
}

void TImageSwitch::setTabStop(bool value)
{
    // Clicks take the focus by their own rule (see mousePressEvent), so only the Tab key is Qt's.
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

// Scales each area edge by current size over reference size, with integer division. For example,
// an edge at 10 with reference width 20 becomes 15 at width 30. Truncation adds up over repeated
// resizes: 7 at width 20 becomes 3 at width 10 and then 6 back at 20.
void TImageSwitch::followSize()
{
    const int w = width();
    const int h = height();
    if (w == FReferenceWidth && h == FReferenceHeight)
        return;
    // The fields are written directly, because the setters call touch and so would call this
    // method again.
    TArea *areas[] = {FOnArea, FOffArea};
    // A zero reference extent leaves that axis unscaled, though the reference is still taken from
    // the current size below.
    if (FReferenceWidth > 0) {
        for (TArea *area : areas) {
            area->FLeft = clampToInt32(int64_t(area->FLeft) * w / FReferenceWidth);
            area->FRight = clampToInt32(int64_t(area->FRight) * w / FReferenceWidth);
        }
    }
    if (FReferenceHeight > 0) {
        for (TArea *area : areas) {
            area->FTop = clampToInt32(int64_t(area->FTop) * h / FReferenceHeight);
            area->FBottom = clampToInt32(int64_t(area->FBottom) * h / FReferenceHeight);
        }
    }
    FReferenceWidth = w;
    FReferenceHeight = h;
}

void TImageSwitch::resizeEvent(QResizeEvent *)
{
    // Never less than 5 x 5 (an empty picture gives 0 x 0).
    if (width() < 5 || height() < 5) {
        resize(std::max(width(), 5), std::max(height(), 5));
        return;
    }
    followSize();
}

bool TImageSwitch::areasValid() const
{
    // Click areas are used only when both are non-empty; otherwise a press anywhere toggles the
    // switch.
    return FOnArea->isValid() && FOffArea->isValid();
}

void TImageSwitch::toggleByUser()
{
    // The user path: unlike setSwitchState, this emits OnChange.
    FSwitchState = !FSwitchState;
    update();
    accessibledisplays::checkedChanged(this);
    emit OnChange();
}

void TImageSwitch::switchByArea(int x, int y)
{
    // The checks run one after the other, so the second sees the state the first may have set. A
    // point inside both areas switches on and then off, emitting OnChange twice. A point inside
    // only the area for the current state does nothing.
    if (!FSwitchState && FOnArea->contains(x, y)) {
        FSwitchState = true;
        update();
        accessibledisplays::checkedChanged(this);
        emit OnChange();
    }
    if (FSwitchState && FOffArea->contains(x, y)) {
        FSwitchState = false;
        update();
        accessibledisplays::checkedChanged(this);
        emit OnChange();
    }
}

void TImageSwitch::mousePressEvent(QMouseEvent *event)
{
    // Any mouse button presses the switch; only the release checks for the left button.
    const QPoint point = event->position().toPoint();
    if (areasValid())
        switchByArea(point.x(), point.y());
    else
        toggleByUser();
    // Clicking takes focus only when the switch is a Tab stop and it and its parents are shown and
    // enabled.
    if (canTakeFocus(this) && !hasFocus() && TabStop())
        setFocus(Qt::MouseFocusReason);
}

void TImageSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // OnClick needs the left button to be released inside the widget, so dragging off before
    // release cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TImageSwitch::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging with the left button held switches as the pointer crosses the areas. Without valid
    // areas, moving does nothing; there is no toggle fallback.
    if ((event->buttons() & Qt::LeftButton) && areasValid()) {
        const QPoint point = event->position().toPoint();
        switchByArea(point.x(), point.y());
    }
}

void TImageSwitch::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Whether the pointer is inside selects the highlight pictures in paintEvent.
    FMouseInside = true;
    update();
}

void TImageSwitch::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    FMouseInside = false;
    update();
}

void TImageSwitch::keyPressEvent(QKeyEvent *event)
{
    // OnKeyDown is emitted for every key, but OnKeyPress only for keys that produce text.
    emit OnKeyDown(event->key(), event->modifiers());
    if (event->key() == Qt::Key_Space)
        toggleByUser();
    if (!event->text().isEmpty())
        emit OnKeyPress(event->text());
    // The switch only looks at the key: Space too goes on to the parent.
    QWidget::keyPressEvent(event);
}

void TImageSwitch::keyReleaseEvent(QKeyEvent *event)
{
    emit OnKeyUp(event->key(), event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void TImageSwitch::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    emit OnEnter();
}

void TImageSwitch::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
    emit OnExit();
}

void TImageSwitch::paintEvent(QPaintEvent *)
{
    // Brings the click areas up to date with the size before drawing.
    followSize();
    QPainter painter(this);
    const QRect r = rect();
    // Keyboard focus highlights the same way as the pointer does.
    const bool highlighted = FMouseInside || hasFocus();
    const QPixmap &picture =
        FSwitchState ? (highlighted ? FOnMouseImage : FOnImage) : (highlighted ? FOffMouseImage : FOffImage);
    if (!picture.isNull()) {
        if (isEnabled()) {
            // The picture is stretched to the whole widget, whatever its own size.
            painter.drawPixmap(r, picture);
        } else {
            // Greyed as the style greys a disabled button's icon.
            QStyleOption option;
            option.initFrom(this);
            painter.drawPixmap(r, style()->generatedIconPixmap(QIcon::Disabled, picture, &option));
        }
        return;
    }
    // No picture for this state and highlight: a plain button face, lowered when on; disabled, a flat
    // face of the disabled button colour with faint shades.
    QPalette colours = palette();
    // Only the picture for the current state and highlight is looked at; if that one is null, the
    // plain face is drawn even when other pictures are set.
    if (!isEnabled()) {
        colours.setCurrentColorGroup(QPalette::Disabled);
        colours.setColor(QPalette::Light, colours.color(QPalette::Midlight));
        colours.setColor(QPalette::Dark, colours.color(QPalette::Mid));
        colours.setColor(QPalette::Button, displaylooks::shown(this, colours.color(QPalette::Button)));
    }
    const QBrush face = colours.brush(QPalette::Button);
    // The panel is sunken while the switch is on, with a 3 px shade.
    qDrawShadePanel(&painter, r, colours, FSwitchState, 3, &face);
}

// ----------------------------------------------------------------------------------------- TAniSwitch

TAniSwitch::TAniSwitch(QWidget *parent)
    : QWidget(parent)
{
    // The timer period starts at 50 ms; setInterval replaces it.
    FTimer.setInterval(50);
    connect(&FTimer, &QTimer::timeout, this, &TAniSwitch::TimerTick);
    // Three half steps give Steps() = 6; the switch starts at rest in the state False, at position
    // +3.
    FHalfSteps = 3;
    FOrientation = udVertical;
    FPosition = FHalfSteps;
    FSwitchState = false;
    setTabStop(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TAniSwitch::sizeHint() const
{
    // FCreatedSize is the vertical size that a subclass records in its constructor; the horizontal
    // hint swaps its sides.
    return FOrientation == udVertical ? FCreatedSize : FCreatedSize.transposed();
}

TAniSwitch::~TAniSwitch()
{
    // Stops the timer so that no tick arrives while the object is being destroyed.
    FTimer.stop();
}

uint32_t TAniSwitch::platformTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds of the steady clock cut to 32 bits, which wrap every 2^32 ms (about 49.7 days).
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TAniSwitch::setTickSource(TickSource source)
{
    // A supplied function replaces the steady clock in tickCount; an empty one brings the steady
    // clock back.
    FTickSource = std::move(source);
}

uint32_t TAniSwitch::tickCount() const
{
    return FTickSource ? FTickSource() : platformTickCount();
}

int32_t TAniSwitch::restPosition(bool state) const
{
    // True rests at -n and False at +n. With zero half steps n is taken as 1, so the two rests
    // stay distinct. For example, with 3 half steps False rests at 3 and True at -3.
    const int32_t n = FHalfSteps == 0 ? 1 : FHalfSteps;
    return state ? -n : n;
}

void TAniSwitch::setSwitchState(bool value)
{
    const bool changed = value != FSwitchState;
    FSwitchState = value;
    // Jumps straight to the new rest, with no animation and no OnChange.
    FPosition = restPosition(value);
    update();
    if (changed)
        accessibledisplays::checkedChanged(this);
}

int32_t TAniSwitch::Steps() const
{
    // With zero half steps the switch has no animation, but Steps reports 1.
    return FHalfSteps == 0 ? 1 : 2 * FHalfSteps;
}

void TAniSwitch::setSteps(int32_t value)
{
    // Values are limited to 1..10 and halved downward: 5 gives 2 half steps (Steps 4), and 1 gives
    // 0, an instant switch.
    FHalfSteps = std::clamp(value, 1, 10) / 2;
    // The position goes back to the rest of the current state, since the old one may lie outside
    // the new range.
    FPosition = restPosition(FSwitchState);
}

void TAniSwitch::setInterval(uint32_t value)
{
    // Zero becomes 1, since FInterval divides the elapsed time in TimerTick; QTimer takes an int,
    // hence the cap.
    FInterval = value == 0 ? 1 : value;
    FTimer.setInterval(int(std::min<uint32_t>(FInterval, uint32_t(std::numeric_limits<int>::max()))));
}

bool TAniSwitch::TabStop() const
{
    return focusPolicy() & Qt::TabFocus;
}

void TAniSwitch::setTabStop(bool value)
{
    // Clicks take the focus by their own rule (see mousePressEvent), so only the Tab key is Qt's.
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

void TAniSwitch::setOrientation(TUDOrientation value)
{
    // Any value other than the two orientations is ignored.
    if (value != udHorizontal && value != udVertical)
        return;
    // The shape follows when the control is long along its current axis. Only then are its sides
    // swapped, so that it stays long along the new axis.
    const bool shapeFollows =
        (FOrientation == udHorizontal && width() > height()) || (FOrientation == udVertical && width() < height());
    if (value != FOrientation && shapeFollows) {
        // While the flag is set, TLeverSwitch::followSize returns at once, so the resize made
        // under the old orientation does not rescale the lever's parts.
        FOrientationSwapping = true;
        resize(height(), width());
        FOrientationSwapping = false;
    }
    FOrientation = value;
    // Sizes that follow the extents across and along the axis see the swapped control unchanged; a
    // control whose shape did not follow (or one resized before it was shown) has new extents now.
    followSize();
    updateGeometry();
    update();
}

void TAniSwitch::press()
{
    // With no half steps, a press flips the state at once, with no timer.
    if (FHalfSteps == 0) {
        FSwitchState = !FSwitchState;
        FPosition = restPosition(FSwitchState);
        accessibledisplays::checkedChanged(this);
        emit OnChange();
        return;
    }
    if (!FTimer.isActive())
        FTimer.start();
    // Each press restarts the elapsed time that TimerTick measures from.
    FStartTick = tickCount();
    // A press during an animation adds a step; the position never leaves the range of the rests.
    FPosition = int32_t(clampTo(int64_t(FPosition) + (FSwitchState ? 1 : -1), -FHalfSteps, FHalfSteps));
}

void TAniSwitch::TimerTick()
{
    // The subtraction is unsigned 32-bit, so a counter wrap between press and tick still gives the
    // elapsed time.
    const int32_t elapsed = int32_t(tickCount() - FStartTick);
    // k counts whole intervals since the press, not since the last tick. With a 50 ms interval, k
    // is 1 at 50 ms and 2 at 100 ms, so the steps taken grow as the animation goes on; a tick that
    // comes early still moves one step.
    int64_t k = int64_t(elapsed) / int64_t(FInterval);
    if (k == 0)
        k = 1;
    const int64_t n = FHalfSteps;
    // While False, the position moves down toward -n, the rest of True; while True, it moves up
    // toward +n. For example, with n = 3 and state False, a press gives 2, and ticks carry it to
    // -3.
    FPosition = int32_t(clampTo(int64_t(FPosition) + (FSwitchState ? k : -k), -n, n));
    // Reaching either end finishes the move: the timer stops, the state flips and the position
    // settles on the new rest.
    if (std::abs(int64_t(FPosition)) == n) {
        FTimer.stop();
        FSwitchState = !FSwitchState;
        FPosition = restPosition(FSwitchState);
        accessibledisplays::checkedChanged(this);
        emit OnChange();
    }
    update();
}

void TAniSwitch::mousePressEvent(QMouseEvent *)
{
    // Any mouse button presses the switch; focus on click again depends on TabStop.
    press();
    if (canTakeFocus(this) && !hasFocus() && TabStop())
        setFocus(Qt::MouseFocusReason);
    update();
}

void TAniSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TAniSwitch::keyPressEvent(QKeyEvent *event)
{
    emit OnKeyDown(event->key(), event->modifiers());
    if (event->key() == Qt::Key_Space) {
        press();
        // Unlike a click, Space takes the focus even when the switch is not a Tab stop.
        if (canTakeFocus(this) && !hasFocus())
            setFocus(Qt::OtherFocusReason);
        update();
    }
    if (!event->text().isEmpty())
        emit OnKeyPress(event->text());
    // The switch only looks at the key: Space too goes on to the parent.
    QWidget::keyPressEvent(event);
}

void TAniSwitch::keyReleaseEvent(QKeyEvent *event)
{
    emit OnKeyUp(event->key(), event->modifiers());
    QWidget::keyReleaseEvent(event);
}

void TAniSwitch::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    emit OnEnter();
}

void TAniSwitch::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
    emit OnExit();
}

void TAniSwitch::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Entering and leaving only emit signals; nothing is repainted.
    emit OnMouseEnter();
}

void TAniSwitch::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave();
}

// --------------------------------------------------------------------------------------- TLeverSwitch

TLeverSwitch::TLeverSwitch(QWidget *parent)
    : TAniSwitch(parent)
{
    // Every colour and size can be changed later through the setters.
    FLever = lcl::toQColor(lcl::clRed);
    FPipe = lcl::toQColor(lcl::clWhite);
    FInterior = lcl::toQColor(lcl::clGray);
    FFront = lcl::toQColor(lcl::clAqua);
    FScrew = lcl::toQColor(lcl::clBlack);
    FLeverWidth = 10;
    FLeverHeight = 20;
    FPipeWidth = 5;
    FPipeHeight = 10;
    FScrewSize = 3;
    // The reference extents equal the created geometry, so the sizes above are taken at 20 x 56
    // and only scale once the control is resized.
    FReferenceAcross = 20;
    FReferenceAlong = 56;
    setGeometry(0, 0, 20, 56);
    // Recorded after setGeometry, so sizeHint gives 20 x 56 when vertical.
    FCreatedSize = size();
}

void TLeverSwitch::setLever(const QColor &value)
{
    FLever = value;
    update();
}

void TLeverSwitch::setPipe(const QColor &value)
{
    FPipe = value;
    update();
}

void TLeverSwitch::setInterior(const QColor &value)
{
    FInterior = value;
    update();
}

void TLeverSwitch::setFront(const QColor &value)
{
    FFront = value;
    update();
}

void TLeverSwitch::setScrew(const QColor &value)
{
    FScrew = value;
    update();
}

int32_t TLeverSwitch::LeverWidth() const
{
    syncSize();
    return FLeverWidth;
}

int32_t TLeverSwitch::LeverHeight() const
{
    syncSize();
    return FLeverHeight;
}

int32_t TLeverSwitch::PipeWidth() const
{
    syncSize();
    return FPipeWidth;
}

int32_t TLeverSwitch::PipeHeight() const
{
    syncSize();
    return FPipeHeight;
}

int32_t TLeverSwitch::ScrewSize() const
{
    syncSize();
    return FScrewSize;
}

void TLeverSwitch::setLeverWidth(int32_t value)
{
    // Any pending rescale runs first, so the new value belongs to the current size and is not
    // scaled again afterwards.
    followSize();
    FLeverWidth = pixelSize(value);
    update();
}

void TLeverSwitch::setLeverHeight(int32_t value)
{
    followSize();
    FLeverHeight = pixelSize(value);
    update();
}

void TLeverSwitch::setPipeWidth(int32_t value)
{
    followSize();
    FPipeWidth = pixelSize(value);
    update();
}

void TLeverSwitch::setPipeHeight(int32_t value)
{
    followSize();
    FPipeHeight = pixelSize(value);
    update();
}

void TLeverSwitch::setScrewSize(int32_t value)
{
    followSize();
    FScrewSize = pixelSize(value);
    update();
}

// Across the axis: the width when vertical and the height when horizontal; alongExtent is the
// other side.
int TLeverSwitch::acrossExtent() const
{
    return Orientation() == udVertical ? width() : height();
}

int TLeverSwitch::alongExtent() const
{
    return Orientation() == udVertical ? height() : width();
}

// Widths and the screw size scale with the extent across the axis, and heights with the extent
// along it. For example, a lever width of 10 at 20 across becomes 15 at 30 across.
void TLeverSwitch::followSize()
{
    if (orientationSwapping())
        return;
    const int across = acrossExtent();
    const int along = alongExtent();
    if (across == FReferenceAcross && along == FReferenceAlong)
        return;
    if (FReferenceAcross > 0) {
        FLeverWidth = pixelSize(int64_t(FLeverWidth) * across / FReferenceAcross);
        FPipeWidth = pixelSize(int64_t(FPipeWidth) * across / FReferenceAcross);
        FScrewSize = pixelSize(int64_t(FScrewSize) * across / FReferenceAcross);
    }
    if (FReferenceAlong > 0) {
        FLeverHeight = pixelSize(int64_t(FLeverHeight) * along / FReferenceAlong);
        FPipeHeight = pixelSize(int64_t(FPipeHeight) * along / FReferenceAlong);
    }
    FReferenceAcross = across;
    FReferenceAlong = along;
    update();
}

void TLeverSwitch::resizeEvent(QResizeEvent *)
{
    followSize();
}

LeverFigure TLeverSwitch::figure() const
{
    syncSize();
    const int64_t w = width();
    const int64_t h = height();
    const int64_t cx = w / 2;
    const int64_t cy = h / 2;
    const int64_t lw = FLeverWidth;
    const int64_t lh = FLeverHeight;
    const int64_t pw = FPipeWidth;
    const int64_t ph = FPipeHeight;
    const int64_t ss = FScrewSize;
    const int64_t n = HalfSteps();
    const int64_t p = Position();

    // Extents of the stem (a..b) and the knob (c..d) along the axis, from the centre, positive toward
    // the rest of the state False.
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    int64_t d = 0;
    // With no half steps the position is ±1, so the parts sit at a rest: the stem runs ph from the
    // centre and the knob starts at 4/5 of it.
    if (n == 0) {
        a = 0;
        b = ph * p;
        c = (4 * ph * p) / 5;
        d = c + lh * p;
    } else if (p >= 0) {
        // At the rest (p = n) both widths shrink to 0, so the stem runs from the centre to ph and
        // the knob from 4ph/5 to 4ph/5 + lh. At p = 0 the stem is a centred pw square and the knob
        // a centred lw circle, the lever seen end on. With the defaults at rest, vertical, the
        // stem spans 28..38 and the knob 36..56 of a 56 px height.
        const int64_t stemWidth = pw - (pw * p) / n;
        const int64_t knobWidth = lw - (lw * p) / n;
        const int64_t k = ((4 * ph * p) / 5) / n;
        a = -(stemWidth / 2);
        b = stemWidth / 2 + (ph * p) / n;
        c = k - knobWidth / 2;
        d = k + (lh * p) / n + knobWidth / 2;
    } else {
        // The mirror of the branch above, for the half of the travel toward the rest of True.
        const int64_t stemWidth = pw + (pw * p) / n;
        const int64_t knobWidth = lw + (lw * p) / n;
        const int64_t k = ((4 * ph * p) / 5) / n;
        a = stemWidth / 2;
        b = (ph * p) / n - stemWidth / 2;
        c = k + knobWidth / 2;
        d = k + (lh * p) / n - knobWidth / 2;
    }

    auto box = [](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        return CornerBox{int(x1), int(y1), int(x2), int(y2)};
    };
    LeverFigure figure;
    // The screw ring is drawn only for a non-zero screw size, and its width is that size.
    figure.ring = ss != 0;
    figure.ringWidth = int(ss);
    if (Orientation() == udVertical) {
        // A circle of the widget's width, centred on the middle of its length and inset by half
        // the ring so that a centred pen stays inside. With the defaults this is 1..19 across and
        // 19..37 along.
        figure.plate = box(ss / 2, cy - cx + ss / 2, w - ss / 2, cy + cx - ss / 2);
        // The slot is 1.2 stem widths across and the plate's length less 2.5 ring widths.
        figure.slot = box(cx - (6 * pw) / 10, cy - cx + (5 * ss) / 4, cx + (6 * pw) / 10, cy + cx - (5 * ss) / 4);
        figure.stem = box(cx - pw / 2, cy + a, cx + pw / 2, cy + b);
        // The stem's corner radii give it round ends: half its width across and half the pipe
        // height along.
        figure.stemRadiusX = int(pw / 2);
        figure.stemRadiusY = int(ph / 2);
        figure.knob = box(cx - lw / 2, cy + c, cx + lw / 2, cy + d);
    } else {
        figure.plate = box(cx - cy + ss / 2, ss / 2, cx + cy - ss / 2, h - ss / 2);
        figure.slot = box(cx - cy + (5 * ss) / 4, cy - (6 * pw) / 10, cx + cy - (5 * ss) / 4, cy + (6 * pw) / 10);
        figure.stem = box(cx + a, cy - pw / 2, cx + b, cy + pw / 2);
        figure.stemRadiusX = int(ph / 2);
        figure.stemRadiusY = int(pw / 2);
        figure.knob = box(cx + c, cy - lw / 2, cx + d, cy + lw / 2);
    }
    return figure;
}

void TLeverSwitch::paintEvent(QPaintEvent *event)
{
    const LeverFigure shapes = figure();
    QPainter painter(this);
    auto shown = [this](const QColor &colour) { return displaylooks::shown(this, colour); };
    const QRect visible = event->rect();

    const QRectF plate = shapes.plate.rectF();
    const QRectF slot = shapes.slot.rectF();
    const QRectF stem = shapes.stem.rectF();
    const QRectF knob = shapes.knob.rectF();
    // Any oversized part switches all four parts to row-by-row filling within the repaint
    // rectangle.
    if (isLarge(plate) || isLarge(slot) || isLarge(stem) || isLarge(knob)) {
        // The ring is a pen of its width centred on the plate's outline.
        if (shapes.ring) {
            const double half = std::abs(shapes.ringWidth) / 2.0;
            const QRectF outer = plate.adjusted(-half, -half, half, half);
            // An outer ellipse in the screw colour, with an inner one in the front colour on top,
            // leaves a band of the ring's width centred on the plate's outline.
            fillRoundedWithin(painter, outer, outer.width() / 2.0, outer.height() / 2.0, visible, shown(FScrew));
            const QRectF inner = plate.adjusted(half, half, -half, -half);
            if (inner.isValid())
                fillRoundedWithin(painter, inner, inner.width() / 2.0, inner.height() / 2.0, visible, shown(FFront));
        } else {
            fillRoundedWithin(painter, plate, plate.width() / 2.0, plate.height() / 2.0, visible, shown(FFront));
        }
        fillRoundedWithin(painter, slot, slot.width() / 2.0, slot.height() / 2.0, visible, shown(FInterior));
        fillRoundedWithin(painter, stem, shapes.stemRadiusX, shapes.stemRadiusY, visible, shown(FPipe));
        fillRoundedWithin(painter, knob, knob.width() / 2.0, knob.height() / 2.0, visible, shown(FLever));
    } else {
        // The same ring as a pen of its width, which a painter centres on the outline.
        if (shapes.ring)
            painter.setPen(QPen(shown(FScrew), std::abs(shapes.ringWidth)));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(shown(FFront));
        painter.drawEllipse(plate);

        // The parts are painted in order (plate, slot, stem, knob), each over the ones before it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown(FInterior));
        painter.drawEllipse(slot);

        painter.setBrush(shown(FPipe));
        painter.drawRoundedRect(stem, shapes.stemRadiusX, shapes.stemRadiusY, Qt::AbsoluteSize);

        painter.setBrush(shown(FLever));
        painter.drawEllipse(knob);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        option.backgroundColor = palette().color(QPalette::Button);
        // The focus frame covers the whole widget and is drawn over the lever.
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// ------------------------------------------------------------------------------------ TPushPullSwitch

TPushPullSwitch::TPushPullSwitch(QWidget *parent)
    : TAniSwitch(parent)
{
    FTopColor = lcl::toQColor(lcl::clBlue);
    FBottomColor = lcl::toQColor(0xFF9F9F);
    FSideColor = lcl::toQColor(lcl::clGray);
    FTopSideColor = lcl::toQColor(0xFFDDDD);
    FBottomSideColor = lcl::toQColor(0x550000);
    FBoardColor = lcl::toQColor(lcl::clWhite);
    FPushHeight = 5;
    FPullHeight = 12;
    FBoardWidth = 4;
    FTopWidth = 2;
    FBottomWidth = 0;
    // 4 / 2 + 12 + 20 = 34 across and 4 + 60 = 64 along: the board, the pull reach and room for
    // the button.
    setGeometry(0, 0, FBoardWidth / 2 + FPullHeight + 20, FBoardWidth + 60);
    FCreatedSize = size();
}

void TPushPullSwitch::setTopColor(const QColor &value)
{
    FTopColor = value;
    update();
}

void TPushPullSwitch::setBottomColor(const QColor &value)
{
    FBottomColor = value;
    update();
}

void TPushPullSwitch::setSideColor(const QColor &value)
{
    FSideColor = value;
    update();
}

void TPushPullSwitch::setTopSideColor(const QColor &value)
{
    FTopSideColor = value;
    update();
}

void TPushPullSwitch::setBottomSideColor(const QColor &value)
{
    FBottomSideColor = value;
    update();
}

void TPushPullSwitch::setBoardColor(const QColor &value)
{
    FBoardColor = value;
    update();
}

void TPushPullSwitch::setPushHeight(int32_t value)
{
    FPushHeight = pixelSize(value);
    update();
}

void TPushPullSwitch::setPullHeight(int32_t value)
{
    // The sign of PullHeight picks the side the button reaches to, mirrored when negative; its
    // magnitude, within the widget extent, is the reach.
    FPullHeight = std::clamp(value, -MaxExtent, MaxExtent);
    update();
}

void TPushPullSwitch::setBoardWidth(int32_t value)
{
    FBoardWidth = pixelSize(value);
    update();
}

void TPushPullSwitch::setTopWidth(int32_t value)
{
    FTopWidth = pixelSize(value);
    update();
}

void TPushPullSwitch::setBottomWidth(int32_t value)
{
    FBottomWidth = pixelSize(value);
    update();
}

PushPullFigure TPushPullSwitch::figure() const
{
    // The figure is worked out for the vertical orientation with the knob reaching left (a positive
    // PullHeight): w is the extent across the board, h the extent along it. It is then mirrored for a
    // negative PullHeight and turned for the horizontal orientation.
    const bool vertical = Orientation() == udVertical;
    const bool mirrored = FPullHeight < 0;
    const int64_t w = vertical ? width() : height();
    const int64_t h = vertical ? height() : width();
    // Zero half steps count as 1 here, so the divisions below never divide by zero.
    const int64_t n = HalfSteps() == 0 ? 1 : HalfSteps();
    const int64_t p = Position();
    const int64_t bw = FBoardWidth;
    const int64_t puh = FPushHeight;
    const int64_t plh = std::abs(int64_t(FPullHeight));
    const int64_t tw = FTopWidth;
    const int64_t btw = FBottomWidth;
    const int64_t cy = h / 2;

    PushPullFigure figure;

    // Face colours: the upper face goes from half the top colour (rest of False) to the full top
    // colour (rest of True); the lower face from the top colour to the bottom colour.
    auto channel = [](int64_t value) { return int(std::clamp<int64_t>(value, 0, 255)); };
    // With a top channel of 255 and n = 3, upper gives 127 at p = 3, 191 at p = 0 and 255 at p =
    // -3; lower gives the top channel at p = 3 and the bottom channel at p = -3. Results are kept
    // within 0..255.
    auto upper = [&](int64_t top) { return channel(((3 * n - p) * top / n) / 4); };
    auto lower = [&](int64_t top, int64_t bottom) {
        return channel((bottom * (n - p) / n) / 2 + (top * (n + p) / n) / 2);
    };
    figure.upperColor = QColor(upper(FTopColor.red()), upper(FTopColor.green()), upper(FTopColor.blue()));
    figure.lowerColor =
        QColor(lower(FTopColor.red(), FBottomColor.red()), lower(FTopColor.green(), FBottomColor.green()),
               lower(FTopColor.blue(), FBottomColor.blue()));

    // Tilt of the two halves. A half with no room (radius 0) does not tilt.
    const int64_t rb = h / 2 - btw - bw;
    const int64_t rt = h / 2 - tw - bw;
    // The ratio is limited to -1..1 so that asin stays defined when the reach exceeds the radius.
    auto ratio = [&](int64_t r) { return r == 0 ? 0.0 : std::clamp(double(plh) / double(r), -1.0, 1.0); };
    // f runs from 0 at the rest of False to 1 at the rest of True. At False the lower half is
    // upright and the upper half fully tilted, and at True the other way round.
    const double f = (double(n - p) / double(n)) * 0.5;
    const double alphaB = std::asin(ratio(rb)) * f;
    const double alphaT = std::asin(ratio(rt)) * (1.0 - f);
    auto nearest = [](double x) { return int64_t(std::nearbyint(x)); };
    // e is how far a tilted edge moves across, and h is how far the half reaches along from the
    // centre. With the defaults at the rest of False: rb = 28, rt = 26, the lower half is upright
    // (eb = 0, hb = 28) and the upper half has et = 12 and ht = 15.
    const int64_t eb = nearest(double(rb) * std::sin(alphaB));
    const int64_t hb = nearest(double(rb) * std::cos(2 * alphaB));
    const int64_t et = nearest(double(rt) * std::sin(alphaT));
    const int64_t ht = nearest(double(rt) * std::cos(2 * alphaT));
    // base is where the faces meet the side: the far edge less the board and the push height (25
    // with the defaults).
    const int64_t base = w - bw - puh;
    const int64_t xb = base - eb;
    const int64_t xt = base - et;

    auto point = [&](int64_t x, int64_t y) {
        // Mirroring flips the across coordinate about the width, and the horizontal form then
        // swaps the two coordinates.
        if (mirrored)
            x = w - x;
        return vertical ? QPoint(int(x), int(y)) : QPoint(int(y), int(x));
    };

    figure.board = bw != 0;
    figure.boardPenWidth = int(bw);
    {
        // The board is a pen of width bw centred on this rectangle, so it is inset by half a pen
        // on each side; when mirrored, the ends are exchanged so that x1 stays below x2.
        int64_t x1 = bw / 2 + plh + puh;
        int64_t x2 = w - bw / 2;
        if (mirrored)
            std::tie(x1, x2) = std::make_pair(w - x2, w - x1);
        const int64_t y1 = bw / 2;
        const int64_t y2 = h - bw / 2;
        figure.boardRect =
            vertical ? CornerBox{int(x1), int(y1), int(x2), int(y2)} : CornerBox{int(y1), int(x1), int(y2), int(x2)};
    }

    // The side joins the board's far edge to the tips of both faces; the faces run from the reach
    // plh to base.
    figure.side =
        QPolygon({point(w - bw, bw), point(w - bw, h - bw), point(xb, cy + hb), point(base, cy), point(xt, cy - ht)});
    figure.lowerFace = QPolygon({point(plh, cy), point(base, cy), point(xb, cy + hb), point(plh - eb, cy + hb)});
    figure.upperFace = QPolygon({point(plh, cy), point(base, cy), point(xt, cy - ht), point(plh - et, cy - ht)});
    // The top and bottom sides close the gaps between the board's inner edge and the outer edges
    // of the faces.
    figure.topSide =
        QPolygon({point(bw + plh + puh, bw), point(w - bw, bw), point(xt, cy - ht), point(plh - et, cy - ht)});
    figure.bottomSide =
        QPolygon({point(bw + plh + puh, h - bw), point(w - bw, h - bw), point(xb, cy + hb), point(plh - eb, cy + hb)});
    return figure;
}

void TPushPullSwitch::paintEvent(QPaintEvent *)
{
    const PushPullFigure shapes = figure();
    QPainter painter(this);

    auto shown = [this](const QColor &colour) { return displaylooks::shown(this, colour); };
    if (shapes.board) {
        // A mitre join keeps the board's corners square.
        QPen pen(shown(FBoardColor), std::abs(shapes.boardPenWidth));
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(shapes.boardRect.rectF());
    }

    painter.setPen(Qt::NoPen);
    // The polygons are drawn in this order, each over the ones before it: side, lower face, upper
    // face, top side, bottom side.
    const std::pair<const QPolygon *, QColor> polygons[] = {
        {&shapes.side, FSideColor},
        {&shapes.lowerFace, shapes.lowerColor},
        {&shapes.upperFace, shapes.upperColor},
        {&shapes.topSide, FTopSideColor},
        {&shapes.bottomSide, FBottomSideColor},
    };
    for (const auto &[polygon, colour] : polygons) {
        painter.setBrush(shown(colour));
        painter.drawPolygon(*polygon);
    }
}
