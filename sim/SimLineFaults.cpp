/*
 * Decides, for each frame the reader receives, whether the request is lost and what happens to its
 * answers. One-shot faults set by holdBackAnswer and loseRequests come before random faults, which
 * are drawn from generator_ and reseeded by setRandom. heldBack_ links the two calls: answerFaults
 * records a late request, and requestLost then loses the next different frame. counts_ tallies
 * every fault applied.
 */
#include "sim/SimLineFaults.h"

#include "link/protocol.h"

#include <algorithm>

void SimLineFaults::setRandom(const std::optional<Random> &faults)
{
    random_ = faults;
    // Reseeding with the same seed repeats the same sequence of draws, so a run can be replayed.
    if (faults)
        generator_.seed(faults->seed);
}

void SimLineFaults::holdBackAnswer(int ms, FrameTest which, bool loseNext)
{
    holdBackMs_ = std::max(0, ms);
    holdBackWhich_ = std::move(which);
    holdBackLosesNext_ = loseNext;
}

void SimLineFaults::loseRequests(int count)
{
    loseRequests_ = std::max(0, count);
}

bool SimLineFaults::chance(double p)
{
    // A chance of 0 or less draws nothing and leaves the sequence unchanged; a chance of 1 always
    // holds, since the draw lies in [0, 1).
    return p > 0 && std::uniform_real_distribution<double>(0, 1)(generator_) < p;
}

int SimLineFaults::between(int low, int high)
{
    // Both ends are inclusive; a high below low is raised to low, so between(5, 2) gives 5.
    return std::uniform_int_distribution<int>(low, std::max(low, high))(generator_);
}

bool SimLineFaults::requestLost(const Frame &frame)
{
    bool lost = false;
    // At most one rule applies per frame: a counted loss first, then the held-back rule, then the
    // random chance.
    if (loseRequests_ > 0) {
        --loseRequests_;
        lost = true;
    } else if (heldBack_ && frame != *heldBack_) {
        heldBack_.reset();
        lost = true;
    } else if (random_ && chance(random_->lostRequests)) {
        lost = true;
    }
    counts_.lostRequests += lost ? 1 : 0;
    return lost;
}

SimLineFaults::AnswerFaults SimLineFaults::answerFaults(const Frame &request)
{
    AnswerFaults faults;
    // The one-shot hold-back is used once (holdBackMs_ is zeroed) and returns before any random
    // draw.
    if (holdBackMs_ > 0 && (!holdBackWhich_ || holdBackWhich_(request))) {
        faults.extraDelayMs = holdBackMs_;
        if (holdBackLosesNext_)
            heldBack_ = request;
        holdBackMs_ = 0;
        ++counts_.lateAnswers;
        return faults;
    }
    if (!random_)
        return faults;
    const Random &r = *random_;
    // A dropped answer skips every other fault.
    if (chance(r.droppedAnswers)) {
        faults.dropped = true;
        ++counts_.droppedAnswers;
        return faults;
    }
    if (chance(r.wrongChecksums)) {
        faults.wrongChecksum = true;
        ++counts_.wrongChecksums;
    }
    if (chance(r.lateAnswers)) {
        faults.extraDelayMs = between(r.lateMinMs, r.lateMaxMs);
        if (chance(r.lostAfterLate))
            heldBack_ = request;
        ++counts_.lateAnswers;
    } else if (chance(r.busy)) {
        faults.extraDelayMs = between(r.busyMinMs, r.busyMaxMs);
        faults.busyAskMs = r.busyAskMs;
        // The interval is at least 1 ms, even when 0 is configured.
        faults.busyIntervalMs = std::max(1, r.busyIntervalMs);
        ++counts_.busy;
    }
    if (chance(r.noise)) {
        faults.noise = randomNoise();
        ++counts_.noise;
    }
    return faults;
}

// Noise as a line gives it: stray bytes, hexadecimal digits, a cut-off prefix or the start of a frame
// whose rest never came.
std::string SimLineFaults::randomNoise()
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    switch (between(0, 3)) {
    case 0:
        for (int k = between(1, 24); k > 0; --k)
            text += char(between(0, 255));
        break;
    case 1:
        for (int k = between(1, 24); k > 0; --k)
            text += HEX[between(0, 15)];
        break;
    case 2:
        // Takes 1 to LinePrefixLength - 1 characters, so never the whole prefix.
        text = std::string(protocol::LinePrefix).substr(0, size_t(between(1, protocol::LinePrefixLength - 1)));
        break;
    default:
        text = protocol::LinePrefix;
        for (int k = between(0, 20); k > 0; --k)
            text += HEX[between(0, 15)];
        break;
    }
    return text;
}
