// The link's exchanges on a real Windows serial port: a console program that runs under Windows (or
// wine) against a reader simulator behind one COM port, with a second port where nothing answers.
//
//   kardimo_link_console_test SIMPORT SILENTPORT MISSINGPORT VERSION PASSWORD FLASHFILE
//
// SIMPORT (such as COM5) has the simulator behind it, started with --password PASSWORD, --version
// VERSION and --flash FLASHFILE (480 bytes); SILENTPORT is open but never answers; MISSINGPORT does not
// exist. Every check prints one line, "ok" or "FAIL"; the exit code is the number of failed checks.

#include "link/crypt.h"
#include "link/hardware.h"
#include "link/login.h"
#include "link/serial_win32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t ImageSize = 480;
constexpr int32_t BlockSize = 32;
constexpr int32_t FlashAnswerCode = 14;

int failures = 0;

// The waits are checked for their two faults: ending before their time (by the test's clock and by the
// link's own, which READFTTIMED reports), and going on long past it. How late a wait ends past its time
// depends on the machine's load as well (a busy machine wakes the waiting thread late), so lateness is
// bounded only where a user would notice it.
constexpr int64_t NoticeableDelayMs = 250;

void check(bool passed, const std::string &what, const std::string &detail = std::string())
{
    std::printf("%s %s%s%s\n", passed ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
    if (!passed)
        ++failures;
}

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string devicePath(const std::string &port)
{
    return "\\\\.\\" + port;
}

bool openReaderPort(const std::string &port)
{
    SERIALUSB = serial::Open(devicePath(port));
    if (SERIALUSB == NO_PORT)
        return false;
    const bool set = serial::SetLine(SERIALUSB, 57600);
    CLEARFTBUFFERS();
    return set;
}

// The program's login with random padding from the test's generator.
TLoginResult login(const std::string &password, std::mt19937 &random)
{
    return logInToReader(UART_DEVID, password, [&random](uint8_t *data, size_t count) {
        for (size_t k = 0; k < count; ++k)
            data[k] = uint8_t(random());
    });
}

void readerExchanges(const std::string &port, const std::string &version, const std::string &password,
                     const std::vector<uint8_t> &flash)
{
    check(openReaderPort(port), "the simulator's port " + port + " opens and takes 57600 8N1");
    if (SERIALUSB == NO_PORT)
        return;

    check(GETDEVTYPE(UART_DEVID) == KARDIMO_PN512_DEVICE_TYPE, "the device type is the reader's");
    int32_t a = 0, b = 0, c = 0;
    const int32_t result = GETVERSION(UART_DEVID, a, b, c);
    const std::string got = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    check(result == LINK_DONE && got == version, "the version is " + version, "got " + got);
    check(INITCONFIG(UART_DEVID) == LINK_DONE, "configuration mode is entered");

    std::mt19937 random(std::random_device{}());
    check(login(password + "x", random).outcome == TLoginOutcome::Refused, "a wrong password is refused");
    const TLoginResult granted = login(password, random);
    check(granted.outcome == TLoginOutcome::Granted && granted.level > 0, "the right password is granted access");

    std::vector<uint8_t> image(ImageSize);
    check(FLASH_READ(255, UART_DEVID, ImageSize, 0, BlockSize, image.data()) && image == flash,
          "the FLASH image reads as the simulator holds it");

    std::vector<uint8_t> written(ImageSize);
    for (uint8_t &byte : written)
        byte = uint8_t(random());
    std::copy(flash.begin(), flash.begin() + 256, written.begin()); // the code table stays
    check(FLASH_WRITE(UART_DEVID, ImageSize, 0, 0, ImageSize, BlockSize, FlashAnswerCode, written.data()) ==
                  ImageSize &&
              FLASH_COMPLETE(255, UART_DEVID, 1, FlashAnswerCode, 0),
          "a new FLASH image is written and completed");
    std::vector<uint8_t> again(ImageSize);
    check(FLASH_READ(255, UART_DEVID, ImageSize, 0, BlockSize, again.data()) && again == written,
          "the written image reads back");
    check(STOPCONFIG(UART_DEVID) == LINK_DONE, "configuration mode is left");

    // Nothing is on its way now: a timed read takes its whole time and no more.
    char buffer[64];
    for (const int32_t timeout : {1, 50, 100, 300}) {
        const auto start = Clock::now();
        const int32_t left = READFTTIMED(buffer, sizeof buffer, timeout);
        const int64_t took = msSince(start);
        check(took >= timeout - 1 && took <= timeout + NoticeableDelayMs && left <= 1 && left >= -NoticeableDelayMs,
              "a timed read of " + std::to_string(timeout) + " ms waits its time",
              "took " + std::to_string(took) + " ms, " + std::to_string(left) + " ms left");
    }
    CLOSEFTDI();
    check(SERIALUSB == NO_PORT, "closing leaves no port");
}

void silentPort(const std::string &port)
{
    check(openReaderPort(port), "the silent port " + port + " opens");
    if (SERIALUSB == NO_PORT)
        return;
    bool inUse = false;
    check(serial::Open(devicePath(port), &inUse) == NO_PORT && inUse,
          "a second opener of " + port + " is refused: the port is in use");
    auto start = Clock::now();
    TPOLE frame{};
    const int32_t read = READMESSAGE(frame);
    int64_t took = msSince(start);
    check(read == -1 && took >= 199 && took <= 200 + NoticeableDelayMs, "no frame within 200 ms on a silent line",
          "took " + std::to_string(took) + " ms");
    start = Clock::now();
    const int32_t type = GETDEVTYPE(UART_DEVID);
    took = msSince(start);
    check(type == LINK_NO_ANSWER && took >= 199 && took <= 200 + NoticeableDelayMs, "the device type goes unanswered",
          "took " + std::to_string(took) + " ms");
    start = Clock::now();
    const bool acknowledged = VYSLIBYTE(UART_DEVID, 3, 0);
    took = msSince(start);
    check(!acknowledged && took >= 5 * 100, "a short command is tried five times and given up",
          "took " + std::to_string(took) + " ms");
    CLOSEFTDI();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s SIMPORT SILENTPORT MISSINGPORT VERSION PASSWORD FLASHFILE\n", argv[0]);
        return 100;
    }
    std::ifstream file(argv[6], std::ios::binary);
    const std::vector<uint8_t> flash{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (flash.size() != size_t(ImageSize)) {
        std::fprintf(stderr, "%s: not a %d-byte FLASH image\n", argv[6], ImageSize);
        return 100;
    }
    std::copy(flash.begin(), flash.begin() + 256, CODETABLE.begin());

    bool inUse = true;
    check(serial::Open(devicePath(argv[3]), &inUse) == NO_PORT && !inUse,
          std::string("the missing port ") + argv[3] + " does not open, and is not in use");
    readerExchanges(argv[1], argv[4], argv[5], flash);
    silentPort(argv[2]);
    std::printf("%d failed\n", failures);
    return failures;
}
