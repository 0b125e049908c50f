// kardimo-reader-sim: the reader simulator as a program, for manual checks and benchmarks. It prints the
// slave path of its pseudo-terminal first and runs until SIGINT or SIGTERM.

#include "sim/ReaderSim.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: kardimo-reader-sim [--password TEXT] [--level N] [--code-table FILE] [--flash FILE]\n"
                         "                          [--version A.B.C] [--baud N] [--chip TYPE:IDHEX] [--log]\n"
                         "                          [--save-flash FILE]\n");
}

// The whole file when it has exactly size bytes.
bool readExactly(const char *path, size_t size, std::vector<uint8_t> &bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return bytes.size() == size;
}

// TYPE:IDHEX, for example 6:04A1B2C3D4E5F6: the card-type code and the identifier in hexadecimal.
bool parseChip(const std::string &text, SimChip &chip)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    char *end = nullptr;
    const long type = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + colon || type < 0 || type > 255)
        return false;
    const std::string hex = text.substr(colon + 1);
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 30)
        return false;
    std::vector<uint8_t> id;
    for (size_t k = 0; k < hex.size(); k += 2) {
        const std::string pair = hex.substr(k, 2);
        if (pair.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return false;
        id.push_back(uint8_t(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    chip = type == 6 ? SimChip::desfire(id) : SimChip::mifare(id, uint8_t(type));
    return true;
}

bool parseVersion(const char *text, int version[3])
{
    return std::sscanf(text, "%d.%d.%d", &version[0], &version[1], &version[2]) == 3;
}

} // namespace

int main(int argc, char **argv)
{
    ReaderSim sim;
    bool log = false;
    const char *password = nullptr;
    const char *codeTable = nullptr;
    const char *flash = nullptr;
    std::string saveFlash;
    for (int k = 1; k < argc; ++k) {
        const std::string option = argv[k];
        const bool hasValue = k + 1 < argc;
        if (option == "--log") {
            log = true;
        } else if (option == "--password" && hasValue) {
            password = argv[++k];
        } else if (option == "--level" && hasValue) {
            sim.setAccessLevel(uint8_t(std::atoi(argv[++k])));
        } else if (option == "--code-table" && hasValue) {
            codeTable = argv[++k];
        } else if (option == "--flash" && hasValue) {
            flash = argv[++k];
        } else if (option == "--chip" && hasValue) {
            SimChip chip;
            if (!parseChip(argv[++k], chip)) {
                usage();
                return 2;
            }
            sim.putChip(chip);
        } else if (option == "--save-flash" && hasValue) {
            saveFlash = argv[++k];
        } else if (option == "--baud" && hasValue) {
            sim.setBaudRate(std::atoi(argv[++k]));
        } else if (option == "--version" && hasValue) {
            int version[3];
            if (!parseVersion(argv[++k], version)) {
                usage();
                return 2;
            }
            sim.setVersion(version[0], version[1], version[2]);
        } else {
            usage();
            return 2;
        }
    }
    if (flash) {
        std::vector<uint8_t> bytes;
        if (!readExactly(flash, ReaderSim::FLASH_SIZE, bytes)) {
            std::fprintf(stderr, "kardimo-reader-sim: %s: not a %zu-byte image\n", flash, ReaderSim::FLASH_SIZE);
            return 2;
        }
        ReaderSim::Flash image;
        std::copy(bytes.begin(), bytes.end(), image.begin());
        sim.setFlash(image);
    }
    if (codeTable) {
        std::vector<uint8_t> bytes;
        if (!readExactly(codeTable, 256, bytes)) {
            std::fprintf(stderr, "kardimo-reader-sim: %s: not a 256-byte code table\n", codeTable);
            return 2;
        }
        ReaderSim::CodeTable table;
        std::copy(bytes.begin(), bytes.end(), table.begin());
        sim.setCodeTable(table);
    }
    if (password)
        sim.setPassword(password);
    if (log) {
        sim.setFrameLog([](char direction, const ReaderSim::Frame &frame) {
            std::string hex = ReaderSim::lineText(frame).substr(8);
            std::printf("%s %s\n", direction == 'r' ? "rx" : "tx", hex.c_str());
            std::fflush(stdout);
        });
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // before the thread starts, so it inherits the mask

    if (!sim.start()) {
        std::fprintf(stderr, "kardimo-reader-sim: %s\n", sim.errorText().c_str());
        return 1;
    }
    std::printf("kardimo-reader-sim: %s\n", sim.slavePath().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    sim.stop();
    if (!saveFlash.empty()) {
        const ReaderSim::Flash image = sim.flash();
        std::ofstream file(saveFlash, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
        if (!file) {
            std::fprintf(stderr, "kardimo-reader-sim: cannot write %s\n", saveFlash.c_str());
            return 1;
        }
    }
    return 0;
}
