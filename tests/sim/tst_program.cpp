// The kardimo-reader-sim program: prints its slave path first, answers on it, ends on SIGTERM.

#include "SimLine.h"

#include <QProcess>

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
