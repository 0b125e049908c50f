// Serial line and bus frame: the port's state and the seams of the frame layer, sending a frame, reading
// one, and the waits that every command of the link is built on. The platform's line routines are in
// hardware_posix.cpp and hardware_win32.cpp (hardware_line.h).
#include "link/hardware.h"
#include "link/hardware_checks.h"
#include "link/hardware_internal.h"
#include "link/hardware_line.h"
#include "link/protocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>

TPortHandle SERIALUSB = NO_PORT;
std::string FTERROR;
std::function<void()> ProcessMessagesHook = [] {};
std::function<bool()> MayTalkHook;
std::function<void()> LineLostHook = [] {};

using namespace hardware_internal;
using protocol::LinePrefix;
using protocol::LinePrefixLength;

namespace {

// The port that hung up; NO_PORT while the open port (if any) is sound.
TPortHandle lostPort = NO_PORT;
bool stoppedLink = false;
// Waits running the GUI hook, and the frames sent meanwhile.
int32_t hookDepth = 0;
int32_t framesInsideAWait = 0;
// Frames kept back because no operation of the program held them (MayTalkHook).
int32_t framesKeptBack = 0;
// When the GUI hook last ran, or the running wait began.
Clock::time_point lastServed = Clock::now();
// The stop scopes that live, and whether the user's stop has been found within them.
int32_t stopScopes = 0;
bool stopFound = false;

// However often busy frames extend a wait, it ends this long after it began (a reader stuck in busy
// frames gives the same result as one that does not answer).
constexpr int64_t LONGEST_WAIT_MS = 10000;

// Whole milliseconds since start, rounded to the nearest. Waits measure on the monotonic clock so that
// midnight or a change of the system time never cuts one short.
int64_t elapsedMs(Clock::time_point start)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return (us + 500) / 1000;
}

// READFTTIMED that also tells how many characters arrived.
int32_t readTimedCounted(char *buffer, int32_t count, int32_t timeoutMs, int32_t &received)
{
    const auto start = Clock::now();
    if (timeoutMs < 1)
        timeoutMs = 1;
    received = hardware_line::readTimed(buffer, count, timeoutMs);
    return int32_t(timeoutMs - elapsedMs(start));
}

} // namespace

// ---- The port's state ----

bool LINELOST()
{
    return SERIALUSB != NO_PORT && SERIALUSB == lostPort;
}

void setLinkStopped(bool stopped)
{
    stoppedLink = stopped;
}

bool linkStopped()
{
    return stoppedLink;
}

int32_t framesSentInsideAWait()
{
    return framesInsideAWait;
}

int32_t framesKeptBackOutsideAnOperation()
{
    return framesKeptBack;
}

// ---- The user's stop ----

TStopScope::TStopScope()
{
    if (stopScopes++ == 0)
        stopFound = false;
}

TStopScope::~TStopScope()
{
    if (--stopScopes == 0)
        stopFound = false;
}

bool userStopped()
{
    return stopFound;
}

bool hardware_internal::lookForStop()
{
    if (stopScopes > 0 && !stopFound && FlashProgress && !FlashProgress->Visible())
        stopFound = true;
    return stopFound;
}

namespace hardware_line {

void portHungUp()
{
    if (SERIALUSB == NO_PORT || LINELOST())
        return;
    lostPort = SERIALUSB;
    if (LineLostHook)
        LineLostHook();
}

void portClosed()
{
    lostPort = NO_PORT;
}

} // namespace hardware_line

void CLEARFTERROR()
{
    FTERROR.clear();
}

bool FTASSIGNED()
{
    return SERIALUSB != NO_PORT;
}

bool UARTCONFIGURED()
{
    return FTASSIGNED();
}

bool FTREADY()
{
    return FTASSIGNED() && FTERROR.empty();
}

// ---- The GUI while a wait runs ----

namespace hardware_internal {

void notifyIdle()
{
    lastServed = Clock::now();
    if (!ProcessMessagesHook)
        return;
    ++hookDepth;
    ProcessMessagesHook();
    --hookDepth;
    lastServed = Clock::now();
}

void waitBegins()
{
    lastServed = Clock::now();
}

void serveGuiWhenDue()
{
    if (Clock::now() - lastServed >= std::chrono::milliseconds(GUI_SERVICE_MS))
        notifyIdle();
}

} // namespace hardware_internal

// ---- Sending a frame ----

namespace hardware_internal {

uint8_t checksumOf(const uint8_t *bytes, int32_t count)
{
    uint32_t sum = 0;
    for (int32_t k = 0; k < count; ++k)
        sum += bytes[k];
    return uint8_t(sum);
}

bool sendPacket(const TPOLE &packet)
{
    if (stoppedLink) {
        FTERROR = "The link is stopped";
        return false;
    }
    if (lookForStop()) {
        FTERROR = "Stopped by the user";
        return false;
    }
    if (MayTalkHook && !MayTalkHook()) {
        ++framesKeptBack;
        FTERROR = "Not inside a reader operation";
        return false;
    }
    if (hookDepth > 0)
        ++framesInsideAWait;
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const int32_t length = packet[7];
    char text[LinePrefixLength + 2 * 256];
    std::memcpy(text, LinePrefix, LinePrefixLength);
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t byte = packet[4 + k];
        text[LinePrefixLength + 2 * k] = DIGITS[byte >> 4];
        text[LinePrefixLength + 2 * k + 1] = DIGITS[byte & 15];
    }
    // Another program that opened the terminal may have changed its line since the last frame.
    hardware_line::keepReaderLine();
    return hardware_line::writeText(text, size_t(LinePrefixLength + 2 * length));
}

} // namespace hardware_internal

void PREPARESTDPAKET(PPOLE packet, int32_t packetType, int32_t frameLength)
{
    packet[0] = 1;
    packet[1] = uint8_t(frameLength + 4);
    packet[2] = 5;
    packet[3] = uint8_t(packetType);
    packet[7] = uint8_t(frameLength);
    packet[frameLength + 3] = checksumOf(packet + 4, frameLength - 1);
}

void ZAPISFTPOLE(TPOLE packet)
{
    sendPacket(packet);
}

// ---- Reading a frame ----

int32_t HEXTOBYTE(char high, char low)
{
    auto nibble = [](char c) -> int32_t {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const int32_t h = nibble(high);
    const int32_t l = nibble(low);
    if (h < 0 || l < 0)
        return -1;
    return h * 16 + l;
}

int32_t READFTTIMED(char *buffer, int32_t count, int32_t timeoutMs)
{
    int32_t received = 0;
    return readTimedCounted(buffer, count, timeoutMs, received);
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The characters one frame read holds, from the first that may still begin a frame.
class HeldText
{
public:
    char *end() { return text_ + held_; }
    int32_t size() const { return held_; }
    int32_t room() const { return int32_t(sizeof text_) - held_; }
    const char *data() const { return text_; }
    void grew(int32_t count) { held_ += count; }
    void drop(int32_t count)
    {
        held_ -= count;
        std::memmove(text_, text_ + count, size_t(held_));
    }
    // Drops everything before the first "Message:"; without one, keeps only the longest tail that can still
    // grow into one.
    void alignOnPrefix()
    {
        for (int32_t at = 0; at < held_; ++at) {
            const int32_t compared = std::min(LinePrefixLength, held_ - at);
            if (std::memcmp(text_ + at, LinePrefix, size_t(compared)) == 0) {
                drop(at);
                return;
            }
        }
        held_ = 0;
    }

private:
    // A whole frame (8 + 2 x 255 characters) and the start of the next one.
    char text_[LinePrefixLength + 2 * 255 + LinePrefixLength + 8];
    int32_t held_ = 0;
};

} // namespace

// One read takes the first complete, well-formed frame whose checksum holds within its 200 ms. Text that is
// no such frame (noise, a cut-off or damaged frame) is skipped: the read looks for the next "Message:" in
// what it already holds and goes on from there, so a good frame right behind noise is taken. Reads ask for
// no more characters than the frame in hand needs, so the line keeps what follows a good frame (noise that
// looks like the start of a long frame can make a read take characters of the frames behind it).
int32_t hardware_internal::readMessageWithin(TPOLE &frame, int32_t timeoutMs, bool serveGui)
{
    constexpr int32_t HEADER_CHARS = LinePrefixLength + 8; // the prefix and frame bytes 0..3
    // A read that comes up short has used up the time (or the line has gone): what it brought is still
    // looked at, then the read ends. While reads deliver all they ask for, a few more may follow past the
    // time (the rest of a frame that began to arrive just in time).
    constexpr int32_t READS_PAST_THE_TIME = 3;
    const auto start = Clock::now();
    HeldText text;
    int32_t readsPastTheTime = 0;
    bool timeUsedUp = false;
    for (;;) {
        int32_t needed = 0;
        while (needed == 0) {
            text.alignOnPrefix();
            if (text.size() < HEADER_CHARS) {
                needed = HEADER_CHARS - text.size();
                break;
            }
            const char *chars = text.data();
            const int32_t length = HEXTOBYTE(chars[HEADER_CHARS - 2], chars[HEADER_CHARS - 1]);
            const int32_t total = LinePrefixLength + 2 * length;
            const int32_t checked = std::min(text.size(), length < 5 ? HEADER_CHARS : total);
            const bool digits = std::all_of(chars + LinePrefixLength, chars + checked, isHexDigit);
            if (length < 5 || !digits) {
                if (length >= 5 && text.size() >= total) {
                    // A whole frame with a pair that is no number: its bytes still reach the caller.
                    for (int32_t k = 0; k < length; ++k) {
                        const int32_t value =
                            HEXTOBYTE(chars[LinePrefixLength + 2 * k], chars[LinePrefixLength + 2 * k + 1]);
                        frame[size_t(k)] = uint8_t(value < 0 ? 255 : value);
                    }
                }
                text.drop(1); // resynchronise at the next "Message:"
                continue;
            }
            if (text.size() < total) {
                needed = total - text.size();
                break;
            }
            uint8_t bytes[256];
            for (int32_t k = 0; k < length; ++k)
                bytes[k] = uint8_t(HEXTOBYTE(chars[LinePrefixLength + 2 * k], chars[LinePrefixLength + 2 * k + 1]));
            std::memcpy(frame.data(), bytes, size_t(length));
            if (bytes[length - 1] == checksumOf(bytes, length - 1))
                return 5;
            text.drop(1);
        }
        const int64_t left = timeoutMs - elapsedMs(start);
        if (timeUsedUp || (left <= 0 && ++readsPastTheTime > READS_PAST_THE_TIME))
            return -1;
        if (serveGui)
            serveGuiWhenDue();
        const int64_t stillLeft = timeoutMs - elapsedMs(start);
        const bool lastSlice = !serveGui || stillLeft <= GUI_SERVICE_MS;
        const int32_t slice = int32_t(lastSlice ? stillLeft : GUI_SERVICE_MS);
        int32_t received = 0;
        readTimedCounted(text.end(), std::min(needed, text.room()), slice, received);
        text.grew(received);
        timeUsedUp = received < needed && lastSlice;
    }
}

int32_t READMESSAGE(TPOLE &frame)
{
    return readMessageWithin(frame, MESSAGE_TIMEOUT_MS);
}

// ---- The waits ----

bool hardware_internal::waitFor(uint32_t timeoutMs, const FrameTest &accept, TPOLE *copyTo)
{
    const auto begun = Clock::now();
    waitBegins();
    const int64_t longest = std::max<int64_t>(timeoutMs, LONGEST_WAIT_MS);
    auto start = begun;
    int64_t limit = timeoutMs;
    TPOLE frame{};
    // A line that has hung up brings nothing more: the wait ends at once.
    while (!LINELOST() && !stoppedLink && !lookForStop() && elapsedMs(start) < limit && elapsedMs(begun) < longest) {
        frame.fill(0); // bytes a short frame does not carry never come from an earlier one
        const int32_t result = readMessageWithin(frame, MESSAGE_TIMEOUT_MS, true);
        if (result == 5 && accept(frame)) {
            lookForStop(); // the caller learns of a stop that came with the answer
            if (copyTo)
                std::memcpy(copyTo->data(), frame.data(), frame[3]);
            return true;
        }
        if (result == 5 && frame[0] == protocol::BusyType) {
            if (limit - elapsedMs(start) < frame[5]) {
                start = Clock::now();
                limit = frame[5];
            }
            notifyIdle(); // a busy reader must not freeze the window
        } else if (result != 5) {
            notifyIdle();
        } else {
            serveGuiWhenDue();
        }
        // A complete frame that is neither awaited nor busy is dropped.
        hardware_line::pauseBetweenWaitPasses();
    }
    lookForStop();
    return false;
}

bool hardware_internal::isAnswerWithCode(const TPOLE &frame, uint32_t code)
{
    return frame[0] == protocol::ConfigurationAnswerType && frame[5] == code;
}

bool WAITFORMESSAGE(uint32_t type, uint32_t /*address*/, uint32_t timeoutMs, TPOLE &buffer)
{
    return waitFor(
        timeoutMs,
        [type](const TPOLE &frame) { return frame[0] == type || (type == 0 && frame[0] != protocol::BusyType); },
        &buffer);
}

bool WAITFORCODE(uint32_t code, uint32_t /*address*/, uint32_t timeoutMs, bool /*flag*/, TPOLE &buffer)
{
    return waitFor(
        timeoutMs, [code](const TPOLE &frame) { return isAnswerWithCode(frame, code); }, &buffer);
}

bool WAITFORACK(int32_t timeoutMs, const uint8_t *sentFrame)
{
    const uint8_t sentType = sentFrame[0];
    const uint8_t sentChecksum = sentFrame[sentFrame[3] - 1];
    return waitFor(
        uint32_t(timeoutMs < 0 ? 0 : timeoutMs),
        [=](const TPOLE &frame) {
            return frame[0] == protocol::AcknowledgementType && frame[5] == sentType && frame[6] == sentChecksum;
        },
        nullptr);
}
