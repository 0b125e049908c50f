#pragma once

#include "controls/ControlsExport.h"

#include <QColor>
#include <QPixmap>
#include <QPolygon>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace accessibledisplays {
struct SwitchActions;
}

// Switch controls: an image switch with optional hot areas, and two animated switches (a toggle lever
// and a push-pull knob) that share their state machine in TAniSwitch.
//
// Setters are named set<Property> so that forms compiled by uic can set every property. The values
// the constructors give are the properties' defaults: the form designer writes only what differs.
//
// Sizes that follow the control's size (the image switch's areas, the lever's five sizes) are brought
// up to date whenever the control gets a resize event and, for a control that is not shown yet and so
// gets its resize event only when it is shown, whenever one of those values is read or written, the
// control is clicked or painted. A value written after a resize therefore always refers to the size
// the control has at that moment.

// A rectangle given by its corner coordinates as the drawing routines of the switches compute them:
// (x1, y1) to (x2, y2), the second corner just outside the shape. Either pair may be the wrong way
// round; rectF() puts it in order.
struct CornerBox
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    QRectF rectF() const { return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(); }
    friend bool operator==(const CornerBox &, const CornerBox &) = default;
};

// Hot area of an image switch, in control pixels. Valid when Left < Right and Top < Bottom; a point
// (x, y) lies in it when Left <= x < Right and Top <= y < Bottom. All four are 0 after creation.
class KARDIMO_CONTROLS_EXPORT TArea : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Right READ Right WRITE setRight)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Bottom READ Bottom WRITE setBottom)

public:
    explicit TArea(QObject *parent = nullptr);

    int32_t Left() const;
    int32_t Right() const;
    int32_t Top() const;
    int32_t Bottom() const;
    void setLeft(int32_t value);
    void setRight(int32_t value);
    void setTop(int32_t value);
    void setBottom(int32_t value);

    // Copies the four values of another area (the area objects of a switch are never replaced).
    void assign(const TArea &other);

    bool isValid() const;
    bool contains(int x, int y) const;

    // The area as a rectangle (x = Left, y = Top, width = Right - Left, height = Bottom - Top) and back.
    // Any 32-bit values; rescaled with the switch, they are kept within 32 bits.
    QRect toRect() const;
    void setRect(const QRect &rect);

private:
    friend class TImageSwitch;
    void touch() const;

    int32_t FLeft = 0;
    int32_t FRight = 0;
    int32_t FTop = 0;
    int32_t FBottom = 0;
    // Set by the owning switch: brings the values up to the control's current size before any access.
    std::function<void()> FBeforeAccess;
};

// Two-state switch toggled by mouse or Space, showing one of four pictures (one per state, each with a
// variant for "mouse inside or focused"), or a plain 3-D button face when that picture is empty.
// With both hot areas valid, a click or a drag with the left button in OnArea switches on and in
// OffArea switches off.
class KARDIMO_CONTROLS_EXPORT TImageSwitch : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap OnImage READ OnImage WRITE setOnImage)
    Q_PROPERTY(QPixmap OffImage READ OffImage WRITE setOffImage)
    Q_PROPERTY(QPixmap OnMouseImage READ OnMouseImage WRITE setOnMouseImage)
    Q_PROPERTY(QPixmap OffMouseImage READ OffMouseImage WRITE setOffMouseImage)
    Q_PROPERTY(bool SwitchState READ SwitchState WRITE setSwitchState)
    Q_PROPERTY(QRect OnArea READ OnAreaRect WRITE setOnArea)
    Q_PROPERTY(QRect OffArea READ OffAreaRect WRITE setOffArea)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)

public:
    explicit TImageSwitch(QWidget *parent = nullptr);
    ~TImageSwitch() override;

    // The size of its largest picture (a new switch's size without one); a layout neither stretches nor
    // squeezes it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QPixmap OnImage() const { return FOnImage; }
    QPixmap OffImage() const { return FOffImage; }
    QPixmap OnMouseImage() const { return FOnMouseImage; }
    QPixmap OffMouseImage() const { return FOffMouseImage; }
    // Each of the four takes a copy of the picture and gives the control the picture's size (an
    // empty picture: the smallest size, 5 x 5), whichever state the picture belongs to.
    void setOnImage(const QPixmap &picture);
    void setOffImage(const QPixmap &picture);
    void setOnMouseImage(const QPixmap &picture);
    void setOffMouseImage(const QPixmap &picture);

    bool SwitchState() const { return FSwitchState; }
    // A program write: never fires OnChange.
    void setSwitchState(bool value);

    // The switch's own area objects; their values may be changed in place.
    TArea *OnArea() const { return FOnArea; }
    TArea *OffArea() const { return FOffArea; }
    QRect OnAreaRect() const { return FOnArea->toRect(); }
    QRect OffAreaRect() const { return FOffArea->toRect(); }
    void setOnArea(const QRect &rect) { FOnArea->setRect(rect); }
    void setOffArea(const QRect &rect) { FOffArea->setRect(rect); }

    bool TabStop() const;
    void setTabStop(bool value);

    bool MouseInside() const { return FMouseInside; }

signals:
    // Fired after every change of state made by the user.
    void OnChange();
    void OnClick();
    void OnEnter();
    void OnExit();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnKeyPress(const QString &text);
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Assistive tools toggle the switch as Space does.
    friend struct accessibledisplays::SwitchActions;
    void setPicture(QPixmap &target, const QPixmap &picture);
    void toggleByUser();
    void switchByArea(int x, int y);
    bool areasValid() const;
    // Rescales the areas from the reference size to the current size.
    void followSize();

    QPixmap FOnImage;
    QPixmap FOffImage;
    QPixmap FOnMouseImage;
    QPixmap FOffMouseImage;
    bool FSwitchState = false;
    TArea *FOnArea = nullptr;
    TArea *FOffArea = nullptr;
    bool FMouseInside = false;
    // The size to which the areas' values currently refer.
    int FReferenceWidth = 20;
    int FReferenceHeight = 40;
};

// Base of the animated switches: the state, the animation position, the timer and the tick arithmetic,
// mouse, Space and focus handling, and the orientation. Descendants draw.
//
// Steps is kept halved as N (0..5). The position P runs from +N (rest of the state False) to -N (rest
// of True); with N = 0 the rests are +1 and -1 and a press toggles at once. A press with N > 0 starts
// the timer and moves P one step; every tick moves P by the number of whole intervals elapsed since the
// press (so the movement accelerates), and reaching the other rest ends the animation with the toggle
// and one OnChange.
class KARDIMO_CONTROLS_EXPORT TAniSwitch : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TUDOrientation Orientation READ Orientation WRITE setOrientation)
    Q_PROPERTY(bool SwitchState READ SwitchState WRITE setSwitchState)
    Q_PROPERTY(int Steps READ Steps WRITE setSteps)
    Q_PROPERTY(uint Interval READ Interval WRITE setInterval)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)

public:
    // Stored as an int, so that a value outside the two is no undefined value: the setter ignores it.
    enum TUDOrientation : int { udHorizontal = 0, udVertical = 1 };
    Q_ENUM(TUDOrientation)

    // The millisecond tick count the animation measures with.
    using TickSource = std::function<uint32_t()>;

    explicit TAniSwitch(QWidget *parent = nullptr);
    ~TAniSwitch() override;

    // The size a new switch of the class has, turned with the orientation; a layout neither stretches
    // nor squeezes it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    TUDOrientation Orientation() const { return FOrientation; }
    // Turning a control whose shape follows the current orientation swaps its width and height. A value
    // that is neither orientation is ignored.
    void setOrientation(TUDOrientation value);

    bool SwitchState() const { return FSwitchState; }
    // A program write: jumps to the rest position of the state, never fires OnChange, and leaves a
    // running animation running.
    void setSwitchState(bool value);

    // 2 * N, or 1 when N = 0.
    int32_t Steps() const;
    // Limited to 1..10 and halved; P moves to the rest of the current state. Does not repaint.
    void setSteps(int32_t value);

    uint32_t Interval() const { return FInterval; }
    // 0 is taken as 1.
    void setInterval(uint32_t value);

    bool TabStop() const;
    void setTabStop(bool value);

    // The animation's inner state, for descendants' drawing.
    int32_t HalfSteps() const { return FHalfSteps; }
    int32_t Position() const { return FPosition; }
    bool Animating() const { return FTimer.isActive(); }

    // Replaces the tick count (an empty function restores the platform's).
    void setTickSource(TickSource source);
    // The platform's millisecond tick count, wrapping at 2^32.
    static uint32_t platformTickCount();

public slots:
    // The timer's event.
    void TimerTick();

signals:
    // Fired when the state has changed by user action.
    void OnChange();
    void OnClick();
    void OnEnter();
    void OnExit();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnKeyPress(const QString &text);
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    // The size of a new switch of the class, upright (udVertical); set by the classes' constructors.
    QSize FCreatedSize;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // True while setOrientation swaps the control's width and height.
    bool orientationSwapping() const { return FOrientationSwapping; }
    // Hook for descendants whose sizes follow the control's: brings them up to the current size.
    virtual void followSize() {}

private:
    // Assistive tools toggle the switch as Space does.
    friend struct accessibledisplays::SwitchActions;
    void press();
    int32_t restPosition(bool state) const;
    uint32_t tickCount() const;

    QTimer FTimer;
    TickSource FTickSource;
    TUDOrientation FOrientation = udVertical;
    bool FSwitchState = false;
    int32_t FHalfSteps = 3;
    int32_t FPosition = 3;
    uint32_t FInterval = 50;
    uint32_t FStartTick = 0;
    bool FOrientationSwapping = false;
};

// The shapes of a lever switch for its current size, sizes and position, in drawing order.
struct LeverFigure
{
    bool ring = false; // the plate is ringed in the Screw colour (ScrewSize > 0)
    int ringWidth = 0;
    CornerBox plate; // ellipse
    CornerBox slot;  // ellipse
    CornerBox stem;  // rounded rectangle
    int stemRadiusX = 0;
    int stemRadiusY = 0;
    CornerBox knob; // ellipse
};

// A toggle lever in a round front plate. State False points down (vertical) or right (horizontal).
class KARDIMO_CONTROLS_EXPORT TLeverSwitch : public TAniSwitch
{
    Q_OBJECT
    Q_PROPERTY(QColor Lever READ Lever WRITE setLever)
    Q_PROPERTY(QColor Pipe READ Pipe WRITE setPipe)
    Q_PROPERTY(QColor Interior READ Interior WRITE setInterior)
    Q_PROPERTY(QColor Front READ Front WRITE setFront)
    Q_PROPERTY(QColor Screw READ Screw WRITE setScrew)
    Q_PROPERTY(int LeverWidth READ LeverWidth WRITE setLeverWidth)
    Q_PROPERTY(int LeverHeight READ LeverHeight WRITE setLeverHeight)
    Q_PROPERTY(int PipeWidth READ PipeWidth WRITE setPipeWidth)
    Q_PROPERTY(int PipeHeight READ PipeHeight WRITE setPipeHeight)
    Q_PROPERTY(int ScrewSize READ ScrewSize WRITE setScrewSize)
    Q_PROPERTY(bool SwitchState READ SwitchState WRITE setSwitchState)

public:
    explicit TLeverSwitch(QWidget *parent = nullptr);

    QColor Lever() const { return FLever; }
    QColor Pipe() const { return FPipe; }
    QColor Interior() const { return FInterior; }
    QColor Front() const { return FFront; }
    QColor Screw() const { return FScrew; }
    void setLever(const QColor &value);
    void setPipe(const QColor &value);
    void setInterior(const QColor &value);
    void setFront(const QColor &value);
    void setScrew(const QColor &value);

    // Pixels. They follow the control's extents across the switch's axis (LeverWidth, PipeWidth,
    // ScrewSize) and along it (LeverHeight, PipeHeight): every change of an extent, by a resize or by
    // a change of orientation that does not swap the control's width and height, scales them from the
    // extents they referred to before (integer arithmetic, truncated). Each is 0..16777215, the largest
    // widget extent (a write or a scaling beyond is clamped).
    int32_t LeverWidth() const;
    int32_t LeverHeight() const;
    int32_t PipeWidth() const;
    int32_t PipeHeight() const;
    int32_t ScrewSize() const;
    void setLeverWidth(int32_t value);
    void setLeverHeight(int32_t value);
    void setPipeWidth(int32_t value);
    void setPipeHeight(int32_t value);
    void setScrewSize(int32_t value);

    LeverFigure figure() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void followSize() override;

private:
    void syncSize() const { const_cast<TLeverSwitch *>(this)->followSize(); }
    int acrossExtent() const;
    int alongExtent() const;

    QColor FLever;
    QColor FPipe;
    QColor FInterior;
    QColor FFront;
    QColor FScrew;
    int32_t FLeverWidth = 10;
    int32_t FLeverHeight = 20;
    int32_t FPipeWidth = 5;
    int32_t FPipeHeight = 10;
    int32_t FScrewSize = 3;
    // The extents across and along the switch's axis to which the five sizes refer.
    int FReferenceAcross = 20;
    int FReferenceAlong = 56;
};

// The shapes of a push-pull switch for its current size, sizes and position, in drawing order.
struct PushPullFigure
{
    bool board = false; // the board's frame is drawn (BoardWidth != 0)
    int boardPenWidth = 0;
    CornerBox boardRect;
    QPolygon side;       // SideColor
    QPolygon lowerFace;  // lowerColor
    QPolygon upperFace;  // upperColor
    QPolygon topSide;    // TopSideColor
    QPolygon bottomSide; // BottomSideColor
    QColor upperColor;
    QColor lowerColor;
};

// A knob on a board seen from the side: as the switch moves, one half of the knob tilts out of the
// board while the other lies flat, the faces shaded with the position.
class KARDIMO_CONTROLS_EXPORT TPushPullSwitch : public TAniSwitch
{
    Q_OBJECT
    Q_PROPERTY(QColor TopColor READ TopColor WRITE setTopColor)
    Q_PROPERTY(QColor BottomColor READ BottomColor WRITE setBottomColor)
    Q_PROPERTY(QColor SideColor READ SideColor WRITE setSideColor)
    Q_PROPERTY(QColor TopSideColor READ TopSideColor WRITE setTopSideColor)
    Q_PROPERTY(QColor BottomSideColor READ BottomSideColor WRITE setBottomSideColor)
    Q_PROPERTY(QColor BoardColor READ BoardColor WRITE setBoardColor)
    Q_PROPERTY(int PushHeight READ PushHeight WRITE setPushHeight)
    Q_PROPERTY(int PullHeight READ PullHeight WRITE setPullHeight)
    Q_PROPERTY(int BoardWidth READ BoardWidth WRITE setBoardWidth)
    Q_PROPERTY(int TopWidth READ TopWidth WRITE setTopWidth)
    Q_PROPERTY(int BottomWidth READ BottomWidth WRITE setBottomWidth)
    Q_PROPERTY(bool SwitchState READ SwitchState WRITE setSwitchState)

public:
    explicit TPushPullSwitch(QWidget *parent = nullptr);

    QColor TopColor() const { return FTopColor; }
    QColor BottomColor() const { return FBottomColor; }
    QColor SideColor() const { return FSideColor; }
    QColor TopSideColor() const { return FTopSideColor; }
    QColor BottomSideColor() const { return FBottomSideColor; }
    QColor BoardColor() const { return FBoardColor; }
    // Pixels, 0..16777215 (the largest widget extent; a write beyond is clamped), PullHeight
    // -16777215..16777215 (its sign chooses the side).
    int32_t PushHeight() const { return FPushHeight; }
    int32_t PullHeight() const { return FPullHeight; }
    int32_t BoardWidth() const { return FBoardWidth; }
    int32_t TopWidth() const { return FTopWidth; }
    int32_t BottomWidth() const { return FBottomWidth; }
    void setTopColor(const QColor &value);
    void setBottomColor(const QColor &value);
    void setSideColor(const QColor &value);
    void setTopSideColor(const QColor &value);
    void setBottomSideColor(const QColor &value);
    void setBoardColor(const QColor &value);
    void setPushHeight(int32_t value);
    void setPullHeight(int32_t value);
    void setBoardWidth(int32_t value);
    void setTopWidth(int32_t value);
    void setBottomWidth(int32_t value);

    PushPullFigure figure() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor FTopColor;
    QColor FBottomColor;
    QColor FSideColor;
    QColor FTopSideColor;
    QColor FBottomSideColor;
    QColor FBoardColor;
    int32_t FPushHeight = 5;
    int32_t FPullHeight = 12;
    int32_t FBoardWidth = 4;
    int32_t FTopWidth = 2;
    int32_t FBottomWidth = 0;
};
