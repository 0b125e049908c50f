#include "controls/Gauges.h"

#include "controls/LclColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <string>

TGauge::TGauge(QWidget *parent)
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
    resize(200, 40);
}

void TGauge::SetProgress(int32_t value)
{
    FProgress = value;
    update();
}

void TGauge::SetMaxValue(int32_t value)
{
    FMaxValue = value;
    update();
}

void TGauge::SetMinValue(int32_t value)
{
    FMinValue = value;
    update();
}

void TGauge::SetTextVisible(bool value)
{
    FTextVisible = value;
    update();
}

void TGauge::SetForeColor(const QColor &value)
{
    FForeColor = value;
    update();
}

void TGauge::SetBackColor(const QColor &value)
{
    FBackColor = value;
    update();
}

void TGauge::SetColor(const QColor &value)
{
    FColor = value;
    update();
}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    emit OnPaint(painter);

    const int w = width();
    const int h = height();

    // Frame: outline in Color, inside in whatever colour the brush still has.
    painter.setPen(QPen(FColor, 1));
    painter.setBrush(FBrushColor);
    painter.drawRect(QRect(0, 0, w - 1, h - 1));
    painter.setPen(Qt::NoPen);

    const int64_t innerWidth = w - 2;
    if (FMaxValue == FMinValue)
        FMaxValue = FMinValue + 1;

    int64_t p = FProgress;
    if (p < FMinValue)
        p = FMinValue;
    if (p > FMaxValue)
        p = FMaxValue;
    const int64_t range = int64_t(FMaxValue) - int64_t(FMinValue);
    const int64_t bar = ((p - FMinValue) * innerWidth) / range;

    FBrushColor = FForeColor;
    if (bar > 0)
        painter.fillRect(QRect(1, 1, int(bar), h - 2), FBrushColor);

    FBrushColor = FBackColor;
    if (w > bar + 3)
        painter.fillRect(QRect(int(bar) + 1, 1, w - 2 - int(bar), h - 2), FBrushColor);

    const int64_t percent = ((int64_t(FProgress) - FMinValue) * 100) / range;
    const QString text = QString::fromStdString(std::to_string(percent) + "%");

    if (FTextVisible) {
        FBrushColor = lcl::toQColor(lcl::invertColor(lcl::fromQColor(FColor)));
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text);
        const int textHeight = metrics.height();
        const int x = w / 2 - textWidth / 2;
        const int y = h / 2 - textHeight / 2;
        painter.fillRect(QRect(x, y, textWidth, textHeight), FBrushColor);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, y, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, text);
    }
}
