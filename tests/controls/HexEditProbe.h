#pragma once

// Shared by the hex editor tests: an editor on a host widget, and a look at what it drew.

#include "controls/HexEdit.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

namespace hexprobe {

// An editor of the given size on a shown, active host widget, with the focus (the editor paints only when it
// has a parent, and shows its cursor only while it has the focus).
struct EditorOnHost
{
    explicit EditorOnHost(QSize size = QSize(300, 150))
    {
        host.resize(900, 500);
        edit = new THexEdit(&host);
        edit->resize(size);
        host.show();
        host.activateWindow();
        active = QTest::qWaitForWindowActive(&host);
        edit->setFocus();
    }

    QScrollBar *hBar() const { return edit->findChild<QScrollBar *>(QStringLiteral("HScrollBar")); }
    QScrollBar *vBar() const { return edit->findChild<QScrollBar *>(QStringLiteral("VScrollBar")); }

    QWidget host;
    THexEdit *edit = nullptr;
    bool active = false;
};

// The part of the rectangle inside the frame the editor draws while it has the focus.
inline QRect insideFocusFrame(const THexEdit &edit, const QRect &rect)
{
    const int frame = THexEdit::FocusFrameWidth;
    return rect & edit.rect().adjusted(frame, frame, -frame, -frame);
}

inline QImage shot(THexEdit &edit)
{
    return edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QFontMetrics metricsOf(const THexEdit &edit)
{
    return QFontMetrics(edit.font(), &edit);
}

// Top of the text of row `row` of the data, as shown with the current vertical scroll position.
inline int rowTop(THexEdit &edit, int row)
{
    const int vPos = edit.findChild<QScrollBar *>(QStringLiteral("VScrollBar"))->value();
    return (row - vPos) * edit.RowHeight() - edit.FontHeight() / 4;
}

inline int hPos(THexEdit &edit)
{
    return edit.findChild<QScrollBar *>(QStringLiteral("HScrollBar"))->value();
}

// The cell of the byte at 1-based position p in the hexadecimal area.
inline QRect hexCell(THexEdit &edit, int p)
{
    const int n = edit.Columns() * edit.InColumns();
    const int b = p - 1;
    const int d = b % n;
    const int group = d / edit.InColumns();
    const int inGroup = d % edit.InColumns();
    const int x =
        edit.OffsetWidth() + (group * (2 * edit.InColumns() + 1) + 2 * inGroup) * edit.CharWidth() - hPos(edit);
    const QFontMetrics metrics = metricsOf(edit);
    return QRect(x, rowTop(edit, b / n), metrics.horizontalAdvance(QStringLiteral("00")), metrics.height());
}

// The cell of the byte at 1-based position p in the text column.
inline QRect textCell(THexEdit &edit, int p)
{
    const int n = edit.Columns() * edit.InColumns();
    const int b = p - 1;
    const int x = edit.TextLeft() + (b % n) * edit.CharWidth() - hPos(edit);
    const QFontMetrics metrics = metricsOf(edit);
    return QRect(x, rowTop(edit, b / n), metrics.horizontalAdvance(QStringLiteral("m")), metrics.height());
}

// The colour most pixels of the rectangle have: a cell's background, whatever glyph is drawn on it.
inline QRgb dominant(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

inline bool allOf(const QImage &image, const QRect &rect, QRgb colour)
{
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

inline bool anyOf(const QImage &image, const QRect &rect, QRgb colour)
{
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

// Whether the image shows exactly `text` with its top left at `topLeft`, in the editor's font and the
// colours given (compared with the same text drawn the same way on a blank image). Only the top row height
// of the cell counts: the cells of the next row cover the rest.
inline bool showsText(const QImage &image, const THexEdit &edit, QPoint topLeft, const QString &text,
                      const QColor &fontColour, const QColor &background)
{
    const QFontMetrics metrics = metricsOf(edit);
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    QImage expected(size, QImage::Format_RGB32);
    expected.setDotsPerMeterX(qRound(edit.logicalDpiX() / 0.0254));
    expected.setDotsPerMeterY(qRound(edit.logicalDpiY() / 0.0254));
    expected.fill(background);
    QPainter painter(&expected);
    painter.setFont(edit.font());
    painter.setPen(fontColour);
    painter.drawText(QPoint(0, metrics.ascent()), text);
    painter.end();
    const int rows = std::min(size.height(), int(edit.RowHeight()));
    return image.copy(QRect(topLeft, QSize(size.width(), rows))) == expected.copy(0, 0, size.width(), rows);
}

} // namespace hexprobe
