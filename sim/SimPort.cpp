/*
 * Opens the simulator's slave pty as the program opens an adapter, and wraps the program's
 * identification and login against UART_DEVID. Tests therefore reach the simulator through the
 * same link code.
 */
#include "sim/SimPort.h"

#include "link/hardware.h"
#include "link/login.h"
#include "link/serial_posix.h"
#include "sim/ReaderSim.h"

#include <random>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

int32_t openSimulatorPort(const std::string &slavePath)
{
    const int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios attributes{};
    // Each failure after open closes the descriptor, so SERIALUSB is set only for a fully prepared
    // port.
    if (serial::Hold(fd) != serial::THold::Held || fcntl(fd, F_SETFL, O_NONBLOCK) != 0 ||
        tcgetattr(fd, &attributes) != 0) {
        close(fd);
        return -1;
    }
    serial::SetReaderLine(attributes);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        close(fd);
        return -1;
    }
    // Drops anything queued in either direction; the result is not checked.
    ioctl(fd, TCFLSH, TCIOFLUSH);
    SERIALUSB = fd;
    return fd;
}

int32_t openSimulatorPort(const ReaderSim &sim)
{
    return openSimulatorPort(sim.slavePath());
}

bool identifyAndEnterConfiguration()
{
    CLEARFTBUFFERS();
    // && short-circuits, so INITCONFIG goes out only after the device type matches.
    return GETDEVTYPE(UART_DEVID) == KARDIMO_PN512_DEVICE_TYPE && INITCONFIG(UART_DEVID) == LINK_DONE;
}

int32_t logIn(const std::string &password)
{
    std::random_device random;
    return logInToReader(UART_DEVID, password,
                         [&random](uint8_t *data, size_t count) {
                             for (size_t k = 0; k < count; ++k)
                                 data[k] = uint8_t(random());
                         })
        .level;
}
