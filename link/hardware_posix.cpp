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
    hardware_line::portClosed();
}

namespace {

// The errors of a terminal whose device has gone (an adapter pulled out, the other end of a line closed).
bool deviceGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

} // namespace

int32_t READFTRAW(char *buffer, int32_t count, int32_t timeoutMs)
{
    const int64_t deadline = monotonicMs() + timeoutMs;
    int32_t done = 0;
    if (LINELOST())
        return done;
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
        if (!(port.revents & POLLIN)) {
            // Hung up or failed with nothing left to read: poll would report it again at once, for ever.
            hardware_line::portHungUp();
            break;
        }
        // Let the rest of a frame arrive before reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ssize_t got = read(SERIALUSB, buffer + done, size_t(count - done));
        if (got > 0) {
            done += int32_t(got);
        } else if (got == 0 || deviceGone(errno)) {
            // A terminal reported readable that gives nothing (end of file) or whose device has gone.
            hardware_line::portHungUp();
            break;
        }
    }
    return done;
}

namespace hardware_line {

bool writeText(const char *text, size_t length)
{
    const ssize_t written = write(SERIALUSB, text, length);
    if (written == ssize_t(length))
        return true;
    const int error = errno;
    FTERROR = written < 0 ? std::strerror(error) : "Short write to the serial port";
    if (FTERROR.empty())
        FTERROR = "Write to the serial port failed";
    if (written < 0 && deviceGone(error))
        portHungUp();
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
