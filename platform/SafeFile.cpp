#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#ifdef _WIN32
#include <QRandomGenerator>
#include <QRegularExpression>

#include <io.h>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#else
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Both builds save through a temporary file of their own beside the target, under a name of this program
// (SaveTemporaryPrefix), which the save holds (Linux: a lock; Windows: open to no one else) from its
// creation until it has replaced the target, so that the next save (of this program or another) can tell
// one left behind by a killed program from one still being written. Windows keeps secrets in a file's
// access list. Both follow a symbolic link to the file it leads to before they save, and both refuse a
// target that is no regular file or is read-only.

EFileError::EFileError(const QString &fileName, const QString &reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(fileName, reason).toStdString())
    , FFileName(fileName)
    , FReason(reason)
{}

namespace {

QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 %2").arg(bytes).arg(bytes == 1                 ? QStringLiteral("bajt")
                                                  : bytes >= 2 && bytes <= 4 ? QStringLiteral("bajty")
                                                                             : QStringLiteral("bajtů"));
}

} // namespace

EFileTooLarge::EFileTooLarge(const QString &fileName, qint64 size, qint64 limit)
    : EFileError(fileName,
                 size >= 0
                     ? QStringLiteral("Soubor je příliš velký (%1, nejvýše %2)").arg(sizeText(size), sizeText(limit))
                     : QStringLiteral("Soubor je příliš velký (více než %1)").arg(sizeText(limit)))
    , FSize(size)
    , FLimit(limit)
{}

namespace {

[[noreturn]] void fail(const QString &fileName, const QString &reason)
{
    throw EFileError(fileName, reason);
}

QString ReadOnlyFileText()
{
    return QStringLiteral("Soubor je jen pro čtení");
}

#ifndef _WIN32
// Why a file of this kind is no file to read or to save over.
QString NotRegularFileText(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("Je to složka");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Je to zařízení, ne obyčejný soubor");
    if (S_ISFIFO(mode))
        return QStringLiteral("Je to pojmenovaná roura, ne obyčejný soubor");
    if (S_ISSOCK(mode))
        return QStringLiteral("Je to soket, ne obyčejný soubor");
    return QStringLiteral("Není to obyčejný soubor");
}
#endif

#ifdef _WIN32
// The reason of a failed file operation: the system's last error when it left one, else Qt's text.
QString lastErrorText(const QFileDevice &file)
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? SystemErrorText(int(error)) : file.errorString();
}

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
QString NotRegularFileText()
{
    return QStringLiteral("Není to soubor na disku (je to zařízení nebo roura)");
}

// Six letters or digits for the name of a save's temporary file.
QString randomSuffix()
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(int(sizeof digits) - 1)]);
    return suffix;
}

// The temporary files of this program's saves in the folder (its prefix and six letters or digits) that
// no save holds open: those that a killed save left behind. A running save keeps its own open to itself
// alone, so that it cannot be deleted.
void removeLeftoverTemporaries(const QString &folderName)
{
    const QRegularExpression leftover(QStringLiteral("^") +
                                      QRegularExpression::escape(QString::fromLatin1(SaveTemporaryPrefix)) +
                                      QStringLiteral("[A-Za-z0-9]{6}$"));
    const QDir folder(folderName);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names)
        if (leftover.match(name).hasMatch())
            DeleteFileW(QDir::toNativeSeparators(folder.filePath(name)).toStdWString().c_str());
}
#else
[[noreturn]] void failWithError(const QString &fileName, int error)
{
    fail(fileName, SystemErrorText(error));
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Whether nobody may write the file by its permission bits. The system lets the superuser write such a
// file all the same; a save treats it as read-only for every user alike, as a read-only file is on Windows.
bool noWriteBits(const struct stat &info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The temporary file of a save sits beside the target under a name of this program's own, whatever the
// target's name (so that it fits wherever the target's name does): the prefix and six letters or digits.
// While the save runs it holds a lock on it; a save that was killed left it unlocked. Only such files,
// regular, the user's own and unlocked, are ever removed: they are this program's abandoned temporaries.
void removeLeftoverTemporaries(const QString &folderName)
{
    const QRegularExpression leftover(QStringLiteral("^") +
                                      QRegularExpression::escape(QString::fromLatin1(SaveTemporaryPrefix)) +
                                      QStringLiteral("[A-Za-z0-9]{6}$"));
    const QDir folder(folderName);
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

// Refuses a target that exists and may not be replaced by a save: anything but a regular file (a device,
// a named pipe, a socket, a folder) and a read-only file. Returns whether the target exists.
bool checkReplaceable(const QString &fileName, const QByteArray &target, struct stat &existing)
{
    if (::stat(target.constData(), &existing) != 0) {
        if (errno == ENOENT)
            return false;
        failWithError(fileName, errno);
    }
    if (!S_ISREG(existing.st_mode))
        fail(fileName, NotRegularFileText(existing.st_mode));
    if (noWriteBits(existing) || ::access(target.constData(), W_OK) != 0)
        fail(fileName, ReadOnlyFileText());
    return true;
}

#endif

} // namespace

#ifdef _WIN32
void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly)
{
    // The data goes into a temporary file beside the target, open to this save alone from its creation to
    // the rename (another save's clean-up cannot delete it meanwhile), flushed to disk and renamed over the
    // target through its handle; a failure on the way removes it and leaves the target as it was. A new file
    // gets the usual permissions, an existing one keeps its own unless ownerOnly.
    const QString targetName = SaveTarget(fileName);
    const std::wstring target = QDir::toNativeSeparators(QFileInfo(targetName).absoluteFilePath()).toStdWString();
    const QString folder = QFileInfo(targetName).absolutePath();

    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            fail(fileName, SystemErrorText(int(error)));
    } else {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            fail(fileName, QStringLiteral("Je to složka"));
        if (attributes & FILE_ATTRIBUTE_READONLY)
            fail(fileName, ReadOnlyFileText());
    }
    // A device (NUL, COM1, a pipe) answers to a file's name too: only a file on a disk is replaced.
    const HANDLE probe = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(probe);
        CloseHandle(probe);
        if (type != FILE_TYPE_DISK)
            fail(fileName, NotRegularFileText());
    }

    removeLeftoverTemporaries(folder);
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; file == INVALID_HANDLE_VALUE; ++tries) {
        temporary = QDir::toNativeSeparators(folder + QLatin1Char('/') + QString::fromLatin1(SaveTemporaryPrefix) +
                                             randomSuffix())
                        .toStdWString();
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || tries >= 100))
            fail(fileName, SystemErrorText(int(GetLastError())));
    }
    const auto abandon = [&](DWORD error) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        fail(fileName, SystemErrorText(int(error)));
    };
    for (qsizetype done = 0; done < data.size();) {
        const DWORD piece = DWORD(std::min<qsizetype>(data.size() - done, qsizetype(1) << 30));
        DWORD written = 0;
        if (!WriteFile(file, data.constData() + done, piece, &written, nullptr) || written == 0)
            abandon(GetLastError());
        done += qsizetype(written);
    }
    if (!FlushFileBuffers(file))
        abandon(GetLastError());
    std::vector<BYTE> rename(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(rename.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    if (!SetFileInformationByHandle(file, FileRenameInfo, info, DWORD(rename.size())))
        abandon(GetLastError());
    CloseHandle(file);
    if (ownerOnly) {
        const DWORD error = restrictToOwner(targetName);
        if (error != ERROR_SUCCESS)
            fail(fileName, SystemErrorText(int(error)));
    }
}

#else
void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly)
{
    const QString targetName = SaveTarget(fileName);
    const QByteArray target = QFile::encodeName(targetName);
    const QString folder = QFileInfo(targetName).absolutePath();
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + QString::fromLatin1(SaveTemporaryPrefix) +
                                           QStringLiteral("XXXXXX"));

    struct stat existing;
    const bool exists = checkReplaceable(fileName, target, existing);
    mode_t mode = 0600;
    if (!ownerOnly)
        mode = exists ? existing.st_mode & 07777 : 0666 & ~currentUmask();

    removeLeftoverTemporaries(folder);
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
    // What was checked before the write is checked again right before the rename: a device or a pipe put
    // in the target's place meanwhile is not replaced either.
    struct stat now;
    if (::stat(target.constData(), &now) == 0 && (!S_ISREG(now.st_mode) || noWriteBits(now))) {
        ::unlink(pattern.constData());
        ::close(fd);
        fail(fileName, S_ISREG(now.st_mode) ? ReadOnlyFileText() : NotRegularFileText(now.st_mode));
    }
    if (::rename(pattern.constData(), target.constData()) != 0)
        abandon(errno);
    // The data reached the disk with the fsync above; closing only releases the lock.
    ::close(fd);
}

#endif

QString SaveTarget(const QString &fileName)
{
    QFileInfo info(fileName);
    if (!info.isSymbolicLink())
        return fileName;
    // Every link on the way is followed, as the system follows a chain of links (within its limit).
    for (int hops = 0; hops < 40 && info.isSymbolicLink(); ++hops)
        info.setFile(info.symLinkTarget());
    if (info.isSymbolicLink())
        fail(fileName, QStringLiteral("Příliš mnoho úrovní symbolických odkazů"));
    const QString target = QDir::toNativeSeparators(info.filePath());
    if (!info.exists()) {
        if (!info.absoluteDir().exists())
            fail(fileName, QStringLiteral("Odkaz vede do složky, která neexistuje (%1)").arg(target));
        fail(fileName, QStringLiteral("Odkaz vede na soubor, který neexistuje (%1)").arg(target));
    }
    return info.filePath();
}

namespace {

// A file open for reading in pieces; the system's errors become EFileError.
class FileReader
{
public:
    explicit FileReader(const QString &fileName);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // The file's size, -1 when it is no plain file (a device, a pipe).
    qint64 size() const { return FSize; }
    // Reads up to count bytes; 0 at the end of the file.
    qint64 read(char *buffer, qint64 count);

private:
    QString FFileName;
    qint64 FSize = -1;
#ifdef _WIN32
    QFile FFile;
#else
    int FFd = -1;
#endif
};

#ifdef _WIN32
FileReader::FileReader(const QString &fileName)
    : FFileName(fileName)
    , FFile(fileName)
{
    const QFileInfo info(fileName);
    if (info.isSymLink() && !info.exists())
        SaveTarget(fileName);
    if (info.isDir())
        fail(fileName, QStringLiteral("Je to složka"));
    SetLastError(ERROR_SUCCESS);
    if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(fileName, lastErrorText(FFile));
    // Nothing but a file on a disk is read (a pipe or a device may keep the reader waiting without end).
    if (FFile.isSequential() || GetFileType(HANDLE(_get_osfhandle(FFile.handle()))) != FILE_TYPE_DISK)
        fail(fileName, NotRegularFileText());
    FSize = FFile.size();
}

FileReader::~FileReader() = default;

qint64 FileReader::read(char *buffer, qint64 count)
{
    SetLastError(ERROR_SUCCESS);
    const qint64 got = FFile.read(buffer, count);
    if (got < 0)
        fail(FFileName, lastErrorText(FFile));
    return got;
}
#else
FileReader::FileReader(const QString &fileName)
    : FFileName(fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // A link that leads nowhere says so (with where it leads), not only that a file is missing.
    struct stat info;
    if (::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(path.constData(), &info) != 0 &&
        errno == ENOENT)
        SaveTarget(fileName);
    // The kind is told before the file is opened: opening a socket fails with a reason of its own, and
    // nothing but a regular file is read (a pipe or a device may keep the reader waiting without end).
    if (::stat(path.constData(), &info) != 0)
        failWithError(fileName, errno);
    if (!S_ISREG(info.st_mode))
        fail(fileName, NotRegularFileText(info.st_mode));
    // Not blocking on the opening itself, should the file have been replaced by a pipe meanwhile.
    FFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FFd < 0)
        failWithError(fileName, errno);
    if (::fstat(FFd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(FFd);
        if (!S_ISREG(info.st_mode))
            fail(fileName, NotRegularFileText(info.st_mode));
        failWithError(fileName, error);
    }
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
    FSize = qint64(info.st_size);
}

FileReader::~FileReader()
{
    ::close(FFd);
}

qint64 FileReader::read(char *buffer, qint64 count)
{
    for (;;) {
        const ssize_t got = ::read(FFd, buffer, size_t(count));
        if (got >= 0)
            return qint64(got);
        if (errno != EINTR)
            failWithError(FFileName, errno);
    }
}
#endif

// Reads up to count bytes, fewer only at the end of the file.
QByteArray readUpTo(FileReader &file, qint64 count)
{
    QByteArray data;
    constexpr qint64 piece = 64 << 10;
    while (data.size() < count) {
        const qint64 want = std::min(piece, count - qint64(data.size()));
        const qsizetype at = data.size();
        data.resize(at + qsizetype(want));
        const qint64 got = file.read(data.data() + at, want);
        data.resize(at + qsizetype(got));
        if (got == 0)
            break;
    }
    return data;
}

} // namespace

QByteArray ReadWholeFile(const QString &fileName, qint64 maxBytes)
{
    FileReader file(fileName);
    if (file.size() > maxBytes)
        throw EFileTooLarge(fileName, file.size(), maxBytes);
    QByteArray data = readUpTo(file, maxBytes + 1);
    if (data.size() > maxBytes)
        throw EFileTooLarge(fileName, file.size() > maxBytes ? file.size() : -1, maxBytes);
    return data;
}

bool FileMissing(const QString &fileName)
{
#ifdef _WIN32
    const QFileInfo info(fileName);
    return !info.exists() && !info.isSymLink();
#else
    struct stat info;
    return ::lstat(QFile::encodeName(fileName).constData(), &info) != 0 && errno == ENOENT;
#endif
}

QByteArray ReadFileStart(const QString &fileName, qint64 count)
{
    FileReader file(fileName);
    return readUpTo(file, count);
}

TextFileLines ReadTextFileLines(const QString &fileName, int maxLines, int maxLineLength, qint64 maxBytes)
{
    FileReader file(fileName);
    TextFileLines result;
    // A character takes at most four bytes: what a line keeps of its bytes gives at least maxLineLength
    // characters.
    const qsizetype keptBytes = qsizetype(maxLineLength) * 4;
    QByteArray line;
    bool lineCut = false;
    bool afterCr = false; // the last byte was a CR: an LF right after it belongs to the same line end
    qint64 consumed = 0;
    const auto endLine = [&] {
        bool replaced = false;
        QString text = TextOfBytes(line, &replaced);
        if (text.size() > maxLineLength) {
            text.truncate(maxLineLength);
            // No half of a surrogate pair at the cut.
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);
            lineCut = true;
        }
        result.lines << text;
        result.cut = result.cut || lineCut;
        result.replaced = result.replaced || replaced;
        line.clear();
        lineCut = false;
    };
    QByteArray buffer(64 << 10, Qt::Uninitialized);
    while (result.lines.size() < maxLines) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        qsizetype i = 0;
        for (; i < got && result.lines.size() < maxLines; ++i) {
            const char c = buffer.at(i);
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n')
                endLine();
            else if (line.size() < keptBytes)
                line += c;
            else
                lineCut = true;
        }
        consumed += i;
        if (consumed > maxBytes && result.lines.size() < maxLines)
            throw EFileTooLarge(fileName, file.size(), maxBytes);
    }
    if (result.lines.size() < maxLines && (!line.isEmpty() || lineCut))
        endLine();
    return result;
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
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

#ifdef _WIN32
QString SystemErrorText(int error)
{
    switch (DWORD(error)) {
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("Soubor neexistuje");
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("Složka neexistuje");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Přístup byl odepřen");
    case ERROR_SHARING_VIOLATION:
        return QStringLiteral("Soubor používá jiný program");
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("Část souboru zamkl jiný program");
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return QStringLiteral("Na disku není volné místo");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("Disk je chráněn proti zápisu");
    case ERROR_NOT_READY:
        return QStringLiteral("Zařízení není připraveno");
    case ERROR_INVALID_NAME:
        return QStringLiteral("Název souboru není platný");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("Název souboru je příliš dlouhý");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("Soubor již existuje");
    case ERROR_DIRECTORY:
        return QStringLiteral("Název složky není platný");
    case ERROR_CANT_RESOLVE_FILENAME:
        return QStringLiteral("Příliš mnoho úrovní symbolických odkazů");
    case ERROR_TOO_MANY_OPEN_FILES:
        return QStringLiteral("Příliš mnoho otevřených souborů");
    default:
        return qt_error_string(error);
    }
}
#else
QString SystemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("Soubor nebo složka neexistuje");
    case EACCES:
        return QStringLiteral("Přístup byl odepřen");
    case EPERM:
        return QStringLiteral("Operace není povolena");
    case ENOSPC:
        return QStringLiteral("Na zařízení není volné místo");
    case EDQUOT:
        return QStringLiteral("Byla překročena disková kvóta");
    case EROFS:
        return QStringLiteral("Systém souborů je jen pro čtení");
    case EISDIR:
        return QStringLiteral("Je to složka");
    case ENOTDIR:
        return QStringLiteral("Část cesty není složka");
    case EEXIST:
        return QStringLiteral("Soubor již existuje");
    case EIO:
        return QStringLiteral("Chyba vstupu nebo výstupu");
    case ENAMETOOLONG:
        return QStringLiteral("Název souboru je příliš dlouhý");
    case ELOOP:
        return QStringLiteral("Příliš mnoho úrovní symbolických odkazů");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Příliš mnoho otevřených souborů");
    case EBUSY:
        return QStringLiteral("Zařízení nebo prostředek je zaneprázdněn");
    case ETXTBSY:
        return QStringLiteral("Soubor je používán");
    case EFBIG:
        return QStringLiteral("Soubor je příliš velký");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("Zařízení neexistuje");
    case EXDEV:
        return QStringLiteral("Soubor nelze přesunout na jiný systém souborů");
    case EINVAL:
        return QStringLiteral("Neplatný argument");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
#endif
