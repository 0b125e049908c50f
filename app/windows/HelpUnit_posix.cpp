#include "app/windows/HelpUnit.h"

#include "platform/MessageDialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

QString HELPVIEWER = QStringLiteral("/usr/bin/firefox");

std::function<bool(const QString &)> HelpDesktopOpener = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

namespace {

constexpr qsizetype shortStringLength = 255;

void writeLine(const char *text)
{
    const size_t length = __builtin_strlen(text);
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text, length);
}

// Starts the program with one argument, detached: an intermediate child starts it and ends at once, so the
// viewer is nobody's child here and leaves no zombie behind. The viewer inherits no descriptor of the
// program beyond the standard three. Only async-signal-safe calls run after the fork. False when the
// viewer could not be started: a viewer that cannot be executed says so through a pipe that its
// successful start closes.
bool startDetached(const QByteArray &program, const QByteArray &argument)
{
    char *const argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument.constData()), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        writeLine("Chyba vytvoření procesu\n");
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        writeLine("Chyba vytvoření procesu\n");
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        const pid_t viewer = ::fork();
        if (viewer < 0) {
            writeLine("Chyba vytvoření procesu\n");
            [[maybe_unused]] const ssize_t told = ::write(report[1], "f", 1);
            ::_exit(0);
        }
        if (viewer == 0) {
            // Everything but the standard three and the report pipe (closed by the execution itself).
            const unsigned reportEnd = unsigned(report[1]);
            if (reportEnd > 3)
                ::close_range(3, reportEnd - 1, 0);
            ::close_range(reportEnd + 1, ~0u, 0);
            ::execve(argv[0], argv, environ);
            writeLine("Chyba spuštění souboru\n");
            [[maybe_unused]] const ssize_t told = ::write(report[1], "e", 1);
            ::_exit(0);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    char failure = 0;
    ssize_t got;
    while ((got = ::read(report[0], &failure, 1)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0;
}

bool isProgram(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the desktop has a program to open a page with: the ones the desktop opener looks for.
bool desktopOpenerFound()
{
    for (const char *name : {"xdg-open", "kde-open5", "kde-open", "kfmclient", "gnome-open", "exo-open"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            return true;
    return false;
}

} // namespace

void HELPSHOW(QWidget *, const QString &fileName)
{
    QByteArray name = fileName.toUtf8().left(shortStringLength);
    name.replace('\\', '/');
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        platform::ShowMessage(QStringLiteral("Není soubor s nápovědou:") + QString::fromUtf8(name));
        return;
    }
    // The viewer where it is installed, otherwise the desktop's own program for web pages.
    const QByteArray viewer = QFile::encodeName(HELPVIEWER);
    if (isProgram(viewer)) {
        if (!startDetached(viewer, name))
            platform::ShowMessage(helpNotOpenedText(QString::fromUtf8(name)));
        return;
    }
    if (!HelpDesktopOpener || !HelpDesktopOpener(QFileInfo(QString::fromUtf8(name)).absoluteFilePath()))
        platform::ShowMessage(desktopOpenerFound() ? helpNotOpenedText(QString::fromUtf8(name))
                                                   : helpNoWebViewerText(QString::fromUtf8(name)));
}
