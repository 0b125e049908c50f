#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A file operation that failed; what() is the system's message with the file's name.
class EFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file with the data: the data goes into a temporary file beside it, which is flushed to disk
// and renamed over the target only when complete, so a failure never leaves a half-written file.
// ownerOnly: the file is readable and writable by its owner only (for files that hold secrets); otherwise an
// existing file keeps its permissions and a new one gets the usual ones. Temporary files of the same file
// that a save interrupted (the program killed) left behind are removed first (Linux). Throws EFileError.
void WriteFileReplacing(const QString &fileName, const QByteArray &data, bool ownerOnly);

// Reads the whole file. Throws EFileError.
QByteArray ReadWholeFile(const QString &fileName);

// The text of a text file's bytes, read as UTF-8. replaced (when given) tells whether the bytes were not
// valid UTF-8: each piece that could not be read stands in the text as the replacement character U+FFFD.
QString TextOfBytes(const QByteArray &data, bool *replaced = nullptr);

// The lines of a text: a line ends at LF, CR LF or a lone CR; a last line without a line end counts when it
// is not empty.
QStringList TextLines(const QString &text);
