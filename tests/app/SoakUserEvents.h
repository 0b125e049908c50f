#pragma once
// What the fault rounds share for the user's events: the kinds of fault a round can find, their counts
// and lines, and the watch that sees a click run inside an operation that is under way.

#include "link/hardware.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace soak {

// The chip command the reader holds once the program has stopped waiting, looked at before a chip is put
// on that would carry it out (and so hide it). A cancel the program could not confirm, and said so, is
// not counted: the link notes it and cancels again before its next request.
inline uint8_t leftArmed(uint8_t pendingOnTheReader)
{
    return cancelPending() ? 0 : pendingOnTheReader;
}

// What the user does during a round besides the click (a swap only where a chain writes a chip).
enum class Event { None, Stop, SecondClick, Close, Swap };

inline const char *eventName(Event event)
{
    switch (event) {
    case Event::None:
        return "none";
    case Event::Stop:
        return "Stop after the chip was put on";
    case Event::SecondClick:
        return "a second click during the start";
    case Event::Close:
        return "the window closed";
    case Event::Swap:
        return "the chip swapped";
    }
    return "";
}

// What a round can find against the chips and the reader; a row asserts the kinds it names.
enum Fault {
    FalseSuccess, // a success shown that the chip does not hold (or a chip listed that does not)
    SilentChange, // a chip changed with nothing said (no success, no sentence that it may have been)
    LeftArmed,    // a chip command left armed once the program stopped waiting
    Nested,       // an operation that ran inside another
    AfterClose,   // a box, or the progress window, once the window had closed
    FaultKinds
};
constexpr int AllFaults = (1 << FaultKinds) - 1;

inline const char *faultName(int kind)
{
    static const char *const names[FaultKinds] = {
        "successes shown that the chip does not hold", "chips changed with nothing said", "commands left armed",
        "operations that ran inside another", "boxes or waits after the window closed"};
    return names[kind];
}

struct FaultTally
{
    std::array<int, FaultKinds> counts{};
    std::array<QStringList, FaultKinds> lines;

    void add(Fault kind, const QString &line)
    {
        ++counts[size_t(kind)];
        lines[size_t(kind)] << line;
    }
    // Prints every count (and the lines of those not asserted); returns the lines of those asserted.
    QStringList report(int asserted) const
    {
        QStringList held;
        for (int kind = 0; kind < FaultKinds; ++kind) {
            const bool holds = (asserted & 1 << kind) != 0;
            qInfo("  %d %s%s", counts[size_t(kind)], faultName(kind), holds ? "" : " (not asserted)");
            if (holds)
                held << lines[size_t(kind)];
        }
        for (int kind = 0; kind < FaultKinds; ++kind) {
            if ((asserted & 1 << kind) == 0)
                for (const QString &line : lines[size_t(kind)])
                    qInfo("  (not asserted) %s", qPrintable(line));
        }
        return held;
    }
};

// Sees whether a click runs inside an operation: every reader operation waits through the link, whose
// waits let the windows run, so a click whose handler waits on the link started an operation of its own.
// Installed over the link's hook once the windows are made; the windows' hook still runs.
class SecondClickWatch
{
public:
    SecondClickWatch() = default;
    ~SecondClickWatch()
    {
        if (installed_)
            ProcessMessagesHook = previous_;
    }
    SecondClickWatch(const SecondClickWatch &) = delete;
    SecondClickWatch &operator=(const SecondClickWatch &) = delete;

    // Again after the windows were made afresh (they set the link's hook).
    void install()
    {
        installed_ = true;
        previous_ = ProcessMessagesHook;
        ProcessMessagesHook = [this] {
            if (inClick_)
                ++waits_;
            if (previous_)
                previous_();
        };
    }
    // Runs the click; true when its handler waited on the link.
    bool reachedTheReader(const std::function<void()> &click)
    {
        inClick_ = true;
        waits_ = 0;
        click();
        inClick_ = false;
        return waits_ > 0;
    }

private:
    std::function<void()> previous_;
    bool installed_ = false;
    bool inClick_ = false;
    int waits_ = 0;
};

} // namespace soak
