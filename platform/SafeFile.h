#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A file operation that failed: the file and the reason (in Czech where the system gives one). what() is
// "<file>: <reason>".
class EFileError : public std::runtime_error
{
public:
    EFileError(const QString &fileName, const QString &reason);

    const QString &fileName() const { return FFileName; }
    const QString &reason() const { return FReason; }

private:
    QString FFileName;
    QString FReason;
};

// A file larger than its reader takes. size is the file's size in bytes, -1 when it cannot be told (a
// device or a pipe that gave more than the limit).
class EFileTooLarge : public EFileError
{
public:
    EFileTooLarge(const QString &fileName, qint64 size, qint64 limit);

    qint64 size() const { return FSize; }
    qint64 limit() const { return FLimit; }

private:
    qint64 FSize;
    qint64 FLimit;
};

// The temporary file of a save is this prefix and six letters or digits, beside the file it replaces.
inline constexpr char SaveTemporaryPrefix[] = ".KardimoPN512-save-";

// Replaces the file with the data: the data goes into a temporary file beside it, which is flushed to disk
// and renamed over the target only when complete, so a failure never leaves a half-written file.
// A symbolic link is followed: the file it leads to is replaced and the link stays; a link that leads to no
// file (dangling, or into a missing folder) is refused and nothing changes.
// A target that exists and is not a regular file (a device, a named pipe, a socket, a folder), directly or
// through a link, is refused and stays as it is; so is a read-only one (no write permission for the user,
// or for nobody at all: the superuser too keeps off such a file, as a read-only file is kept on Windows).
// ownerOnly: the file is readable and writable by its owner only (for files that hold secrets); otherwise an
// existing file keeps its permissions and a new one gets the usual ones. Temporary files of this program's
// saves in the folder that an interrupted save (the program killed) left behind are removed first; no other
// file is touched. Throws EFileError.
void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly);

// The file a save of fileName writes: fileName itself, or the file that a symbolic link there leads to
// (through every link on the way). Throws EFileError for a link that leads to no file.
QString SaveTarget(const QString &fileName);

// Reading refuses what is not a regular file (a device, a named pipe, a socket, a folder) without waiting on
// it, and says why a file cannot be opened: missing, a link that leads nowhere or round in a loop, no access.

// Whether nothing at all stands under the name: no file and no link, also none for want of a folder on the
// way. A name that cannot be looked up (in a folder that the user may not search) is not missing: reading
// it says why.
bool FileMissing(const QString &fileName);

// Reads the whole file when it holds at most maxBytes bytes; a larger one is refused with EFileTooLarge
// after reading at most maxBytes + 1 bytes. Throws EFileError.
QByteArray ReadWholeFile(const QString &fileName, qint64 maxBytes);

// Reads the first count bytes of the file (fewer when it is shorter). Throws EFileError.
QByteArray ReadFileStart(const QString &fileName, qint64 count);

// The first lines of a text file, read only as far as they go.
struct TextFileLines
{
    QStringList lines;
    bool cut = false;      // a line was longer than maxLineLength and was cut there
    bool replaced = false; // bytes that are not UTF-8 stand as U+FFFD
};

// Reads at most maxLines lines (a line ends at LF, CR LF or a lone CR; a last line without a line end
// counts when it is not empty). A line keeps at most maxLineLength characters, the rest of it is passed
// over. The lines are read as UTF-8. A file whose first maxLines lines take more than maxBytes bytes is
// refused with EFileTooLarge. Throws EFileError.
TextFileLines ReadTextFileLines(const QString &fileName, int maxLines, int maxLineLength, qint64 maxBytes);

// The text of a text file's bytes, read as UTF-8. replaced (when given) tells whether the bytes were not
// valid UTF-8: each piece that could not be read stands in the text as the replacement character U+FFFD.
QString TextOfBytes(const QByteArray &data, bool *replaced = nullptr);

// The lines of a text: a line ends at LF, CR LF or a lone CR; a last line without a line end counts when it
// is not empty.
QStringList TextLines(const QString &text);

// The system's reason for an error code (errno on Linux, GetLastError on Windows), in Czech for the errors
// that files meet, else as the system words it.
QString SystemErrorText(int error);
