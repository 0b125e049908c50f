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

// Names match without regard to the case of ASCII letters: the name as it is looked up.
QString folded(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - u'a' + u'A'));
    return key;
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
            current = &addSection(trimmed(line.mid(1, line.size() - 2)));
            continue;
        }
        if (!current) {
            preamble.push_back(line);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            current->addLine(Line{QString(), line, false});
        else
            current->addLine(Line{trimmed(line.left(equals)), trimmed(line.mid(equals + 1)), true});
    }
}

void TIniFile::Section::addLine(Line line)
{
    if (line.hasKey) {
        const QString name = folded(line.key);
        if (!keys.contains(name))
            keys.insert(name, lines.size());
    }
    lines.push_back(std::move(line));
}

void TIniFile::Section::reindex()
{
    keys.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].hasKey && !keys.contains(folded(lines[i].key)))
            keys.insert(folded(lines[i].key), i);
}

TIniFile::Section &TIniFile::addSection(const QString &name)
{
    if (!sectionIndex.contains(folded(name)))
        sectionIndex.insert(folded(name), sections.size());
    sections.push_back(Section{name, {}, {}});
    return sections.back();
}

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    const auto found = sectionIndex.constFind(folded(name));
    return found == sectionIndex.cend() ? nullptr : &sections[*found];
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    return const_cast<TIniFile *>(this)->findSection(name);
}

const TIniFile::Line *TIniFile::findKey(const Section &section, const QString &key)
{
    const auto found = section.keys.constFind(folded(key));
    return found == section.keys.cend() ? nullptr : &section.lines[*found];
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
    if (!found)
        found = &addSection(section);
    if (Line *line = const_cast<Line *>(findKey(*found, key)))
        line->value = value;
    else
        found->addLine(Line{key, value, true});
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *found = findSection(section)) {
        const QString name = folded(key);
        std::erase_if(found->lines, [&name](const Line &line) { return line.hasKey && folded(line.key) == name; });
        found->reindex();
    }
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
