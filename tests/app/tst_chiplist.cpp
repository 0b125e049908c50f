// The chip list: the ID formats, adding and deleting rows, the display modes and the export file.

#include "AppFixture.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "ui_SeznamCipuUnit.h"

#include "platform/FileDialogs.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// A spreadsheet's reading of a semicolon-separated file (RFC 4180 with ";" between fields): a field that
// begins with a quote runs to the next lone quote, a doubled quote inside it stands for one, and
// separators and line breaks inside it belong to the field. Records end at LF or CR LF.
QList<QStringList> readRecords(const QString &text)
{
    // Parses character by character with two flags: quoted is true inside a quoted field, and
    // fieldStarted is true once the current field has any character or an opening quote. For
    // example, a;"b;c" followed by LF gives one record ["a", "b;c"].
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes adds one quote and skips its partner. A lone quote
                // only ends the quoting, so characters after it are still appended to the same
                // field.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == QLatin1Char(';')) {
            record << field;
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\n') ||
                   (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))) {
            if (c == QLatin1Char('\r'))
                ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Keeps a final record that has no line break after it, such as "a;" which gives ["a", ""].
    // Empty text, or text ending in a line break, adds nothing more, so a trailing LF never makes
    // an empty record.
    if (fieldStarted || !record.isEmpty())
        records << (record << field);
    return records;
}

} // namespace

class TestChipList : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> windows;
    // The handler that was active before init, put back in cleanup so the stub from saveTo does
    // not outlive the test.
    platform::FileDialogHandler previousDialog;

    static StringGrid *grid() { return SeznamCipuForm->ui->SeznamSG; }
    // The four columns are type, shown ID, holder name and the raw hardware ID. The raw hardware
    // ID is the hidden column 3 that the display modes are computed from.
    static QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << grid()->Cells(c, r);
        return cells;
    }
    // The save dialog answers with this path (an empty one: the user cancels).
    void saveTo(const QString &path)
    {
        // Returning std::nullopt is how an empty path plays a cancelled dialog.
        platform::setFileDialogHandler([path](const platform::FileDialog &) -> std::optional<QString> {
            if (path.isEmpty())
                return std::nullopt;
            return path;
        });
    }

private slots:
    void init()
    {
        windows = std::make_unique<AppFixture>();
        // Installs an empty handler and keeps the one it replaces.
        previousDialog = platform::setFileDialogHandler({});
    }
    void cleanup()
    {
        // The dialog handler is restored before the windows are destroyed, the reverse of the
        // order in init.
        platform::setFileDialogHandler(previousDialog);
        windows.reset();
    }

    void formats_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("hwid");
        QTest::addColumn<QString>("shown");
        // 212 is hex D4 and 58870 is hex E5F6. 3285509622 is C3D4E5F6 and 0077705923 is 04A1B2C3
        // padded to ten digits.
        const QString seven = QStringLiteral("04A1B2C3D4E5F6");
        QTest::newRow("hardware ID") << 1 << seven << seven;
        QTest::newRow("two numbers") << 2 << seven << "212,58870";
        QTest::newRow("last four bytes") << 3 << seven << "3285509622";
        QTest::newRow("first four bytes") << 4 << seven << "0077705923";
        QTest::newRow("unknown mode") << 7 << seven << seven;
        // Two bytes give 26 and 43 (1A and 2B), and both four-byte modes read them as 1A2B = 6699.
        QTest::newRow("short, two numbers") << 2 << "1A2B"
                                            << "26,43";
        QTest::newRow("short, last four") << 3 << "1A2B"
                                          << "0000006699";
        QTest::newRow("short, first four") << 4 << "1A2B"
                                           << "0000006699";
        QTest::newRow("empty, two numbers") << 2 << ""
                                            << "0,0";
        QTest::newRow("empty, last four") << 3 << ""
                                          << "0000000000";
        QTest::newRow("empty, first four") << 4 << ""
                                           << "0000000000";
        // FFFFFFFF = 4294967295 is the largest unsigned 32-bit value and fits the ten digits
        // exactly.
        QTest::newRow("largest four bytes") << 3 << "00FFFFFFFF"
                                            << "4294967295";
        // A part with non-hex characters becomes 0, while the intact D4 part still shows 212.
        QTest::newRow("not hexadecimal") << 2 << "04A1B2C3D4XYF6"
                                         << "212,0";
        QTest::newRow("a sign is no digit") << 4 << "+1A2B"
                                            << "0000000000";
    }
    void formats()
    {
        QFETCH(int, mode);
        QFETCH(QString, hwid);
        QFETCH(QString, shown);
        QCOMPARE(FORMATHWID(mode, hwid), shown);
    }

    void newChipsBecomeRowsAndAListedOneIsOnlySelected()
    {
        // Row 0 of Cells is the header, so an empty list has a RowCount of 1.
        QCOMPARE(grid()->RowCount(), 1);
        SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jan Novák"));
        SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("12345678"), QStringLiteral("Eva"));
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(row(1), QStringList({"DesFire", "04A1B2C3D4E5F6", "Jan Novák", "04A1B2C3D4E5F6"}));
        QCOMPARE(row(2), QStringList({"MiFare 1k", "12345678", "Eva", "12345678"}));
        // Here currentRow() counts from the first data row, so +1 turns it into the Cells row. The
        // row added last, Cells row 2, is therefore not the one selected.
        QCOMPARE(grid()->currentRow() + 1, 2);
        QVERIFY(grid()->isColumnHidden(3));

        // An ID already listed adds no row and does not overwrite the stored type or name; it only
        // moves the selection to that row.
        SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jiné jméno"));
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(row(1), QStringList({"DesFire", "04A1B2C3D4E5F6", "Jan Novák", "04A1B2C3D4E5F6"}));
        QCOMPARE(grid()->currentRow() + 1, 1);

        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("12345678")), 2);
        // Lookup is case-sensitive, and 0 means not found, which is the header row that can never
        // match.
        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("04a1b2c3d4e5f6")), 0);
        QCOMPARE(SeznamCipuForm->FINDHWID(QString()), 0);

        // Only the holder's name can be edited.
        const QList<bool> editable = {false, false, true, false};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(bool(grid()->item(0, c)->flags() & Qt::ItemIsEditable), editable[c]);
    }

    void displayModesRewriteEveryRowFromItsHwid()
    {
        SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QString());
        // An ID of two bytes is listed next to the seven-byte one to show how each mode handles a
        // short ID.
        SeznamCipuForm->PRIDEJDOKARET(34, QStringLiteral("1A2B"), QString());
        const struct
        {
            QAction *item;
            QStringList ids;
        } steps[] = {
            {SeznamCipuForm->ZDveCisla, {"212,58870", "26,43"}},
            {SeznamCipuForm->ZDesitkoveCislo, {"3285509622", "0000006699"}},
            {SeznamCipuForm->ZDesitkoveCislo1, {"0077705923", "0000006699"}},
            {SeznamCipuForm->ZHardwaroveID, {"04A1B2C3D4E5F6", "1A2B"}},
        };
        for (const auto &step : steps) {
            step.item->trigger();
            QVERIFY(step.item->isChecked());
            QCOMPARE(QStringList({grid()->Cells(1, 1), grid()->Cells(1, 2)}), step.ids);
            // Column 3 stays the raw ID in every mode, because each mode recomputes column 1 from
            // it.
            QCOMPARE(QStringList({grid()->Cells(3, 1), grid()->Cells(3, 2)}), QStringList({"04A1B2C3D4E5F6", "1A2B"}));
        }
        // A row added later takes the mode in force.
        SeznamCipuForm->ZDveCisla->trigger();
        SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("0102030405"), QString());
        // 0102030405 gives 3 (hex 03) and 1029 (hex 0405).
        QCOMPARE(grid()->Cells(1, 3), QStringLiteral("3,1029"));
        // Exactly one mode is checked at any time.
        int checked = 0;
        for (QAction *item : {SeznamCipuForm->ZHardwaroveID, SeznamCipuForm->ZDveCisla, SeznamCipuForm->ZDesitkoveCislo,
                              SeznamCipuForm->ZDesitkoveCislo1})
            checked += item->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
    }

    void deletingRows()
    {
        // Deleting with only the header present leaves the header in place.
        SeznamCipuForm->ui->SmazatRadekBtn->click();
        QCOMPARE(grid()->RowCount(), 1);
        for (const char *id : {"01", "02", "03"})
            SeznamCipuForm->PRIDEJDOKARET(1, QString::fromLatin1(id), QString());
        // Qt row 1 is Cells row 2, the row of "02". After the delete, "03" moves up into Cells row
        // 2.
        grid()->setCurrentCell(1, 0);
        SeznamCipuForm->ui->SmazatRadekBtn->click();
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("02")), 0);
        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("03")), 2);
        SeznamCipuForm->ui->SmazatVseBtn->click();
        QCOMPARE(grid()->RowCount(), 1);
        // Deleting everything keeps the header texts.
        QCOMPARE(grid()->Cells(2, 0), QStringLiteral("Jméno majitele"));
        SeznamCipuForm->ui->SmazatRadekBtn->click();
        QCOMPARE(grid()->RowCount(), 1);
    }

    void exportFile_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QByteArray>("content");
        // Three prefix bytes come first, then the title line and the column names, each ending in
        // LF. The hidden raw-ID column is not exported.
        const QByteArray header = "\xEF\xBB\xBF[Seznam karet]\nTyp;ID;Jm\xC3\xA9no majitele\n";
        QTest::newRow("empty list") << false << header;
        // The name with ";" is quoted. The empty name leaves the row ending in ";". 1234 is
        // written in the active mode as 18,52 (hex 12 and 34).
        QTest::newRow("filled list") << true
                                     << header + "DesFire;212,58870;\"Jan Nov\xC3\xA1k; ml.\"\n"
                                                 "MiFare 1k;18,52;\n";
    }
    void exportFile()
    {
        QFETCH(bool, filled);
        QFETCH(QByteArray, content);
        if (filled) {
            SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jan Novák; ml."));
            SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("1234"), QString());
            // The mode is changed after the rows exist, so the export must use the rewritten IDs.
            SeznamCipuForm->ZDveCisla->trigger();
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("seznam.csv"));
        saveTo(path);
        SeznamCipuForm->ui->SaveBtn->click();
        // A successful save shows no message box.
        QVERIFY(windows->boxes.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // The saved file grants no read or write to group or others.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(SeznamCipuForm->SaveDialog1->DefaultExt, QStringLiteral(".csv"));
        QCOMPARE(SeznamCipuForm->SaveDialog1->Filter, QStringLiteral("Soubory CSV|*.csv"));
    }

    // Holder names come from chips, which anyone can write: every row stays one record of three fields
    // for a spreadsheet, a name that looks like a formula is shown as text (a leading apostrophe), and an
    // ordinary name is written as it stands.
    void exportOfHostileNames()
    {
        const QStringList names = {QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"),
                                   QStringLiteral("Jan;Novák"),
                                   QStringLiteral("dva\nřádky"),
                                   QStringLiteral("návrat\r\nvozíku"),
                                   QStringLiteral("\"uvozovky\""),
                                   QStringLiteral("+420123"),
                                   QStringLiteral("-1"),
                                   QStringLiteral("@SUM(A1)"),
                                   QStringLiteral("Eva Malá"),
                                   QString()};
        for (int k = 0; k < names.size(); ++k)
            SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("0400%1").arg(k, 2, 10, QLatin1Char('0')), names[k]);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("seznam.csv"));
        saveTo(path);
        SeznamCipuForm->ui->SaveBtn->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The three prefix bytes are dropped before decoding, so the first record is the title.
        const QList<QStringList> records = readRecords(QString::fromUtf8(bytes.mid(3)));
        // The expected records are the title, the column names and exactly one record per name. A
        // line break inside a name must not add records.
        QCOMPARE(records.size(), 2 + names.size());
        QCOMPARE(records[0], QStringList({QStringLiteral("[Seznam karet]")}));
        QCOMPARE(records[1],
                 QStringList({QStringLiteral("Typ"), QStringLiteral("ID"), QStringLiteral("Jméno majitele")}));
        for (int k = 0; k < names.size(); ++k) {
            const QString &name = names[k];
            // The names starting with =, +, - or @ count as formulas, including "+420123" and
            // "-1". The empty name has no first character and is written as it stands.
            const bool formula = !name.isEmpty() && QStringLiteral("=+-@").contains(name.front());
            QCOMPARE(records[2 + k],
                     QStringList({QStringLiteral("DesFire"), QStringLiteral("0400%1").arg(k, 2, 10, QLatin1Char('0')),
                                  formula ? QLatin1Char('\'') + name : name}));
        }
        // The ordinary names byte for byte as before.
        QVERIFY(bytes.contains("\nDesFire;040008;Eva Mal\xC3\xA1\n"));
        // The empty name still yields three fields: the line ends in ";" and LF.
        QVERIFY(bytes.endsWith("\nDesFire;040009;\n"));
    }

    // Enter in the grid, on a button or ending an edit of a name presses no button: the list stays open
    // with its rows; the edited name is kept.
    void enterPressesNoButton()
    {
        SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jan"));
        SeznamCipuForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(SeznamCipuForm));
        // Both Return and the keypad Enter are tried on the grid, on two buttons and on the check
        // box.
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(grid(), Qt::Key(key));
            QTest::keyClick(SeznamCipuForm->ui->SmazatVseBtn, Qt::Key(key));
            QTest::keyClick(SeznamCipuForm->ui->KonecBtn, Qt::Key(key));
            QTest::keyClick(SeznamCipuForm->ui->SchrankaCB, Qt::Key(key));
            QVERIFY(SeznamCipuForm->isVisible());
            // Two rows means the header and the chip, so SmazatVseBtn was not activated by the
            // key.
            QCOMPARE(grid()->RowCount(), 2);
        }
        grid()->setFocus();
        // Cells(2, 1) is the name of the first data row, which item(0, 2) opens for editing.
        grid()->editItem(grid()->item(0, 2));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Jana"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The edited text is committed through the event loop, so the check polls until it
        // arrives.
        QTRY_COMPARE(grid()->Cells(2, 1), QStringLiteral("Jana"));
        QVERIFY(SeznamCipuForm->isVisible());
        QCOMPARE(grid()->RowCount(), 2);
        SeznamCipuForm->hide();
    }

    void exportCancelledWritesNothing()
    {
        QTemporaryDir folder;
        saveTo(QString());
        SeznamCipuForm->ui->SaveBtn->click();
        QVERIFY(windows->boxes.isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void exportToAFolderThatCannotBeWrittenShowsWhyAndLeavesNoFile()
    {
        SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jan Novák"));
        QTemporaryDir parent;
        QString folder = parent.filePath(QStringLiteral("zamceno"));
        QVERIFY(QDir().mkdir(folder));
        // Owner read and execute only: without write, no file can be created in the folder.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // The superuser writes into any folder of a disk; the process table takes no files from anyone.
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
            folder = QStringLiteral("/proc");
        const QString path = folder + QStringLiteral("/seznam.csv");
        saveTo(path);
        SeznamCipuForm->ui->SaveBtn->click();
        QCOMPARE(windows->boxes.size(), 1);
        QCOMPARE(windows->boxes[0].type, platform::MsgDlgType::Error);
        QVERIFY2(windows->boxes[0].text.contains(path), qPrintable(windows->boxes[0].text));
        // The message must say more than the path in quotes, for example the reason the write
        // failed.
        QVERIFY(windows->boxes[0].text.size() > path.size() + 2);
        QVERIFY(!QFile::exists(path));
        // No hidden ".seznam.csv" leftover may remain in the folder either.
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".seznam.csv*")}, QDir::Files | QDir::Hidden), QStringList());
        // Write access is given back so that QTemporaryDir can remove the folder.
        QFile::setPermissions(parent.filePath(QStringLiteral("zamceno")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TestChipList)
#include "tst_chiplist.moc"
