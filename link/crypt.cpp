/*
 * Implements the HKX cipher in place. Each encryption step XORs a data byte with the table entries
 * of a key byte and of a feedback byte. It then reworks the byte before it by one of sixteen
 * operations, chosen by the new byte's low four bits, and that reworked byte is the next step's
 * feedback. Decryption replays the steps from last to first with each operation's inverse. The
 * upper-case pair uses CODETABLE.
 */
#include "link/crypt.h"

std::array<uint8_t, 256> CODETABLE{};
std::array<uint8_t, 16> KLIC{};

namespace {

using CodeTable = std::array<uint8_t, 256>;

// The code table read past its end (operation 8 reaches index 257) gives 0.
uint8_t beyond(const CodeTable &table, uint32_t index)
{
    return index < table.size() ? table[index] : 0;
}

} // namespace

uint8_t ROLBYTE(uint8_t value, uint32_t count)
{
    // Only the low three bits of the count matter: ROLBYTE(0x81, 9) rotates by 1 and gives 0x03.
    count &= 7;
    return count == 0 ? value : uint8_t((value << count) | (value >> (8 - count)));
}

uint8_t RORBYTE(uint8_t value, uint32_t count)
{
    count &= 7;
    return count == 0 ? value : uint8_t((value >> count) | (value << (8 - count)));
}

uint8_t SWAPBITS(uint8_t value, uint32_t bitM, uint32_t bitN)
{
    bitM &= 7;
    bitN &= 7;
    // Equal bits, or bitM equal to bitN, leave the byte unchanged; otherwise flipping both
    // exchanges them, so bits 0 and 7 of 0x01 give 0x80.
    if (((value >> bitM) & 1) == ((value >> bitN) & 1))
        return value;
    return uint8_t(value ^ ((1u << bitM) | (1u << bitN)));
}

void encryptHkx(const std::array<uint8_t, 256> &table, const uint8_t *key, uint8_t *data, int32_t keyLength,
                int32_t dataLength, int32_t steps)
{
    uint8_t a = 0;   // key position
    uint8_t i = 0;   // data position
    uint8_t j = 255; // previous data position; 255 before the first step
    uint8_t b = table[0];
    while (steps > 0) {
        --steps;
        const uint8_t c = key[a];
        const uint8_t x = table[c] ^ table[b] ^ data[i];
        data[i] = x;
        // The first step has no byte before it to rework, so the second step's feedback is
        // table[1] instead.
        if (j == 255) {
            b = table[1];
        } else {
            const uint8_t e = data[j];
            const int32_t m = dataLength - i - 1; // mirror position
            // clang-format off
            switch (x & 15) {
            case 0: b = ROLBYTE(e, x >> 4); break;
            case 1: b = e ^ table[x]; break;
            // XOR of the previous byte with itself would zero it, so it is kept.
            case 2: b = uint8_t(m) == j ? e : uint8_t(e ^ data[m]); break;
            case 3: b = e ^ a; break;
            case 4: b = data[m]; data[m] = e; break;
            case 5: b = e ^ i; break;
            case 6: b = ROLBYTE(e, a); break;
            case 7: b = ROLBYTE(e, i); break;
            case 8: b = SWAPBITS(e, beyond(table, c + 1u), beyond(table, c + 2u)); break;
            case 9: b = SWAPBITS(e, a, i); break;
            case 10: b = ROLBYTE(e, uint32_t(a + i)); break;
            case 11: b = ROLBYTE(e, c >> 4); break;
            case 12: b = ROLBYTE(e, table[c]); break;
            case 13: b = ROLBYTE(e, x >> 5); break;
            case 14: b = SWAPBITS(e, c >> 4, x >> 4); break;
            default: b = SWAPBITS(e, c >> 3, x >> 5); break;
            }
            // clang-format on
            data[j] = b; // also the feedback byte of the next step
        }
        ++a;
        ++i;
        ++j;
        if (a >= keyLength)
            a = 0;
        if (i >= dataLength)
            i = 0;
        if (j >= dataLength)
            j = 0;
    }
}

void decryptHkx(const std::array<uint8_t, 256> &table, const uint8_t *key, uint8_t *data, int32_t keyLength,
                int32_t dataLength, int32_t steps)
{
    if (steps <= 0)
        return;
    // Non-negative remainder, since steps - 2 and steps - 3 fall below zero for short runs:
    // position(-1, 4) is 3.
    auto position = [](int32_t n, int32_t length) { return uint8_t(((n % length) + length) % length); };
    // ka, c, p and q start where the last step left a, i, j and the position before j, and all
    // move back together.
    uint8_t ka = position(steps - 1, keyLength);
    uint8_t c = position(steps - 1, dataLength);
    uint8_t p = position(steps - 2, dataLength);
    uint8_t q = position(steps - 3, dataLength);
    auto back = [](uint8_t &pos, int32_t length) { pos = pos == 0 ? uint8_t(length - 1) : uint8_t(pos - 1); };
    while (steps > 0) {
        --steps; // the number of the step being undone, from 0
        // The encrypted byte is read first: its low four bits chose the operation on the previous
        // byte, which is undone before this byte is decrypted.
        const uint8_t g = data[c];
        const uint8_t f = key[ka];
        if (steps != 0) {
            uint8_t h = data[p];
            const int32_t m = dataLength - c - 1;
            // clang-format off
            switch (g & 15) {
            case 0: h = RORBYTE(h, g >> 4); break;
            case 1: h ^= table[g]; break;
            case 2: if (uint8_t(m) != p) h ^= data[m]; break;
            case 3: h ^= ka; break;
            case 4: { const uint8_t t = data[m]; data[m] = h; h = t; break; }
            case 5: h ^= c; break;
            case 6: h = RORBYTE(h, ka); break;
            case 7: h = RORBYTE(h, c); break;
            case 8: h = SWAPBITS(h, beyond(table, f + 1u), beyond(table, f + 2u)); break;
            case 9: h = SWAPBITS(h, ka, c); break;
            case 10: h = RORBYTE(h, uint32_t(ka + c)); break;
            case 11: h = RORBYTE(h, f >> 4); break;
            case 12: h = RORBYTE(h, table[f]); break;
            case 13: h = RORBYTE(h, g >> 5); break;
            case 14: h = SWAPBITS(h, f >> 4, g >> 4); break;
            default: h = SWAPBITS(h, f >> 3, g >> 5); break;
            }
            // clang-format on
            data[p] = h;
        }
        // The feedback the step used is the byte at q as the step before reworked it, or table[1]
        // and table[0] for steps 1 and 0, so the XOR below restores the plain byte.
        const uint8_t feedback = steps > 1 ? data[q] : steps == 1 ? table[1] : table[0];
        data[c] = data[c] ^ table[feedback] ^ table[f];
        back(ka, keyLength);
        back(c, dataLength);
        back(p, dataLength);
        back(q, dataLength);
    }
}

void ENCRYPTHKX(PPOLE16 key, PPOLE16 data, int32_t keyLength, int32_t dataLength, int32_t steps)
{
    encryptHkx(CODETABLE, key, data, keyLength, dataLength, steps);
}

void DECRYPTHKX(PPOLE16 key, PPOLE16 data, int32_t keyLength, int32_t dataLength, int32_t steps)
{
    decryptHkx(CODETABLE, key, data, keyLength, dataLength, steps);
}
