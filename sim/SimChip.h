#pragma once
// The chip the simulated reader acts on, and what each chip command does to it.
//
// A DESFire chip has a card (master) key and applications by number, each with its key and files by
// number; the access record lives in a file and the holder's name in the file after it. A MIFARE chip has
// sectors by block address, each with its key A; the record lives in the sector at the address and the
// holder's name in the sector four blocks further on. Fresh chips: DESFire keys all zero, no applications;
// MIFARE sectors with the transport key FF FF FF FF FF FF and zero data.
//
// Keys are compared as the reader's key handling sees them: a DES key (bytes 8..15 zero) equals its
// doubled form (bytes 8..15 a copy of bytes 0..7); MIFARE keys are their first six bytes. A DESFire card
// is opened only with its key's type (parameter byte 4) under a scheme that carries that type (byte 3:
// 0x0A DES and 3DES, 0x1A also 3K3DES, 0xAA AES); its only key is key number 0.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct SimChip
{
    using Key = std::array<uint8_t, 24>;
    using MifareKey = std::array<uint8_t, 6>;

    struct Application
    {
        Key key{};
        std::map<uint8_t, std::vector<uint8_t>> files;
        bool operator==(const Application &) const = default;
    };
    struct Sector
    {
        MifareKey key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::array<uint8_t, 48> data{};
        bool operator==(const Sector &) const = default;
    };

    // Card-type codes: 1 MiFare 1k, 3 MiFare UL, 4 MiFare 4k, 6 DesFire, ...
    uint8_t type = 6;
    std::vector<uint8_t> id;
    Key cardKey{};
    // The card key's type as parameter byte 4 names it: 1 DES, 2 3DES, 3 3K3DES, 4 AES.
    uint8_t cardKeyType = 1;
    std::map<uint32_t, Application> applications;
    std::map<uint8_t, Sector> sectors;

    bool isDesfire() const { return type == 6; }
    bool operator==(const SimChip &) const = default;

    static SimChip desfire(std::vector<uint8_t> id);
    static SimChip mifare(std::vector<uint8_t> id, uint8_t type = 1);
};

// The blocks loaded into the reader before a chip command, by data kind (1..6).
struct SimChipData
{
    std::array<std::vector<uint8_t>, 7> kinds;

    SimChipData();
    // Stores a loaded block; a block at offset 0 starts its kind afresh (zeros behind it). False when kind
    // or offset do not fit.
    bool load(uint8_t kind, uint8_t offset, const std::vector<uint8_t> &bytes);
    const std::vector<uint8_t> &kind(int k) const { return kinds[size_t(k)]; }
};

struct SimChipAnswer
{
    uint8_t status = 0;                       // 0 success, else a reader error code
    std::vector<uint8_t> record;              // a record read: the 48-byte access record
    std::optional<std::vector<uint8_t>> name; // a record or name read: the holder's name (32 bytes)
};

// Carries out chip command code on the chip with the loaded data.
SimChipAnswer runChipCommand(SimChip &chip, uint8_t code, const SimChipData &data);
