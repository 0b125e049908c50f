#pragma once
// The moments at which the chip's answer lands against the cancel that a stop sends, for the checks of
// "Stop" on every chip flow.

#include "ChipTestSupport.h"
#include "link/protocol.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>

enum class Moment {
    Before,  // already on the line when the cancel begins
    During,  // the chip arrives with the cancel: its answer comes before the cancel's acknowledgement
    After,   // 150 ms after the acknowledgement
    TooLate, // after the program has stopped waiting
};
Q_DECLARE_METATYPE(Moment)

inline bool isCancel(const Frame &frame)
{
    return frame.size() == 8 && frame[0] == 3 && frame[4] == protocol::CancelChipCommand;
}

// The reader never acknowledges a cancel (until *confirming, when given, is set); every other frame is
// answered as the reader would.
inline void neverConfirmCancels(ReaderSim &sim, std::shared_ptr<std::atomic<bool>> confirming = {})
{
    sim.setResponder([confirming](const Frame &frame) -> std::optional<std::vector<Frame>> {
        if (isCancel(frame) && !(confirming && *confirming))
            return std::vector<Frame>{};
        return std::nullopt;
    });
}

// Puts the chip on so that its answer lands at the moment given against the cancel still to come; false
// when a chip put on at once did not let the line settle.
inline bool chipAtMoment(ReaderSim &sim, Moment moment, const SimChip &chip)
{
    switch (moment) {
    case Moment::Before:
        sim.putChip(chip);
        return sim.waitUntilQuiet(std::chrono::milliseconds(1000));
    case Moment::During:
        sim.putChipOn(isCancel, chip);
        return true;
    case Moment::After:
    case Moment::TooLate:
        sim.holdBackAnswer(moment == Moment::After ? 150 : timings::CancelBudgetMs, isChipCommand, false);
        sim.putChipOn(isCancel, chip);
        return true;
    }
    return false;
}

// The rows "moment" and "level": each moment at access levels 1 and 2.
inline void addMomentRows()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<int>("level");
    for (int level : {1, 2}) {
        const QByteArray suffix = ", level " + QByteArray::number(level);
        QTest::newRow("before the cancel" + suffix) << Moment::Before << level;
        QTest::newRow("during the cancel" + suffix) << Moment::During << level;
        QTest::newRow("after the cancel" + suffix) << Moment::After << level;
        QTest::newRow("too late" + suffix) << Moment::TooLate << level;
    }
}
