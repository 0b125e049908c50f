/*
 * Tests TIniFile by writing fixture files into a temporary folder, loading them, reading or
 * changing values and comparing the bytes that end up on disk. Almost every test follows the same
 * order: construct TIniFile on a path, call WriteString or DeleteKey, call UpdateFile to save,
 * then check with readFile or with a second TIniFile loaded from the same path. EncodedValue and
 * DecodedValue are tested as a pair, so any byte string survives a save and a load. The remaining
 * cases pin down four things: lines the program never writes are kept byte for byte, new keys and
 * sections are placed predictably, file permissions follow SetOwnerOnly, and a failed save throws
 * EFileError while leaving the old file whole.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Writes data under one fixed name inside dir, truncating any earlier fixture, and returns the
// path. A failed open or a short write stops the whole run through qFatal, so no test can pass on
// a missing fixture.
QString writeFile(const QTemporaryDir &dir, const QByteArray &data)
{
    const QString path = dir.filePath(QStringLiteral("test.Kardimo"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("cannot write the fixture");
    return path;
}

// Returns the file's bytes, or an empty array when it cannot be opened. A missing file therefore
// differs from any non-empty expected content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Keeps only the nine permission bits of the mode, so results compare directly with 0600 or 0644
// without the file-type bits. A failed stat gives 0, which matches neither.
mode_t fileMode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

} // namespace

// Each slot ending in _data fills the rows that QFETCH reads in the slot of the same name without
// that suffix.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Every value reads back whole through a file: one that reading would change at its ends is written in
    // quotation marks, one that would not read back at all in the escaped form; any other stands as it is.
    void escapedValues_data()
    {
        // Each row holds a raw byte value and the exact text EncodedValue must produce for it.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QByteArray("Dílna [1] = 'a'") << QStringLiteral("Dílna [1] = 'a'");
        // Reading trims blanks at the ends of a value (see the reading rows), so such values are
        // wrapped in double quotation marks, which reading strips again.
        QTest::newRow("blanks at the ends") << QByteArray(" a ") << QStringLiteral("\" a \"");
        QTest::newRow("blank at the end") << QByteArray("Sklad ") << QStringLiteral("\"Sklad \"");
        QTest::newRow("blanks only") << QByteArray("  ") << QStringLiteral("\"  \"");
        // A value already wrapped in a matching pair of marks would lose them on reading, so
        // another pair of double marks goes outside. A single mark at one end is not stripped on
        // reading, so that value stays plain.
        QTest::newRow("double quotation marks around") << QByteArray("\"a\"") << QStringLiteral("\"\"a\"\"");
        QTest::newRow("single quotation marks around") << QByteArray("'a'") << QStringLiteral("\"'a'\"");
        QTest::newRow("two quotation marks") << QByteArray("''") << QStringLiteral("\"''\"");
        QTest::newRow("one quotation mark stays plain") << QByteArray("'a") << QStringLiteral("'a");
        // A control byte cannot stand inside a line, so the escaped form is used: the marker \~,
        // then a quoted string in which such bytes appear as \xHH with upper-case hex digits.
        QTest::newRow("blank and line feed") << QByteArray(" a\n") << QStringLiteral("\\~\" a\\x0A\"");
        QTest::newRow("line feed") << QByteArray("a\nb") << QStringLiteral("\\~\"a\\x0Ab\"");
        // A backslash inside the escaped form is doubled.
        QTest::newRow("CR, NUL, DEL, backslash")
            << QByteArray("\r\0\x7F\\", 4) << QStringLiteral("\\~\"\\x0D\\x00\\x7F\\\\\"");
        // Only the byte that cannot start a valid UTF-8 sequence is escaped; the valid sequence
        // after it stays as its character.
        QTest::newRow("not UTF-8, a character kept") << QByteArray("\xED\xC4\x8D") << QStringLiteral("\\~\"\\xEDč\"");
        // Overlong and surrogate encodings are not accepted as UTF-8, so each of their bytes is
        // escaped on its own.
        QTest::newRow("overlong and surrogate forms")
            << QByteArray("\xC0\xAF\xED\xA0\x80") << QStringLiteral("\\~\"\\xC0\\xAF\\xED\\xA0\\x80\"");
        QTest::newRow("U+FEFF at the start") << QByteArray("\xEF\xBB\xBF"
                                                           "a")
                                             << QStringLiteral("\\~\"\\xEF\\xBB\\xBFa\"");
        // A plain value that starts with the marker is escaped as well, so decoding cannot mistake
        // it for an encoded value; its backslash is doubled.
        QTest::newRow("plain value that begins with the marker")
            << QByteArray("\\~\"x\"") << QStringLiteral("\\~\"\\\\~\"x\"\"");
        // All 256 byte values in one value. No exact written form is pinned for this row, only the
        // round trip.
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            every += char(b);
        QTest::newRow("every byte") << every << QString();
    }

    void escapedValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, written);
        // An empty written column skips the exact-form check and leaves only the round trip below.
        if (!written.isEmpty())
            QCOMPARE(TIniFile::EncodedValue(value), written);
        QTemporaryDir dir;
        // The key goes between an existing key and a later one. The Keys check then shows the
        // encoded value neither split its line nor swallowed the next key.
        const QString path = writeFile(dir, "[A]\nvor=1\n");
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("K"), TIniFile::EncodedValue(value));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("nach"), QStringLiteral("2"));
        ini.UpdateFile();
        // A fresh TIniFile loads from disk, not from the object that did the writing.
        const TIniFile read(path);
        QCOMPARE(read.Keys(QStringLiteral("A")), (QStringList{"vor", "K", "nach"}));
        QCOMPARE(TIniFile::DecodedValue(read.ReadString(QStringLiteral("A"), QStringLiteral("K"), QString())), value);
    }

    // Lines the program does not write go back byte for byte, whatever their encoding; a value written
    // changes its own line alone.
    void otherLinesKeptByteForByte()
    {
        QTemporaryDir dir;
        // The section name, a value and a keyless line hold bytes that are not UTF-8; only the two
        // written keys of the second section may change.
        const QByteArray foreign(
            "[Ciz\xED]\n  klic = D\xEDlna \x9A\xE8\n\xFE\xFF bez klice\n\n[Konfigurace]\nStary=\xE8\nPopisEdit=x\n");
        const QString path = writeFile(dir, foreign);
        TIniFile ini(path);
        // The non-UTF-8 bytes make CharactersReplaced true, yet the expected save below still
        // holds them unchanged.
        QVERIFY(ini.CharactersReplaced());
        ini.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("PopisEdit"), QStringLiteral("nový"));
        ini.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("Novy"), QStringLiteral("1"));
        ini.UpdateFile();
        // The written value goes out as UTF-8, and the added key follows the last key of its
        // section.
        QCOMPARE(readFile(path),
                 QByteArray("[Ciz\xED]\n  klic = D\xEDlna \x9A\xE8\n\xFE\xFF bez klice\n\n[Konfigurace]\nStary=\xE8\n"
                            "PopisEdit=nov\xC3\xBD\nNovy=1\n"));
    }

    // With no file on disk, sections appear in the order they were first written, keys follow one
    // another within their section, one empty line separates sections and lines end in LF. A value
    // with blanks at its ends is stored as passed, without quotation marks, since WriteString does
    // no encoding of its own.
    void newFileLayout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.Kardimo"));
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("Sériový port"), QStringLiteral("DeviceSelect"), QStringLiteral("ttyUSB0"));
        ini.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("IDEdit"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("PopisEdit"), QStringLiteral(" a b "));
        ini.WriteString(QStringLiteral("Kardimo"), QStringLiteral("CodeTable"), QStringLiteral("00"));
        ini.UpdateFile();
        QCOMPARE(readFile(path), QByteArray("[Sériový port]\nDeviceSelect=ttyUSB0\n\n"
                                            "[Konfigurace]\nIDEdit=1\nPopisEdit= a b \n\n"
                                            "[Kardimo]\nCodeTable=00\n"));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // PopisEdit has blanks and a tab around its value, which reading trims.
        const QByteArray basic("[Konfigurace]\nIDEdit=12\nPopisEdit=  text with blanks \t\n");
        QTest::newRow("plain value") << basic << "Konfigurace"
                                     << "IDEdit"
                                     << "12";
        QTest::newRow("blanks trimmed") << basic << "Konfigurace"
                                        << "PopisEdit"
                                        << "text with blanks";
        // Section and key names match regardless of ASCII case, while non-ASCII letters must match
        // exactly.
        QTest::newRow("section name case") << basic << "KONFIGURACE"
                                           << "IDEdit"
                                           << "12";
        QTest::newRow("key name case") << basic << "Konfigurace"
                                       << "idedit"
                                       << "12";
        QTest::newRow("missing key gives default") << basic << "Konfigurace"
                                                   << "HesloEdit"
                                                   << "default";
        QTest::newRow("missing section gives default") << basic << "Kardimo"
                                                       << "CodeTable"
                                                       << "default";
        QTest::newRow("non-ASCII letters match exactly only")
            << QByteArray("[Sériový port]\nDeviceSelect=x\n") << "SÉriový port"
            << "DeviceSelect"
            << "default";
        // Blanks around the key, around the equals sign and at the end of the value are all
        // dropped.
        QTest::newRow("blanks around key and equals") << QByteArray("[S]\n   Key   =   value  \n") << "S"
                                                      << "Key"
                                                      << "value";
        QTest::newRow("CR LF line ends") << QByteArray("[S]\r\nA=1\r\nB=2\r\n") << "S"
                                         << "B"
                                         << "2";
        QTest::newRow("double quotes stripped") << QByteArray("[S]\nA=\"quoted\"\n") << "S"
                                                << "A"
                                                << "quoted";
        QTest::newRow("single quotes stripped") << QByteArray("[S]\nA='quoted'\n") << "S"
                                                << "A"
                                                << "quoted";
        QTest::newRow("one mark kept") << QByteArray("[S]\nA='quoted\n") << "S"
                                       << "A"
                                       << "'quoted";
        QTest::newRow("mixed marks kept") << QByteArray("[S]\nA='quoted\"\n") << "S"
                                          << "A"
                                          << "'quoted\"";
        QTest::newRow("a lone mark kept") << QByteArray("[S]\nA=\"\n") << "S"
                                          << "A"
                                          << "\"";
        QTest::newRow("empty quotes give empty") << QByteArray("[S]\nA=\"\"\n") << "S"
                                                 << "A"
                                                 << "";
        // An empty value is a present key and reads as empty. A missing key, or a line without an
        // equals sign, gives the default instead.
        QTest::newRow("empty value is empty, not default") << QByteArray("[S]\nA=\n") << "S"
                                                           << "A"
                                                           << "";
        QTest::newRow("line without equals carries no key") << QByteArray("[S]\nA\n") << "S"
                                                            << "A"
                                                            << "default";
        QTest::newRow("first equals splits") << QByteArray("[S]\nA=b=c\n") << "S"
                                             << "A"
                                             << "b=c";
        QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF[S]\nA=1\n") << "S"
                                                 << "A"
                                                 << "1";
        // Keys that differ only in case count as one key, and the first of them wins on reading.
        QTest::newRow("first of two equal keys") << QByteArray("[S]\nA=1\na=2\n") << "S"
                                                 << "A"
                                                 << "1";
    }

    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The TIniFile is const: reading needs nothing but the load done in the constructor.
        const TIniFile ini(writeFile(dir, file));
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("default")), expected);
    }

    void savingKeepsWhatItDoesNotWrite()
    {
        QTemporaryDir dir;
        // The existing section is spelled in lower case while the program writes Konfigurace. The
        // case-insensitive match updates it in place and keeps its spelling, and the new section
        // is appended after one empty line.
        const QString path = writeFile(dir, "[Other]\nForeign=kept\n; a remark\n\n\n[konfigurace]\nIDEdit=1\nX=old\n");
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("IDEDIT"), QStringLiteral("7"));
        ini.WriteString(QStringLiteral("Konfigurace"), QStringLiteral("New"), QStringLiteral("n"));
        ini.WriteString(QStringLiteral("Kardimo"), QStringLiteral("CodeTable"), QStringLiteral("AB"));
        ini.UpdateFile();
        QCOMPARE(readFile(path), QByteArray("[Other]\nForeign=kept\n; a remark\n\n\n"
                                            "[konfigurace]\nIDEdit=7\nX=old\nNew=n\n\n"
                                            "[Kardimo]\nCodeTable=AB\n"));
    }

    // A file keeps its own shape where the program does not write: every line its own line end, its empty
    // lines and remarks where they stand. A line written in place keeps its line end; a line the program adds
    // ends as the file's first line does.
    void fileShapeIsKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        // Added lines take the first line's end, CR LF here. A key added to a section goes after
        // its last non-empty line, the remark included, but before its trailing empty lines.
        QTest::newRow("CR LF") << QByteArray("[S]\r\nA=1\r\n; remark\r\n\r\n[Cizí]\r\nx = 1\r\n")
                               << QByteArray("[S]\r\nA=7\r\n; remark\r\nNew=n\r\n\r\n[Cizí]\r\nx = 1\r\n\r\n"
                                             "[Kardimo]\r\nCodeTable=AB\r\n");
        // With a lone CR as the first line end, added lines and the empty line before the new
        // section end in CR too.
        QTest::newRow("lone CR") << QByteArray("[S]\rA=1\r")
                                 << QByteArray("[S]\rA=7\rNew=n\r\r[Kardimo]\rCodeTable=AB\r");
        // The first line ends in CR LF, so added lines use CR LF, while A=7 keeps the LF of the
        // line it replaced.
        QTest::newRow("mixed line ends") << QByteArray("[S]\r\nA=1\nB=2\r\n")
                                         << QByteArray("[S]\r\nA=7\nB=2\r\nNew=n\r\n\r\n[Kardimo]\r\nCodeTable=AB\r\n");
        QTest::newRow("empty lines inside a section")
            << QByteArray("[S]\nB=1\n\n \t\nA=1\n")
            << QByteArray("[S]\nB=1\n\n \t\nA=7\nNew=n\n\n[Kardimo]\nCodeTable=AB\n");
        QTest::newRow("empty lines between sections and at the end")
            << QByteArray("[S]\nA=1\n\n\n[Kardimo]\nCodeTable=00\n\n")
            << QByteArray("[S]\nA=7\nNew=n\n\n\n[Kardimo]\nCodeTable=AB\n\n");
        // When no empty line comes before the next section, the added key goes straight before
        // that section's header.
        QTest::newRow("no empty line between sections") << QByteArray("[S]\nA=1\n[Kardimo]\nCodeTable=00\n")
                                                        << QByteArray("[S]\nA=7\nNew=n\n[Kardimo]\nCodeTable=AB\n");
        // The last line had no line end; once a line follows it, it gets the first line's end.
        QTest::newRow("no line end at the end, a line added")
            << QByteArray("[S]\r\nA=1") << QByteArray("[S]\r\nA=7\r\nNew=n\r\n\r\n[Kardimo]\r\nCodeTable=AB\r\n");
        // A last line without a line end that is still last after the save stays without one.
        QTest::newRow("no line end at the end, still last") << QByteArray("[S]\nA=1\n\n[Kardimo]\nCodeTable=00")
                                                            << QByteArray("[S]\nA=7\nNew=n\n\n[Kardimo]\nCodeTable=AB");
        QTest::newRow("lines before the first section") << QByteArray("; Dílna\r\n\r\n[S]\r\nA=1\r\n")
                                                        << QByteArray("; Dílna\r\n\r\n[S]\r\nA=7\r\nNew=n\r\n\r\n"
                                                                      "[Kardimo]\r\nCodeTable=AB\r\n");
    }

    void fileShapeIsKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString path = writeFile(dir, file);
        TIniFile ini(path);
        // Nothing written: the file as it was.
        QCOMPARE(ini.Contents(), file);
        // These three writes cover a key replaced in place, a key added to an existing section,
        // and a key in a section that may or may not exist.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("7"));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("n"));
        ini.WriteString(QStringLiteral("Kardimo"), QStringLiteral("CodeTable"), QStringLiteral("AB"));
        ini.UpdateFile();
        QCOMPARE(readFile(path), saved);
    }

    void deletingAKey()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "[S]\nA=1\nB=2\na=3\n\n[T]\nA=4\n");
        TIniFile ini(path);
        // DeleteKey matches section and key regardless of ASCII case and removes every line of the
        // key, here both A=1 and a=3, but not A in the other section. A missing section is passed
        // over without error. Contents shows the text in memory before any save.
        ini.DeleteKey(QStringLiteral("s"), QStringLiteral("A"));
        ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("A"));
        QCOMPARE(ini.Contents(), QByteArray("[S]\nB=2\n\n[T]\nA=4\n"));
    }

    void byteOrderMarkIsKept()
    {
        QTemporaryDir dir;
        // The mark skipped on reading is written back in front of the saved text.
        const QString path = writeFile(dir, "\xEF\xBB\xBF[S]\nA=1\n");
        TIniFile ini(path);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
        ini.UpdateFile();
        QCOMPARE(readFile(path), QByteArray("\xEF\xBB\xBF[S]\nA=2\n"));
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("Czech text") << QStringLiteral("Přístup zamítnut ěščřžýáíé");
        QTest::newRow("equals and brackets") << QStringLiteral("a=[b]");
        QTest::newRow("empty") << QString();
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        // The file does not exist before the first write. The inner scope ends the writer before a
        // second TIniFile loads what it saved.
        const QString path = dir.filePath(QStringLiteral("x.ini"));
        {
            TIniFile ini(path);
            ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), value);
            ini.UpdateFile();
        }
        const TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("default")), value);
        // Even an empty value yields a key line, so Keys still lists K.
        QCOMPARE(ini.Keys(QStringLiteral("S")), QStringList{QStringLiteral("K")});
    }

    void ownerOnlyFiles()
    {
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("secret.Kardimo"));
        const QString plain = dir.filePath(QStringLiteral("plain.ini"));
        // With umask 022 the plain file is expected at 0644, while the owner-only file must be
        // 0600 regardless of the mask. The old mask is restored before any check, so a failing
        // QCOMPARE cannot leave it changed.
        const mode_t oldMask = ::umask(022);
        TIniFile a(secret);
        a.SetOwnerOnly(true);
        a.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        a.UpdateFile();
        TIniFile b(plain);
        b.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        b.UpdateFile();
        ::umask(oldMask);
        QCOMPARE(fileMode(secret), mode_t(0600));
        QCOMPARE(fileMode(plain), mode_t(0644));
        // Only the target is left in the folder: no temporary file stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void failedWriteLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "[S]\nA=1\n");
        TIniFile ini(path);
        // The 4096-byte value makes the saved text larger than the 1024-byte limit set below.
        ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QString(4096, u'x'));
        // A file-size limit makes the write fail part-way, for every user.
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 1024;
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring
        // the signal makes the write call fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            ini.UpdateFile();
        } catch (const EFileError &error) {
            failed = true;
            // The error text names the file that could not be saved.
            QVERIFY(QString::fromStdString(error.what()).contains(path));
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(failed);
        QCOMPARE(readFile(path), QByteArray("[S]\nA=1\n"));
        // The original file is the only one left: no partly written temporary file remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void unreadableFileThrows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("folder.Kardimo"));
        QVERIFY(QDir().mkdir(path)); // a folder by the file's name cannot be read as a file
        // The constructor itself loads the file, so the exception comes from constructing the
        // object.
        QVERIFY_THROWS_EXCEPTION(EFileError, TIniFile{path});
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
