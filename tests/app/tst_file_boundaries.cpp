// The window's files at their edges, through the program's own buttons: saves through symbolic links, and
// opening files that are empty, binary, huge or made of endless lines.
#include "AppFixture.h"
#include "FileButtons.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "tests/platform/TestFiles.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_SeznamCipuUnit.h"

#include "link/crypt.h"
#include "platform/FileDialogs.h"
#include "platform/StringGrid.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// Writes size bytes of the line (repeated; the last one cut at the size).
void writeLines(const QString &path, const QByteArray &line, qint64 size)
{
    // Writes whole copies of the line in pieces of about 1 MiB, so a 100 MiB file never needs 100
    // MiB in memory.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // At least one copy goes into a piece, even for a line longer than 1 MiB. For "ab\n", 1048576
    // / 3 gives 349525 copies, a piece of 1048575 bytes; for a long line of 102401 bytes it gives
    // 10 copies, 1024010 bytes.
    const QByteArray piece = line.repeated(qMax<qsizetype>(1, (1 << 20) / line.size()));
    // Only the last write is shorter than a piece. For "ab\n" and 100 << 20 = 104857600 bytes, 100
    // full pieces leave 100 bytes, and the last line is cut partway.
    for (qint64 left = size; left > 0; left -= piece.size())
        QVERIFY(file.write(piece.constData(), qMin<qint64>(left, piece.size())) > 0);
}

// The process's peak resident memory in KiB (VmHWM), after resetting it when reset; -1 where the system
// does not tell.
qint64 peakMemoryKiB(bool reset)
{
    // Writing "5" to clear_refs resets the kernel's peak resident size, so the next reading covers
    // only what happens after the reset. Any failure gives -1, and the caller then skips the
    // memory bound.
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    // Linux-only source; elsewhere the open fails and -1 is returned.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:     12345 kB" loses its label and blanks, and the first word, 12345,
    // is the KiB count.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// Presses the window's open and save buttons with files made at their edges. The dialog handler
// answers every dialog with whatever chosen holds.
class TestFileBoundaries : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The path the file dialog returns; set by press before each button press.
    QString chosen;
    // Fresh windows for every data row, made in init and destroyed in cleanup, so no row sees
    // another's state.
    std::unique_ptr<AppFixture> app;

    Ui::TKardimoPN512Form *ui() const { return KardimoPN512Form->ui; }

    // Sets chosen before pressing, because the dialog the button opens reads it.
    void press(Kind kind, bool save, const QString &file)
    {
        chosen = file;
        pressFileButton(kind, save);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The handler ignores which dialog is asked for, so opens and saves both get chosen.
        platform::setFileDialogHandler(
            [this](const platform::FileDialog &) -> std::optional<QString> { return chosen; });
        // The files to open, shared by every kind.
        writeFile(dir.filePath(QStringLiteral("empty")), QByteArray());
        // Sixteen rounds of every byte value 0..255, 4096 bytes in all.
        QByteArray binary;
        for (int round = 0; round < 16; ++round)
            for (int byte = 0; byte < 256; ++byte)
                binary += char(byte);
        writeFile(dir.filePath(QStringLiteral("binary")), binary);
        // 100 << 20 = 104857600 bytes of three-byte lines.
        writeLines(dir.filePath(QStringLiteral("short lines")), "ab\n", 100 << 20);
        // Each line is 102400 'x' plus a line feed; 1024 of them make the 100 MiB.
        writeLines(dir.filePath(QStringLiteral("long lines")), QByteArray(100 << 10, 'x') + '\n', 100 << 20);
        // "Jméno 1" to "Jméno 1000000", one per line, in UTF-8.
        QByteArray million;
        for (int n = 1; n <= 1000000; ++n)
            million += "Jméno " + QByteArray::number(n) + '\n';
        writeFile(dir.filePath(QStringLiteral("million lines")), million);
        // The largest configuration that is opened: one section of short keys up to the limit.
        QByteArray keys("[Porovn\xC3\xA1v\xC3\xA1n\xC3\xAD]\nO_CisloEdit=9\n");
        // Stops once the size reaches 262128 bytes. A key line adds only a few bytes, so the file
        // stays under the 262144-byte limit named by tooLarge.
        for (int n = 0; keys.size() < (256 << 10) - 16; ++n)
            keys += "k" + QByteArray::number(n, 36) + "=\n";
        writeFile(dir.filePath(QStringLiteral("many keys")), keys);
    }

    void init() { app = windowsWithFilesToSave(); }

    void cleanup() { app.reset(); }

    // A save through a link writes the file the link leads to and keeps the link; a link that leads to no
    // file is refused with the save's error, and nothing is created or left behind.
    void savesThroughLinks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("linkTo"); // relative to the link's folder
        QTest::addColumn<bool>("saved");
        // Each saved kind gets four rows; the code table's save error begins differently from the
        // others.
        for (const auto &[kind, name] : savedKinds) {
            const QString lead =
                kind == CodeTable ? QStringLiteral("Chyba při ukládání: ") : QStringLiteral("Soubor nelze uložit: ");
            QTest::addRow("%s, link to a file", name) << int(kind) << lead << "cil" << true;
            // odkaz2 is made by the test and leads to cil, so this saves through a chain of two
            // links.
            QTest::addRow("%s, link to a link", name) << int(kind) << lead << "odkaz2" << true;
            // Nothing named chybi or nikde is ever created, so both links dangle.
            QTest::addRow("%s, dangling link", name) << int(kind) << lead << "chybi" << false;
            QTest::addRow("%s, link into a missing folder", name) << int(kind) << lead << "nikde/cil" << false;
        }
    }

    void savesThroughLinks()
    {
        QFETCH(int, kind);
        QFETCH(QString, lead);
        QFETCH(QString, linkTo);
        QFETCH(bool, saved);
        QTemporaryDir here;
        const QDir folder(here.path());
        // What the same save writes to a plain file of the same content (a configuration keeps what it does
        // not know of an older file).
        writeFile(folder.filePath(QStringLiteral("plain")), "starý obsah");
        // A save to a plain file first gives the bytes the link saves must produce. It is removed
        // so that before lists only cil, odkaz2 and odkaz.
        press(Kind(kind), true, folder.filePath(QStringLiteral("plain")));
        QVERIFY(app->boxes.isEmpty());
        const QByteArray expected = readFile(folder.filePath(QStringLiteral("plain")));
        QVERIFY(!expected.isEmpty());
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("plain"))));

        writeFile(folder.filePath(QStringLiteral("cil")), "starý obsah");
        // Relative targets, so each link resolves inside its own folder.
        QCOMPARE(::symlink("cil", QFile::encodeName(folder.filePath(QStringLiteral("odkaz2"))).constData()), 0);
        const QString link = folder.filePath(QStringLiteral("odkaz"));
        QCOMPARE(::symlink(QFile::encodeName(linkTo).constData(), QFile::encodeName(link).constData()), 0);
        // The same listing after the save shows that no temporary or extra file was left.
        const QStringList before =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        press(Kind(kind), true, link);

        // symLinkTarget makes the relative target absolute, so equality means the link was not
        // replaced by a file.
        QCOMPARE(QFileInfo(link).symLinkTarget(), folder.filePath(linkTo));
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
        if (saved) {
            QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxTexts().join('\n')));
            // cil receives exactly what a plain save wrote, even when reached through odkaz2.
            QCOMPARE(readFile(folder.filePath(QStringLiteral("cil"))), expected);
            QVERIFY(QFileInfo(folder.filePath(QStringLiteral("odkaz2"))).isSymLink());
        } else {
            QCOMPARE(app->boxes.size(), 1);
            QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
            // A slash in the target means the missing part is a folder: "nikde/cil" takes the
            // first text, "chybi" the second.
            const QString reason = linkTo.contains(QLatin1Char('/'))
                                       ? QStringLiteral("Odkaz vede do složky, která neexistuje (%1)")
                                       : QStringLiteral("Odkaz vede na soubor, který neexistuje (%1)");
            QCOMPARE(app->boxes[0].text, lead + link + QLatin1Char('\n') + reason.arg(folder.filePath(linkTo)));
            QCOMPARE(readFile(folder.filePath(QStringLiteral("cil"))), QByteArray("starý obsah"));
            // A refused save must not create the file the link points at.
            QVERIFY(!QFileInfo::exists(folder.filePath(linkTo)));
        }
    }

    // Every kind opens any file within a second or so and some megabytes: a file larger than its kind can
    // hold is refused with its size, or only the part that is used is read. The time and the peak memory of
    // each opening are printed.
    void opensOfAnyFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        // An empty outcome means no box may appear.
        QTest::addColumn<QString>("outcome"); // the one box, empty for none; %1 the file, %2 its size
        const QString none;
        const QString tooLarge =
            QStringLiteral("Soubor nelze otevřít: %1\nSoubor je příliš velký (%2 bajtů, nejvýše 262144 bajtů)");
        const QString noConfiguration =
            QStringLiteral("Soubor nelze otevřít: %1\nSoubor neobsahuje žádnou položku konfigurace čtečky");
        const QString replaced =
            QStringLiteral("Soubor %1 není v kódování UTF-8: znaky, které nešly přečíst, byly nahrazeny");
        const QString cut = QStringLiteral("Jména povolení v souboru %1 delší než 255 znaků byla zkrácena");
        QTest::newRow("configuration, empty") << int(Configuration) << "empty" << noConfiguration;
        QTest::newRow("configuration, binary") << int(Configuration) << "binary" << noConfiguration;
        QTest::newRow("configuration, 100 MB of short lines") << int(Configuration) << "short lines" << tooLarge;
        QTest::newRow("configuration, 100 MB of long lines") << int(Configuration) << "long lines" << tooLarge;
        QTest::newRow("configuration, 1000000 lines") << int(Configuration) << "million lines" << tooLarge;
        // Just under the limit, so it must open with no box.
        QTest::newRow("configuration, 256 KiB of keys") << int(Configuration) << "many keys" << none;
        // The code table needs 256 bytes; the empty file has none.
        QTest::newRow("code table, empty") << int(CodeTable) << "empty"
                                           << "Soubor nelze otevřít: %1\nSoubor je kratší než 256 bajtů (má jich 0)";
        QTest::newRow("code table, binary") << int(CodeTable) << "binary" << none;
        QTest::newRow("code table, 100 MB of short lines") << int(CodeTable) << "short lines" << none;
        QTest::newRow("code table, 100 MB of long lines") << int(CodeTable) << "long lines" << none;
        QTest::newRow("code table, 1000000 lines") << int(CodeTable) << "million lines" << none;
        QTest::newRow("names, empty") << int(Names) << "empty" << none;
        QTest::newRow("names, binary") << int(Names) << "binary" << replaced;
        QTest::newRow("names, 100 MB of short lines") << int(Names) << "short lines" << none;
        QTest::newRow("names, 100 MB of long lines") << int(Names) << "long lines" << cut;
        QTest::newRow("names, 1000000 lines") << int(Names) << "million lines" << none;
    }

    void opensOfAnyFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        const QString path = dir.filePath(file);
        // The file's first 256 bytes: what a code table must hold, and where the first name comes
        // from.
        const QByteArray head = [&] {
            QFile opened(path);
            return opened.open(QIODevice::ReadOnly) ? opened.read(256) : QByteArray();
        }();
        // Marks the configuration field and keeps the code table, so a refused opening can be
        // shown to change nothing.
        ui()->PopisEdit->setText(QStringLiteral("beze změny"));
        const auto table = CODETABLE;

        // Reset just before the press, so the growth is this opening's alone.
        const qint64 memoryBefore = peakMemoryKiB(true);
        QElapsedTimer clock;
        clock.start();
        press(Kind(kind), false, path);
        const qint64 elapsed = clock.elapsed();
        const qint64 memoryAfter = peakMemoryKiB(false);
        // Either reading being -1 makes the growth -1, and the 64 MiB bound at 232 is then
        // skipped.
        const qint64 growth = memoryBefore < 0 || memoryAfter < 0 ? -1 : memoryAfter - memoryBefore;
        qInfo("%s (%lld bytes): %lld ms, peak memory %s", QTest::currentDataTag(), QFileInfo(path).size(), elapsed,
              growth < 0 ? "not told" : qPrintable(QStringLiteral("+%1 KiB").arg(growth)));

        // arg fills %1 first; a %2 left behind gets the size, for example 104857600.
        QString expected = outcome.isEmpty() ? outcome : outcome.arg(path);
        if (expected.contains(QLatin1String("%2")))
            expected = expected.arg(QFileInfo(path).size());
        QCOMPARE(app->boxTexts(), outcome.isEmpty() ? QStringList() : QStringList{expected});
        // Generous bounds: the old readers took tens of seconds and gigabytes here.
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        if (growth >= 0)
            QVERIFY2(growth < 64 * 1024, qPrintable(QString::number(growth)));

        if (kind == Configuration) {
            // Even "many keys" leaves this field alone, since the file sets no such key.
            QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("beze změny"));
            QCOMPARE(CODETABLE, table);
        } else if (kind == CodeTable) {
            if (outcome.isEmpty()) {
                // The table is the file's first 256 bytes, and the form's configuration holds the
                // same table.
                QCOMPARE(QByteArray(reinterpret_cast<const char *>(CODETABLE.data()), 256), head);
                QCOMPARE(KardimoPN512Form->Konfigurace.CodeTable, CODETABLE);
            } else {
                QCOMPARE(CODETABLE, table);
            }
        } else {
            // For names, both grids get the first line in their row 1.
            const QStringList lines = QString::fromUtf8(head).split(QLatin1Char('\n'));
            QString first;
            if (file == QLatin1String("short lines"))
                first = QStringLiteral("ab");
            else if (file == QLatin1String("long lines"))
                first = QString(255, QLatin1Char('x'));
            else if (file == QLatin1String("million lines"))
                first = QStringLiteral("Jméno 1");
            else if (file == QLatin1String("binary"))
                first = QString::fromLatin1(QByteArray("\0\1\2\3\4\5\6\7\x08\x09", 10));
            for (StringGrid *grid : {ui()->PovoleniSG, ui()->MaskaSG})
                QCOMPARE(grid->Cells(0, 1), first);
            // Row 120 holds the 120th line, so rows follow the file's lines in order.
            if (file == QLatin1String("million lines"))
                QCOMPARE(ui()->PovoleniSG->Cells(0, 120), QStringLiteral("Jméno 120"));
            // Every line of these two files is the same, so row 120 matches row 1.
            if (file == QLatin1String("long lines") || file == QLatin1String("short lines"))
                QCOMPARE(ui()->MaskaSG->Cells(0, 120), first);
        }
    }
};

QTEST_MAIN(TestFileBoundaries)
#include "tst_file_boundaries.moc"
