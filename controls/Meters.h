#pragma once

#include "controls/ControlsExport.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <cstdint>

class MeterBevel;

namespace meters {

// A number of the scale: digits decimals (rounded), the integer part grouped in thousands, both separators
// the locale's; from 10^15 on, where a double has no more integer digits to show, in exponent form with
// digits decimals, so that no number is wider than about 35 characters.
KARDIMO_CONTROLS_EXPORT QString scaleNumber(double value, int digits, const QLocale &locale);

} // namespace meters

// A needle instrument: a dark face framed by two bevels, an arc of ticks in three colour zones,
// numbers at every big tick, a caption at the bottom and a needle pointing at Position within
// Min..Max. Every property write limits its value and redraws at once.
class KARDIMO_CONTROLS_EXPORT TAnalogMeter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor Background READ Background WRITE setBackground)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int NumDistance READ NumDistance WRITE setNumDistance)
    Q_PROPERTY(int Ticks READ Ticks WRITE setTicks)
    Q_PROPERTY(QColor Color1 READ Color1 WRITE setColor1)
    Q_PROPERTY(QColor Color2 READ Color2 WRITE setColor2)
    Q_PROPERTY(QColor Color3 READ Color3 WRITE setColor3)
    Q_PROPERTY(int BigTicksDiv READ BigTicksDiv WRITE setBigTicksDiv)
    Q_PROPERTY(int TickHeight READ TickHeight WRITE setTickHeight)
    Q_PROPERTY(int BigTickHeight READ BigTickHeight WRITE setBigTickHeight)
    Q_PROPERTY(QColor NeedleColor READ NeedleColor WRITE setNeedleColor)
    Q_PROPERTY(int NeedleWidth READ NeedleWidth WRITE setNeedleWidth)
    Q_PROPERTY(int Angle READ Angle WRITE setAngle)
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Position READ Position WRITE setPosition)
    Q_PROPERTY(int Precision READ Precision WRITE setPrecision)
    Q_PROPERTY(int Digits READ Digits WRITE setDigits)
    Q_PROPERTY(int Percent1 READ Percent1 WRITE setPercent1)
    Q_PROPERTY(int Percent2 READ Percent2 WRITE setPercent2)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    // The write accessors under the names that compiled forms call.
    void setBackground(const QColor &value) { SetBackground(value); }
    void setBevelWidth(int value) { SetBevelWidth(value); }
    void setNumDistance(int value) { SetNumDistance(value); }
    void setTicks(int value) { SetTicks(value); }
    void setColor1(const QColor &value) { SetColor1(value); }
    void setColor2(const QColor &value) { SetColor2(value); }
    void setColor3(const QColor &value) { SetColor3(value); }
    void setBigTicksDiv(int value) { SetBigTicksDiv(value); }
    void setTickHeight(int value) { SetTickHeight(value); }
    void setBigTickHeight(int value) { SetBigTickHeight(value); }
    void setNeedleColor(const QColor &value) { SetNeedleColor(value); }
    void setNeedleWidth(int value) { SetNeedleWidth(value); }
    void setAngle(int value) { SetAngle(value); }
    void setMin(double value) { SetMin(value); }
    void setMax(double value) { SetMax(value); }
    void setPosition(double value) { SetPosition(value); }
    void setPrecision(int value) { SetPrecision(value); }
    void setDigits(int value) { SetDigits(value); }
    void setPercent1(int value) { SetPercent1(value); }
    void setPercent2(int value) { SetPercent2(value); }
    void setCaption(const QString &value) { SetCaption(value); }

public:
    explicit TAnalogMeter(QWidget *parent = nullptr);
    ~TAnalogMeter() override;

    // A new meter's size; it scales its face to any size down to the smallest that Resize allows.
    QSize sizeHint() const override;
    // The smallest readable face: a scale radius of twice the text height, and room for the numbers at
    // both ends of the scale, at the proportions of a new meter at least.
    QSize minimumSizeHint() const override;

    // The bounds of the numeric properties, to which every write clamps (pixel sizes end at 16777215, the
    // largest widget extent):
    QColor Background() const { return FBackground; }
    // 0..(Width - 20) div 2 and 0..(Height - 20) div 2 when written.
    int32_t BevelWidth() const { return FBevelWidth; }
    // -16777215..16777215.
    int32_t NumDistance() const { return FNumDistance; }
    // 2..10000.
    int32_t Ticks() const { return FTicks; }
    QColor Color1() const { return FColor1; }
    QColor Color2() const { return FColor2; }
    QColor Color3() const { return FColor3; }
    // 1 and up.
    int32_t BigTicksDiv() const { return FBigTicksDiv; }
    // 0..16777215.
    int32_t TickHeight() const { return FTickHeight; }
    // 0..16777215.
    int32_t BigTickHeight() const { return FBigTickHeight; }
    QColor NeedleColor() const { return FNeedleColor; }
    // 0..16777215.
    int32_t NeedleWidth() const { return FNeedleWidth; }
    // 1..360 degrees (more than a full turn would draw the scale over itself).
    int32_t Angle() const { return FAngle; }
    // Min, Max and Position: finite numbers, Min <= Position <= Max.
    double Min() const { return FMin; }
    double Max() const { return FMax; }
    double Position() const { return FPosition; }
    // 0 and up (it does not enter the drawing).
    int32_t Precision() const { return FPrecision; }
    // 0..15, the decimal digits a double holds.
    int32_t Digits() const { return FDigits; }
    // 0..100.
    int32_t Percent1() const { return FPercent1; }
    // 0..100.
    int32_t Percent2() const { return FPercent2; }
    // Shown at the next repaint; the meter does not react to it by itself.
    QString Caption() const { return FCaption; }

    void SetBackground(const QColor &value);
    void SetBevelWidth(int32_t value);
    void SetNumDistance(int32_t value);
    void SetTicks(int32_t value);
    void SetColor1(const QColor &value);
    void SetColor2(const QColor &value);
    void SetColor3(const QColor &value);
    void SetBigTicksDiv(int32_t value);
    void SetTickHeight(int32_t value);
    void SetBigTickHeight(int32_t value);
    void SetNeedleColor(const QColor &value);
    void SetNeedleWidth(int32_t value);
    void SetAngle(int32_t value);
    // A value that is not a finite number (NaN, an infinity) is ignored: the meter keeps the one it has.
    void SetMin(double value);
    void SetMax(double value);
    void SetPosition(double value);
    void SetPrecision(int32_t value);
    void SetDigits(int32_t value);
    void SetPercent1(int32_t value);
    void SetPercent2(int32_t value);
    void SetCaption(const QString &value);

    // The face area (right and bottom exclusive) to which the scale is clipped.
    QRect InnerRect() const { return QRect(FInnerLeft, FInnerTop, FInnerRight - FInnerLeft, FInnerBottom - FInnerTop); }
    // Radius of the circle on which every tick begins, and the height of its centre, the pivot.
    int32_t ScaleRadius() const { return FRadius; }
    int32_t PivotY() const { return FPivotY; }
    QWidget *OuterBevel() const;
    QWidget *InnerBevel() const;

signals:
    void OnClick();
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void Resize();
    // The size below which Resize does not let the meter go.
    QSize smallestSize() const;
    void placeInnerBevel();
    struct Geometry
    {
        int32_t radius = 0;
        int32_t pivotY = 0;
    };
    // The scale radius and the pivot for a face from top to bottom and the text height th.
    Geometry geometryFor(int64_t top, int64_t bottom, int64_t th) const;
    void computeGeometry();
    // Redraws the face now where it is shown; otherwise the next paint draws the current values.
    void redraw();
    // Draws within clip, a part of the face.
    void DrawScale(class QPainter &painter, bool drawNumbers, const QRect &clip);
    QPoint scalePoint(int64_t radius, long double radians) const;
    struct Direction
    {
        long double sine;
        long double cosine;
    };
    QPoint scalePoint(int64_t radius, const Direction &direction) const;
    long double needleRadians() const;
    // The value of tick i of steps + 1 ticks, within Min..Max whatever the range.
    double tickValue(int64_t i, int64_t steps) const;

    MeterBevel *FOuterBevel = nullptr;
    MeterBevel *FInnerBevel = nullptr;
    int32_t FInnerLeft = 0;
    int32_t FInnerTop = 0;
    int32_t FInnerRight = 0;
    int32_t FInnerBottom = 0;
    int32_t FRadius = 0;
    int32_t FPivotY = 0;

    QColor FBackground;
    int32_t FBevelWidth = 5;
    int32_t FNumDistance = 15;
    int32_t FTicks = 51;
    QColor FColor1;
    QColor FColor2;
    QColor FColor3;
    int32_t FBigTicksDiv = 10;
    int32_t FTickHeight = 5;
    int32_t FBigTickHeight = 10;
    QColor FNeedleColor;
    int32_t FNeedleWidth = 1;
    int32_t FAngle = 90;
    double FMin = 0;
    double FMax = 5;
    double FPosition = 0;
    int32_t FPrecision = 2;
    int32_t FDigits = 1;
    int32_t FPercent1 = 60;
    int32_t FPercent2 = 20;
    QString FCaption;
};
