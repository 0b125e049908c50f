// Another program on the adapter, for the end-to-end tests: it opens the terminal as serial terminals and
// modem probers do (blocking, not as its controlling terminal) and
//     hold PATH   keeps it open;
//     read PATH   sets its own line as serial terminals do (raw, 115200 baud, VMIN 1, VTIME 0) and reads
//                 whatever arrives, printing "took N" for every read that brought N characters;
//     free PATH   tells whether no program holds the terminal: neither its exclusive mode is on nor a
//                 lock taken on it (exit code 0; otherwise 1 and what holds it).
// hold and read print "holding" or "reading" once they have the terminal, and run until they are ended by
// a signal.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3 ||
        (std::strcmp(argv[1], "hold") != 0 && std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "free") != 0)) {
        std::fprintf(stderr, "usage: %s hold|read|free PATH\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[2], O_RDWR | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    if (std::strcmp(argv[1], "free") == 0) {
        int exclusive = 0;
        if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
            std::printf("exclusive mode on\n");
            return 1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            std::printf("locked: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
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
