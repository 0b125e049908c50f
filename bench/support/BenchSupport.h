#pragma once
// What the benchmarks of the program's windows share.

#include <QStringList>

#include <string>

namespace bench {

// Before the QApplication is made: the windows run offscreen unless QT_QPA_PLATFORM names a platform.
void runOffscreenUnlessSet();

// Every message box the windows raise is recorded in boxes and answered OK, so that its handler ends.
void recordMessageBoxes(QStringList &boxes);

// ": " and the recorded texts joined by " / ", for a failure line; empty when there are none.
std::string boxesSuffix(const QStringList &boxes);

// Processes the events for the time, as a window that is already on the screen and idle.
void settle(int milliseconds);

} // namespace bench
