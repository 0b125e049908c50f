#pragma once
// The HKX cipher the reader and the program share: a byte-wise cipher working in place on a short block
// under a short key and the 256-byte code table, in a given number of steps. It protects the login
// block, the FLASH image at access level 2, chip data and some of the reader's answers.

#include <array>
#include <cstdint>

using PPOLE16 = uint8_t *;

// The code table; all zero until a table is loaded from a file or the reader.
extern std::array<uint8_t, 256> CODETABLE;
// The login key: bytes 0..7 are the reader's last login challenge; the rest is unused room.
extern std::array<uint8_t, 16> KLIC;

// Rotations and bit exchange of one byte; counts and bit numbers are taken modulo 8.
uint8_t ROLBYTE(uint8_t value, uint32_t count);
uint8_t RORBYTE(uint8_t value, uint32_t count);
uint8_t SWAPBITS(uint8_t value, uint32_t bitM, uint32_t bitN);

// Encrypts data[0 .. dataLength - 1] in place. keyLength and dataLength are at least 1; steps may be 0.
void ENCRYPTHKX(PPOLE16 key, PPOLE16 data, int32_t keyLength, int32_t dataLength, int32_t steps);
// Undoes ENCRYPTHKX with the same key, lengths, steps and code table (for data lengths of 3 and more;
// a block of odd length whose middle byte meets the exchange operation is not restored).
void DECRYPTHKX(PPOLE16 key, PPOLE16 data, int32_t keyLength, int32_t dataLength, int32_t steps);

// The same two with a code table of the caller's (the reader simulator keeps its own).
void encryptHkx(const std::array<uint8_t, 256> &table, const uint8_t *key, uint8_t *data, int32_t keyLength,
                int32_t dataLength, int32_t steps);
void decryptHkx(const std::array<uint8_t, 256> &table, const uint8_t *key, uint8_t *data, int32_t keyLength,
                int32_t dataLength, int32_t steps);
