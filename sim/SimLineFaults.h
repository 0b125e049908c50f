#pragma once
// The faults of a poor line between the PC and the reader, beyond the simple knobs of ReaderSim: requests
// that never reach the reader, answers held back past the PC's wait, and a mix of every fault drawn at
// random for each frame (from a seeded generator, so that a run can be repeated). ReaderSim asks this
// class about every frame it receives and every answer it sends; it holds no lock of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

class SimLineFaults
{
public:
    using Frame = std::vector<uint8_t>;
    using FrameTest = std::function<bool(const Frame &received)>;

    // Chances (0..1) per frame the reader receives. A late answer leaves lateMinMs..lateMaxMs after its
    // request; after a late answer the next new request (not a repeat of the late one's) is lost with the
    // chance lostAfterLate, as on a line whose trouble comes in bursts. A busy answer is held back
    // busyMinMs..busyMaxMs while busy frames asking for busyAskMs go out every busyIntervalMs.
    struct Random
    {
        double lostRequests = 0;
        double droppedAnswers = 0;
        double lateAnswers = 0;
        int lateMinMs = 350;
        int lateMaxMs = 750;
        double lostAfterLate = 0;
        double noise = 0;
        double busy = 0;
        int busyMinMs = 50;
        int busyMaxMs = 300;
        uint8_t busyAskMs = 200;
        int busyIntervalMs = 40;
        double wrongChecksums = 0;
        uint32_t seed = 1;
    };

    // What happens to the answers to one received frame.
    struct AnswerFaults
    {
        bool dropped = false;
        bool wrongChecksum = false;
        int extraDelayMs = 0;
        uint8_t busyAskMs = 0; // 0: no busy frames while the answer is held back
        int busyIntervalMs = 0;
        std::string noise; // sent right before the answers
    };

    void setRandom(const std::optional<Random> &faults);
    // The answers to the next received frame that `which` accepts (any frame when empty) leave ms late; of
    // the frames that arrive meanwhile the first that is not a repeat of that frame is lost (unless
    // loseNext is false).
    void holdBackAnswer(int ms, FrameTest which = {}, bool loseNext = true);
    // The next count frames received never reach the reader.
    void loseRequests(int count);

    // Called for every frame that arrives: true when it is lost on its way to the reader.
    bool requestLost(const Frame &frame);
    // Called for a frame the reader answers.
    AnswerFaults answerFaults(const Frame &request);

    // Counts of what was done, for tests that want to know the faults really happened.
    struct Counts
    {
        int lostRequests = 0;
        int droppedAnswers = 0;
        int lateAnswers = 0;
        int noise = 0;
        int busy = 0;
        int wrongChecksums = 0;
    };
    Counts counts() const { return counts_; }

private:
    bool chance(double p);
    int between(int low, int high);
    std::string randomNoise();

    std::optional<Random> random_;
    std::mt19937 generator_;

    int holdBackMs_ = 0;
    FrameTest holdBackWhich_;
    bool holdBackLosesNext_ = true;
    std::optional<Frame> heldBack_; // the request whose answer is late; the next other request is lost
    int loseRequests_ = 0;
    Counts counts_;
};
