// kardimo-reader-sim: the reader simulator as a program, for manual checks and benchmarks. It prints the
// slave path of its pseudo-terminal first, takes commands on its standard input (sim/SimConsole.h) and
// runs until SIGINT or SIGTERM.

#include "sim/ReaderSim.h"
#include "sim/SimConsole.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <climits>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

void usage()
{
    std::fputs(SIM_USAGE, stderr);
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

// A whole number from lowest to highest.
bool parseNumber(const char *text, long lowest, long highest, long &value)
{
    char *end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && value >= lowest && value <= highest;
}

// A probability from 0 to 1.
bool parseRate(const char *text, double &rate)
{
    char *end = nullptr;
    rate = std::strtod(text, &end);
    return end != text && *end == '\0' && rate >= 0 && rate <= 1;
}

// The frame log: the simulator's thread hands the lines over without waiting; a thread of its own writes
// them out. When the reader of the output falls behind, lines are dropped (and the count of them told)
// rather than the simulator held up; at the end what is still waiting gets a short time to go out.
class LineLog
{
public:
    static constexpr size_t MAX_WAITING = 4096;
    static constexpr int LAST_WRITE_MS = 200;

    void add(std::string line)
    {
        {
            std::lock_guard lock(mutex_);
            if (waiting_.size() >= MAX_WAITING) {
                ++dropped_;
                return;
            }
            waiting_.push_back(std::move(line));
        }
        changed_.notify_one();
    }
    void start()
    {
        writer_ = std::thread([this] { run(); });
    }
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_one();
        if (writer_.joinable())
            writer_.join();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !waiting_.empty() || dropped_ > 0; });
            std::string out;
            if (dropped_ > 0)
                out = "log: " + std::to_string(dropped_) + " lines dropped\n";
            dropped_ = 0;
            for (const std::string &line : waiting_)
                out += line;
            waiting_.clear();
            const bool last = stopping_;
            lock.unlock();
            if (!writeOut(out, last) || last)
                return;
            lock.lock();
        }
    }
    // Writes the text to standard output without ever blocking in a write for long: it waits until the
    // output takes more (for at most LAST_WRITE_MS at the end) and writes no more than the output is
    // sure to take at once. False when the output is gone or the time at the end ran out.
    bool writeOut(const std::string &text, bool last)
    {
        size_t done = 0;
        while (done < text.size()) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            const int ready = poll(&out, 1, last ? LAST_WRITE_MS : 100);
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready <= 0) {
                std::lock_guard lock(mutex_);
                if (last || stopping_)
                    return false;
                continue;
            }
            if (out.revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            const ssize_t written =
                write(STDOUT_FILENO, text.data() + done, std::min<size_t>(text.size() - done, PIPE_BUF));
            if (written < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            if (written > 0)
                done += size_t(written);
        }
        return true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    size_t dropped_ = 0;
    bool stopping_ = false;
    std::thread writer_;
};

// Carries out the command lines of standard input until SIGINT or SIGTERM; the end of the input ends only
// the commands.
void serveUntilSignalled(ReaderSim &sim, int signals)
{
    std::string pending;
    bool input = true;
    for (;;) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {input ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN)
            return;
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char chunk[4096];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            input = false;
            continue;
        }
        pending.append(chunk, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string error = runConsoleCommand(sim, pending.substr(0, end));
            pending.erase(0, end + 1);
            if (!error.empty())
                std::fprintf(stderr, "kardimo-reader-sim: %s\n", error.c_str());
        }
        // A line is a command, not a stream: one without an end in sight is thrown away.
        if (pending.size() > sizeof chunk) {
            std::fprintf(stderr, "kardimo-reader-sim: command line too long\n");
            pending.clear();
        }
    }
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
    SimLineFaults::Random faults;
    faults.seed = std::random_device{}();
    const auto faultRate = [&faults](const std::string &option) -> double * {
        if (option == "--lose-answers")
            return &faults.droppedAnswers;
        if (option == "--late-answers")
            return &faults.lateAnswers;
        if (option == "--noise")
            return &faults.noise;
        if (option == "--busy-frames")
            return &faults.busy;
        if (option == "--bad-sums")
            return &faults.wrongChecksums;
        return nullptr;
    };
    for (int k = 1; k < argc; ++k) {
        const std::string option = argv[k];
        const bool hasValue = k + 1 < argc;
        if (option == "--log") {
            log = true;
        } else if (option == "--password" && hasValue) {
            password = argv[++k];
        } else if (option == "--help") {
            std::fputs(SIM_USAGE, stdout);
            return 0;
        } else if (option == "--level" && hasValue) {
            long level = 0;
            if (!parseNumber(argv[++k], 0, 255, level)) {
                usage();
                return 2;
            }
            sim.setAccessLevel(uint8_t(level));
        } else if (option == "--code-table" && hasValue) {
            codeTable = argv[++k];
        } else if (option == "--flash" && hasValue) {
            flash = argv[++k];
        } else if (option == "--chip" && hasValue) {
            const std::optional<SimChip> chip = parseSimChip(argv[++k]);
            if (!chip) {
                usage();
                return 2;
            }
            sim.putChip(*chip);
        } else if (option == "--save-flash" && hasValue) {
            saveFlash = argv[++k];
        } else if (option == "--baud" && hasValue) {
            long baud = 0;
            if (!parseNumber(argv[++k], 0, 10'000'000, baud)) {
                usage();
                return 2;
            }
            sim.setBaudRate(int(baud));
        } else if (option == "--answer-delay" && hasValue) {
            long delayMs = 0;
            if (!parseNumber(argv[++k], 0, 60'000, delayMs)) {
                usage();
                return 2;
            }
            sim.setAnswerDelay(int(delayMs));
        } else if (option == "--version" && hasValue) {
            int version[3];
            if (!parseVersion(argv[++k], version)) {
                usage();
                return 2;
            }
            sim.setVersion(version[0], version[1], version[2]);
        } else if (double *rate = faultRate(option); rate && hasValue) {
            if (!parseRate(argv[++k], *rate)) {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    if (faults.droppedAnswers > 0 || faults.lateAnswers > 0 || faults.noise > 0 || faults.busy > 0 ||
        faults.wrongChecksums > 0)
        sim.setRandomFaults(faults);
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
    LineLog lineLog;
    if (log) {
        sim.setFrameLog([&lineLog](char direction, const ReaderSim::Frame &frame) {
            lineLog.add((direction == 'r' ? "rx " : "tx ") + ReaderSim::lineText(frame).substr(8) + "\n");
        });
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // before the thread starts, so it inherits the mask
    std::signal(SIGPIPE, SIG_IGN);                 // an output nobody reads any more ends only the log
    std::signal(SIGTTIN, SIG_IGN); // started in a terminal's background: no commands, but no stop either

    if (!sim.start()) {
        std::fprintf(stderr, "kardimo-reader-sim: %s\n", sim.errorText().c_str());
        return 1;
    }
    std::printf("kardimo-reader-sim: %s\n", sim.slavePath().c_str());
    std::fflush(stdout);
    lineLog.start(); // after the first line, which is always the path

    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        int received = 0;
        sigwait(&signals, &received);
    } else {
        serveUntilSignalled(sim, signalFd);
        close(signalFd);
    }
    sim.stop();
    lineLog.stop();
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
