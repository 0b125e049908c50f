#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Random bytes for the program come from one source: the operating system's generator. Tests may put
// a source of their own in its place.
namespace platform {

using RandomBytesSource = std::function<void(uint8_t *data, size_t count)>;

// Fills data with count random bytes.
void RandomBytes(uint8_t *data, size_t count);

// A uniformly distributed number 0 .. bound - 1 (bound > 0), drawn from RandomBytes.
uint32_t RandomBelow(uint32_t bound);

// Replaces the source; an empty one restores the operating system's. Returns the source it replaced.
RandomBytesSource setRandomBytesSource(RandomBytesSource source);

} // namespace platform
