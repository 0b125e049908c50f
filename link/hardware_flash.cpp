// FLASH transfer: the configuration image read from the reader and written to it in blocks, with the
// progress window's gauge and its "Stop".
#include "link/hardware.h"
#include "link/hardware_internal.h"
#include "link/protocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

TFlashProgress *FlashProgress = nullptr;

using namespace hardware_internal;
using protocol::FlashReadCode;
using protocol::FlashWriteCode;

namespace {

constexpr uint32_t FLASH_READ_ANSWER_MS = 200;
constexpr uint32_t FLASH_WRITE_ANSWER_MS = 330;

void gaugeMaximum(int32_t value)
{
    if (FlashProgress)
        FlashProgress->SetMaxValue(value);
}

void gaugeProgress(int32_t value)
{
    if (FlashProgress)
        FlashProgress->SetProgress(value);
}

void gaugeRepaint()
{
    if (FlashProgress)
        FlashProgress->Repaint();
}

// "Stop" is also looked for between blocks: the GUI first handles what is pending (a click on the progress
// window's button hides it), for a reader that answers every block at once never lets a wait run idle.
bool stopRequested()
{
    notifyIdle();
    return lookForStop();
}

// One try's wait for a FLASH answer with the code. Inside the transfer's stop scope it ends, with nothing,
// as soon as the user has stopped the transfer, however long the reader keeps it waiting (busy frames,
// silence, an answer in pieces).
bool waitForFlashAnswer(uint32_t code, uint32_t timeoutMs, TPOLE &answer)
{
    return waitFor(
        timeoutMs, [code](const TPOLE &frame) { return isAnswerWithCode(frame, code); }, &answer);
}

// A read answer is the block's only when it carries the whole block: the block's address, and a length that
// holds all its bytes (frame bytes 9 .. 9 + block size - 1, then the checksum). Any other answer is a bad
// one and costs a try.
bool answersTheBlock(const TPOLE &answer, const TPOLE &request, int32_t blockSize)
{
    return answer[3] == blockSize + 10 && answer[6] == request[10] && answer[7] == request[11];
}

// Frame bytes 0..8 of a FLASH request: [1, bus address, source, -, counter, command, address low,
// address high, count].
void flashRequest(TPOLE &packet, int32_t busAddress, int32_t sourceAddress, uint8_t counter, uint8_t command,
                  int32_t address, uint8_t count)
{
    packet[4] = protocol::ConfigurationRequestType;
    packet[5] = uint8_t(busAddress);
    packet[6] = uint8_t(sourceAddress);
    packet[8] = counter;
    packet[9] = command;
    packet[10] = uint8_t(address);
    packet[11] = uint8_t(address / 256);
    packet[12] = count;
}

} // namespace

bool FLASH_READ(int32_t sourceAddress, int32_t busAddress, int32_t size, int32_t start, int32_t blockSize, void *data)
{
    const TStopScope stopScope;
    CLEARFTERROR();
    gaugeProgress(0);
    gaugeMaximum(size);
    gaugeRepaint();

    std::vector<uint8_t> buffer(size_t((size / blockSize + 1) * blockSize), 0);
    const int32_t lastBlock = (size - 1) / blockSize;
    for (int32_t k = 0; k <= lastBlock; ++k) {
        const int32_t address = start + k * blockSize;
        TPOLE packet{};
        flashRequest(packet, busAddress, sourceAddress, uint8_t(k), FlashReadCode, address, uint8_t(blockSize));
        PREPARESTDPAKET(packet.data(), 7, 10);
        TPOLE answer{};
        bool read = false;
        discardStaleInput();
        for (int32_t attempt = 0; attempt < COMMAND_TRIES && !read && !lookForStop(); ++attempt) {
            ZAPISFTPOLE(packet);
            read = waitForFlashAnswer(FlashReadCode, FLASH_READ_ANSWER_MS, answer) &&
                   answersTheBlock(answer, packet, blockSize);
        }
        if (!read) {
            // Stopped within the block: the blocks read so far, zeros behind them.
            if (lookForStop())
                std::memcpy(data, buffer.data(), size_t(size));
            return false;
        }
        std::memcpy(buffer.data() + k * blockSize, answer.data() + 9, size_t(blockSize));
        gaugeProgress((k + 1) * blockSize);
        gaugeRepaint();
        if (stopRequested()) {
            std::memcpy(data, buffer.data(), size_t(size));
            return false;
        }
    }
    std::memcpy(data, buffer.data(), size_t(size));
    return true;
}

int32_t FLASH_WRITE(int32_t busAddress, int32_t size, int32_t start, int32_t progressBase, int32_t progressMaximum,
                    int32_t blockSize, int32_t answerCode, const void *data)
{
    const TStopScope stopScope;
    CLEARFTERROR();
    gaugeProgress(0);
    gaugeMaximum(progressMaximum);
    gaugeProgress(progressBase);
    gaugeRepaint();

    const auto *bytes = static_cast<const uint8_t *>(data);
    int32_t done = 0;
    const int32_t lastBlock = (size - 1) / blockSize;
    for (int32_t k = 0; k <= lastBlock; ++k) {
        const int32_t count = std::min(blockSize, size - k * blockSize);
        TPOLE packet{};
        flashRequest(packet, busAddress, protocol::PcAddress, 0, FlashWriteCode, start + k * blockSize, uint8_t(count));
        std::memcpy(packet.data() + 13, bytes + k * blockSize, size_t(count));
        PREPARESTDPAKET(packet.data(), 0, count + 10);
        TPOLE answer{};
        bool written = false;
        discardStaleInput();
        for (int32_t attempt = 0; attempt < COMMAND_TRIES && !written && !lookForStop(); ++attempt) {
            ZAPISFTPOLE(packet);
            written = waitForFlashAnswer(uint32_t(answerCode), FLASH_WRITE_ANSWER_MS, answer);
        }
        if (!written)
            return done;
        done += count;
        gaugeProgress(done + progressBase);
        gaugeRepaint();
        if (stopRequested())
            return done;
    }
    return done;
}

bool FLASH_COMPLETE(int32_t sourceAddress, int32_t busAddress, int32_t /*deviceId*/, int32_t answerCode, int32_t start)
{
    const TStopScope stopScope;
    CLEARFTERROR();
    TPOLE packet{};
    packet[0] = 1;
    packet[1] = 14;
    packet[2] = 5;
    packet[3] = 0;
    flashRequest(packet, busAddress, sourceAddress, 0, FlashWriteCode, start, 0);
    packet[7] = 10;
    TPOLE answer{};
    discardStaleInput();
    // After "Stop" the reader is not asked to take the image.
    for (uint8_t attempt = 0; attempt < COMMAND_TRIES && !lookForStop(); ++attempt) {
        packet[8] = attempt;
        packet[13] = checksumOf(packet.data() + 4, 9);
        ZAPISFTPOLE(packet);
        if (waitForFlashAnswer(uint32_t(answerCode), FLASH_WRITE_ANSWER_MS, answer))
            return true;
    }
    return false;
}
