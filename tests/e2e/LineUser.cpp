// Another program on the adapter, for the end-to-end tests: it opens the terminal as serial terminals and
// modem probers do (blocking, not as its controlling terminal) and
//     hold PATH   keeps it open;
//     read PATH   sets its own line as serial terminals do (raw, 115200 baud, VMIN 1, VTIME 0) and reads
//                 whatever arrives, printing "took N" for every read that brought N characters.
// It prints "holding" or "reading" once it has the terminal, and runs until it is ended by a signal.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "hold") != 0 && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: %s hold|read PATH\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[2], O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    if (std::strcmp(argv[1], "hold") == 0) {
        std::printf("holding\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    termios line{};
    if (tcgetattr(fd, &line) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    cfmakeraw(&line);
    cfsetispeed(&line, B115200);
    cfsetospeed(&line, B115200);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &line);
    std::printf("reading\n");
    std::fflush(stdout);
    for (;;) {
        pollfd port{fd, POLLIN, 0};
        if (poll(&port, 1, -1) < 0 && errno != EINTR)
            return 1;
        if (port.revents & (POLLHUP | POLLERR | POLLNVAL))
            return 0;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            std::printf("took %zd\n", got);
            std::fflush(stdout);
        }
    }
}
