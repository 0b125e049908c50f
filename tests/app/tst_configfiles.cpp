// "Uložit" and "Otevřít": configuration files of the main window's tab pages.
#include "AppFixture.h"
#include "ValidConfig.h"
#include "app/windows/KardimoPN512Unit.h"
#include "tests/platform/TestFiles.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "platform/FileDialogs.h"
#include "platform/IniFile.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {} // namespace

// Drives the form's save and open buttons against files in a temporary folder. Every file dialog
// is answered from chosen, and each test runs on a new AppFixture with CODETABLE zeroed.
class TestConfigFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString chosen; // the path every file dialog answers with; empty: the user cancels
    // Created in init and dropped in cleanup; resetting and recreating it in mid-test stands for a
    // new set of windows.
    std::unique_ptr<AppFixture> app;

    Ui::TKardimoPN512Form *ui() const { return KardimoPN512Form->ui; }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // chosen must be set before the click, because the dialog handler installed in initTestCase
    // returns it as the picked path.
    void save(const QString &file)
    {
        chosen = file;
        ui()->SaveButton->click();
    }

    void open(const QString &file)
    {
        chosen = file;
        ui()->OpenButton->click();
    }

    // A file of the one section "Porovnávání" (or others) for the opening cases.
    QString fileWith(const QByteArray &text)
    {
        // Every call writes the same name, so each call replaces the previous case file.
        const QString file = path("case.Kardimo");
        writeFile(file, text);
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The handler answers every file dialog: an empty chosen returns nullopt, which the form
        // treats as a cancel.
        platform::setFileDialogHandler([this](const platform::FileDialog &) -> std::optional<QString> {
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen;
        });
    }

    void init()
    {
        // The table is zeroed before the fixture exists, so every test, including the start-up
        // file, begins from the same code table.
        CODETABLE.fill(0);
        app = std::make_unique<AppFixture>();
    }

    void cleanup() { app.reset(); }

    void startUpStateMatchesTheReviewedFile()
    {
        // Saves straight after start-up and compares the file byte for byte with the reviewed copy
        // in the test data.
        const QString file = path("startup.Kardimo");
        save(file);
        QVERIFY(app->boxes.isEmpty());
        const QString golden = QFINDTESTDATA("golden/startup.Kardimo");
        QVERIFY(!golden.isEmpty());
        QCOMPARE(readFile(file), readFile(golden));
        // The file holds the password and the code table: for its owner only.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        // Only the permission bits are compared: 0600 is read and write for the owner and nothing
        // for anyone else.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    void cancelledDialogsChangeNothing()
    {
        // With chosen empty both dialogs cancel; the edit keeps its text and no message box
        // appears.
        chosen.clear();
        ui()->PopisEdit->setText(QStringLiteral("beze změny"));
        ui()->SaveButton->click();
        ui()->OpenButton->click();
        QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("beze změny"));
        QVERIFY(app->boxes.isEmpty());
    }

    void saveAndOpenGiveBackEveryControl()
    {
        // A value of its own for every control that the file holds, page by page in the window's order.
        QMap<QString, QString> texts; // edits, combo boxes and memos
        QMap<QString, bool> checks;
        QMap<QString, int> groups;
        int n = 0;
        // Only direct children of each tab page are gathered, so controls nested inside other
        // containers are not part of this round trip.
        for (int page = 0; page < ui()->PageControl1->count(); ++page) {
            QWidget *sheet = ui()->PageControl1->widget(page);
            for (QCheckBox *box : sheet->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly)) {
                // The simple-chip box gives the DESFire fields fixed values when it turns checked on opening
                // (a case of its own below).
                if (box != ui()->JednoduchyCipCB)
                    box->setChecked(!box->isChecked());
                checks[box->objectName()] = box->isChecked();
            }
            for (QComboBox *combo : sheet->findChildren<QComboBox *>(Qt::FindDirectChildrenOnly)) {
                // The port box takes only a port of this machine (a case of its own in the port tests).
                if (combo == ui()->DeviceSelect)
                    continue;
                // Editable combo boxes get a text of their own; fixed ones move to item 1.
                if (combo->isEditable())
                    combo->setEditText(QStringLiteral("volba %1").arg(++n));
                else
                    combo->setCurrentIndex(1);
                texts[combo->objectName()] = combo->currentText();
            }
            for (QLineEdit *edit : sheet->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
                edit->setText(texts[edit->objectName()] = QStringLiteral("hodnota %1 č.").arg(++n));
            for (RadioGroup *group : sheet->findChildren<RadioGroup *>(Qt::FindDirectChildrenOnly)) {
                // Signals are blocked so that handlers tied to the group do not run and change
                // other controls.
                const QSignalBlocker blocker(group);
                group->setItemIndex(1);
                groups[group->objectName()] = 1;
            }
            for (QPlainTextEdit *memo : sheet->findChildren<QPlainTextEdit *>(Qt::FindDirectChildrenOnly)) {
                // Hexadecimal keys over several lines, each memo its own.
                const QString hex = QStringLiteral("%1 02 03 04 05 06 07 08 \n09 0A 0B 0C 0D 0E 0F 10 \n11")
                                        .arg(++n, 2, 10, QLatin1Char('0'));
                memo->setPlainText(texts[memo->objectName()] = hex);
            }
        }
        // The counts pin how many controls each kind has; adding or removing a control on a page
        // changes them.
        QCOMPARE(texts.size(), 47 + 20 + 6); // edits, combo boxes but the port box, memos
        QCOMPARE(checks.size(), 11);
        QCOMPARE(groups.size(), 6);
        // Column 0 holds the permission name and column 1 its bit; rows 3 and 120 test both ends
        // of the grid.
        ui()->PovoleniSG->SetCells(0, 3, QStringLiteral("Sklad"));
        ui()->PovoleniSG->SetCells(1, 3, QStringLiteral("1"));
        ui()->PovoleniSG->SetCells(1, 120, QStringLiteral("0"));
        // Entry i is 255 - i, so no entry equals the zeros the table is reset to before opening.
        for (int i = 0; i < 256; ++i)
            CODETABLE[size_t(i)] = uint8_t(255 - i);
        const auto table = CODETABLE;
        const QString file = path("roundtrip.Kardimo");
        save(file);
        QVERIFY(app->boxes.isEmpty());

        app.reset();
        app = std::make_unique<AppFixture>();
        // Zeroing the table before opening proves that the file, not the earlier state, fills it.
        CODETABLE.fill(0);
        open(file);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QWidget *control = KardimoPN512Form->findChild<QWidget *>(it.key());
            QString shown;
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                shown = edit->text();
            else if (auto *combo = qobject_cast<QComboBox *>(control))
                shown = combo->currentText();
            else
                shown = qobject_cast<QPlainTextEdit *>(control)->toPlainText();
            // The fixed part is hexadecimal: the data length is the file's too.
            QCOMPARE(shown, it.value());
        }
        for (auto it = checks.cbegin(); it != checks.cend(); ++it)
            QCOMPARE(KardimoPN512Form->findChild<QCheckBox *>(it.key())->isChecked(), it.value());
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            QCOMPARE(KardimoPN512Form->findChild<RadioGroup *>(it.key())->itemIndex(), it.value());
        // Only PovoleniSG was filled before saving, so MaskaSG must get the same cells from the
        // file on opening.
        for (StringGrid *grid : {ui()->PovoleniSG, ui()->MaskaSG}) {
            QCOMPARE(grid->Cells(0, 3), QStringLiteral("Sklad"));
            QCOMPARE(grid->Cells(1, 3), QStringLiteral("1"));
            QCOMPARE(grid->Cells(1, 120), QStringLiteral("0"));
        }
        QCOMPARE(CODETABLE, table);
        // Opening also copies the table into the form's Konfigurace.CodeTable.
        QCOMPARE(KardimoPN512Form->Konfigurace.CodeTable, table);
    }

    void multiLineMemoKeys()
    {
        {
            const QSignalBlocker blocker(ui()->CardKeyType);
            // Signals are blocked so that setting the item runs none of the group's handlers.
            ui()->CardKeyType->setItemIndex(1);
        }
        ui()->CardKeyMemo->setPlainText(QStringLiteral("01 02\n03 04\n05"));
        const QString file = path("memo.Kardimo");
        save(file);
        // The first memo line is stored under the key itself and each further line under the key
        // with .2, .3 and so on appended.
        TIniFile written(file);
        QCOMPARE(written.ReadString(QStringLiteral("Porovnávání"), QStringLiteral("CardKeyMemo"), QString()),
                 QStringLiteral("01 02"));
        QCOMPARE(written.ReadString(QStringLiteral("Porovnávání"), QStringLiteral("CardKeyMemo.2"), QString()),
                 QStringLiteral("03 04"));
        QCOMPARE(written.ReadString(QStringLiteral("Porovnávání"), QStringLiteral("CardKeyMemo.3"), QString()),
                 QStringLiteral("05"));
        // A shorter memo saved over it leaves no stale lines behind.
        ui()->CardKeyMemo->setPlainText(QStringLiteral("0A"));
        save(file);
        TIniFile again(file);
        // Saving a one-line memo over the three-line one must remove the .2 and .3 keys.
        QVERIFY(!again.ValueExists(QStringLiteral("Porovnávání"), QStringLiteral("CardKeyMemo.2")));
        QVERIFY(!again.ValueExists(QStringLiteral("Porovnávání"), QStringLiteral("CardKeyMemo.3")));
        // A file in the one-line form gives the first line only.
        open(fileWith("[Porovnávání]\nCardKeyMemo=11 22\n33 44\nCardKeyType=1\n"));
        QCOMPARE(ui()->CardKeyMemo->toPlainText(), QStringLiteral("11 22"));
    }

    void memoTextReadsBackWhole()
    {
        // Leading and trailing blanks, quotes, an empty line and a final line break must all
        // survive the file unchanged.
        const QString text = QStringLiteral(" a b \n'c'\n\n  \"d\" \n");
        ui()->PevnaCipMemo->setPlainText(text);
        ui()->AppKlicMemo->setPlainText(QStringLiteral("\"jedna\""));
        const QString file = path("whole.Kardimo");
        save(file);
        ui()->PevnaCipMemo->setPlainText(QString());
        ui()->AppKlicMemo->setPlainText(QString());
        open(file);
        QCOMPARE(ui()->PevnaCipMemo->toPlainText(), text);
        QCOMPARE(ui()->AppKlicMemo->toPlainText(), QStringLiteral("\"jedna\""));
    }

    void componentsOfAContainer()
    {
        TIniFile file(path("container.Kardimo"));
        ui()->PridatDoSeznamuCB->setChecked(true);
        ui()->JCCardNameEdit->setText(QStringLiteral("Eva"));
        // WRITECOMPONENTS writes the given container's controls under the given section, one key
        // per control, in the order listed below.
        KardimoPN512Form->WRITECOMPONENTS(ui()->JednoduchyCipSheet, file, QStringLiteral("Oddíl"));
        QCOMPARE(file.Keys(QStringLiteral("Oddíl")), QStringList({"PridatDoSeznamuCB", "JCCardNameEdit"}));
        ui()->PridatDoSeznamuCB->setChecked(false);
        ui()->JCCardNameEdit->setText(QString());
        // LOADCOMPONENTS reads the same section back into the same container.
        KardimoPN512Form->LOADCOMPONENTS(ui()->JednoduchyCipSheet, file, QStringLiteral("Oddíl"));
        QVERIFY(ui()->PridatDoSeznamuCB->isChecked());
        QCOMPARE(ui()->JCCardNameEdit->text(), QStringLiteral("Eva"));
        QVERIFY(app->boxes.isEmpty());
    }

    void groupBoxChecksAreNeitherSavedNorOpened()
    {
        const QString file = path("group.Kardimo");
        save(file);
        TIniFile written(file);
        // None of the four boxes is written, and the file's values for them below change nothing.
        for (const char *name : {"Cfg0CB", "Cfg1CB", "Cfg2CB", "Cfg3CB"})
            QVERIFY(!written.ValueExists(QStringLiteral("Přístupový čip"), QString::fromLatin1(name)));
        auto *cfg3 = KardimoPN512Form->findChild<QCheckBox *>(QStringLiteral("Cfg3CB"));
        auto *cfg2 = KardimoPN512Form->findChild<QCheckBox *>(QStringLiteral("Cfg2CB"));
        // After start-up Cfg3CB is checked and Cfg2CB is not; the file asks for the opposite.
        QVERIFY(cfg3->isChecked() && !cfg2->isChecked());
        open(fileWith("[Přístupový čip]\nCfg3CB=0\nCfg2CB=1\n"));
        QVERIFY(cfg3->isChecked() && !cfg2->isChecked());
    }

    void codeTableValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("head");
        // A lone final digit becomes the high half of its byte: b gives 0xB0.
        QTest::newRow("three digits") << QByteArray("A1b") << QByteArray("\xA1\xB0\x00\x00", 4);
        QTest::newRow("lower case") << QByteArray("ff0a") << QByteArray("\xFF\x0A\x00\x00", 4);
        // A pair holding any non-hexadecimal character gives 0 but keeps its place: ZZ and 2G
        // become two zero bytes before 0x33.
        QTest::newRow("bad pair") << QByteArray("11ZZ2G33") << QByteArray("\x11\x00\x00\x33", 4);
        QTest::newRow("sign is no digit") << QByteArray("+1FF") << QByteArray("\x00\xFF\x00\x00", 4);
        // 512 E characters fill all 256 bytes with 0xEE; the 0102 after them is ignored.
        QTest::newRow("longer") << QByteArray(512, 'E') + "0102" << QByteArray("\xEE\xEE\xEE\xEE", 4);
    }

    void codeTableValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, head);
        CODETABLE.fill(0x55);
        open(fileWith("[Kardimo]\nCodeTable=" + value + "\n"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(CODETABLE.data()), 4), head);
        // A short value still replaces the whole table: bytes it does not reach become 0, not the
        // 0x55 written before.
        if (value.size() < 8)
            QCOMPARE(CODETABLE[255], uint8_t(0));
        QCOMPARE(KardimoPN512Form->Konfigurace.CodeTable, CODETABLE);
    }

    void noCodeTableLeavesTheTable()
    {
        CODETABLE.fill(0x42);
        KardimoPN512Form->Konfigurace.CodeTable.fill(0x24);
        // A file without a CodeTable key must touch neither the global table nor the form's copy.
        open(fileWith("[Konfigurace]\nPopisEdit=x\n"));
        QCOMPARE(CODETABLE[0], uint8_t(0x42));
        QCOMPARE(KardimoPN512Form->Konfigurace.CodeTable[0], uint8_t(0x24));
        // An empty CodeTable value leaves the table as well.
        open(fileWith("[Kardimo]\nCodeTable=\n"));
        QCOMPARE(CODETABLE[0], uint8_t(0x42));
    }

    void onePermissionNameReachesBothGrids()
    {
        // Row 9 is set differently in the two grids to show that opening overwrites MaskaSG rows
        // the file does not mention.
        ui()->PovoleniSG->SetCells(1, 9, QStringLiteral("1"));
        ui()->MaskaSG->SetCells(0, 9, QStringLiteral("jiné"));
        ui()->MaskaSG->SetCells(1, 9, QStringLiteral("0"));
        open(fileWith("[Porovnávání]\nJmenoPovoleni5=Vrata\n"));
        QCOMPARE(ui()->PovoleniSG->Cells(0, 5), QStringLiteral("Vrata"));
        QCOMPARE(ui()->MaskaSG->Cells(0, 5), QStringLiteral("Vrata"));
        // Every other row of the chip page's grid repeats the comparison grid.
        for (int row = 1; row < 121; ++row) {
            QCOMPARE(ui()->MaskaSG->Cells(0, row), ui()->PovoleniSG->Cells(0, row));
            QCOMPARE(ui()->MaskaSG->Cells(1, row), ui()->PovoleniSG->Cells(1, row));
        }
        QCOMPARE(ui()->MaskaSG->Cells(1, 9), QStringLiteral("1"));
    }

    void permissionBits_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("allowed") << QByteArray("1") << "1";
        QTest::newRow("not allowed") << QByteArray("0") << "0";
    }

    // A BitPovoleni key sets column 1 of the matching row in both grids.
    void permissionBits()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, cell);
        open(fileWith("[Porovnávání]\nBitPovoleni7=" + value + "\n"));
        QCOMPARE(ui()->PovoleniSG->Cells(1, 7), cell);
        QCOMPARE(ui()->MaskaSG->Cells(1, 7), cell);
    }

    void checkBoxValues_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("after");
        QTest::newRow("1 checks") << false << QByteArray("1") << true;
        // A value starting with 1 checks the box, as 10 does here.
        QTest::newRow("leading 1 checks") << false << QByteArray("10") << true;
        // true is not read as a number, so the box is unchecked.
        QTest::newRow("true unchecks") << true << QByteArray("true") << false;
        QTest::newRow("0 unchecks") << true << QByteArray("0") << false;
        // An empty value leaves the box as it was.
        QTest::newRow("empty keeps") << true << QByteArray("") << true;
    }

    void checkBoxValues()
    {
        QFETCH(bool, before);
        QFETCH(QByteArray, value);
        QFETCH(bool, after);
        ui()->OdeslatIDCB->setChecked(before);
        open(fileWith("[Konfigurace]\nOdeslatIDCB=" + value + "\n"));
        QCOMPARE(ui()->OdeslatIDCB->isChecked(), after);
    }

    void missingKeysAndEmptyValues()
    {
        ui()->PopisEdit->setText(QStringLiteral("popis"));
        ui()->HesloEdit->setText(QStringLiteral("heslo"));
        {
            const QSignalBlocker blocker(ui()->PevnaCastType);
            ui()->PevnaCastType->setItemIndex(1);
        }
        // Section and key names are matched in any case; the missing PopisEdit key and the
        // non-numeric group value leave their controls alone.
        open(fileWith("[konfigurace]\nhesloedit=\nPevnaCastType=x\n"));
        QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("popis")); // missing key
        QCOMPARE(ui()->HesloEdit->text(), QString());               // an empty value empties (names match in any case)
        QCOMPARE(ui()->PevnaCastType->itemIndex(), 1);              // no number: unchanged
    }

    // Whatever a field holds reads back whole through a file in a new set of windows, blanks and quotation
    // marks at its ends included, typed or written into the file by hand, and so it does after the next
    // save with nothing changed.
    void valuesReadBackWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("handWritten"); // the value as the file holds it; empty: typed
        QTest::addColumn<QString>("value");
        QTest::newRow("description, blank at the end") << "PopisEdit" << QByteArray() << "popis ";
        QTest::newRow("description in single quotes") << "PopisEdit" << QByteArray() << "'popis'";
        QTest::newRow("description in double quotes") << "PopisEdit" << QByteArray() << "\"popis\"";
        QTest::newRow("description, one quote") << "PopisEdit" << QByteArray() << "'popis";
        QTest::newRow("password") << "HesloEdit" << QByteArray() << " tajne ";
        QTest::newRow("combo box") << "TypOznameniCB" << QByteArray() << " 5 ";
        QTest::newRow("edit of the chip page") << "JmenoUzivateleEdit" << QByteArray() << "  Eva";
        QTest::newRow("permission name") << "JmenoPovoleni1" << QByteArray() << "Sklad ";
        QTest::newRow("hand-quoted password") << "HesloEdit" << QByteArray("\" tajne \"") << " tajne ";
        QTest::newRow("hand-quoted description") << "PopisEdit" << QByteArray("\"  Vchod  \"") << "  Vchod  ";
        QTest::newRow("hand-quoted permission name") << "JmenoPovoleni1" << QByteArray("\"Sklad \"") << "Sklad ";
        QTest::newRow("single quotation marks by hand") << "PopisEdit" << QByteArray("' a '") << " a ";
        QTest::newRow("quotation marks inside a pair") << "PopisEdit" << QByteArray("\"\"x\"\"") << "\"x\"";
        QTest::newRow("quoted with no need") << "IDEdit" << QByteArray("\"12\"") << "12";
    }

    void valuesReadBackWhole()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, handWritten);
        QFETCH(QString, value);
        // Permission names are not controls but cells, so JmenoPovoleni1 is read from row 1,
        // column 0 of the comparison grid.
        const bool permission = key.startsWith(QLatin1String("JmenoPovoleni"));
        const auto field = [&]() -> QString {
            if (permission)
                return ui()->PovoleniSG->Cells(0, 1);
            QWidget *control = KardimoPN512Form->findChild<QWidget *>(key);
            if (auto *combo = qobject_cast<QComboBox *>(control))
                return combo->currentText();
            return qobject_cast<QLineEdit *>(control)->text();
        };
        QString file = path("whole.Kardimo");
        if (handWritten.isEmpty()) {
            if (permission)
                ui()->PovoleniSG->SetCells(0, 1, value);
            else if (auto *combo = KardimoPN512Form->findChild<QComboBox *>(key))
                combo->setEditText(value);
            else
                KardimoPN512Form->findChild<QLineEdit *>(key)->setText(value);
            save(file);
        } else {
            QWidget *control = KardimoPN512Form->findChild<QWidget *>(key);
            // A hand-written value goes into the section named after the control's tab page, or
            // into Porovnávání for permission names.
            const QString section =
                permission ? QStringLiteral("Porovnávání")
                           : ui()->PageControl1->tabText(ui()->PageControl1->indexOf(control->parentWidget()));
            file = fileWith('[' + section.toUtf8() + "]\n" + key.toUtf8() + '=' + handWritten + '\n');
        }
        // Two rounds: open, check, save under a new name, then open that file in a fresh set of
        // windows, so a saved copy must read back too.
        for (const char *next : {"next.Kardimo", "again.Kardimo"}) {
            app.reset();
            app = std::make_unique<AppFixture>();
            open(file);
            QCOMPARE(field(), value);
            if (permission)
                QCOMPARE(ui()->MaskaSG->Cells(0, 1), value);
            file = path(next);
            save(file);
            // No message box may appear; if one does, its text is shown with the failure.
            QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxes.value(0).text));
        }
    }

    // Lone CR line ends are line ends; a file in the Windows code page opens with the characters that
    // cannot be read replaced, and the user is told which file it was.
    void lineEndsAndCodePages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("lone CR") << QByteArray("[Konfigurace]\rIDEdit=7\rPopisEdit=Dílna\r") << "Dílna" << false;
        // Byte 0xED is no valid UTF-8, so it is read as U+FFFD and a warning is shown.
        QTest::newRow("cp1250") << QByteArray("[Konfigurace]\r\nIDEdit=7\r\nPopisEdit=D\xEDlna\r\n") << "D\uFFFDlna"
                                << true;
    }

    void lineEndsAndCodePages()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, description);
        QFETCH(bool, replaced);
        const QString file = fileWith(text);
        open(file);
        QCOMPARE(ui()->IDEdit->text(), QStringLiteral("7"));
        QCOMPARE(ui()->PopisEdit->text(), description);
        if (!replaced) {
            QVERIFY(app->boxes.isEmpty());
            return;
        }
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Warning);
        // The warning names the file with the platform's own path separators.
        QCOMPARE(app->boxes[0].text,
                 QStringLiteral("Soubor %1 není v kódování UTF-8: znaky, které nešly přečíst, byly nahrazeny")
                     .arg(QDir::toNativeSeparators(file)));
    }

    void savingKeepsKeysOfOthers()
    {
        // A foreign section and an unknown key in the form's own section must both survive a save.
        const QString file = fileWith("[Cizí]\nklic=hodnota\n\n[Konfigurace]\nStaryKlic=1\nPopisEdit=starý\n");
        ui()->PopisEdit->setText(QStringLiteral("nový"));
        save(file);
        TIniFile written(file);
        QCOMPARE(written.ReadString(QStringLiteral("Cizí"), QStringLiteral("klic"), QString()),
                 QStringLiteral("hodnota"));
        QCOMPARE(written.ReadString(QStringLiteral("Konfigurace"), QStringLiteral("StaryKlic"), QString()),
                 QStringLiteral("1"));
        QCOMPARE(written.ReadString(QStringLiteral("Konfigurace"), QStringLiteral("PopisEdit"), QString()),
                 QStringLiteral("nový"));
        // The foreign section keeps its place at the top of the file.
        QCOMPARE(written.Sections().first(), QStringLiteral("Cizí"));
    }

    // Saving over a file keeps its shape: a CR LF file stays CR LF throughout, its foreign lines, remarks and
    // empty lines (inside a section too) as they were.
    void savingKeepsTheFileShape()
    {
        const QByteArray foreign = "; Vchod A\r\n[Cizí]\r\nklic = hodnota\r\n\r\n; poznámka\r\njiny=2\r\n\r\n\r\n";
        const QString file = fileWith(foreign + "[Konfigurace]\r\nStaryKlic=1\r\n\r\nPopisEdit=starý\r\n");
        ui()->PopisEdit->setText(QStringLiteral("nový"));
        save(file);
        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxes.value(0).text));
        const QByteArray saved = readFile(file);
        // The key already in the file is replaced in place, and keys the file lacked follow it in
        // the same section.
        QVERIFY2(saved.startsWith(foreign + "[Konfigurace]\r\nStaryKlic=1\r\n\r\nPopisEdit=nový\r\nIDEdit="),
                 saved.left(200).constData());
        // Every line feed has a carriage return before it, and every carriage return a line feed
        // after it.
        QCOMPARE(saved.count("\r\n"), saved.count('\n'));
        QCOMPARE(saved.count("\r\n"), saved.count('\r'));
        // The code table section comes last after a blank line; 512 zeros are the 256 bytes of the
        // zeroed table.
        QVERIFY(saved.endsWith("\r\n\r\n[Kardimo]\r\nCodeTable=" + QByteArray(512, '0') + "\r\n"));
    }

    void hexMemoOpensWithoutConversion()
    {
        // The memo holds plain text while the group is at item 0.
        ui()->CardKeyMemo->setPlainText(QStringLiteral("text"));
        QCOMPARE(ui()->CardKeyType->itemIndex(), 0);
        open(fileWith("[Porovnávání]\nCardKeyMemo=41 42 43\nCardKeyType=1\n"));
        QCOMPARE(ui()->CardKeyType->itemIndex(), 1);
        // The file's memo is shown as written; it is not converted when the group moves to item 1
        // during opening.
        QCOMPARE(ui()->CardKeyMemo->toPlainText(), QStringLiteral("41 42 43"));
    }

    // After opening, "Délka dat" holds the file's value in either mode of the fixed part, whatever mode the
    // memo was in before. The memos are judged in the file's mode.
    void dataLengthAfterOpening_data()
    {
        QTest::addColumn<int>("modeBefore");
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("text, was text") << 0 << QByteArray("čtyři") << 0 << "16" << true;
        QTest::newRow("text, was hex") << 1 << QByteArray("čtyři") << 0 << "16" << true;
        QTest::newRow("hex, was text") << 0 << QByteArray("01 02 03") << 1 << "16" << true;
        QTest::newRow("hex, was hex") << 1 << QByteArray("01 02 03") << 1 << "16" << true;
        // 60 characters: too long as text, 20 bytes as hexadecimal.
        QTest::newRow("20 hex bytes") << 0 << QByteArray("01 ").repeated(20) << 1 << "16" << true;
        // 25 bytes are more than the hexadecimal mode accepts, so the memo is marked invalid.
        QTest::newRow("25 hex bytes") << 0 << QByteArray("01 ").repeated(25) << 1 << "16" << false;
        QTest::newRow("too long as text") << 1 << QByteArray("01 ").repeated(20) << 0 << "16" << false;
    }

    void dataLengthAfterOpening()
    {
        QFETCH(int, modeBefore);
        QFETCH(QByteArray, memo);
        QFETCH(int, mode);
        QFETCH(QString, length);
        QFETCH(bool, valid);
        ui()->PevnaCastType->setItemIndex(modeBefore);
        ui()->PevnaCastMemo->clear();
        // The memo comes before the mode in the file, so the form must judge it in the file's
        // mode, not the one it had before.
        open(fileWith("[Porovnávání]\nDelkaDatEdit=16\nPevnaCastMemo=\"" + memo +
                      "\"\nPevnaCastType=" + QByteArray::number(mode) + "\n"));
        QVERIFY(app->boxes.isEmpty());
        QCOMPARE(ui()->PevnaCastType->itemIndex(), mode);
        QCOMPARE(ui()->PevnaCastMemo->toPlainText(), QString::fromUtf8(memo));
        QCOMPARE(ui()->DelkaDatEdit->text(), length);
        // A valid memo keeps the default base colour; an invalid one gets another background.
        QCOMPARE(ui()->PevnaCastMemo->palette().color(QPalette::Base) == QPalette().color(QPalette::Base), valid);
    }

    // What the reader holds comes back to it unchanged through a file: read, save, open, write, with the
    // fixed part as text and as bytes.
    void readSaveOpenWriteKeepsTheFlash_data()
    {
        QTest::addColumn<QByteArray>("fixedPart");
        QTest::addColumn<int>("mode");
        QTest::newRow("text") << QByteArray("Brána 2") << 0;
        QTest::newRow("hex") << QByteArray("\x01\x02\xFE\x00\x7F", 5) << 1;
    }

    void readSaveOpenWriteKeepsTheFlash()
    {
        QFETCH(QByteArray, fixedPart);
        QFETCH(int, mode);
        ReaderSim sim;
        QVERIFY(sim.start());
        // The form is connected to the simulated reader's port before anything is written.
        QVERIFY(openSimulatorPort(sim) >= 0);
        fillValidConfiguration();
        // Writing a valid configuration puts a known image into the simulator's flash.
        ui()->WriteButton->click();
        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxes.value(0).text));
        ReaderSim::Flash image = sim.flash();
        // The 24 bytes from 350 are cleared before the fixed part is copied in, so the bytes after
        // it are zero padding.
        std::fill(image.begin() + 350, image.begin() + 374, uint8_t(0));
        std::copy(fixedPart.begin(), fixedPart.end(), image.begin() + 350);
        image[325] = 16; // the data length, not the fixed part's
        sim.setFlash(image);

        ui()->ReadButton->click();
        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxes.value(0).text));
        // Reading takes the mode from the flash: 0 for the printable text, 1 for the bytes with
        // control values.
        QCOMPARE(ui()->PevnaCastType->itemIndex(), mode);
        const QString file = path("flash.Kardimo");
        save(file);
        // 99 must be replaced by the file's 16 on opening.
        ui()->DelkaDatEdit->setText(QStringLiteral("99"));
        open(file);
        QCOMPARE(ui()->DelkaDatEdit->text(), QStringLiteral("16"));
        ui()->WriteButton->click();
        QVERIFY2(app->boxes.isEmpty(), qPrintable(app->boxes.value(0).text));
        // The whole flash must equal the image placed before reading.
        QCOMPARE(sim.flash(), image);
        // Closes the port so that the next test starts unconnected.
        CLOSEFTDI();
    }

    void simpleChipHandlerRunsWhenTheBoxTurnsChecked()
    {
        const QByteArray file = "[Porovnávání]\nDesfireAppIDEdit=77\nDesfireFileNoEdit=5\nAuthenticationSchemeCB=ISO\n"
                                "AuthenticationKeyCB=DES\nKeyNoEdit=3\nJednoduchyCipCB=1\n";
        ui()->JednoduchyCipCB->setChecked(false);
        // Turning the box checked during opening runs its handler, which replaces the values the
        // same file gave those fields.
        open(fileWith(file));
        QCOMPARE(ui()->DesfireAppIDEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui()->DesfireFileNoEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui()->AuthenticationSchemeCB->currentText(), QStringLiteral("AES"));
        QCOMPARE(ui()->AuthenticationKeyCB->currentText(), QStringLiteral("AES"));
        QCOMPARE(ui()->KeyNoEdit->text(), QStringLiteral("0"));
        // Already checked: the file's values stay.
        open(fileWith(file));
        QCOMPARE(ui()->DesfireAppIDEdit->text(), QStringLiteral("77"));
        QCOMPARE(ui()->AuthenticationSchemeCB->currentText(), QStringLiteral("ISO"));
        QCOMPARE(ui()->KeyNoEdit->text(), QStringLiteral("3"));
    }

    void classRules()
    {
        // A control of a class the file has no rule for is reported, and the loop goes on.
        auto *spin = new QSpinBox(ui()->KonfiguraceSheet);
        spin->setObjectName(QStringLiteral("NovySpin"));
        // A control tagged -1000 is skipped both ways.
        ui()->ZmenaLEDEdit->setProperty("Tag", -1000);
        ui()->ZmenaLEDEdit->setText(QStringLiteral("3,2,1"));
        const QString file = path("classes.Kardimo");
        save(file);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].caption, QStringLiteral("Chyba programátora"));
        // The warning text ends in the control's class name.
        QCOMPARE(app->boxes[0].text, QStringLiteral("Neuložena položka:QSpinBox"));
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Warning);
        TIniFile written(file);
        // A control on the same page is still written after the warning.
        QVERIFY(written.ValueExists(QStringLiteral("Konfigurace"), QStringLiteral("PovolitHavarieCB")));
        QVERIFY(!written.ValueExists(QStringLiteral("Konfigurace"), QStringLiteral("ZmenaLEDEdit")));
        QVERIFY(!written.ValueExists(QStringLiteral("Konfigurace"), QStringLiteral("NovySpin")));

        app->boxes.clear();
        open(fileWith("[Konfigurace]\nZmenaLEDEdit=9\nPopisEdit=dál\n"));
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].text, QStringLiteral("Nenačtena položka:QSpinBox"));
        // The tagged edit keeps its text even though the file holds a value for it.
        QCOMPARE(ui()->ZmenaLEDEdit->text(), QStringLiteral("3,2,1"));
        QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("dál"));
    }

    // A file with a value that a control refuses is refused whole before anything is taken from it; the
    // message names the field as the page shows it.
    void valueOutOfRangeRefusesTheWholeFile()
    {
        ui()->CardAddressEdit->setText(QStringLiteral("3"));
        const QString file =
            fileWith("[Konfigurace]\nPopisEdit=nový\n\n[Porovnávání]\nCardAddressEdit=12\nCardKeyType=7\n"
                     "O_CisloEdit=77\nPevnaCastType=9\n\n[Kardimo]\nCodeTable=FF\n");
        CODETABLE.fill(0x11);
        open(file);
        // Only one error is shown, and it names the field by its page's labels.
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app->boxes[0].text,
                 QStringLiteral("Soubor nelze otevřít: %1\nPole „Přístupový klíč“ na stránce „Porovnávání“ má "
                                "volbu 7, platné jsou -1 až 1; ze souboru nebylo načteno nic")
                     .arg(file));
        // The description from the same file is not taken: the whole file is refused before any
        // value is set.
        QCOMPARE(ui()->PopisEdit->text(), QString());
        QCOMPARE(ui()->CardAddressEdit->text(), QStringLiteral("3"));
        QCOMPARE(ui()->O_CisloEdit->text(), QString());
        // The file's code table is not applied either.
        QCOMPARE(CODETABLE[0], uint8_t(0x11));
        // -1 (no item) is a value of the group.
        open(fileWith("[Porovnávání]\nCardKeyType=-1\nO_CisloEdit=77\n"));
        // -1 is accepted, so no second message is added and the other key is read.
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(ui()->CardKeyType->itemIndex(), -1);
        QCOMPARE(ui()->O_CisloEdit->text(), QStringLiteral("77"));
    }

    // A file that holds no key of the configuration is no configuration: it is refused and changes nothing.
    void fileWithoutConfigurationIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign keys only") << QByteArray("[Konfigurace]\nJinyKlic=1\n[Cizí]\nPopisEdit=x\n");
        // Ten bytes of binary data repeated 40 times give no key of the configuration.
        QTest::newRow("binary") << QByteArray("\x7F"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10)
                                       .repeated(40);
    }

    void fileWithoutConfigurationIsRefused()
    {
        QFETCH(QByteArray, text);
        ui()->PopisEdit->setText(QStringLiteral("beze změny"));
        const QString file = fileWith(text);
        open(file);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(
            app->boxes[0].text,
            QStringLiteral("Soubor nelze otevřít: %1\nSoubor neobsahuje žádnou položku konfigurace čtečky").arg(file));
        // A refused file leaves the controls as they were.
        QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("beze změny"));
    }

    // What could not be done, the file and the system's reason in Czech.
    void fileErrorsAreReported()
    {
        // A file in a folder that does not exist cannot be saved; nothing is left behind.
        const QString missing = path("nowhere/x.Kardimo");
        // Saving into a folder that does not exist fails with the system's reason in Czech.
        save(missing);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app->boxes[0].text,
                 QStringLiteral("Soubor nelze uložit: %1\nSoubor nebo složka neexistuje").arg(missing));
        // A failed save leaves no file behind.
        QVERIFY(!QFile::exists(missing));

        // A file that cannot be read (a folder of that name).
        app->boxes.clear();
        const QString folder = path("folder.Kardimo");
        // A folder takes the file's name, so opening it cannot read a file.
        QVERIFY(QDir().mkpath(folder));
        ui()->PopisEdit->setText(QStringLiteral("beze změny"));
        open(folder);
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app->boxes[0].text, QStringLiteral("Soubor nelze otevřít: %1\nJe to složka").arg(folder));
        QCOMPARE(ui()->PopisEdit->text(), QStringLiteral("beze změny"));
    }

    // Names longer than the grids show are cut, with one warning for the file.
    void longPermissionNamesAreCut()
    {
        // Names of 300, 255 and 100000 characters: the 255-character name stays whole and the
        // other two are cut.
        const QString file = fileWith("[Porovnávání]\nJmenoPovoleni1=" + QByteArray(300, 'a') + "\nJmenoPovoleni2=" +
                                      QByteArray(255, 'b') + "\nJmenoPovoleni3=" + QByteArray(100000, 'c') + "\n");
        open(file);
        // Two names are cut but only one warning is shown for the file.
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Warning);
        QCOMPARE(app->boxes[0].text,
                 QStringLiteral("Jména povolení v souboru %1 delší než 255 znaků byla zkrácena").arg(file));
        for (StringGrid *grid : {ui()->PovoleniSG, ui()->MaskaSG}) {
            QCOMPARE(grid->Cells(0, 1), QString(255, QLatin1Char('a')));
            QCOMPARE(grid->Cells(0, 2), QString(255, QLatin1Char('b')));
            QCOMPARE(grid->Cells(0, 3), QString(255, QLatin1Char('c')));
        }
    }
};

QTEST_MAIN(TestConfigFiles)
#include "tst_configfiles.moc"
