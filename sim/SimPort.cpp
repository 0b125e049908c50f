#include "sim/SimPort.h"

#include "link/crypt.h"
#include "link/hardware.h"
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
    if (fcntl(fd, F_SETFL, 0) != 0 || tcgetattr(fd, &attributes) != 0) {
        close(fd);
        return -1;
    }
    cfsetispeed(&attributes, B57600);
    cfsetospeed(&attributes, B57600);
    attributes.c_cflag &= ~(CRTSCTS | PARENB | CSTOPB | CSIZE);
    attributes.c_cflag |= CLOCAL | CREAD | CS8;
    attributes.c_lflag &= ~(ISIG | ICANON | ECHO | ECHOE | ECHOPRT | ECHOKE | FLUSHO);
    attributes.c_iflag &= ~(INPCK | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
    attributes.c_oflag &= ~OPOST;
    attributes.c_cc[VTIME] = 0;
    attributes.c_cc[VMIN] = 0;
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        close(fd);
        return -1;
    }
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
    return GETDEVTYPE(UART_DEVID) == KARDIMO_PN512_DEVICE_TYPE && INITCONFIG(UART_DEVID) == LINK_DONE;
}

int32_t logIn(const std::string &password)
{
    VYSLIBYTE(UART_DEVID, 3, 0);
    TPOLE frame{};
    if (!WAITFORMESSAGE(4, UART_DEVID, 200, frame) || frame[6] != 3)
        return 0;
    std::copy(frame.begin() + 7, frame.begin() + 15, KLIC.begin());

    std::random_device random;
    std::array<uint8_t, 16> block;
    for (size_t k = 0; k < block.size(); ++k) {
        if (k < password.size())
            block[k] = uint8_t(password[k]);
        else if (k < password.size() + 2)
            block[k] = 0;
        else
            block[k] = uint8_t(random());
    }
    ENCRYPTHKX(KLIC.data(), block.data(), 8, 16, 160);

    TPOLE packet{};
    packet[4] = 4;
    packet[5] = uint8_t(UART_DEVID);
    packet[6] = 255;
    packet[8] = 0;
    packet[9] = 17;
    packet[10] = 5;
    std::copy(block.begin(), block.end(), packet.begin() + 11);
    PREPARESTDPAKET(packet.data(), 0, 24);
    ZAPISFTPOLE(packet);
    if (!WAITFORMESSAGE(3, UART_DEVID, 200, frame) || frame[5] != 5)
        return 0;
    return frame[6];
}
