#pragma once

#include "controls/ControlsExport.h"

#include <QColor>
#include <QWidget>
#include <cstdint>

// What the plain and the shaded gauge share: the six properties (after the frame colour, Color), their
// accessors and the paint hook. Every write stores the value unconditionally and asks for a repaint.
class KARDIMO_CONTROLS_EXPORT TCustomGauge : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(int Progress READ Progress WRITE setProgress)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(bool TextVisible READ TextVisible WRITE setTextVisible)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)

public:
    // The write accessors under the names that compiled forms call.
    void setColor(const QColor &value) { SetColor(value); }
    void setProgress(int value) { SetProgress(value); }
    void setMaxValue(int value) { SetMaxValue(value); }
    void setMinValue(int value) { SetMinValue(value); }
    void setTextVisible(bool value) { SetTextVisible(value); }
    void setForeColor(const QColor &value) { SetForeColor(value); }
    void setBackColor(const QColor &value) { SetBackColor(value); }

public:
    // Each of the three takes any 32-bit value (the arithmetic of the paint is 64-bit).
    int32_t Progress() const { return FProgress; }
    int32_t MaxValue() const { return FMaxValue; }
    int32_t MinValue() const { return FMinValue; }
    bool TextVisible() const { return FTextVisible; }
    QColor ForeColor() const { return FForeColor; }
    QColor BackColor() const { return FBackColor; }
    // Frame colour and the source of the text background.
    QColor Color() const { return FColor; }

    void SetProgress(int32_t value);
    void SetMaxValue(int32_t value);
    void SetMinValue(int32_t value);
    void SetTextVisible(bool value);
    void SetForeColor(const QColor &value);
    void SetBackColor(const QColor &value);
    void SetColor(const QColor &value);

    // Paints at once (the blocking loops that move the gauge call this after SetProgress).
    void Repaint() { repaint(); }

    // A new gauge's size; in a layout it takes the width it is given and keeps its height.
    QSize sizeHint() const override;
    // The frame round the widest percentage text a full bar shows.
    QSize minimumSizeHint() const override;

signals:
    // Runs first in every paint; the gauge draws over what its handler drew.
    void OnPaint(QPainter &painter);

protected:
    explicit TCustomGauge(QWidget *parent);

    static constexpr QSize CreatedSize{200, 40};

    // The one-pixel frame in Color around the whole control.
    void DrawFrame(QPainter &painter) const;
    // Columns of the bar, Progress clamped to the range (lower bound first); an empty range is repaired to
    // MaxValue = MinValue + 1 first, and stays so (MinValue = MaxValue - 1 where MinValue is the largest
    // 32-bit value, which has no successor). Every 32-bit value of the three is drawn.
    int64_t BarWidth();
    // The percentage of the unclamped Progress with "%" (call after BarWidth, which repairs the range).
    QString PercentText() const;

    int32_t FProgress = 0;
    int32_t FMaxValue = 100;
    int32_t FMinValue = 0;
    bool FTextVisible = true;
    QColor FForeColor;
    QColor FBackColor;
    QColor FColor;
    // The canvas brush outlives a paint: the frame of the next paint is filled with what this one left.
    QColor FBrushColor;
};

// Horizontal progress bar: a one-pixel frame, a bar filling the inside from the left in proportion
// to Progress within MinValue..MaxValue, the rest in BackColor, and the percentage in the middle.
class KARDIMO_CONTROLS_EXPORT TGauge : public TCustomGauge
{
    Q_OBJECT

public:
    explicit TGauge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// ---------------------------------------------------------------------------------------------
// Colour arithmetic on the hue/luminance/saturation scale 0..255 that the lamps and the shaded
// bar use. Colours are $00BBGGRR values.
namespace gauges {

struct HlsColor
{
    uint8_t hue = 0;
    uint8_t luminance = 0;
    uint8_t saturation = 0;
};

KARDIMO_CONTROLS_EXPORT HlsColor colorToHls(uint32_t color);
KARDIMO_CONTROLS_EXPORT uint32_t hlsToColor(HlsColor hls);

// The colour with its luminance raised by delta modulo 256 (a light colour wraps to a dark one).
KARDIMO_CONTROLS_EXPORT uint32_t highlightColor(uint32_t color, int32_t delta);

} // namespace gauges

// The colour made lighter (delta > 0) or darker (delta < 0); the luminance is clamped to 0..255,
// hue and saturation are kept.
KARDIMO_CONTROLS_EXPORT uint32_t ShiftLuminance(uint32_t color, int32_t delta);
KARDIMO_CONTROLS_EXPORT QColor ShiftLuminance(const QColor &color, int32_t delta);

// ---------------------------------------------------------------------------------------------
// TGauge's twin whose bar is shaded as a cylinder with a rounded end and whose rest is a gradient.
class KARDIMO_CONTROLS_EXPORT TGauge3D : public TCustomGauge
{
    Q_OBJECT

public:
    // The raster operation source XOR destination, as the text paint leaves it on the surface.
    static constexpr uint32_t SrcInvert = 0x00660046;

    explicit TGauge3D(QWidget *parent = nullptr);

    // State of the drawing surface that outlives a paint (the text paint sets both and leaves them).
    uint32_t CanvasCopyMode() const { return FCopyMode; }
    bool CanvasTextOpaque() const { return FTextOpaque; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint32_t FCopyMode = 0x00CC0020; // source copy
    bool FTextOpaque = false;
};

// ---------------------------------------------------------------------------------------------
// A circular indicator lamp with a bezel and highlight rings, lit in OnColor, dark in OffColor.
class KARDIMO_CONTROLS_EXPORT TLED : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Lit READ Lit WRITE setLit)
    Q_PROPERTY(QColor OnColor READ OnColor WRITE setOnColor)
    Q_PROPERTY(QColor OffColor READ OffColor WRITE setOffColor)

public:
    // The write accessors under the names that compiled forms call.
    void setLit(bool value) { SetLit(value); }
    void setOnColor(const QColor &value) { SetOnColor(value); }
    void setOffColor(const QColor &value) { SetOffColor(value); }

public:
    explicit TLED(QWidget *parent = nullptr);

    bool Lit() const { return FLit; }
    QColor OnColor() const { return FOnColor; }
    QColor OffColor() const { return FOffColor; }

    void SetLit(bool value);
    void SetOnColor(const QColor &value);
    void SetOffColor(const QColor &value);

    // A new lamp's size; a layout neither stretches nor squeezes it.
    QSize sizeHint() const override;
    // The smallest lamp with its bezel and rings.
    QSize minimumSizeHint() const override { return QSize(8, 8); }

signals:
    void OnPaint(QPainter &painter);
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The lamp in the box (x0, y0, wd, ht): bezel, lamp body in the current colour, highlight rings, as far
    // as they reach into visible.
    void drawLamp(QPainter &painter, const QRect &visible, int x0, int y0, int wd, int ht) const;
    QColor currentColor() const { return FLit ? FOnColor : FOffColor; }

    static constexpr QSize CreatedSize{20, 20};

private:
    bool FLit = false;
    QColor FOnColor;
    QColor FOffColor;
};

// ---------------------------------------------------------------------------------------------
// A lamp with a caption beside, above or below it.
class KARDIMO_CONTROLS_EXPORT TLEDLabel : public TLED
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(TLabelPosition LabelPosition READ LabelPosition WRITE setLabelPosition)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    // Stored as an int, so that a value outside the four (a form or setProperty can write one) is no
    // undefined value: the setter ignores it.
    enum TLabelPosition : int { lpAbove, lpBelow, lpLeft, lpRight };
    Q_ENUM(TLabelPosition)

    // The write accessors under the names that compiled forms call.
    void setColor(const QColor &value) { SetColor(value); }
    void setLabelPosition(TLabelPosition value) { SetLabelPosition(value); }
    void setTransparent(bool value) { SetTransparent(value); }
    void setCaption(const QString &value) { SetCaption(value); }

    explicit TLEDLabel(QWidget *parent = nullptr);

    // Background colour; an invalid colour stands for the default (the window background).
    QColor Color() const { return FColor; }
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    bool Transparent() const { return FTransparent; }
    QString Caption() const { return FCaption; }

    void SetColor(const QColor &value);
    // A new position sizes the control to its caption; the same position again, or a value that is none of
    // the four, does nothing.
    void SetLabelPosition(TLabelPosition value);
    void SetTransparent(bool value);
    // Repaints without resizing.
    void SetCaption(const QString &value);

    // Beside the lamp the new control's size, wide and high enough for the caption beside the lamp; above
    // or below it the size a change of the position gives.
    QSize sizeHint() const override;
    // The caption whole beside, above or below a lamp of the caption's height.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawLED(QPainter &painter, const QRect &visible, int x, int y, int size);
    // The control fitted to its caption at the position.
    QSize captionSize(TLabelPosition position) const;

    static constexpr QSize CreatedSize{100, 20};

    QColor FColor;
    TLabelPosition FLabelPosition = lpRight;
    bool FTransparent = false;
    QString FCaption;
    // The brush style outlives a paint: a transparent paint leaves it clear unless a lamp is drawn.
    bool FBrushClear = false;
};
