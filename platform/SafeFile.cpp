#include "platform/SafeFile.h"

#include <QFile>
#include <QStringDecoder>

#ifdef _WIN32
#include <QDir>
#include <QSaveFile>

#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#else
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Windows saves through QSaveFile and keeps secrets in a file's access list; Linux saves through a
// temporary file of its own, which it locks from its creation until it has replaced the target, so that the
// next save (of this program or another) can tell one left behind by a killed program from one still being
// written.

namespace {

[[noreturn]] void fail(const QString &fileName, const QString &reason)
{
    throw EFileError(QString::fromUtf8("%1: %2").arg(fileName, reason).toStdString());
}

#ifdef _WIN32
// Windows keeps who may open a file in its access list: the file gets a list of its own, not inherited
// from the folder, with one entry that gives the user running the program full access. 0 or the
// system's error code.
DWORD restrictToOwner(const QString &fileName)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return GetLastError();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    const DWORD tokenError = GetLastError();
    CloseHandle(token);
    if (!known)
        return tokenError;

    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    PACL list = nullptr;
    DWORD error = SetEntriesInAclW(1, &access, nullptr, &list);
    if (error != ERROR_SUCCESS)
        return error;
    std::wstring path = QDir::toNativeSeparators(fileName).toStdWString();
    error = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  list, nullptr);
    LocalFree(list);
    return error;
}
#else
[[noreturn]] void failWithError(const QString &fileName, int error)
{
    fail(fileName, QString::fromLocal8Bit(std::strerror(error)));
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The temporary file of a save is "." + the file's name + "." + six letters or digits, beside the file.
// While the save runs it holds a lock on it; a save that was killed left it unlocked.
void removeLeftoverTemporaries(const QFileInfo &target)
{
    const QRegularExpression leftover(QStringLiteral("^\\.") + QRegularExpression::escape(target.fileName()) +
                                      QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDir folder = target.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!leftover.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Creates the temporary file of a save from the pattern (its name replaces the pattern) and locks it. The
// file exists unlocked for a moment after its creation, and another program's clean-up may take it then:
// a file whose name no longer leads to it once it is locked is given up and another one created.
int createLockedTemporary(const QString &fileName, QByteArray &pattern)
{
    const QByteArray unused = pattern;
    for (;;) {
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            failWithError(fileName, errno);
        if (::flock(fd, LOCK_EX) != 0) {
            const int error = errno;
            ::unlink(pattern.constData());
            ::close(fd);
            failWithError(fileName, error);
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::lstat(pattern.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
            return fd;
        ::close(fd);
        pattern = unused;
    }
}

#endif

} // namespace

#ifdef _WIN32
void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly)
{
    // The data goes into a temporary file beside the target; the commit flushes it to disk and renames it
    // over the target, and a failure on the way removes it and leaves the target as it was. A new file
    // gets the usual permissions, an existing one keeps its own.
    // Unbuffered, so that every write reports what really reached the file: a buffered write that comes
    // up short at the commit still counts as written and would leave a truncated file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(fileName, file.errorString());
    for (qsizetype done = 0; done < data.size();) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            fail(fileName, reason);
        }
        done += qsizetype(written);
    }
    if (!file.commit())
        fail(fileName, file.errorString());
    if (ownerOnly) {
        const DWORD error = restrictToOwner(fileName);
        if (error != ERROR_SUCCESS)
            fail(fileName, qt_error_string(int(error)));
    }
}

#else
void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly)
{
    const QByteArray target = QFile::encodeName(fileName);
    const QFileInfo info(fileName);
    QByteArray pattern =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));

    mode_t mode = 0600;
    if (!ownerOnly) {
        struct stat existing;
        if (::stat(target.constData(), &existing) == 0)
            mode = existing.st_mode & 07777;
        else
            mode = 0666 & ~currentUmask();
    }

    removeLeftoverTemporaries(info);
    const int fd = createLockedTemporary(fileName, pattern);
    // The lock is held until the temporary file has taken the target's place: the save is running.
    auto abandon = [&](int error) {
        ::unlink(pattern.constData());
        ::close(fd);
        failWithError(fileName, error);
    };
    const char *cursor = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        cursor += written;
        left -= written;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        abandon(errno);
    if (::rename(pattern.constData(), target.constData()) != 0)
        abandon(errno);
    // The data reached the disk with the fsync above; closing only releases the lock.
    ::close(fd);
}

#endif

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(fileName, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(fileName, file.errorString());
    return data;
}

QString TextOfBytes(const QByteArray &data, bool *replaced)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (replaced)
        *replaced = decoder.hasError();
    return text;
}

QStringList TextLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}
