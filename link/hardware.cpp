#include "link/hardware.h"
#include "link/hardware_line.h"

#include <chrono>
#include <cstring>

int32_t SERIALUSB = NO_PORT;
std::string FTERROR;
std::function<void()> ProcessMessagesHook = [] {};
std::function<void(TLinkMessageType, const std::string &)> MessageBoxHook = [](TLinkMessageType,
                                                                                const std::string &) {};
TFlashProgress *FlashProgress = nullptr;

namespace {

constexpr char MESSAGE_PREFIX[] = "Message:";
constexpr int32_t PREFIX_LENGTH = 8;
constexpr int32_t MESSAGE_TIMEOUT_MS = 200;
constexpr uint8_t BUSY_TYPE = 10;

using Clock = std::chrono::steady_clock;

// Whole milliseconds since start, rounded to the nearest. Waits measure on the monotonic clock so that
// midnight or a change of the system time never cuts one short.
int64_t elapsedMs(Clock::time_point start)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return (us + 500) / 1000;
}

uint8_t checksumOf(const uint8_t *bytes, int32_t count)
{
    uint32_t sum = 0;
    for (int32_t k = 0; k < count; ++k)
        sum += bytes[k];
    return uint8_t(sum);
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

void notifyIdle()
{
    if (ProcessMessagesHook)
        ProcessMessagesHook();
}

// The one loop behind the three waits. accept decides whether a complete frame is the awaited one.
template <typename Accept>
bool waitFor(uint32_t timeoutMs, Accept accept, TPOLE *copyTo)
{
    auto start = Clock::now();
    int64_t limit = timeoutMs;
    TPOLE frame{};
    while (elapsedMs(start) < limit) {
        const int32_t result = READMESSAGE(frame);
        if (result == 5 && accept(frame)) {
            if (copyTo)
                std::memcpy(copyTo->data(), frame.data(), frame[3]);
            return true;
        }
        if (result == 5 && frame[0] == BUSY_TYPE) {
            if (limit - elapsedMs(start) < frame[5]) {
                start = Clock::now();
                limit = frame[5];
            }
        } else if (result != 5) {
            notifyIdle();
        }
        // A complete frame that is neither awaited nor busy is dropped.
        hardware_line::pauseBetweenWaitPasses();
    }
    return false;
}

} // namespace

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
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const int32_t length = packet[7];
    char text[PREFIX_LENGTH + 2 * 256];
    std::memcpy(text, MESSAGE_PREFIX, PREFIX_LENGTH);
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t byte = packet[4 + k];
        text[PREFIX_LENGTH + 2 * k] = DIGITS[byte >> 4];
        text[PREFIX_LENGTH + 2 * k + 1] = DIGITS[byte & 15];
    }
    hardware_line::writeText(text, size_t(PREFIX_LENGTH + 2 * length));
}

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

int32_t READMESSAGE(TPOLE &frame)
{
    char text[1024];
    int32_t received = 0;
    int32_t left = readTimedCounted(text, PREFIX_LENGTH, MESSAGE_TIMEOUT_MS, received);

    auto drain = [&] {
        readTimedCounted(text, sizeof text, left, received);
        return -1;
    };

    if (received != PREFIX_LENGTH || std::memcmp(text, MESSAGE_PREFIX, PREFIX_LENGTH) != 0)
        return drain();

    // Frame bytes 0..3 overwrite the prefix.
    left = readTimedCounted(text, 8, left, received);
    if (received != 8)
        return -1;
    const int32_t length = HEXTOBYTE(text[6], text[7]);
    if (length < 5)
        return drain();

    const int32_t rest = 2 * (length - 4);
    readTimedCounted(text + 8, rest, left, received);
    if (received != rest)
        return -1;

    int32_t result = 5;
    uint8_t bytes[256];
    for (int32_t k = 0; k < length; ++k) {
        const int32_t value = HEXTOBYTE(text[2 * k], text[2 * k + 1]);
        if (value < 0) {
            result = -1;
            bytes[k] = 255;
        } else {
            bytes[k] = uint8_t(value);
        }
    }
    if (result == 5 && bytes[length - 1] != checksumOf(bytes, length - 1))
        result = -1;
    std::memcpy(frame.data(), bytes, size_t(length));
    return result;
}

bool WAITFORMESSAGE(uint32_t type, uint32_t /*address*/, uint32_t timeoutMs, TPOLE &buffer)
{
    return waitFor(
        timeoutMs,
        [type](const TPOLE &frame) { return frame[0] == type || (type == 0 && frame[0] != BUSY_TYPE); },
        &buffer);
}

bool WAITFORCODE(uint32_t code, uint32_t /*address*/, uint32_t timeoutMs, bool /*flag*/, TPOLE &buffer)
{
    return waitFor(
        timeoutMs, [code](const TPOLE &frame) { return frame[0] == 7 && frame[5] == code; }, &buffer);
}

bool WAITFORACK(int32_t timeoutMs, const uint8_t *sentFrame)
{
    const uint8_t sentType = sentFrame[0];
    const uint8_t sentChecksum = sentFrame[sentFrame[3] - 1];
    return waitFor(
        uint32_t(timeoutMs < 0 ? 0 : timeoutMs),
        [=](const TPOLE &frame) { return frame[0] == 2 && frame[5] == sentType && frame[6] == sentChecksum; },
        nullptr);
}
