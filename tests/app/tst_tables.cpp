// The code-table and permission-name files and the permission grids' popup menu.
#include "AppFixture.h"
#include "app/windows/KardimoPN512Unit.h"
#include "tests/platform/TestFiles.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "platform/FileDialogs.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

// Copies the global CODETABLE into a byte array, so a test can compare it whole with QCOMPARE and
// see both values on a mismatch.
QByteArray tableBytes()
{
    return QByteArray(reinterpret_cast<const char *>(CODETABLE.data()), qsizetype(CODETABLE.size()));
}

// Does the same for the copy of the table in the form's configuration. A load must update this
// copy as well as the global table.
QByteArray recordTableBytes()
{
    const auto &table = KardimoPN512Form->Konfigurace.CodeTable;
    return QByteArray(reinterpret_cast<const char *>(table.data()), qsizetype(table.size()));
}

// Builds a known pattern in which byte i is (i * 7 + 3) cut to eight bits: 0 gives 3, 1 gives 10
// and 37 gives 262 - 256 = 6. As 7 is odd, the first 256 bytes all differ, and counting(256) is
// exactly the first 256 bytes of counting(300).
QByteArray counting(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char(uint8_t(i * 7 + 3));
    return bytes;
}

} // namespace

class TestTables : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The path the file dialog handler hands back; an empty value stands for the user cancelling
    // the dialog.
    QString chosen;
    std::unique_ptr<AppFixture> app;

    Ui::TKardimoPN512Form *ui() const { return KardimoPN512Form->ui; }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The path has to be set before the click, because the dialog handler reads it while the
    // button's slot is running.
    void click(QPushButton *button, const QString &file)
    {
        chosen = file;
        button->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Installed once for all tests. Because it captures this, it answers each dialog with the
        // current value of chosen, or with no file when chosen is empty.
        platform::setFileDialogHandler([this](const platform::FileDialog &) -> std::optional<QString> {
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen;
        });
    }

    void init()
    {
        // Cleared before the fixture is built, so no test starts from a table left behind by an
        // earlier one.
        CODETABLE.fill(0);
        app = std::make_unique<AppFixture>();
    }

    void cleanup() { app.reset(); }

    void codeTableSavedAndLoadedAgain()
    {
        const QByteArray table = counting(256);
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        const QString file = path("table.CodeTable");
        click(ui()->SaveSTBtn, file);
        QCOMPARE(readFile(file), table);
        // The saved file must carry owner read and write only (0600), with nothing for group or
        // others.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));

        // Clearing the table first means the following checks can only pass if the load put the
        // bytes back.
        CODETABLE.fill(0);
        click(ui()->LoadSTBtn, file);
        QCOMPARE(tableBytes(), table);
        QCOMPARE(recordTableBytes(), table);
        QVERIFY(app->boxes.isEmpty());
    }

    void longerFileGivesItsFirst256Bytes()
    {
        const QString file = path("long.CodeTable");
        // The file has 300 bytes: the load keeps the first 256 and drops the other 44.
        writeFile(file, counting(300));
        click(ui()->LoadSTBtn, file);
        QCOMPARE(tableBytes(), counting(256));
        QCOMPARE(recordTableBytes(), counting(256));
    }

    void shortFileIsRefusedWhole()
    {
        // The global table and the form's copy get different fill values, so the checks can tell
        // that neither was touched, not even in part, by the 100-byte file.
        CODETABLE.fill(0x11);
        KardimoPN512Form->Konfigurace.CodeTable.fill(0x22);
        const QString file = path("short.CodeTable");
        writeFile(file, counting(100));
        click(ui()->LoadSTBtn, file);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QVERIFY(app->boxes[0].text.contains(QStringLiteral("short.CodeTable")));
        QCOMPARE(tableBytes(), QByteArray(256, '\x11'));
        QCOMPARE(recordTableBytes(), QByteArray(256, '\x22'));
    }

    void missingFileOrCancelChangesNothing()
    {
        CODETABLE.fill(0x33);
        // A path that does not exist, then two cancelled dialogs (chosen is empty), one for
        // loading and one for saving. None of the three may change the table or show a box.
        click(ui()->LoadSTBtn, path("missing.CodeTable"));
        click(ui()->LoadSTBtn, QString());
        click(ui()->SaveSTBtn, QString());
        QCOMPARE(tableBytes(), QByteArray(256, '\x33'));
        QVERIFY(app->boxes.isEmpty());
    }

    // Only a missing code-table file is passed over without a word: any other that cannot be read is told,
    // with its reason, and the table stays as it was.
    void unreadableCodeTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason"); // empty: nothing is said
        QTest::newRow("missing") << "chybi.CodeTable"
                                 << "";
        QTest::newRow("in a missing folder") << "chybi/tabulka.CodeTable"
                                             << "";
        QTest::newRow("in a folder that may not be searched") << "zamceno/tabulka.CodeTable"
                                                              << "Přístup byl odepřen";
        // A link to chybi.CodeTable, which is never created. Before comparing, the %1 in the
        // reason is filled with that target's path.
        QTest::newRow("link that leads nowhere") << "odkaz.CodeTable"
                                                 << "Odkaz vede na soubor, který neexistuje (%1)";
        QTest::newRow("a folder") << "slozka.CodeTable"
                                  << "Je to složka";
    }

    void unreadableCodeTable()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // mkpath also succeeds when the folder already exists, so every data row can build the
        // same layout in the shared directory.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("zamceno")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("slozka.CodeTable")));
        writeFile(path("zamceno/tabulka.CodeTable"), counting(256));
        // The result is not checked, because the link may already be there from an earlier row.
        QFile::link(path("chybi.CodeTable"), path("odkaz.CodeTable"));
        // The folder may be read but not searched: the file in it cannot be looked up. The folder of the
        // check lets the user in.
        const QFileDevice::Permissions read =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // read gives the owner read and write and gives group and others read, like 0644; open
        // adds execute for all three, like 0755.
        const QFileDevice::Permissions open =
            read | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), open));
        QVERIFY(QFile::setPermissions(path("zamceno"), read));
        CODETABLE.fill(0x33);
        {
            const AsAnOrdinaryUser user;
            click(ui()->LoadSTBtn, path(file.toLatin1().constData()));
        }
        // Search permission is given back right after the click, before any check can end the
        // test. This lets later rows, and the removal of the temporary directory, reach the folder
        // again.
        QVERIFY(QFile::setPermissions(path("zamceno"), open));
        QCOMPARE(tableBytes(), QByteArray(256, '\x33'));
        if (reason.isEmpty()) {
            QVERIFY(app->boxes.isEmpty());
            return;
        }
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        if (reason.contains(QLatin1String("%1")))
            reason = reason.arg(path("chybi.CodeTable"));
        // The expected text is the heading with the path, then the reason on a line of its own.
        QCOMPARE(app->boxes[0].text,
                 QStringLiteral("Soubor nelze otevřít: %1\n%2").arg(path(file.toLatin1().constData()), reason));
    }

    void codeTableSaveFailure()
    {
        // The folder nowhere is never created, so the save fails. The box gives the path and the
        // reason, with only an OK button.
        click(ui()->SaveSTBtn, path("nowhere/table.CodeTable"));
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].text, QStringLiteral("Chyba při ukládání: %1\nSoubor nebo složka neexistuje")
                                         .arg(path("nowhere/table.CodeTable")));
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app->boxes[0].buttons, platform::MsgDlgButtons(platform::mbOK));
    }

    void namesLoaded_data()
    {
        QTest::addColumn<QByteArray>("text");
        // All three line-ending styles must give the same rows; the lone-CR text also has no line
        // end after its last name.
        QTest::newRow("LF") << QByteArray("Vrata\n Sklad \nDílna\n");
        QTest::newRow("CR LF") << QByteArray("Vrata\r\n Sklad \r\nDílna\r\n");
        QTest::newRow("lone CR") << QByteArray("Vrata\r Sklad \rDílna");
    }

    void namesLoaded()
    {
        QFETCH(QByteArray, text);
        const QString file = path("names.txt");
        writeFile(file, text);
        click(ui()->NacitstPovoleniBtn, file);
        // Both permission grids are filled from the one file, with the names in column 0 starting
        // at row 1.
        for (StringGrid *grid : {ui()->PovoleniSG, ui()->MaskaSG}) {
            QCOMPARE(grid->Cells(0, 1), QStringLiteral("Vrata"));
            QCOMPARE(grid->Cells(0, 2), QStringLiteral(" Sklad ")); // blanks are kept
            QCOMPARE(grid->Cells(0, 3), QStringLiteral("Dílna"));
            // Rows 4 to 120 end up empty, so a load replaces every earlier name rather than only
            // the first lines.
            for (int row = 4; row < 121; ++row)
                QCOMPARE(grid->Cells(0, row), QString());
        }
        // The allowed bits do not travel with the names.
        QCOMPARE(ui()->MaskaSG->Cells(1, 1), QStringLiteral("1"));
    }

    // Names of an older file in the Windows code page: read with the characters replaced, and the user is told.
    void namesInACodePage()
    {
        const QString file = path("cp1250.txt");
        // Byte 0xED is not valid UTF-8 here, so it becomes U+FFFD, while the rest of that line and
        // the next line read normally.
        writeFile(file, "D\xEDlna\r\nVrata\r\n"); // "Dílna" in cp1250
        click(ui()->NacitstPovoleniBtn, file);
        QCOMPARE(ui()->PovoleniSG->Cells(0, 1), QStringLiteral("D\uFFFDlna"));
        QCOMPARE(ui()->PovoleniSG->Cells(0, 2), QStringLiteral("Vrata"));
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Warning);
        QCOMPARE(app->boxes[0].text,
                 QStringLiteral("Soubor %1 není v kódování UTF-8: znaky, které nešly přečíst, byly nahrazeny")
                     .arg(QDir::toNativeSeparators(file)));
    }

    void namesBeyond120AreIgnored()
    {
        QByteArray text;
        // There are 130 lines, P1 to P130. Row 120 receives P120, and the ten lines after it have
        // no row to go to.
        for (int n = 1; n <= 130; ++n)
            text += "P" + QByteArray::number(n) + "\n";
        const QString file = path("many.txt");
        writeFile(file, text);
        click(ui()->NacitstPovoleniBtn, file);
        QCOMPARE(ui()->PovoleniSG->Cells(0, 120), QStringLiteral("P120"));
    }

    void namesSavedAs120Lines()
    {
        // The leading and trailing blanks, and the empty cell below, must survive the save
        // unchanged.
        ui()->PovoleniSG->SetCells(0, 1, QStringLiteral(" Vrata "));
        ui()->PovoleniSG->SetCells(0, 2, QString());
        ui()->MaskaSG->SetCells(0, 3, QStringLiteral("jen na čipu"));
        const QString file = path("saved.txt");
        click(ui()->UlozitPovoleniBtn, file);
        // Rows left untouched save their row number, so the file always has 120 lines, each ending
        // in one LF, including the empty second line.
        QByteArray expected = " Vrata \n\n";
        for (int n = 3; n <= 120; ++n)
            expected += QByteArray::number(n) + "\n";
        QCOMPARE(readFile(file), expected);
    }

    void unreadableNamesAreReported()
    {
        const QString folder = path("folder.txt");
        QVERIFY(QDir().mkpath(folder));
        // A folder cannot be read as a names file, so the load reports an error and row 1 keeps
        // the "1" it already held.
        click(ui()->NacitstPovoleniBtn, folder);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(ui()->PovoleniSG->Cells(0, 1), QStringLiteral("1"));
        click(ui()->UlozitPovoleniBtn, path("nowhere/names.txt"));
        QCOMPARE(app->boxes.size(), 2);
    }

    void popupSetsOnlyTheGridItWasOpenedOn_data()
    {
        QTest::addColumn<bool>("onMask");
        QTest::addColumn<bool>("allow");
        QTest::newRow("allow on the chip page") << true << true;
        QTest::newRow("clear on the chip page") << true << false;
        QTest::newRow("allow on the comparison page") << false << true;
        QTest::newRow("clear on the comparison page") << false << false;
    }

    void popupSetsOnlyTheGridItWasOpenedOn()
    {
        QFETCH(bool, onMask);
        QFETCH(bool, allow);
        StringGrid *opened = onMask ? ui()->MaskaSG : ui()->PovoleniSG;
        StringGrid *other = onMask ? ui()->PovoleniSG : ui()->MaskaSG;
        // Odd rows get opposite values in the two grids, so any change that spilled into the other
        // grid would show.
        for (int row = 1; row < 121; row += 2) {
            ui()->MaskaSG->SetCells(1, row, QStringLiteral("0"));
            ui()->PovoleniSG->SetCells(1, row, QStringLiteral("1"));
        }
        QStringList before;
        for (int row = 1; row < 121; ++row)
            before << other->Cells(1, row);
        // Emitting the grid's signal tells the form which widget the menu belongs to. The menu is
        // then hidden, because the test triggers its actions directly.
        emit opened->customContextMenuRequested(QPoint(5, 5));
        KardimoPN512Form->PopupMenu1->hide();
        (allow ? KardimoPN512Form->PovolitVsechnaPovoleniMI : KardimoPN512Form->ZrusitVechnaPovoleniMI)->trigger();
        // Every row from 1 to 120 of the opened grid's column 1 must now hold the one value, and
        // the other grid must match its snapshot row for row.
        for (int row = 1; row < 121; ++row) {
            QCOMPARE(opened->Cells(1, row), allow ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(other->Cells(1, row), before[row - 1]);
        }
    }

    void popupWithoutAGridDoesNothing()
    {
        // A line edit, not a grid, is set as the menu's widget. The allow action must then leave
        // PovoleniSG's column 1 as empty as the fixture made it.
        KardimoPN512Form->PopupComponent = ui()->PopisEdit;
        KardimoPN512Form->PovolitVsechnaPovoleniMI->trigger();
        QCOMPARE(ui()->PovoleniSG->Cells(1, 1), QString());
    }
};

QTEST_MAIN(TestTables)
#include "tst_tables.moc"
