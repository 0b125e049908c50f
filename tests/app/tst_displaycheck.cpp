/*
 * Tests the start-up guard that decides whether a Qt platform can reach a display. One table feeds
 * DisplayAvailable a platform string and the values of DISPLAY and WAYLAND_DISPLAY. The other runs
 * ExitWithoutDisplay in a forked child whose standard error goes into a pipe. The parent drains
 * the pipe, waits for the child, and compares its exit status and what it wrote.
 */
#include "app/windows/DisplayCheck.h"

#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// Which start the program refuses for want of a display, and how it ends then.
class TestDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void platformAndDisplays_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("available");
        // With no platform named, either display variable is enough, as this row and the next
        // show.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "" << false;
        QTest::newRow("X display") << ""
                                   << ":0"
                                   << "" << true;
        QTest::newRow("Wayland display") << ""
                                         << ""
                                         << "wayland-0" << true;
        // A named platform is judged by its own variable only: xcb fails here although a Wayland
        // display is set, and the wayland row below fails although DISPLAY is set.
        QTest::newRow("xcb without DISPLAY") << "xcb"
                                             << ""
                                             << "wayland-0" << false;
        // Options after the colon do not change which plugin is checked.
        QTest::newRow("xcb with options") << "xcb:nomitshm"
                                          << ":1"
                                          << "" << true;
        QTest::newRow("wayland without WAYLAND_DISPLAY") << "wayland"
                                                         << ":0"
                                                         << "" << false;
        QTest::newRow("wayland-egl") << "wayland-egl"
                                     << ""
                                     << "wayland-1" << true;
        // A semicolon list passes when any entry can run: wayland lacks its display here but xcb
        // has :0.
        QTest::newRow("list, second works") << "wayland;xcb"
                                            << ":0"
                                            << "" << true;
        QTest::newRow("list, none works") << "wayland;xcb"
                                          << ""
                                          << "" << false;
        // offscreen and minimal pass with neither variable set.
        QTest::newRow("offscreen needs none") << "offscreen"
                                              << ""
                                              << "" << true;
        QTest::newRow("minimal needs none") << "minimal"
                                            << ""
                                            << "" << true;
    }
    void platformAndDisplays()
    {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(bool, available);
        // The QString columns are turned into UTF-8 std::string values for DisplayAvailable.
        const QByteArray p = platform.toUtf8(), d = display.toUtf8(), w = wayland.toUtf8();
        QCOMPARE(DisplayAvailable(p.toStdString(), d.toStdString(), w.toStdString()), available);
    }

    // Without a display the start ends with its own status and one line on standard error; Qt's
    // -platform argument wins over the variables.
    void endsWithItsStatusAndLine_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<int>("status");
        QTest::newRow("no display") << QByteArray() << QByteArray() << NoDisplayExitCode;
        QTest::newRow("offscreen variable") << QByteArray() << QByteArray("offscreen") << 0;
        // These two rows set the argument and the variable to opposite platforms, so the expected
        // status shows which of them decides.
        QTest::newRow("offscreen argument") << QByteArray("offscreen") << QByteArray("xcb") << 0;
        QTest::newRow("xcb argument") << QByteArray("xcb") << QByteArray("offscreen") << NoDisplayExitCode;
    }
    void endsWithItsStatusAndLine()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, variable);
        QFETCH(int, status);
        int errors[2];
        // errors[0] is the read end; errors[1] is the write end that becomes the child's standard
        // error.
        QVERIFY(::pipe(errors) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child removes both display variables, so only a platform that needs no display can
        // pass, and it sets or removes QT_QPA_PLATFORM per row.
        if (child == 0) {
            ::dup2(errors[1], STDERR_FILENO);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            if (variable.isEmpty())
                ::unsetenv("QT_QPA_PLATFORM");
            else
                ::setenv("QT_QPA_PLATFORM", variable.constData(), 1);
            // With an empty argument the count 1 passes only the program name, so the -platform
            // pair is not seen; otherwise the count 3 covers all three entries.
            char program[] = "KardimoPN512", option[] = "-platform";
            char *argv[] = {program, option, argument.data(), nullptr};
            // If the guard returns, the start may go on; _exit(0) then ends the child without
            // running exit handlers or flushing buffers copied from the parent.
            ExitWithoutDisplay(argument.isEmpty() ? 1 : 3, argv);
            ::_exit(0);
        }
        ::close(errors[1]);
        // The parent has closed its copy of the write end, so read returns 0 once the child exits.
        // Reading everything before waitpid also keeps a full pipe from stalling the child.
        QByteArray written;
        char buffer[512];
        ssize_t got;
        while ((got = ::read(errors[0], buffer, sizeof buffer)) > 0)
            written.append(buffer, got);
        ::close(errors[0]);
        int wait = 0;
        QCOMPARE(::waitpid(child, &wait, 0), child);
        // WIFEXITED rules out an end by signal before the status is compared.
        QVERIFY(WIFEXITED(wait));
        QCOMPARE(WEXITSTATUS(wait), status);
        // A stopped start writes NoDisplayMessage and a newline; a start that is let through
        // writes nothing.
        QCOMPARE(written, status ? QByteArray(NoDisplayMessage) + '\n' : QByteArray());
    }
};

QTEST_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"
