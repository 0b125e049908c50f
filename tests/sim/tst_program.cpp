// The kardimo-reader-sim program: prints its slave path first, answers on it, ends on SIGTERM.

#include "SimLine.h"

#include <QProcess>
#include <QTemporaryDir>

#include "link/crypt.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class ProgramTest : public QObject
{
    Q_OBJECT

    // The last-card report (short command 14) from byte 6 on, as hexadecimal; empty when none came.
    static QByteArray lastCardReport()
    {
        // A failed acknowledgement returns a non-empty text, so a missing acknowledgement never
        // passes as "no card" (the empty result).
        if (!VYSLIBYTE(UART_DEVID, 14, 0))
            return "no acknowledgement";
        TPOLE report{};
        if (!WAITFORMESSAGE(4, UART_DEVID, 300, report))
            return QByteArray();
        // Byte 5 counts the bytes that follow from byte 6. For chip 1:12345678 under "report 88",
        // n is 5, which gives "88 12 34 56 78".
        const int n = report[5];
        return hexOf(std::vector<uint8_t>(report.begin() + 6, report.begin() + 6 + n));
    }

private slots:
    void printsSlavePathAndAnswers()
    {
        QProcess program;
        program.start(SIM_PROGRAM, {"--log", "--version", "2.4.2019"});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(5000));
        // The first stdout line is "kardimo-reader-sim: " followed by the pseudo-terminal path;
        // everything after that prefix is opened as the port.
        const QByteArray first = program.readLine().trimmed();
        QVERIFY2(first.startsWith("kardimo-reader-sim: /dev/pts/"), first);
        const std::string path = first.mid(int(strlen("kardimo-reader-sim: "))).toStdString();
        QVERIFY(openSimulatorPort(path) >= 0);

        TPOLE packet{};
        packet[4] = 3;
        packet[5] = 1;
        packet[6] = 255;
        packet[8] = 3;
        packet[9] = 3;
        PREPARESTDPAKET(packet.data(), 2, 8);
        ZAPISFTPOLE(packet);
        QVERIFY(WAITFORACK(500, packet.data() + 4));
        CLOSEFTDI();

        // With --log, each received frame is printed as "rx" plus hexadecimal on the line after
        // the path.
        QTRY_VERIFY(program.canReadLine());
        QCOMPARE(program.readLine().trimmed(), QByteArray("rx 0301FF0803030011"));
        // SIGTERM must end the program normally with exit code 0.
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void imageInAndOut()
    {
        QTemporaryDir dir;
        QByteArray image(480, '\0');
        // Byte k is (7k+1) mod 256, so k=0 gives 01 and k=37 gives 260 mod 256 = 04: a pattern
        // that shows any shifted or lost byte.
        for (int k = 0; k < 480; ++k)
            image[k] = char(k * 7 + 1);
        const QString in = dir.filePath("in.bin");
        const QString out = dir.filePath("out.bin");
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();

        QProcess program;
        program.start(SIM_PROGRAM, {"--flash", in, "--password", "tajne", "--level", "2", "--save-flash", out});
        QVERIFY(program.waitForReadyRead(5000));
        const QByteArray first = program.readLine().trimmed();
        QVERIFY(openSimulatorPort(first.mid(int(strlen("kardimo-reader-sim: "))).toStdString()) >= 0);
        // The reader takes bytes 0..255 of the image as its code table, so the host copies the
        // same bytes to log in.
        std::copy(image.begin(), image.begin() + 256, CODETABLE.begin());
        QVERIFY(identifyAndEnterConfiguration());
        QCOMPARE(logIn("tajne"), 2);
        TPOLE block{};
        block.fill(0x5A);
        ENCRYPTHKX(KLIC.data(), block.data(), 8, 32, 96);
        // 32 bytes of 0x5A go to offset 448, the last 32 of the 480; after encryption under the
        // session key, 32 bytes are reported written.
        QCOMPARE(FLASH_WRITE(UART_DEVID, 32, 448, 0, 32, 32, 14, block.data()), 32);
        QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 1, 14, 448));
        CLOSEFTDI();
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 0);

        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved image is the input's first 448 bytes plus the written block, with bytes
        // 392..407 holding the --password text, zero-padded to 16.
        QByteArray expected = image.left(448) + QByteArray(32, '\x5A');
        expected.replace(392, 16, QByteArray("tajne") + QByteArray(11, '\0')); // --password goes over --flash
        QCOMPARE(saved.readAll(), expected);
    }

    // A code table given alone replaces FLASH bytes 0..255 of the image the reader starts with.
    void codeTableAloneKeepsTheOwnImage()
    {
        QTemporaryDir dir;
        QByteArray table(256, '\0');
        // Byte k is 255-k, so the table is the reverse of 0..255 and unlike the factory bytes.
        for (int k = 0; k < 256; ++k)
            table[k] = char(255 - k);
        const QString in = dir.filePath("table.CodeTable");
        const QString out = dir.filePath("out.bin");
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(table);
        file.close();

        QProcess program;
        program.start(SIM_PROGRAM, {"--code-table", in, "--save-flash", out});
        QVERIFY(program.waitForReadyRead(5000));
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 0);

        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const ReaderSim::Flash own = ReaderSim::factoryFlash();
        // Expected: the 256 table bytes, then the factory image from byte 256 to its end.
        const QByteArray expected =
            table + QByteArray(reinterpret_cast<const char *>(own.data()) + 256, qsizetype(own.size()) - 256);
        QCOMPARE(saved.readAll(), expected);
    }

    void rejectsAWrongSizedImage()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("short.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 100 bytes is not the reader's FLASH size. The program exits with 2, the same code as for
        // a bad option.
        file.write(QByteArray(100, 'x'));
        file.close();
        QProcess program;
        program.start(SIM_PROGRAM, {"--flash", file.fileName()});
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 2);
    }

    void chipOnTheReader()
    {
        QProcess program;
        // A chip is given as TYPE:HEXID; here type 6 with a seven-byte identifier.
        program.start(SIM_PROGRAM, {"--chip", "6:04A1B2C3D4E5F6"});
        QVERIFY(program.waitForReadyRead(5000));
        const QByteArray first = program.readLine().trimmed();
        QVERIFY(openSimulatorPort(first.mid(int(strlen("kardimo-reader-sim: "))).toStdString()) >= 0);
        // Reported by default with its type.
        QCOMPARE(lastCardReport(), QByteArray("99 00 06 04 A1 B2 C3 D4 E5 F6"));
        CLOSEFTDI();
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
    }

    // Commands on standard input present and take away chips while the program runs; the end of the input
    // does not end the program.
    void commandsOnStandardInput()
    {
        QProcess program;
        program.start(SIM_PROGRAM, {});
        QVERIFY(program.waitForReadyRead(5000));
        const QByteArray first = program.readLine().trimmed();
        QVERIFY(openSimulatorPort(first.mid(int(strlen("kardimo-reader-sim: "))).toStdString()) >= 0);
        QCOMPARE(lastCardReport(), QByteArray());

        // Commands are read while the program serves the port, so QTRY polls until the report
        // reflects them. After "report 88" the report leaves out the 00 and the type that the 99
        // form carries.
        program.write("chip 1:12345678 Eva\nreport 88\n");
        QTRY_COMPARE(lastCardReport(), QByteArray("88 12 34 56 78"));
        // "remove" comes last, yet the report still names the chip, since it reports the last card
        // seen.
        program.write("report 99\nchip 6:0102030405060708\nremove\n");
        QTRY_COMPARE(lastCardReport(), QByteArray("99 00 06 01 02 03 04 05 06 07 08"));

        program.write("present 6:01\n");
        QByteArray errors;
        // Each call drains what stderr holds so far, so the text is accumulated across polls in
        // case it arrives in pieces.
        QTRY_VERIFY((errors += program.readAllStandardError()).contains("unknown command: present 6:01"));
        // Closing standard input must leave the program running and the chip report unchanged.
        program.closeWriteChannel();
        QTest::qWait(100);
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(lastCardReport(), QByteArray("99 00 06 01 02 03 04 05 06 07 08"));
        CLOSEFTDI();
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 0);
    }

    // With --log and an output that nobody reads, the reader still answers every frame and still ends on
    // SIGTERM; the lines it could not write are dropped.
    void unreadLogNeverHoldsUpTheAnswers()
    {
        int output[2];
        QCOMPARE(pipe(output), 0);
        // fork and exec, not QProcess, so that stdout is a pipe the test stops reading after the
        // first line.
        const pid_t child = fork();
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execl(SIM_PROGRAM, SIM_PROGRAM, "--log", static_cast<char *>(nullptr));
            // Reached only if execl fails; _exit ends the child without flushing stdio buffers it
            // shares with the test.
            _exit(127);
        }
        close(output[1]);
        QByteArray first;
        char c;
        // Reads one byte at a time up to the newline, so nothing beyond the path line is taken
        // from the pipe.
        while (read(output[0], &c, 1) == 1 && c != '\n')
            first += c;
        QVERIFY2(first.startsWith("kardimo-reader-sim: /dev/pts/"), first);
        QVERIFY(openSimulatorPort(first.mid(int(strlen("kardimo-reader-sim: "))).toStdString()) >= 0);
        // Far more log than a pipe holds (two lines of about 20 characters a command).
        for (int k = 0; k < 4000; ++k)
            QVERIFY2(VYSLIBYTE(UART_DEVID, 46, 0), QByteArray::number(k));
        CLOSEFTDI();
        kill(child, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        // WNOHANG returns 0 while the child runs; 500 polls of 10 ms bound the wait at about 5
        // seconds.
        for (int k = 0; k < 500 && ended == 0; ++k) {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0)
                QTest::qWait(10);
        }
        QCOMPARE(ended, child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The read end stays open until the child has ended, so the pipe stays full and unread for
        // the whole test.
        close(output[0]);
    }

    void faultRateOptions()
    {
        QProcess program;
        program.start(SIM_PROGRAM, {"--lose-answers", "1", "--level", "2", "--version", "2.0.2020"});
        QVERIFY(program.waitForReadyRead(5000));
        const QByteArray first = program.readLine().trimmed();
        QVERIFY(openSimulatorPort(first.mid(int(strlen("kardimo-reader-sim: "))).toStdString()) >= 0);
        // With --lose-answers 1, a short command goes unacknowledged.
        QVERIFY(!VYSLIBYTE(UART_DEVID, 46, 0));
        CLOSEFTDI();
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));

        // An out-of-range rate, a non-number, a missing value, a level of 300 and a word for a
        // level each exit with 2, and stderr shows the usage text naming --bad-sums RATE.
        for (const QStringList &wrong :
             {QStringList{"--noise", "1.5"}, QStringList{"--busy-frames", "x"}, QStringList{"--late-answers"},
              QStringList{"--level", "300"}, QStringList{"--level", "two"}}) {
            QProcess rejected;
            rejected.start(SIM_PROGRAM, wrong);
            QVERIFY(rejected.waitForFinished(5000));
            QCOMPARE(rejected.exitCode(), 2);
            QVERIFY(rejected.readAllStandardError().contains("--bad-sums RATE"));
        }
    }

    void rejectsAMalformedChip()
    {
        // No colon, no type, an odd count of hex digits, non-hex digits and type 300 are each
        // refused with exit code 2.
        for (const char *chip : {"6", ":04A1", "6:04A", "6:XY", "300:04"}) {
            QProcess program;
            program.start(SIM_PROGRAM, {"--chip", chip});
            QVERIFY(program.waitForFinished(5000));
            QCOMPARE(program.exitCode(), 2);
        }
    }

    void rejectsUnknownOptions()
    {
        QProcess program;
        program.start(SIM_PROGRAM, {"--no-such-option"});
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
