#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/SafeFile.h"
#include <vector>

// An INI file held in memory and written back whole.
//
// Layout: UTF-8 text ("[section]" lines, "key=value" lines, one empty line between two sections, none after
// the last). Reading ends a line at LF, CR LF or a lone CR, trims white space and control characters at both
// ends of every line, key and value, matches section and key names without regard to ASCII case, ignores the
// key of a line without "=" (the line itself is kept) and strips one pair of matching quotation marks around
// a value.
// Saving keeps the file's own shape: its other sections, keys and lines stay in place byte for byte whatever
// their encoding, with their own line ends, and so do its empty lines (inside a section and between two);
// a byte-order mark is kept. The values written replace their lines' text, each line keeping its line end;
// new sections and keys are appended in the order in which they were first written (a section's new keys
// after its last line that is not empty). A line the program adds ends as the file's first line does (a
// CR LF file stays CR LF throughout); a new file, or one that has no line end yet, takes the platform's
// (LF, CR LF on Windows). An empty line stands before a new section unless the file already has one there.
//
// EncodedValue gives the text that stands for a value in the file so that reading gives the value back
// whole. A value that reading would leave as it is stands as it is. A value that reading would change only
// at its ends (a blank at an end, or the same quotation mark at both ends) is written in double quotation
// marks, which reading strips again. A value that would not read back otherwise (a line break or another
// control character in it, bytes that are no UTF-8) is written in the escaped form: the marker \~" , the
// value's bytes, and a closing ". Inside, a backslash stands as \\ and every control byte (0x00..0x1F,
// 0x7F) and every byte that is no part of a UTF-8 character as \xHH (two upper-case hexadecimal digits);
// all else stands as it is. The form cannot start another key or section (it holds no line break and begins
// with the marker), its closing quotation mark keeps blanks at its ends, and reading leaves it as it stands
// (no quotation marks around it to strip). A plain value that begins with the marker is escaped as well, so
// that it reads back as typed. Files written before these forms existed read as before: the quoted form is
// what reading always took quotation marks around a value for, and an earlier file holds the marker at a
// value's start only where someone typed these three characters there.
class TIniFile
{
public:
    // What a file may hold unless the caller gives its own bound: far more than any configuration.
    static constexpr qint64 DefaultMaxBytes = qint64(1) << 20;

    // Reads the file when it exists. Throws EFileError when it exists but cannot be read, EFileTooLarge when
    // it holds more than maxBytes bytes (then only maxBytes + 1 of them are read).
    explicit TIniFile(const QString &fileName, qint64 maxBytes = DefaultMaxBytes);

    const QString &FileName() const { return fileName; }
    // The file was not valid UTF-8: what could not be read stands as U+FFFD (and is saved so).
    bool CharactersReplaced() const { return charactersReplaced; }

    // The text that stands for the value's bytes in the file: the value itself when it reads back as it
    // stands, in quotation marks when reading would change its ends, else its escaped form (above).
    static QString EncodedValue(const QByteArray &value);
    // The bytes of a value as read (ReadString): an escaped value's bytes, else the value's UTF-8 bytes.
    static QByteArray DecodedValue(const QString &read);
    // Whether the value as read is in the escaped form.
    static bool IsEncodedValue(const QString &read);

    // Opens the file; mustExist: a missing file is an error (EFileError with the reason), as for a file
    // that is opened and not saved.
    TIniFile(const QString &fileName, qint64 maxBytes, bool mustExist);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Removes the key (every line that carries it) from the section.
    void DeleteKey(const QString &section, const QString &key);
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    // A file that holds secrets is written readable and writable by its owner only.
    void SetOwnerOnly(bool on) { ownerOnly = on; }

    // The text the file gets when it is written.
    QByteArray Contents() const;
    // Writes the file: a complete temporary file beside it replaces it, so a failure never leaves a
    // half-written file. Throws EFileError with the system's message on failure.
    void UpdateFile() const;

private:
    struct Line
    {
        QString key;   // empty for a line that carries no key
        QString value; // the value as written, or the whole line when it carries no key
        bool hasKey = false;
        bool asRead = false; // the line goes back as the file had it (raw)
        QByteArray raw;      // the line's bytes as the file had them
        QByteArray end;      // its line end: the file's own (none for a last line without one), or newLineEnd
    };
    struct Section
    {
        QString name;
        Line header; // the "[name]" line; none for the lines before the first section
        std::vector<Line> lines;
        std::vector<Line> gap;       // the empty lines after the section's last line that is not empty
        QHash<QString, size_t> keys; // the first line of each key, by its name folded to upper case
        bool fromFile = false;
        void addLine(Line line);
        void reindex();
    };

    Section &addSection(const QString &name);
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    static const Line *findKey(const Section &section, const QString &key);
    void parse(const QByteArray &data);

    QString fileName;
    bool byteOrderMark = false;
    bool ownerOnly = false;
    bool charactersReplaced = false;
    QByteArray newLineEnd;                                 // what a line the program adds ends with
    Section preamble{QString(), Line(), {}, {}, {}, true}; // the lines before the first section
    std::vector<Section> sections;
    QHash<QString, size_t> sectionIndex; // the first section of each name, folded to upper case
};
