// The serial line routines of the Linux build: flushing, closing, writing and timed reading on the file
// descriptor in SERIALUSB, and the serial-port layer: the reader's line settings and the hold on the port.
//
// The descriptor is non-blocking and every read is bounded by its time: whatever another program that opens
// the terminal does to it (its own VMIN and VTIME, reading what arrives before we do), no read or write can
// hold the program.

#include "link/hardware.h"
#include "link/hardware_line.h"
#include "link/serial_posix.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/file.h>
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
    if (SERIALUSB != NO_PORT) {
        // The terminal's exclusive mode is the terminal's, not the descriptor's: it is given up here (the
        // lock goes with the descriptor).
        ioctl(SERIALUSB, TIOCNXCL);
        close(SERIALUSB);
    }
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
        const bool hungUp = port.revents & (POLLHUP | POLLERR);
        // Let the rest of a frame arrive before reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const ssize_t got = read(SERIALUSB, buffer + done, size_t(count - done));
        if (got > 0) {
            done += int32_t(got);
        } else if ((got == 0 && hungUp) || (got < 0 && deviceGone(errno))) {
            // A terminal that has hung up gives nothing (end of file), one whose device has gone an error.
            hardware_line::portHungUp();
            break;
        }
        // Otherwise what poll saw was taken meanwhile (another program reads the same terminal): nothing
        // is there (no characters, or EAGAIN), and the read waits on within its time.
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

void keepReaderLine()
{
    termios settings{};
    if (SERIALUSB == NO_PORT || tcgetattr(SERIALUSB, &settings) != 0 || serial::HasReaderLine(settings))
        return;
    serial::SetReaderLine(settings);
    tcsetattr(SERIALUSB, TCSANOW, &settings);
}

void pauseBetweenWaitPasses()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace hardware_line

namespace serial {

void SetReaderLine(termios &settings)
{
    settings.c_cflag &= ~tcflag_t(CBAUD);
    settings.c_cflag |= B57600;
    cfsetispeed(&settings, B57600);
    cfsetospeed(&settings, B57600);
    settings.c_cflag &= ~tcflag_t(CRTSCTS | PARENB | CSTOPB | CSIZE);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
    settings.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | ECHOE | ECHOPRT | ECHOKE | FLUSHO);
    settings.c_iflag &= ~tcflag_t(INPCK | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
    settings.c_oflag &= ~tcflag_t(OPOST);
    settings.c_cc[VTIME] = 0;
    settings.c_cc[VMIN] = 0;
}

bool HasReaderLine(const termios &settings)
{
    termios reader = settings;
    SetReaderLine(reader);
    return reader.c_iflag == settings.c_iflag && reader.c_oflag == settings.c_oflag &&
           reader.c_cflag == settings.c_cflag && reader.c_lflag == settings.c_lflag &&
           reader.c_cc[VTIME] == settings.c_cc[VTIME] && reader.c_cc[VMIN] == settings.c_cc[VMIN] &&
           cfgetispeed(&reader) == cfgetispeed(&settings) && cfgetospeed(&reader) == cfgetospeed(&settings);
}

THold Hold(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return THold::InUse;
    ioctl(fd, TIOCEXCL);
    return THold::Held;
}

} // namespace serial
