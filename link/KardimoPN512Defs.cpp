/*
 * Turns reader codes into display text: chip-command status codes become Czech messages, chip-type
 * codes become names, and a chip record becomes its identifier in hexadecimal, as many bytes as
 * chipIdLength gives for the record's type byte.
 */
#include "link/KardimoPN512Defs.h"

namespace {

// Prepends digits from the lowest up and stops only once the value is used up and minimumDigits
// are reached: hex(5, 2) is "05", hex(0x1AB, 2) is "1AB".
std::string hex(uint32_t value, size_t minimumDigits)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), DIGITS[value & 15]);
        value >>= 4;
    } while (value != 0 || text.size() < minimumDigits);
    return text;
}

} // namespace

// clang-format off
std::string GETPN512ERROR(int32_t code)
{
    switch (code) {
    case 1: return "Chyba RATS";
    case 2: return "Aplikace nenalezena";
    case 3: return "Chyba authentikace";
    case 4: return "Špatný typ klíče";
    case 5: return "Chyba změny klíče";
    case 6: return "Nemohu odstranit aplikaci";
    case 7: return "Nemohu odstranit soubor";
    case 8: return "Chyba vytvoření aplikace";
    case 9: return "Nová aplikace nenalezena";
    case 10: return "Chyba autentikace aplikace";
    case 11: return "Chyba vytvoření souboru";
    case 12: return "Špatný typ karty";
    case 13: return "Chyba vytvoření souboru se jménem";
    case 255: return "Funkce není pro tento typ čipu definována";
    default: break;
    }
    // Read and write errors carry a number from 1 to 5: 131 gives "Chyba čtení 3", 146 gives
    // "Chyba zápisu 2".
    if (code >= 129 && code <= 133)
        return "Chyba čtení " + std::to_string(code - 128);
    if (code >= 145 && code <= 149)
        return "Chyba zápisu " + std::to_string(code - 144);
    return "Neznámá chyba " + std::to_string(code);
}

std::string HWTYPKARTY(int32_t code)
{
    switch (code) {
    case 1: return "MiFare 1k";
    case 2: return "MiFare Pro";
    case 3: return "MiFare UL";
    case 4: return "MiFare 4k";
    case 5: return "MiFare ProX";
    case 6: return "DesFire";
    case 7: return "MiFare 1k7";
    case 8: return "MiFare 4k7";
    case 10: return "Jiná MiFare";
    case 32: return "RFID 125 kHz";
    case 33: return "Bluetooth";
    case 34: return "Wiegand26";
    case 35: return "Wiegand34";
    case 64: return "iButton";
    // An unknown type shows in at least two hex digits: 200 gives "? (C8)".
    default: return "? (" + hex(uint32_t(code), 2) + ")";
    }
}
// clang-format on

int32_t chipIdLength(int32_t type)
{
    switch (type) {
    case 1:
    case 4:
    case 35:
        return 4;
    case 32:
        return 5;
    case 33:
    case 64:
        return 6;
    case 34:
        return 3;
    default:
        return 7;
    }
}

std::string KARTA2STR(PPOLE record)
{
    std::string text;
    const int32_t length = chipIdLength(record[0]);
    // Bytes 1..length follow the type byte, two digits each, so a type-34 record gives six
    // characters.
    for (int32_t k = 1; k <= length; ++k)
        text += hex(record[k], 2);
    return text;
}
