#pragma once
// Key slots as the chip commands send them: 24-byte blocks that the main window and the card wizard
// prepare in the same ways.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The MIFARE transport key fills an empty key given as text.
template <size_t N> void mifareTransportKey(std::array<uint8_t, N> &slot)
{
    std::fill(slot.begin(), slot.begin() + 6, uint8_t(0xFF));
}

// A key of at most eight bytes: nothing after its eighth byte.
template <size_t N> bool isSingleDesKey(const std::array<uint8_t, N> &slot)
{
    return std::all_of(slot.begin() + 8, slot.end(), [](uint8_t b) { return b == 0; });
}

// A DES key doubled: bytes 0..7 repeated as bytes 8..15.
template <size_t N> void doubleDesKey(std::array<uint8_t, N> &slot)
{
    std::copy(slot.begin(), slot.begin() + 8, slot.begin() + 8);
}

// The MIFARE sector trailer built from the 12 bytes entered: key A, the access bits FF 07 80 FF, key B.
template <size_t N> void mifareTrailer(std::array<uint8_t, N> &slot)
{
    uint8_t keyB[6];
    std::copy(slot.begin() + 6, slot.begin() + 12, keyB);
    const uint8_t accessBits[4] = {0xFF, 0x07, 0x80, 0xFF};
    std::copy(accessBits, accessBits + 4, slot.begin() + 6);
    std::copy(keyB, keyB + 6, slot.begin() + 10);
}
