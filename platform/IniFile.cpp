#include "platform/IniFile.h"

#include <QFile>

namespace {

#ifdef _WIN32
constexpr const char *lineEnd = "\r\n";
#else
constexpr const char *lineEnd = "\n";
#endif

const QByteArray byteOrderMarkBytes("\xEF\xBB\xBF");

// Drops blanks and control characters at both ends.
QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool sameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

TIniFile::TIniFile(const QString &fileName, qint64 maxBytes)
    : fileName(fileName)
{
    if (QFile::exists(fileName))
        parse(ReadWholeFile(fileName, maxBytes));
}

void TIniFile::parse(const QByteArray &raw)
{
    QByteArray data = raw;
    if (data.startsWith(byteOrderMarkBytes)) {
        byteOrderMark = true;
        data.remove(0, byteOrderMarkBytes.size());
    }
    const QStringList lines = TextLines(TextOfBytes(data, &charactersReplaced));
    Section *current = nullptr;
    for (const QString &rawLine : lines) {
        const QString line = trimmed(rawLine);
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back(Section{trimmed(line.mid(1, line.size() - 2)), {}});
            current = &sections.back();
            continue;
        }
        if (!current) {
            preamble.push_back(line);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            current->lines.push_back(Line{QString(), line, false});
        else
            current->lines.push_back(Line{trimmed(line.left(equals)), trimmed(line.mid(equals + 1)), true});
    }
}

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    for (Section &section : sections)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    return const_cast<TIniFile *>(this)->findSection(name);
}

const TIniFile::Line *TIniFile::findKey(const Section &section, const QString &key)
{
    for (const Line &line : section.lines)
        if (line.hasKey && sameName(line.key, key))
            return &line;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *found = findSection(section);
    if (!found)
        return defaultValue;
    const Line *line = findKey(*found, key);
    return line ? unquoted(line->value) : defaultValue;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *found = findSection(section);
    if (!found) {
        sections.push_back(Section{section, {}});
        found = &sections.back();
    }
    if (Line *line = const_cast<Line *>(findKey(*found, key)))
        line->value = value;
    else
        found->lines.push_back(Line{key, value, true});
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *found = findSection(section))
        std::erase_if(found->lines, [&key](const Line &line) { return line.hasKey && sameName(line.key, key); });
}

bool TIniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Section *found = findSection(section);
    return found && findKey(*found, key);
}

QStringList TIniFile::Sections() const
{
    QStringList names;
    for (const Section &section : sections)
        names << section.name;
    return names;
}

QStringList TIniFile::Keys(const QString &section) const
{
    QStringList keys;
    if (const Section *found = findSection(section))
        for (const Line &line : found->lines)
            if (line.hasKey)
                keys << line.key;
    return keys;
}

QByteArray TIniFile::Contents() const
{
    QString text;
    for (const QString &line : preamble)
        text += line + QLatin1String(lineEnd);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0 || !preamble.empty())
            text += QLatin1String(lineEnd);
        text += u'[' + sections[i].name + u']' + QLatin1String(lineEnd);
        for (const Line &line : sections[i].lines)
            text += (line.hasKey ? line.key + u'=' + line.value : line.value) + QLatin1String(lineEnd);
    }
    QByteArray data = text.toUtf8();
    if (byteOrderMark)
        data.prepend(byteOrderMarkBytes);
    return data;
}

void TIniFile::UpdateFile() const
{
    WriteFileReplacing(fileName, Contents(), ownerOnly);
}
