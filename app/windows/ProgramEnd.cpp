#include "app/windows/ProgramEnd.h"

#include "app/reader/ReaderOperation.h"

#include "link/hardware.h"
#include "platform/MessageDialogs.h"

#include <QApplication>
#include <QEvent>

#include <cstdlib>

#ifndef _WIN32
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The end has begun (a signal or the event loop's end), and the cancel has gone: from then on the link
// sends nothing.
bool ending = false;
bool cancelled = false;

// Cancels what the reader may hold and stops the link for good. Plain link calls only: this also runs
// from exit() after the display is gone, with the windows' state as it was.
void cancelWhatTheReaderHolds()
{
    if (cancelled)
        return;
    cancelled = true;
    // The windows may be gone (exit() after the display was lost): the cancel's waits run no GUI code.
    ProcessMessagesHook = nullptr;
    // No operation holds the reader any more: this cancel is the program's last word to it.
    MayTalkHook = nullptr;
    if (FTASSIGNED() && !LINELOST() && chipCommandMayBeArmed()) {
        // A close requested inside a wait may have stopped the link: the cancel must still go out.
        setLinkStopped(false);
        disarmChipCommand();
    }
    setLinkStopped(true);
    // The adapter is let go here, however the program ends: a window's close may no longer come (the
    // event loop has ended while a close asked inside a wait was still to run), and the adapter's hold
    // would outlive the program where the terminal stays open on its other side.
    if (FTASSIGNED())
        CLOSEFTDI();
}

void atProcessExit()
{
    cancelWhatTheReaderHolds();
}

void finish(int exitCode)
{
    cancelWhatTheReaderHolds();
    QCoreApplication::exit(exitCode);
}

void endProgram(int exitCode)
{
    if (!ending) {
        ending = true;
        // The program ends without the user: nobody answers a box any more.
        platform::setMessageBoxHandler(platform::answerUnseen);
        if (ReaderOperation::inStep()) {
            // Inside a handler's wait: every wait ends at once and nothing is sent, and the event loops are
            // left (which also ends a box or window the handler waits on). The cancel goes once the handler
            // has unwound: from the close's callback, or at the latest when the event loop has ended and
            // aboutToQuit comes here again (the event loop may end before it runs the callback).
            ReaderOperation::requestClose([exitCode] { finish(exitCode); });
            QCoreApplication::exit(exitCode);
            return;
        }
    } else if (cancelled || ReaderOperation::inStep()) {
        return;
    }
    finish(exitCode);
}

// The session manager's "die" (the user logs out) reaches the application as a quit event. Left to Qt,
// that closes the windows one by one and gives up at the first one that cannot close yet (the chip
// list while its operation unwinds from a wait), and the program would go on running after the logout;
// a window's close could also show a box on the way. The program ends here instead, as on a signal. The
// main window's own end (closed, then quit) comes the same way.
class QuitWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        endProgram(0);
        return true;
    }
};

#ifndef _WIN32
// The signal handler only writes the signal's number into the pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

extern "C" void onEndingSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
    errno = saved;
}

void watchSignals(QApplication &application)
{
    if (pipe(signalPipe) != 0)
        return;
    for (int fd : signalPipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        unsigned char number = 0;
        int last = 0;
        while (read(signalPipe[0], &number, 1) == 1)
            last = number;
        if (last != 0)
            endProgram(128 + last);
    });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        struct sigaction before = {};
        if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, nullptr);
    }
}
#endif

} // namespace

namespace programend {

void install(QApplication &application)
{
    // The display's platform ends the process through exit() when its connection breaks.
    std::atexit(atProcessExit);
    // The event loop ends (the main window closed): the main window's close has cancelled what it armed,
    // another window's command is cancelled here.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application, [] { endProgram(0); });
    // Asked to quit (the main window's Closed, the session manager's die at a logout).
    application.installEventFilter(new QuitWatch(&application));
#ifndef _WIN32
    watchSignals(application);
#endif
}

} // namespace programend
