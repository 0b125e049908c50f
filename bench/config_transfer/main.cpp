// Benchmark: reading and writing the reader's configuration over a line throttled to 57600 baud, with the
// link sequence the configurator runs for "Přečíst" and "Zapsat" (identify the reader, enter configuration
// mode, log in, move the 480-byte image in 32-byte blocks; a write ends with the completion frame).
// Prints each transfer's time and its ratio to the wire time of the characters that crossed the line.
//
//     bench_config_transfer [--level N] [--baud N]

#include "link/crypt.h"
#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int32_t IMAGE_SIZE = 480;
constexpr int32_t BLOCK_SIZE = 32;

struct Result
{
    bool ok = false;
    double seconds = 0;
    double wireSeconds = 0;
};

template <typename Transfer> Result measure(ReaderSim &sim, int baud, Transfer transfer)
{
    const uint64_t before = sim.charactersReceived() + sim.charactersSent();
    const auto start = std::chrono::steady_clock::now();
    Result result;
    result.ok = transfer();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t characters = sim.charactersReceived() + sim.charactersSent() - before;
    result.wireSeconds = double(characters) * 10.0 / baud;
    return result;
}

void cipherBlocks(uint8_t *image, bool encrypt)
{
    for (int32_t k = 0; k < IMAGE_SIZE / BLOCK_SIZE; ++k) {
        uint8_t *block = image + k * BLOCK_SIZE;
        if (encrypt)
            ENCRYPTHKX(KLIC.data(), block, 8, BLOCK_SIZE, 3 * BLOCK_SIZE);
        else
            DECRYPTHKX(KLIC.data(), block, 8, BLOCK_SIZE, 3 * BLOCK_SIZE);
    }
}

} // namespace

int main(int argc, char **argv)
{
    int level = 1;
    int baud = 57600;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--level") == 0 && k + 1 < argc) {
            level = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--baud") == 0 && k + 1 < argc) {
            baud = std::atoi(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: bench_config_transfer [--level N] [--baud N]\n");
            return 2;
        }
    }
    if (level < 1 || level > 255 || baud <= 0) {
        std::fprintf(stderr, "bench_config_transfer: the level must be 1..255 and the baud rate positive\n");
        return 2;
    }

    const std::string password = "heslo";
    std::mt19937 random(2016);
    ReaderSim::Flash image;
    for (uint8_t &b : image)
        b = uint8_t(random());
    std::fill(image.begin() + ReaderSim::PASSWORD_OFFSET,
              image.begin() + ReaderSim::PASSWORD_OFFSET + ReaderSim::PASSWORD_SIZE, 0);
    std::copy(password.begin(), password.end(), image.begin() + ReaderSim::PASSWORD_OFFSET);
    ReaderSim sim;
    sim.setFlash(image);
    sim.setAccessLevel(uint8_t(level));
    sim.setBaudRate(baud);
    if (!sim.start() || openSimulatorPort(sim) < 0) {
        std::fprintf(stderr, "bench_config_transfer: no simulated reader: %s\n", sim.errorText().c_str());
        return 1;
    }
    std::copy(image.begin(), image.begin() + 256, CODETABLE.begin());

    TPOLE buffer{};
    const Result read = measure(sim, baud, [&] {
        if (!identifyAndEnterConfiguration())
            return false;
        const int32_t granted = logIn(password);
        if (granted == 0 || !FLASH_READ(255, UART_DEVID, IMAGE_SIZE, 0, BLOCK_SIZE, buffer.data()))
            return false;
        if (granted == 2)
            cipherBlocks(buffer.data(), false);
        return std::equal(image.begin(), image.end(), buffer.begin());
    });

    TPOLE written{};
    std::copy(image.begin(), image.end(), written.begin());
    written[300] ^= 0xFF; // a change the reader must end up holding
    const Result write = measure(sim, baud, [&] {
        if (!identifyAndEnterConfiguration())
            return false;
        const int32_t granted = logIn(password);
        if (granted == 0)
            return false;
        TPOLE outgoing = written;
        if (granted == 2)
            cipherBlocks(outgoing.data(), true);
        return FLASH_WRITE(UART_DEVID, IMAGE_SIZE, 0, 0, IMAGE_SIZE, BLOCK_SIZE, 14, outgoing.data()) == IMAGE_SIZE &&
               FLASH_COMPLETE(255, UART_DEVID, 1, 14, 0);
    });
    const ReaderSim::Flash after = sim.flash();
    CLOSEFTDI();
    sim.stop();

    if (!read.ok || !write.ok || !std::equal(after.begin(), after.end(), written.begin())) {
        std::fprintf(stderr, "bench_config_transfer: the transfer failed (read %s, write %s)\n",
                     read.ok ? "ok" : "failed", write.ok ? "ok" : "failed");
        return 1;
    }
    std::printf("level %d, %d baud\n", level, baud);
    std::printf("read: %.3f s, wire time %.3f s\n", read.seconds, read.wireSeconds);
    std::printf("write: %.3f s, wire time %.3f s\n", write.seconds, write.wireSeconds);
    std::printf("read %.3f s %.2fx wire; write %.3f s %.2fx wire\n", read.seconds, read.seconds / read.wireSeconds,
                write.seconds, write.seconds / write.wireSeconds);
    return 0;
}
