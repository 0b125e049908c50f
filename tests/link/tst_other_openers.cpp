// The adapter's terminal opened by other programs as well (a serial terminal, a modem prober): whatever
// they do to it, the link's exchanges go on, or end as a missing answer, and no read or write waits beyond
// its time.

#include "SimLine.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Another program's descriptor on the terminal, opened as serial terminals open it.
struct OtherOpener
{
    explicit OtherOpener(const std::string &path)
        : fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (fd < 0)
            qFatal("cannot open %s a second time", path.c_str());
    }
    ~OtherOpener() { close(fd); }
    OtherOpener(const OtherOpener &) = delete;
    OtherOpener &operator=(const OtherOpener &) = delete;

    termios settings() const
    {
        termios now{};
        tcgetattr(fd, &now);
        return now;
    }
    void set(const termios &settings) const { tcsetattr(fd, TCSANOW, &settings); }

    const int fd;
};

// What the reader's line consists of, readable in a failure.
QByteArray lineOf(const termios &settings)
{
    return QByteArray("iflag ") + QByteArray::number(settings.c_iflag, 8) + " oflag " +
           QByteArray::number(settings.c_oflag, 8) + " cflag " + QByteArray::number(settings.c_cflag, 8) + " lflag " +
           QByteArray::number(settings.c_lflag, 8) + " VMIN " + QByteArray::number(settings.c_cc[VMIN]) + " VTIME " +
           QByteArray::number(settings.c_cc[VTIME]) + " speed " + QByteArray::number(cfgetispeed(&settings)) + "/" +
           QByteArray::number(cfgetospeed(&settings));
}

// A serial terminal's own line: raw, 115200 baud, each read waits for a character.
void terminalLine(termios &settings)
{
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

using Change = void (*)(termios &);

} // namespace

Q_DECLARE_METATYPE(Change)

class OtherOpenersTest : public QObject
{
    Q_OBJECT

private slots:
    void lineChangedByAnotherProgram_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("a serial terminal's raw line") << Change(terminalLine);
        QTest::newRow("line editing and echo") << Change([](termios &s) {
            s.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
            s.c_iflag |= ICRNL;
            s.c_oflag |= OPOST | ONLCR;
        });
        QTest::newRow("flow control, 7 data bits, even parity") << Change([](termios &s) {
            s.c_cflag = (s.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB | CRTSCTS;
            s.c_iflag |= IXON | IXOFF | INPCK;
        });
        QTest::newRow("a read that waits") << Change([](termios &s) {
            s.c_cc[VMIN] = 0;
            s.c_cc[VTIME] = 10;
        });
    }

    // Another program changes the line between two exchanges: the next one has the reader's line again.
    void lineChangedByAnotherProgram()
    {
        QFETCH(Change, change);
        SimLine line;
        termios opened{};
        QCOMPARE(tcgetattr(SERIALUSB, &opened), 0);
        OtherOpener other(line->slavePath());
        termios changed = other.settings();
        change(changed);
        other.set(changed);
        QVERIFY(lineOf(other.settings()) != lineOf(opened));

        QCOMPARE(GETDEVTYPE(UART_DEVID), KARDIMO_PN512_DEVICE_TYPE);
        QCOMPARE(lineOf(other.settings()), lineOf(opened));
    }

    // Another program reads the terminal as serial terminals do, and sets its own line again whenever it finds
    // it changed: the answers it takes are missing answers; nothing hangs, and the line is not taken for lost.
    void answersTakenByAnotherProgram()
    {
        SimLine line;
        OtherOpener other(line->slavePath());
        std::atomic<int> taken{0};
        std::jthread reader([&](std::stop_token stop) {
            termios own = other.settings();
            terminalLine(own);
            while (!stop.stop_requested()) {
                if (lineOf(other.settings()) != lineOf(own))
                    other.set(own);
                pollfd port{other.fd, POLLIN, 0};
                char buffer[256];
                if (poll(&port, 1, 10) > 0 && (port.revents & POLLIN)) {
                    const ssize_t got = read(other.fd, buffer, sizeof buffer);
                    if (got > 0)
                        taken += int(got);
                }
            }
        });
        for (int k = 0; k < 20; ++k) {
            const int32_t type = GETDEVTYPE(UART_DEVID);
            QVERIFY2(type == KARDIMO_PN512_DEVICE_TYPE || type == LINK_NO_ANSWER, QByteArray::number(type));
            QVERIFY(!LINELOST());
        }
        reader.request_stop();
        reader.join();
        QVERIFY2(taken > 0, "the other program took none of the answers");
        // Once the other program has stopped reading, every answer arrives again.
        QCOMPARE(GETDEVTYPE(UART_DEVID), KARDIMO_PN512_DEVICE_TYPE);
    }

    // Another program puts the terminal into line editing while the link waits, and an end-of-file character
    // arrives: the terminal reports something to read, and the read brings nothing. That is no hang-up: the
    // wait ends without an answer, and the next exchange has the reader's line again.
    void readableButNothingToRead()
    {
        SimLine line;
        OtherOpener other(line->slavePath());
        termios editing = other.settings();
        editing.c_lflag |= ICANON;
        editing.c_cc[VEOF] = 4;
        other.set(editing);
        line->sendText("\x04");
        char buffer[8];
        QCOMPARE(READFTRAW(buffer, sizeof buffer, 300), 0);
        QVERIFY(!LINELOST());
        QCOMPARE(GETDEVTYPE(UART_DEVID), KARDIMO_PN512_DEVICE_TYPE);
    }

    // Another program suspends the terminal's output: a frame is not written (the write does not wait for
    // it to resume), and the exchange ends as one without an answer.
    void suspendedOutputHoldsNoWrite()
    {
        SimLine line;
        OtherOpener other(line->slavePath());
        QCOMPARE(tcflow(other.fd, TCOOFF), 0);
        QCOMPARE(GETDEVTYPE(UART_DEVID), LINK_NO_ANSWER);
        QVERIFY(!FTERROR.empty());
        QCOMPARE(line->receivedCount(), size_t(0));

        QCOMPARE(tcflow(other.fd, TCOON), 0);
        QCOMPARE(GETDEVTYPE(UART_DEVID), KARDIMO_PN512_DEVICE_TYPE);
    }
};

QTEST_GUILESS_MAIN(OtherOpenersTest)
#include "tst_other_openers.moc"
