#include "platform/RandomBytes.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>
#include <utility>

namespace platform {

namespace {

RandomBytesSource &currentSource()
{
    static RandomBytesSource source;
    return source;
}

void systemRandomBytes(uint8_t *data, size_t count)
{
    while (count > 0) {
        const ssize_t got = getrandom(data, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("the system's random generator failed");
        }
        data += got;
        count -= size_t(got);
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
        const uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
                               | uint32_t(bytes[3]) << 24;
        if (value < limit)
            return value % bound;
    }
}

RandomBytesSource setRandomBytesSource(RandomBytesSource source)
{
    return std::exchange(currentSource(), std::move(source));
}

} // namespace platform
