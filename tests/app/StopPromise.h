#pragma once
// The program's promise for "Stop" and for closing a window, as the checks hold it.

#include "app/reader/Timings.h"

#include <QtGlobal>

// Stop and close are held to the program's promise, with a quarter more for a loaded machine.
constexpr qint64 StopWithinMs = timings::StopPromiseMs + timings::StopPromiseMs / 4;

// A stop or close timed from its click to a usable window (ms), whatever the reader did meanwhile (what
// says what it did): within the promise (StopWithinMs), and the windows repainted all the while
// (LongestStillMs). True when both held; the times are logged either way.
inline bool stopKeptItsPromise(const char *what, qint64 ms, qint64 longestStill)
{
    qInfo("%s: %lld ms to a usable window; the windows stood still %lld ms at most", what, ms, longestStill);
    return ms < StopWithinMs && longestStill < timings::LongestStillMs;
}
