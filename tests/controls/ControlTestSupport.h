#pragma once
// Small helpers shared by the controls' tests.

#include "controls/LclColor.h"

#include <QEvent>
#include <QWidget>
#include <QtTest>

// The pixel value of a colour written as $00BBGGRR.
inline QRgb rgb(uint32_t lclValue)
{
    return lcl::toQColor(lclValue).rgb();
}

// Shows the control in a window of its own and makes that window active, so that focus is real.
// The window is put away from the pointer; nothing starts with the mouse inside or with the focus.
inline void showActive(QWidget &window)
{
    window.move(300, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (QWidget *focused = window.focusWidget())
        focused->clearFocus();
}

// Counts the paints of the widgets it filters.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
