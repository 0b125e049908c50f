#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

// Horizontal progress bar: a one-pixel frame, a bar filling the inside from the left in proportion
// to Progress within MinValue..MaxValue, the rest in BackColor, and the percentage in the middle.
class TGauge : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Progress READ Progress WRITE SetProgress)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(bool TextVisible READ TextVisible WRITE SetTextVisible)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)

public:
    explicit TGauge(QWidget *parent = nullptr);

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

signals:
    // Runs first in every paint; the gauge draws over what its handler drew.
    void OnPaint(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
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
