/*
 * Turns the simulator's command-line chip text and the lines typed on standard input into calls on
 * a ReaderSim. parseSimChip reads TYPE:IDHEX into a fresh chip, and withHolderName writes a
 * holder's name where the default chip fields look for it. runConsoleCommand splits a line into
 * command, argument and rest, runs chip, remove or report, and returns an empty string on success
 * or a message to print. SIM_USAGE is the help text for the options and these commands.
 */
#include "sim/SimConsole.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

constexpr size_t NAME_SIZE = 32;
constexpr size_t MAX_ID_BYTES = 15;
// Where the configurator's default chip fields (DESFire application 1, file 1; MIFARE address 0) put the
// holder's name: the file after the record's, the sector four blocks further on.
constexpr uint32_t NAME_APPLICATION = 1;
constexpr uint8_t RECORD_FILE = 1;
constexpr uint8_t NAME_SECTOR = 4;

std::string trimmed(const std::string &text)
{
    // Strips spaces, tabs and carriage returns at both ends; a line of only those gives an empty
    // string.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

const char SIM_USAGE[] =
    "usage: kardimo-reader-sim [--password TEXT] [--level N] [--code-table FILE] [--flash FILE]\n"
    "                          [--version A.B.C] [--baud N] [--chip TYPE:IDHEX] [--log]\n"
    "                          [--save-flash FILE] [--lose-answers RATE] [--late-answers RATE]\n"
    "                          [--noise RATE] [--busy-frames RATE] [--bad-sums RATE] [--answer-delay MS]\n"
    "\n"
    "  --password TEXT      the reader's password (FLASH bytes 392..407, default empty)\n"
    "  --level N            access level a correct password gets (default 1; 2: enciphered transfers)\n"
    "  --code-table FILE    256 bytes for FLASH bytes 0..255 (default all zero)\n"
    "  --flash FILE         a whole 480-byte FLASH image (instead of the two options above; default a valid\n"
    "                       configuration for device ID 1 that the configurator reads and writes as it is)\n"
    "  --version A.B.C      firmware version it reports (default 1.3.2016)\n"
    "  --baud N             throttles the line to N baud, 10 bits a character (default not throttled)\n"
    "  --chip TYPE:IDHEX    a chip on the reader from the start, e.g. 6:04A1B2C3D4E5F6\n"
    "  --save-flash FILE    writes the FLASH image on exit\n"
    "  --log                every frame on standard output as it crosses: rx <HEX> received, tx <HEX> sent\n"
    "                       (when nobody reads them lines are dropped, never the answers delayed; a line\n"
    "                       \"log: N lines dropped\" tells how many)\n"
    "  --lose-answers RATE  the share of answers lost (0 to 1); likewise --late-answers (sent 350-750 ms late),\n"
    "                       --noise (stray characters before the answer), --busy-frames (busy frames\n"
    "                       while the answer is held back 50-300 ms) and --bad-sums (a wrong checksum)\n"
    "  --answer-delay MS    every answer leaves MS after its request, a chip's answer MS after the chip\n"
    "                       came (a slow reader; default 0)\n"
    "\n"
    "Commands on standard input, one a line:\n"
    "  chip TYPE:IDHEX [NAME]  put a chip on the reader in place of the one there; NAME is the holder's\n"
    "                          name as the chip list reads it with the default chip fields\n"
    "                          (DESFire application 1 file 2, MIFARE block 4)\n"
    "  remove                  take the chip off (it stays the last chip reported)\n"
    "  report FORM             form of the last-card report: 88 (ID only), 99 (type and ID, the default),\n"
    "                          97 (enciphered), 98 (doubly enciphered) or expired (key expired)\n";

std::optional<SimChip> parseSimChip(const std::string &text)
{
    // Rejects a missing colon or an empty type; the type is at most three digits, so atoi cannot
    // overflow, and is then checked to be at most 255.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    const std::string typeText = text.substr(0, colon);
    if (typeText.find_first_not_of("0123456789") != std::string::npos || typeText.size() > 3)
        return std::nullopt;
    const int type = std::atoi(typeText.c_str());
    const std::string hex = text.substr(colon + 1);
    // The ID needs an even count of hex digits, 2 to 30 (1 to 15 bytes). Example: 6:04A1B2C3D4E5F6
    // gives a 7-byte ID on a DESFire chip, 1:0A0B a MIFARE type-1 chip with ID 0A 0B, and 1:0A0 is
    // refused.
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * MAX_ID_BYTES || type > 255 ||
        hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return std::nullopt;
    std::vector<uint8_t> id;
    for (size_t k = 0; k < hex.size(); k += 2)
        id.push_back(uint8_t(std::strtoul(hex.substr(k, 2).c_str(), nullptr, 16)));
    // Any type other than 6 becomes a MIFARE chip carrying that type code, 0 included.
    return type == 6 ? SimChip::desfire(id) : SimChip::mifare(id, uint8_t(type));
}

SimChip withHolderName(SimChip chip, const std::string &name)
{
    // A name too long for the chip is cut at the end of a character.
    size_t length = std::min(name.size(), NAME_SIZE);
    // Steps back over UTF-8 continuation bytes (10xxxxxx) at the cut. Example: 31 ASCII bytes then
    // a two-byte character: length starts at 32, byte 32 is a continuation byte, so length becomes
    // 31 and the character is dropped whole.
    while (length < name.size() && length > 0 && (uint8_t(name[length]) & 0xC0) == 0x80)
        --length;
    std::vector<uint8_t> bytes(NAME_SIZE, 0);
    std::copy_n(name.begin(), length, bytes.begin());
    if (chip.isDesfire()) {
        // Creates application 1 with a default key when absent, keeping any other files; the
        // record file becomes 48 zeros so the name file has a record before it.
        SimChip::Application &application = chip.applications[NAME_APPLICATION];
        application.files[RECORD_FILE].assign(48, 0);
        application.files[RECORD_FILE + 1] = bytes;
    } else {
        // Only the first 32 of the sector's 48 bytes change; the sector key is left as it is.
        std::copy(bytes.begin(), bytes.end(), chip.sectors[NAME_SECTOR].data.begin());
    }
    return chip;
}

std::string runConsoleCommand(ReaderSim &sim, const std::string &line)
{
    const std::string text = trimmed(line);
    // Blank lines and lines starting with # do nothing and produce no message.
    if (text.empty() || text[0] == '#')
        return {};
    std::istringstream words(text);
    std::string command;
    words >> command;
    std::string argument;
    words >> argument;
    std::string rest;
    // The rest keeps everything after the argument, inner spaces included, so a name such as X Y
    // reaches withHolderName as one string.
    std::getline(words, rest);
    rest = trimmed(rest);

    if (command == "chip") {
        const std::optional<SimChip> chip = parseSimChip(argument);
        if (!chip)
            return "chip: expected TYPE:IDHEX, for example 6:04A1B2C3D4E5F6";
        sim.putChip(rest.empty() ? *chip : withHolderName(*chip, rest));
        return {};
    }
    // remove takes no argument and report exactly one; extra words fall through to the
    // unknown-command message.
    if (command == "remove" && argument.empty()) {
        sim.removeChip();
        return {};
    }
    if (command == "report" && rest.empty()) {
        using Form = ReaderSim::LastCardReport;
        // The numeric names are the report codes the usage text lists; expired selects the
        // key-expired frame instead of a report.
        static const std::pair<const char *, Form> forms[] = {{"88", Form::Card},
                                                              {"97", Form::Enciphered},
                                                              {"98", Form::DoublyEnciphered},
                                                              {"99", Form::Confirmation},
                                                              {"expired", Form::KeyExpired}};
        for (const auto &[name, form] : forms) {
            if (argument == name) {
                sim.setLastCardReport(form);
                return {};
            }
        }
        return "report: expected 88, 97, 98, 99 or expired";
    }
    // The whole trimmed line is echoed, argument included, so the user sees what was not
    // understood.
    return "unknown command: " + text;
}
