#pragma once
// How long the windows stood still while the link waited: the checks that the waits keep serving them.

#include "link/hardware.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>

// The longest time the windows stood still: between two runs of the link's GUI hook, or of the test's
// own event loop (note() from a qWaitFor condition), from start() on.
class StillTimes
{
public:
    StillTimes()
        : previous_(ProcessMessagesHook)
    {
        ProcessMessagesHook = [this] {
            note();
            if (previous_)
                previous_();
        };
    }
    ~StillTimes() { ProcessMessagesHook = previous_; }
    StillTimes(const StillTimes &) = delete;
    StillTimes &operator=(const StillTimes &) = delete;

    void start()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
    }
    void note()
    {
        if (!clock_.isValid())
            return;
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    // Runs the test's event loop until done() holds (false when timeoutMs passed first), noting its
    // runs too.
    template <typename Done> bool waitNoting(Done done, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                note();
                return done();
            },
            timeoutMs);
    }
    qint64 longest()
    {
        note();
        return longest_;
    }

private:
    std::function<void()> previous_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};
