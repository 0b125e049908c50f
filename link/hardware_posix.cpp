// The serial line routines of the Linux build: flushing, closing, writing and timed reading on the file
// descriptor in SERIALUSB.

#include "link/hardware.h"
#include "link/hardware_line.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void CLEARFTBUFFERS()
{
    ioctl(SERIALUSB, TCFLSH, TCIOFLUSH);
}

void CLOSEFTDI()
{
    if (SERIALUSB != NO_PORT)
        close(SERIALUSB);
    SERIALUSB = NO_PORT;
}

int32_t READFTRAW(char *buffer, int32_t count, int32_t timeoutMs)
{
    const int64_t deadline = monotonicMs() + timeoutMs;
    int32_t done = 0;
    while (done < count) {
        const int64_t now = monotonicMs();
        if (now >= deadline)
            break;
        pollfd port{SERIALUSB, POLLIN, 0};
        const int ready = poll(&port, 1, int(deadline - now));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break; // no usable port: nothing will arrive
        }
        if (ready == 0)
            continue;
        if (port.revents & POLLNVAL)
            break;
        // Let the rest of a frame arrive before reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ssize_t got = read(SERIALUSB, buffer + done, size_t(count - done));
        if (got > 0)
            done += int32_t(got);
    }
    return done;
}

namespace hardware_line {

bool writeText(const char *text, size_t length)
{
    const ssize_t written = write(SERIALUSB, text, length);
    if (written == ssize_t(length))
        return true;
    FTERROR = written < 0 ? std::strerror(errno) : "Short write to the serial port";
    if (FTERROR.empty())
        FTERROR = "Write to the serial port failed";
    return false;
}

int32_t readTimed(char *buffer, int32_t count, int32_t timeoutMs)
{
    return READFTRAW(buffer, count, timeoutMs);
}

void pauseBetweenWaitPasses()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace hardware_line
