// The bus-frame reader over a line that delivers arbitrary bytes: it reads frame after frame until the
// line has nothing left, and every frame it takes as good keeps the frame rules.
#include "MemoryLine.h"

#include "link/hardware.h"

#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SERIALUSB = 0; // a port is open: the memory line
    setLineInput(data, size);
    // Each read takes at least one character while any is left; a few more reads find the line empty
    // (and drain what the reader may keep of earlier reads).
    int emptyReads = 0;
    for (size_t reads = 0; reads <= size + 8 && emptyReads < 4; ++reads) {
        if (lineInputLeft() == 0)
            ++emptyReads;
        TPOLE frame;
        frame.fill(0xEE);
        if (READMESSAGE(frame) != 5)
            continue;
        const uint8_t length = frame[3];
        require(length >= 5);
        uint32_t sum = 0;
        for (int k = 0; k < length - 1; ++k)
            sum += frame[size_t(k)];
        require(frame[size_t(length - 1)] == uint8_t(sum));
    }
    setLineInput(nullptr, 0);
    return 0;
}
