#pragma once
// Keeps the program's windows within the free part of the screen they appear on (what the desktop's
// panels leave of it). A window is shown where it was placed when the whole of its frame fits there;
// otherwise it is moved in, and where it is larger than that part of the screen it is made smaller and
// its content scrolls, so that no control ends up out of reach.

#include <QRect>

class QWidget;

namespace placement {

// The frame rectangle for a window whose frame is `frame` on the free area `area`: `frame` itself when it
// lies inside; otherwise moved inside by as little as it takes, and no larger than the area.
QRect fitFrame(const QRect &frame, const QRect &area);

// Fits the window to its screen each time it is shown. Its size at this call is the size its content
// needs: a window made smaller than that gets a scroll area around its content (only a window without a
// layout of its own, as the program's windows are).
void keepWithinScreen(QWidget *window);

} // namespace placement
