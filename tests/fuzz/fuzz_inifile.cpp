// The INI reader on arbitrary file contents: every section and key reads, a file written from what was
// read is the file itself, and a value written reads back as written.
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QString fileWith(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(contents) == contents.size());
    file.close();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    require(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fuzz.Kardimo"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    TIniFile ini(fileWith(path, input));
    for (const QString &section : ini.Sections()) {
        require(ini.SectionExists(section));
        for (const QString &key : ini.Keys(section)) {
            require(ini.ValueExists(section, key));
            ini.ReadString(section, key, QString());
        }
    }

    const QByteArray written = ini.Contents();
    require(written == input);
    TIniFile again(fileWith(path, written));
    // Text that begins with U+FEFF cannot be told from a byte-order mark when it is read again.
    const QByteArray mark("\xEF\xBB\xBF");
    if (!written.mid(input.startsWith(mark) ? mark.size() : 0).startsWith(mark)) {
        require(again.Contents() == written);
        for (const QString &section : ini.Sections()) {
            for (const QString &key : ini.Keys(section))
                require(again.ReadString(section, key, QStringLiteral("?")) == ini.ReadString(section, key, QString()));
        }
    }

    // A value as the program writes one: a name and a text without line ends or blanks at the ends.
    again.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("PopisEdit"), QStringLiteral("Vchod"));
    const TIniFile saved(fileWith(path, again.Contents()));
    require(saved.ReadString(QStringLiteral("konfigurace"), QStringLiteral("popisedit"), QString()) ==
            QStringLiteral("Vchod"));

    // Any bytes as a value read back byte for byte, on one line of their own.
    const QByteArray value = input.left(64);
    again.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("HesloEdit"), TIniFile::EncodedValue(value));
    again.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("Dalsi"), QStringLiteral("1"));
    const TIniFile escaped(fileWith(path, again.Contents()));
    const QString read = escaped.ReadString(QStringLiteral("Konfigurace"), QStringLiteral("HesloEdit"), QString());
    require(TIniFile::DecodedValue(read) == value);
    require(escaped.ReadString(QStringLiteral("Konfigurace"), QStringLiteral("Dalsi"), QString()) ==
            QStringLiteral("1"));
    return 0;
}
