#include "HelpUnit.h"

#include "platform/MessageDialogs.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

QString HELPVIEWER = QStringLiteral("/usr/bin/firefox");

namespace {

constexpr qsizetype shortStringLength = 255;

void writeLine(const char *text)
{
    const size_t length = __builtin_strlen(text);
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text, length);
}

// Starts the program with one argument, detached: an intermediate child starts it and ends at once, so the
// viewer is nobody's child here and leaves no zombie behind. The viewer inherits no descriptor of the
// program beyond the standard three. Only async-signal-safe calls run after the fork.
void startDetached(const QByteArray &program, const QByteArray &argument)
{
    char *const argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument.constData()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        writeLine("Chyba vytvoření procesu\n");
        return;
    }
    if (child == 0) {
        const pid_t viewer = ::fork();
        if (viewer < 0) {
            writeLine("Chyba vytvoření procesu\n");
            ::_exit(0);
        }
        if (viewer == 0) {
            ::close_range(3, ~0u, 0);
            ::execve(argv[0], argv, environ);
            writeLine("Chyba spuštění souboru\n");
            ::_exit(0);
        }
        ::_exit(0);
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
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
    startDetached(QFile::encodeName(HELPVIEWER), name);
}
