#pragma once
// How the display controls show their own colours: as given while enabled; greyed toward the palette's
// disabled window colour while disabled, as Qt greys a disabled widget's pictures.

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <cstdlib>

namespace displaylooks {

// The largest minimum size hint of a display control in either direction, whatever its properties, far
// within the largest widget extent also for a form holding many of them.
constexpr int LargestMinimum = 4096;

// The colour the control shows for one of its colours.
inline QColor shown(const QWidget *widget, const QColor &colour)
{
    if (widget->isEnabled() || !colour.isValid())
        return colour;
    const QColor window = widget->palette().color(QPalette::Disabled, QPalette::Window);
    const int grey = qGray(colour.rgb());
    auto half = [grey](int towards) { return (grey + towards) / 2; };
    QColor result(half(window.red()), half(window.green()), half(window.blue()));
    result.setAlpha(colour.alpha());
    return result;
}

// Of two colours, the one that stands out more against the background (by lightness).
inline QColor contrasting(const QColor &background, const QColor &first, const QColor &second)
{
    const int base = qGray(background.rgb());
    return std::abs(qGray(first.rgb()) - base) >= std::abs(qGray(second.rgb()) - base) ? first : second;
}

} // namespace displaylooks
