/*
 * Every request for random bytes goes through one replaceable source held in a function-local
 * static; when it is empty, the system generator fills the buffer from 32-bit words. RandomBelow
 * draws through RandomBytes, so a test source decides its results too.
 */
#include "platform/RandomBytes.h"

#include <QRandomGenerator>

#include <cstring>
#include <utility>

namespace platform {

namespace {

RandomBytesSource &currentSource()
{
    static RandomBytesSource source;
    return source;
}

// The operating system's cryptographic generator, on every system the program runs on.
void systemRandomBytes(uint8_t *data, size_t count)
{
    QRandomGenerator *generator = QRandomGenerator::system();
    while (count > 0) {
        const quint32 word = generator->generate();
        // The last word is cut short: 6 bytes take 4 and then 2 of a word.
        const size_t part = count < sizeof word ? count : sizeof word;
        std::memcpy(data, &word, part);
        data += part;
        count -= part;
    }
}

} // namespace

void RandomBytes(uint8_t *data, size_t count)
{
    if (currentSource())
        currentSource()(data, count);
    else
        systemRandomBytes(data, count);
}

uint32_t RandomBelow(uint32_t bound)
{
    // Rejection sampling keeps every value equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        uint8_t bytes[4];
        RandomBytes(bytes, sizeof bytes);
        // Built byte by byte, so a test source gives the same value on any byte order.
        const uint32_t value =
            uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        // With bound 3, limit is 4294967295, and the values below it split evenly, 1431655765 to
        // each remainder.
        if (value < limit)
            return value % bound;
    }
}

RandomBytesSource setRandomBytesSource(RandomBytesSource source)
{
    return std::exchange(currentSource(), std::move(source));
}

} // namespace platform
