// The chip list: the ID formats, adding and deleting rows, the display modes and the export file.

#include "AppFixture.h"
#include "SeznamCipuUnit.h"
#include "ui_SeznamCipuUnit.h"

#include "platform/FileDialogs.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

class TestChipList : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> windows;
    platform::FileDialogHandler previousDialog;

    static StringGrid *grid() { return SeznamCipuForm->ui->SeznamSG; }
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
        previousDialog = platform::setFileDialogHandler({});
    }
    void cleanup()
    {
        platform::setFileDialogHandler(previousDialog);
        windows.reset();
    }

    void formats_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("hwid");
        QTest::addColumn<QString>("shown");
        const QString seven = QStringLiteral("04A1B2C3D4E5F6");
        QTest::newRow("hardware ID") << 1 << seven << seven;
        QTest::newRow("two numbers") << 2 << seven << "212,58870";
        QTest::newRow("last four bytes") << 3 << seven << "3285509622";
        QTest::newRow("first four bytes") << 4 << seven << "0077705923";
        QTest::newRow("unknown mode") << 7 << seven << seven;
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
        QTest::newRow("largest four bytes") << 3 << "00FFFFFFFF"
                                            << "4294967295";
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
        QCOMPARE(grid()->RowCount(), 1);
        SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jan Novák"));
        SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("12345678"), QStringLiteral("Eva"));
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(row(1), QStringList({"DesFire", "04A1B2C3D4E5F6", "Jan Novák", "04A1B2C3D4E5F6"}));
        QCOMPARE(row(2), QStringList({"MiFare 1k", "12345678", "Eva", "12345678"}));
        QCOMPARE(grid()->currentRow() + 1, 2);
        QVERIFY(grid()->isColumnHidden(3));

        SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jiné jméno"));
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(row(1), QStringList({"DesFire", "04A1B2C3D4E5F6", "Jan Novák", "04A1B2C3D4E5F6"}));
        QCOMPARE(grid()->currentRow() + 1, 1);

        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("12345678")), 2);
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
            QCOMPARE(QStringList({grid()->Cells(3, 1), grid()->Cells(3, 2)}), QStringList({"04A1B2C3D4E5F6", "1A2B"}));
        }
        // A row added later takes the mode in force.
        SeznamCipuForm->ZDveCisla->trigger();
        SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("0102030405"), QString());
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
        SeznamCipuForm->ui->SmazatRadekBtn->click();
        QCOMPARE(grid()->RowCount(), 1);
        for (const char *id : {"01", "02", "03"})
            SeznamCipuForm->PRIDEJDOKARET(1, QString::fromLatin1(id), QString());
        grid()->setCurrentCell(1, 0);
        SeznamCipuForm->ui->SmazatRadekBtn->click();
        QCOMPARE(grid()->RowCount(), 3);
        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("02")), 0);
        QCOMPARE(SeznamCipuForm->FINDHWID(QStringLiteral("03")), 2);
        SeznamCipuForm->ui->SmazatVseBtn->click();
        QCOMPARE(grid()->RowCount(), 1);
        QCOMPARE(grid()->Cells(2, 0), QStringLiteral("Jméno majitele"));
        SeznamCipuForm->ui->SmazatRadekBtn->click();
        QCOMPARE(grid()->RowCount(), 1);
    }

    void exportFile_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QByteArray>("content");
        const QByteArray header = "\xEF\xBB\xBF[Seznam karet]\nTyp;ID;Jm\xC3\xA9no majitele\n";
        QTest::newRow("empty list") << false << header;
        QTest::newRow("filled list") << true
                                     << header + "DesFire;212,58870;Jan Nov\xC3\xA1k; ml.\n"
                                                 "MiFare 1k;18,52;\n";
    }
    void exportFile()
    {
        QFETCH(bool, filled);
        QFETCH(QByteArray, content);
        if (filled) {
            SeznamCipuForm->PRIDEJDOKARET(6, QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("Jan Novák; ml."));
            SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("1234"), QString());
            SeznamCipuForm->ZDveCisla->trigger();
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("seznam.csv"));
        saveTo(path);
        SeznamCipuForm->ui->SaveBtn->click();
        QVERIFY(windows->boxes.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(SeznamCipuForm->SaveDialog1->DefaultExt, QStringLiteral(".csv"));
        QCOMPARE(SeznamCipuForm->SaveDialog1->Filter, QStringLiteral("Soubory CSV|*.csv"));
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
        QVERIFY(windows->boxes[0].text.size() > path.size() + 2);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".seznam.csv*")}, QDir::Files | QDir::Hidden), QStringList());
        QFile::setPermissions(parent.filePath(QStringLiteral("zamceno")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(TestChipList)
#include "tst_chiplist.moc"
