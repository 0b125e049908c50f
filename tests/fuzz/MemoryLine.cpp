// The serial line of the frame fuzzer: whatever the fuzzer gives arrives at once, then nothing more, and
// no read waits. Writes go nowhere.
#include "MemoryLine.h"

#include "link/hardware.h"
#include "link/hardware_line.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t *lineData = nullptr;
size_t lineLeft = 0;

} // namespace

void setLineInput(const uint8_t *data, size_t size)
{
    lineData = data;
    lineLeft = size;
}

size_t lineInputLeft()
{
    return lineLeft;
}

void CLEARFTBUFFERS()
{
    lineLeft = 0;
}

void CLOSEFTDI()
{
    SERIALUSB = NO_PORT;
}

int32_t READFTRAW(char *buffer, int32_t count, int32_t /*timeoutMs*/)
{
    const size_t taken = std::min(lineLeft, size_t(std::max(count, 0)));
    std::memcpy(buffer, lineData, taken);
    lineData += taken;
    lineLeft -= taken;
    return int32_t(taken);
}

namespace hardware_line {

bool writeText(const char * /*text*/, size_t /*length*/)
{
    return true;
}

int32_t readTimed(char *buffer, int32_t count, int32_t timeoutMs)
{
    return READFTRAW(buffer, count, timeoutMs);
}

void pauseBetweenWaitPasses()
{}

// A line in memory has no terminal settings that another program could change.
void keepReaderLine()
{}

} // namespace hardware_line
