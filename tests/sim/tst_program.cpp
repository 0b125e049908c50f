// The kardimo-reader-sim program: prints its slave path first, answers on it, ends on SIGTERM.

#include "SimLine.h"

#include <QProcess>
#include <QTemporaryDir>

#include "link/crypt.h"

#include <csignal>

class ProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void printsSlavePathAndAnswers()
    {
        QProcess program;
        program.start(SIM_PROGRAM, {"--log", "--version", "2.4.2019"});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(5000));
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

        QTRY_VERIFY(program.canReadLine());
        QCOMPARE(program.readLine().trimmed(), QByteArray("rx 0301FF0803030011"));
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void imageInAndOut()
    {
        QTemporaryDir dir;
        QByteArray image(480, '\0');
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
        std::copy(image.begin(), image.begin() + 256, CODETABLE.begin());
        QVERIFY(identifyAndEnterConfiguration());
        QCOMPARE(logIn("tajne"), 2);
        TPOLE block{};
        block.fill(0x5A);
        ENCRYPTHKX(KLIC.data(), block.data(), 8, 32, 96);
        QCOMPARE(FLASH_WRITE(UART_DEVID, 32, 448, 0, 32, 32, 14, block.data()), 32);
        QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 1, 14, 448));
        CLOSEFTDI();
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitCode(), 0);

        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray expected = image.left(448) + QByteArray(32, '\x5A');
        expected.replace(392, 16, QByteArray("tajne") + QByteArray(11, '\0')); // --password goes over --flash
        QCOMPARE(saved.readAll(), expected);
    }

    void rejectsAWrongSizedImage()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("short.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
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
        program.start(SIM_PROGRAM, {"--chip", "6:04A1B2C3D4E5F6"});
        QVERIFY(program.waitForReadyRead(5000));
        const QByteArray first = program.readLine().trimmed();
        QVERIFY(openSimulatorPort(first.mid(int(strlen("kardimo-reader-sim: "))).toStdString()) >= 0);
        QVERIFY(VYSLIBYTE(UART_DEVID, 14, 0));
        TPOLE report{};
        QVERIFY(WAITFORMESSAGE(4, UART_DEVID, 500, report));
        QCOMPARE(report[6], uint8_t(0x88));
        QCOMPARE(hexOf(std::vector<uint8_t>(report.begin() + 7, report.begin() + 14)),
                 QByteArray("04 A1 B2 C3 D4 E5 F6"));
        CLOSEFTDI();
        kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(5000));
    }

    void rejectsAMalformedChip()
    {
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
