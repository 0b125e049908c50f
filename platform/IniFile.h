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
// the last; the platform's line end). Reading ends a line at LF, CR LF or a lone CR, trims white space and
// control characters at both ends of every line, key and value, matches section and key names without regard
// to ASCII case, ignores the key of a line without "=" (the line itself is kept) and strips one pair of
// matching quotation marks around a value.
// Saving keeps the file's other sections, keys and lines in place, replaces the values written and appends
// new sections and keys in the order in which they were first written. A byte-order mark is kept.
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
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
        QHash<QString, size_t> keys; // the first line of each key, by its name folded to upper case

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
    std::vector<QString> preamble; // lines before the first section
    std::vector<Section> sections;
    QHash<QString, size_t> sectionIndex; // the first section of each name, folded to upper case
};
