#include "platform/IniFile.h"
#include "platform/NumberText.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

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
    : TIniFile(fileName, maxBytes, false)
{}

TIniFile::TIniFile(const QString &fileName, qint64 maxBytes, bool mustExist)
    : fileName(fileName)
    , newLineEnd(lineEnd)
{
    // Only a missing file is a new one: a link that leads nowhere (or round in a loop) and a file that
    // cannot be looked up are read too, so that their reason is told.
    if (mustExist || !FileMissing(fileName))
        parse(ReadWholeFile(fileName, maxBytes));
}

namespace {

// A line of the file: its bytes and its line end (none for a last line without one).
struct ByteLine
{
    QByteArray bytes;
    QByteArray end;
};

// The lines of the bytes: a line ends at LF, CR LF or a lone CR; a last line without a line end counts when
// it is not empty.
std::vector<ByteLine> byteLines(const QByteArray &data)
{
    std::vector<ByteLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype endLength = c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n' ? 2 : 1;
        lines.push_back(ByteLine{data.mid(start, i - start), data.mid(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < data.size())
        lines.push_back(ByteLine{data.mid(start), QByteArray()});
    return lines;
}

} // namespace

void TIniFile::parse(const QByteArray &raw)
{
    QByteArray data = raw;
    if (data.startsWith(byteOrderMarkBytes)) {
        byteOrderMark = true;
        data.remove(0, byteOrderMarkBytes.size());
    }
    Section *current = &preamble;
    // Empty lines belong to the section they stand in when a line follows them there, else they stand
    // between it and the next section.
    std::vector<Line> empty;
    const std::vector<ByteLine> lines = byteLines(data);
    QByteArray firstLineEnd;
    for (const ByteLine &bytes : lines) {
        if (firstLineEnd.isEmpty())
            firstLineEnd = bytes.end;
        // Each line by itself; U+FEFF where a line begins is a character of the line, as it was when the
        // whole text was read at once (the file's own mark is gone already).
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString line = trimmed(decoder.decode(bytes.bytes));
        charactersReplaced = charactersReplaced || decoder.hasError();
        Line kept{QString(), line, false, true, bytes.bytes, bytes.end};
        if (line.isEmpty()) {
            empty.push_back(std::move(kept));
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current->gap = std::move(empty);
            empty.clear();
            current = &addSection(trimmed(line.mid(1, line.size() - 2)));
            current->header = std::move(kept);
            current->fromFile = true;
            continue;
        }
        for (Line &blank : empty)
            current->addLine(std::move(blank));
        empty.clear();
        const qsizetype equals = line.indexOf(u'=');
        if (current != &preamble && equals >= 0) {
            kept.hasKey = true;
            kept.key = trimmed(line.left(equals));
            kept.value = trimmed(line.mid(equals + 1));
        }
        current->addLine(std::move(kept));
    }
    current->gap = std::move(empty);
    if (!firstLineEnd.isEmpty())
        newLineEnd = firstLineEnd;
}

namespace {

const QString encodedMarker = QStringLiteral("\\~\"");

// The length of the UTF-8 character at data[i], 0 when the bytes there are no UTF-8 character.
qsizetype utf8CharacterLength(const QByteArray &data, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return k < data.size() ? uint8_t(data.at(k)) : uint8_t(0); };
    const uint8_t lead = byte(i);
    qsizetype length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

bool isControl(uint8_t byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// U+FEFF, which Qt's reading of UTF-8 takes for a byte-order mark where a text begins: it is written as
// bytes, so that no reading can drop it.
bool isByteOrderMark(const QByteArray &data, qsizetype i)
{
    return data.mid(i, 3) == "\xEF\xBB\xBF";
}

} // namespace

QString TIniFile::EncodedValue(const QByteArray &value)
{
    bool plain = !QString::fromUtf8(value).startsWith(encodedMarker);
    for (qsizetype i = 0; plain && i < value.size();) {
        const qsizetype length = utf8CharacterLength(value, i);
        plain = length > 0 && !isControl(uint8_t(value.at(i))) && !isByteOrderMark(value, i);
        i += std::max<qsizetype>(length, 1);
    }
    if (plain) {
        // Reading drops blanks at a value's ends and one pair of quotation marks around it: such a value
        // goes into a pair of its own.
        const QString text = QString::fromUtf8(value);
        const bool blankEnd = !text.isEmpty() && (text.front() == u' ' || text.back() == u' ');
        return blankEnd || unquoted(text) != text ? u'"' + text + u'"' : text;
    }
    QString text = encodedMarker;
    for (qsizetype i = 0; i < value.size();) {
        const uint8_t byte = uint8_t(value.at(i));
        const qsizetype length = utf8CharacterLength(value, i);
        if (byte == '\\') {
            text += QStringLiteral("\\\\");
        } else if (length == 0 || isControl(byte) || isByteOrderMark(value, i)) {
            text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        } else {
            text += QString::fromUtf8(value.constData() + i, length);
            i += length;
            continue;
        }
        ++i;
    }
    return text + u'"';
}

bool TIniFile::IsEncodedValue(const QString &read)
{
    return read.size() > encodedMarker.size() && read.startsWith(encodedMarker) && read.endsWith(u'"');
}

QByteArray TIniFile::DecodedValue(const QString &read)
{
    if (!IsEncodedValue(read))
        return read.toUtf8();
    const QString body = read.mid(encodedMarker.size(), read.size() - encodedMarker.size() - 1);
    const auto hexValue = [](QChar c) { return numtext::HexDigitValue(c.unicode()); };
    QByteArray bytes;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) == u'\\' && i + 1 < body.size() && body.at(i + 1) == u'\\') {
            bytes += '\\';
            ++i;
        } else if (body.at(i) == u'\\' && i + 3 < body.size() && body.at(i + 1) == u'x' &&
                   hexValue(body.at(i + 2)) >= 0 && hexValue(body.at(i + 3)) >= 0) {
            bytes += char(hexValue(body.at(i + 2)) * 16 + hexValue(body.at(i + 3)));
            i += 3;
        } else {
            // Anything else stands for itself (a surrogate pair as one character).
            const qsizetype length = body.at(i).isHighSurrogate() && i + 1 < body.size() ? 2 : 1;
            bytes += body.mid(i, length).toUtf8();
            i += length - 1;
        }
    }
    return bytes;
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
    Section section;
    section.name = name;
    section.header = Line{QString(), u'[' + name + u']', false, false, {}, newLineEnd};
    sections.push_back(std::move(section));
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
    if (Line *line = const_cast<Line *>(findKey(*found, key))) {
        line->value = value;
        line->asRead = false;
    } else {
        found->addLine(Line{key, value, true, false, {}, newLineEnd});
    }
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
    // Lines that the program did not write go back as the file had them, whatever their encoding, each with
    // its own line end. A last line that had none gets one when a line follows it.
    QByteArray data;
    if (byteOrderMark)
        data += byteOrderMarkBytes;
    bool ended = true;
    const auto put = [&](const Line &line) {
        if (!ended)
            data += newLineEnd;
        if (line.asRead)
            data += line.raw;
        else if (line.hasKey)
            data += (line.key + u'=' + line.value).toUtf8();
        else
            data += line.value.toUtf8();
        data += line.end;
        ended = !line.end.isEmpty();
    };
    const auto putSection = [&](const Section &section) {
        for (const Line &line : section.lines)
            put(line);
        for (const Line &line : section.gap)
            put(line);
    };
    putSection(preamble);
    const Section *previous = preamble.lines.empty() && preamble.gap.empty() ? nullptr : &preamble;
    for (const Section &section : sections) {
        // Between a section and the one before it stands what stood there in the file; a new section is
        // parted from the one before by an empty line.
        if (previous && previous->gap.empty() && !(previous->fromFile && section.fromFile))
            put(Line{QString(), QString(), false, false, {}, newLineEnd});
        put(section.header);
        putSection(section);
        previous = &section;
    }
    return data;
}

void TIniFile::UpdateFile() const
{
    WriteFileReplacing(fileName, Contents(), ownerOnly);
}
