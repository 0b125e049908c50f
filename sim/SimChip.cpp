/*
 * Carries out the reader's chip commands on a simulated chip. runChipCommand sends a DESFire chip
 * to runDesfire and any other chip to runMifare. Each of these reads its parameters, keys, record
 * and name from the blocks held in SimChipData, checks keys, changes the chip in place and returns
 * a SimChipAnswer whose status is 0 or a reader error code. DESFire keys are compared through
 * normalised and sameKey, MIFARE keys as six-byte arrays. The data must be loaded block by block
 * before a command runs, and anything not loaded reads as zeros.
 */
#include "sim/SimChip.h"

#include "link/protocol.h"

#include <algorithm>

using namespace protocol;

namespace {

// Reader status codes.
constexpr uint8_t OK = 0;
constexpr uint8_t APPLICATION_NOT_FOUND = 2;
constexpr uint8_t AUTHENTICATION_ERROR = 3;
constexpr uint8_t WRONG_KEY_TYPE = 4;
constexpr uint8_t KEY_CHANGE_ERROR = 5;
constexpr uint8_t CANNOT_DELETE_FILE = 7;
constexpr uint8_t CANNOT_CREATE_APPLICATION = 8;
constexpr uint8_t APPLICATION_AUTHENTICATION_ERROR = 10;
constexpr uint8_t READ_ERROR_1 = 129;
constexpr uint8_t WRITE_ERROR_1 = 145;
constexpr uint8_t NOT_FOR_THIS_CHIP = 255;

constexpr size_t RECORD_SIZE = 48;
constexpr size_t NAME_SIZE = 32;

using Key = SimChip::Key;

// Takes at most 24 bytes and zero-fills the rest, so a 16-byte 3DES key ends in eight zero bytes
// and a longer block is cut.
Key toKey(const std::vector<uint8_t> &bytes)
{
    Key key{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

// A DES key and its doubled form are one key.
Key normalised(Key key)
{
    // Only bytes 8..15 decide; bytes 16..23 are left as they are. Example: 01..08 followed by
    // zeros becomes 01..08 01..08, the same array as the doubled form, so sameKey finds the two
    // equal.
    const bool single = std::all_of(key.begin() + 8, key.begin() + 16, [](uint8_t b) { return b == 0; });
    if (single)
        std::copy_n(key.begin(), 8, key.begin() + 8);
    return key;
}

bool sameKey(const Key &a, const Key &b)
{
    return normalised(a) == normalised(b);
}

// Keeps the first six bytes, zero-filling a shorter block; a 24-byte kind-1 block thus yields its
// leading six bytes.
SimChip::MifareKey mifareKey(const std::vector<uint8_t> &bytes)
{
    SimChip::MifareKey key{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

// Whether the authentication scheme carries a key of the type.
bool schemeCarries(uint8_t scheme, uint8_t keyType)
{
    // Example: scheme 0x0A with key type 4 is refused, while 0xAA with type 4 passes; any other
    // scheme byte carries no type at all.
    switch (scheme) {
    case 0x0A:
        return keyType == 1 || keyType == 2;
    case 0x1A:
        return keyType >= 1 && keyType <= 3;
    case 0xAA:
        return keyType == 4;
    default:
        return false;
    }
}

// Opens the DESFire card with the key of kind 1 under the scheme and key type of the parameter block. A
// scheme that cannot carry the key type is refused before the card is asked; a key of another type than
// the card's fails the authentication like a wrong key.
uint8_t openCard(const SimChip &chip, const std::vector<uint8_t> &parameters, const Key &key)
{
    // Parameter byte 3 is the scheme, byte 4 the key type; when they do not fit, the kind-1 key is
    // never compared and the answer is WRONG_KEY_TYPE rather than AUTHENTICATION_ERROR.
    if (!schemeCarries(parameters[3], parameters[4]))
        return WRONG_KEY_TYPE;
    return parameters[4] == chip.cardKeyType && sameKey(key, chip.cardKey) ? OK : AUTHENTICATION_ERROR;
}

uint32_t applicationNumber(const std::vector<uint8_t> &parameters)
{
    // Parameter bytes 5..7, most significant first: 00 00 01 gives application 1, 01 02 03 gives
    // 0x010203.
    return uint32_t(parameters[5]) << 16 | uint32_t(parameters[6]) << 8 | parameters[7];
}

std::vector<uint8_t> cut(const std::vector<uint8_t> &bytes, size_t size)
{
    // Pads with zeros or truncates to exactly size bytes: a 40-byte block becomes 48 bytes with
    // eight trailing zeros.
    std::vector<uint8_t> result(size, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), size), result.begin());
    return result;
}

SimChipAnswer status(uint8_t code)
{
    SimChipAnswer answer;
    answer.status = code;
    return answer;
}

SimChipAnswer runDesfire(SimChip &chip, uint8_t code, const SimChipData &data)
{
    // The parameter block is 15 bytes long (see the SimChipData constructor), so indexes up to 14
    // stay inside it; byte 8 names the file, and kind 1 holds the key that opens card or
    // application.
    const auto &parameters = data.kind(2);
    const uint32_t number = applicationNumber(parameters);
    const uint8_t file = parameters[8];
    const Key openingKey = toKey(data.kind(1));
    auto application = chip.applications.find(number);
    const bool found = application != chip.applications.end();

    switch (code) {
    case ChipFormat: // everything goes
        if (const uint8_t opened = openCard(chip, parameters, openingKey); opened != OK)
            return status(opened);
        // Formatting removes every application; the card key and its type stay.
        chip.applications.clear();
        return status(OK);
    case ChipChangeCardKey:       // byte 5 the new key's type, byte 6 the number of the key changed
    case ChipChangeCardKeySimple: // the same, as the one-click flow asks for it
        if (const uint8_t opened = openCard(chip, parameters, openingKey); opened != OK)
            return status(opened);
        // Only key 0 exists on the simulated card, so any other key number is a key-change error;
        // the new type must be 1..4 and the new key comes from kind 5.
        if (parameters[6] != 0)
            return status(KEY_CHANGE_ERROR);
        if (parameters[5] < 1 || parameters[5] > 4)
            return status(WRONG_KEY_TYPE);
        chip.cardKey = toKey(data.kind(5));
        chip.cardKeyType = parameters[5];
        return status(OK);
    case ChipDeleteApplication:
        if (const uint8_t opened = openCard(chip, parameters, openingKey); opened != OK)
            return status(opened);
        if (!found)
            return status(APPLICATION_NOT_FOUND);
        chip.applications.erase(application);
        return status(OK);
    case ChipReadName: { // readable without a key (the block names the name's file)
        if (!found)
            return status(APPLICATION_NOT_FOUND);
        // The file named in byte 8 is read as the name file itself, cut or padded to 32 bytes; no
        // record is returned.
        const auto name = application->second.files.find(file);
        if (name == application->second.files.end())
            return status(READ_ERROR_1);
        SimChipAnswer answer;
        answer.name = cut(name->second, NAME_SIZE);
        return answer;
    }
    case ChipCreateRecord: { // application, files and key as parameter byte 14 says, then record and name
        // Bits of byte 14: 1 creates the application (only when absent, after opening the card), 2
        // creates the record file and the name file after it, 4 rekeys the application with kind
        // 5. Example: 7 on an absent application opens the card, creates it with the kind-4 key,
        // makes both files, rekeys and writes.
        const uint8_t what = parameters[14];
        if (!found) {
            if (!(what & 1))
                return status(APPLICATION_NOT_FOUND);
            if (const uint8_t opened = openCard(chip, parameters, openingKey); opened != OK)
                return status(opened);
            SimChip::Application created;
            created.key = toKey(data.kind(4));
            application = chip.applications.emplace(number, created).first;
        } else if (what & 1) {
            return status(CANNOT_CREATE_APPLICATION);
        }
        auto &app = application->second;
        // The application key is checked against kind 4, not kind 1; an application created just
        // above was given that very key, so it passes.
        if (!sameKey(toKey(data.kind(4)), app.key))
            return status(APPLICATION_AUTHENTICATION_ERROR);
        if (what & 2) {
            app.files[file];
            app.files[uint8_t(file + 1)];
        }
        // Without bit 2 both files must already exist, and an application created above stays on
        // the chip even when this refuses the write; file + 1 wraps in uint8_t, so file 255 pairs
        // with file 0.
        if (!app.files.count(file) || !app.files.count(uint8_t(file + 1)))
            return status(WRITE_ERROR_1);
        if (what & 4)
            app.key = toKey(data.kind(5));
        // The record is kind 3 cut to 48 of its 64 bytes, the name kind 6 cut to 32.
        app.files[file] = cut(data.kind(3), RECORD_SIZE);
        app.files[uint8_t(file + 1)] = cut(data.kind(6), NAME_SIZE);
        return status(OK);
    }
    case ChipReadRecord:
    case ChipDeleteFile:
    case ChipChangeRecord:
    case ChipChangeName: {
        if (!found)
            return status(APPLICATION_NOT_FOUND);
        auto &app = application->second;
        // These four open the application with the kind-1 key; the card key plays no part.
        if (!sameKey(openingKey, app.key))
            return status(AUTHENTICATION_ERROR);
        const auto target = app.files.find(file);
        if (target == app.files.end())
            return status(code == ChipReadRecord   ? READ_ERROR_1
                          : code == ChipDeleteFile ? CANNOT_DELETE_FILE
                                                   : WRITE_ERROR_1);
        if (code == ChipReadRecord) {
            SimChipAnswer answer;
            answer.record = cut(target->second, RECORD_SIZE);
            const auto name = app.files.find(uint8_t(file + 1));
            // A missing name file reads as 32 zero bytes rather than failing the read.
            answer.name = name == app.files.end() ? std::vector<uint8_t>(NAME_SIZE, 0) : cut(name->second, NAME_SIZE);
            return answer;
        }
        if (code == ChipDeleteFile) {
            // Deletion removes the record file and the name file after it; a name file already
            // gone is no error.
            app.files.erase(target);
            app.files.erase(uint8_t(file + 1));
        } else if (code == ChipChangeRecord) {
            target->second = cut(data.kind(3), RECORD_SIZE);
        } else {
            target->second = cut(data.kind(6), NAME_SIZE);
        }
        return status(OK);
    }
    default:
        return status(NOT_FOR_THIS_CHIP);
    }
}

SimChipAnswer runMifare(SimChip &chip, uint8_t code, const SimChipData &data)
{
    const auto &parameters = data.kind(2);
    // Parameter byte 0 is the block address; operator[] creates an unknown sector with the
    // transport key and zero data, so a fresh address authenticates with FF FF FF FF FF FF.
    const uint8_t address = parameters[0];
    SimChip::Sector &sector = chip.sectors[address];
    const auto openingKey = mifareKey(data.kind(1));

    switch (code) {
    case ChipChangeCardKey: // the new sector key from the trailer (key A first)
        if (openingKey != sector.key)
            return status(AUTHENTICATION_ERROR);
        sector.key = mifareKey(data.kind(5));
        return status(OK);
    case ChipReadName: { // the name's sector (the block names it); no key
        SimChipAnswer answer;
        // The name is the first 32 of the 48 data bytes, read without any key check.
        answer.name = std::vector<uint8_t>(sector.data.begin(), sector.data.begin() + NAME_SIZE);
        return answer;
    }
    case ChipCreateRecord: {
        // The name sector lies four block addresses on, wrapping in uint8_t; both sectors must
        // carry the kind-4 key before anything is written.
        SimChip::Sector &nameSector = chip.sectors[uint8_t(address + 4)];
        const auto current = mifareKey(data.kind(4));
        if (current != sector.key || current != nameSector.key)
            return status(AUTHENTICATION_ERROR);
        const auto record = cut(data.kind(3), RECORD_SIZE);
        std::copy(record.begin(), record.end(), sector.data.begin());
        // Clears the whole name sector first so bytes 32..47 keep nothing older.
        nameSector.data.fill(0);
        const auto name = cut(data.kind(6), NAME_SIZE);
        std::copy(name.begin(), name.end(), nameSector.data.begin());
        // Bit 4 of byte 14 rekeys both sectors alike; bits 1 and 2 mean nothing for MIFARE.
        if (parameters[14] & 4) {
            sector.key = mifareKey(data.kind(5));
            nameSector.key = sector.key;
        }
        return status(OK);
    }
    case ChipReadRecord: {
        if (openingKey != sector.key)
            return status(AUTHENTICATION_ERROR);
        SimChipAnswer answer;
        // The record is all 48 data bytes; the name sector is read without checking its key.
        answer.record.assign(sector.data.begin(), sector.data.end());
        const SimChip::Sector &nameSector = chip.sectors[uint8_t(address + 4)];
        answer.name = std::vector<uint8_t>(nameSector.data.begin(), nameSector.data.begin() + NAME_SIZE);
        return answer;
    }
    case ChipDeleteApplication: // deletes the record
    case ChipChangeRecord:
    case ChipChangeName: // the block names the name's sector
        if (openingKey != sector.key)
            return status(AUTHENTICATION_ERROR);
        // Deleting zeroes the record sector; a name change clears the named sector and writes 32
        // name bytes at its start; the sector key is kept either way.
        if (code == ChipDeleteApplication) {
            sector.data.fill(0);
        } else if (code == ChipChangeRecord) {
            const auto record = cut(data.kind(3), RECORD_SIZE);
            std::copy(record.begin(), record.end(), sector.data.begin());
        } else {
            sector.data.fill(0);
            const auto name = cut(data.kind(6), NAME_SIZE);
            std::copy(name.begin(), name.end(), sector.data.begin());
        }
        return status(OK);
    default: // format and file deletion are DESFire commands
        return status(NOT_FOR_THIS_CHIP);
    }
}

} // namespace

SimChip SimChip::desfire(std::vector<uint8_t> id)
{
    SimChip chip;
    chip.type = 6;
    chip.id = std::move(id);
    return chip;
}

SimChip SimChip::mifare(std::vector<uint8_t> id, uint8_t type)
{
    SimChip chip;
    chip.type = type;
    chip.id = std::move(id);
    return chip;
}

SimChipData::SimChipData()
{
    // Lengths by kind: 1 opening key 24, 2 parameters 15, 3 record 64, 4 current key 24, 5 new key
    // 24, 6 name 32; kind 0 stays empty.
    const size_t sizes[7] = {0, 24, 15, 64, 24, 24, 32};
    for (size_t k = 0; k < 7; ++k)
        kinds[k].assign(sizes[k], 0);
}

bool SimChipData::load(uint8_t kind, uint8_t offset, const std::vector<uint8_t> &bytes)
{
    // Example: kind 2 at offset 10 with 6 bytes would end at 16, past its 15, and is refused
    // without any change.
    if (kind < 1 || kind > 6 || size_t(offset) + bytes.size() > kinds[kind].size())
        return false;
    // A block at offset 0 clears the kind, so loading must begin there and later offsets only add
    // to it; bytes left from an earlier, longer load cannot show through.
    if (offset == 0)
        std::fill(kinds[kind].begin(), kinds[kind].end(), uint8_t(0));
    std::copy(bytes.begin(), bytes.end(), kinds[kind].begin() + offset);
    return true;
}

SimChipAnswer runChipCommand(SimChip &chip, uint8_t code, const SimChipData &data)
{
    return chip.isDesfire() ? runDesfire(chip, code, data) : runMifare(chip, code, data);
}
