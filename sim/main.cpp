// kardimo-reader-sim: the reader simulator as a program, for manual checks and benchmarks. It prints the
// slave path of its pseudo-terminal first and runs until SIGINT or SIGTERM.

#include "sim/ReaderSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: kardimo-reader-sim [--version A.B.C] [--baud N] [--log]\n");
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
    for (int k = 1; k < argc; ++k) {
        const std::string option = argv[k];
        const bool hasValue = k + 1 < argc;
        if (option == "--log") {
            log = true;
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
    return 0;
}
