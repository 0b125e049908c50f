/*
 * Qt Test suite that builds the program's windows and checks their start-up state: titles and
 * sizes, tab pages and their order, grid contents, field defaults, combo items, the command bar
 * with its tab order, file dialogs, timers and the grid popup. It also scans every .ui form under
 * the app sources for names given twice, and exercises closing with and without an open simulated
 * port, the link hooks that reach the windows, and Czech file dialogs. Each test function builds
 * its own AppFixture, then reads the windows through global pointers such as KardimoPN512Form. The
 * control() helper looks controls up by object name.
 */
#include "AppFixture.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "app/windows/QtTranslation.h"
#include "app/windows/VyberDnuUnit.h"
#include "app/wizard/Zalvirek.h"
#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"
#include "platform/FileDialogs.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

// Qt Test runs the private slots in the order they are declared. Each xxx_data slot fills the rows
// that its namesake reads with QFETCH, and that test runs once per row. fileDialogsSpeakCzech is
// declared last because the catalogue it installs is never removed.
class TestMainWindow : public QObject
{
    Q_OBJECT

    template <typename T> static T *control(const char *name)
    {
        // findChild searches every descendant of the main form, not just its direct children, and
        // returns the first object whose name matches. Controls of the other windows cannot be
        // reached this way. A miss calls qFatal, which aborts the whole test run and prints the
        // missing name, so a renamed control cannot pass unnoticed as a null pointer.
        T *found = KardimoPN512Form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

private slots:
    void windowsAreCreatedAndOnlyTheMainOneIsShownByTheProgram()
    {
        AppFixture app;
        QCOMPARE(KardimoPN512Form->objectName(), QStringLiteral("KardimoPN512Form"));
        QCOMPARE(KardimoPN512Form->windowTitle(), QStringLiteral("Kardimo PN512 UART"));
        // The same 1006-pixel width is expected of the tab widget in
        // pagesInOrderWithTheSerialPortPageActive; its height there is 560 of these 660.
        QCOMPARE(KardimoPN512Form->size(), QSize(1006, 660));
        QCOMPARE(PruvodceVytvorenimKartyForm->windowTitle(), QStringLiteral("Průvodce vytvořením karty"));
        QCOMPARE(PruvodceVytvorenimKartyForm->size(), QSize(535, 344));
        QCOMPARE(VyberDnuForm->windowTitle(), QStringLiteral("Výběr dnů"));
        QCOMPARE(SeznamCipuForm->windowTitle(), QStringLiteral("Seznam čipů"));
        // Creating the windows shows none of them; the main program shows the main window alone.
        for (QWidget *window : std::initializer_list<QWidget *>{
                 KardimoPN512Form, ProgressForm, PruvodceVytvorenimKartyForm, VyberDnuForm, SeznamCipuForm})
            QVERIFY(!window->isVisible());
    }

    // A name given twice in a form reaches only one of its controls by that name (uic warns and names the
    // other one itself): every form of the program gives each widget, layout and action a name of its own.
    void everyFormGivesEachControlANameOfItsOwn()
    {
        // The directory comes from the KARDIMO_APP_SOURCE macro and is walked with subdirectories.
        // Only files matching *.ui are returned, so each form is checked from its source rather
        // than from the built widgets.
        QDirIterator forms(QStringLiteral(KARDIMO_APP_SOURCE), {QStringLiteral("*.ui")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int formCount = 0;
        while (forms.hasNext()) {
            const QString path = forms.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QXmlStreamReader form(&file);
            // The set is made anew for each file, so two different forms may reuse a name; only a
            // repeat inside one form fails.
            QSet<QString> seen;
            while (!form.atEnd()) {
                if (form.readNext() != QXmlStreamReader::StartElement)
                    continue;
                // Only widget, layout and action elements carry object names. In a .ui file,
                // property elements also have a name attribute, and it repeats in every widget
                // (geometry, text and so on). Without this filter those repeats would be reported
                // as duplicates.
                if (form.name() != QLatin1String("widget") && form.name() != QLatin1String("layout") &&
                    form.name() != QLatin1String("action"))
                    continue;
                const QString name = form.attributes().value(QLatin1String("name")).toString();
                // Elements without a name attribute, or with an empty one, are skipped rather than
                // counted as a duplicate of each other.
                if (name.isEmpty())
                    continue;
                // The failure message carries the form's path and the repeated name, so the
                // culprit can be found without rerunning.
                QVERIFY2(!seen.contains(name), qPrintable(path + QLatin1String(": ") + name));
                seen.insert(name);
            }
            // A malformed file also fails the test. Otherwise its reader would stop early and
            // leave the rest of the form unchecked.
            QVERIFY2(!form.hasError(), qPrintable(path + QLatin1String(": ") + form.errorString()));
            ++formCount;
        }
        // A wrong source directory would yield no forms at all and let the loop pass without
        // checking anything; requiring at least five forms turns that into a failure.
        QVERIFY(formCount >= 5);
        // The fixture is built only after the scan. The two label lookups then confirm that names
        // which once clashed now reach the control carrying the expected caption.
        AppFixture app;
        QCOMPARE(control<QLabel>("Label56")->text(), QStringLiteral("Sériový port"));
        QCOMPARE(control<QLabel>("RozsahDoLabel")->text(), QStringLiteral("Rozsah do"));
    }

    void pagesInOrderWithTheSerialPortPageActive()
    {
        AppFixture app;
        QTabWidget *pages = KardimoPN512Form->ui->PageControl1;
        const QStringList names{"SeriovyPortSheet", "KonfiguraceSheet",   "OteviraniSheet",  "PorovnavaniSheet",
                                "CipSheet",         "JednoduchyCipSheet", "PrikazyCipuSheet"};
        const QStringList captions{"Sériový port",   "Konfigurace",    "Otevírání",   "Porovnávání",
                                   "Přístupový čip", "Jednoduchý čip", "Příkazy čipu"};
        // Seven pages are expected; names and captions are compared index by index, so swapping
        // two pages fails even if the set is unchanged.
        QCOMPARE(pages->count(), 7);
        for (int i = 0; i < pages->count(); ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
            QCOMPARE(pages->tabText(i), captions[i]);
        }
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("SeriovyPortSheet"));
        // The tab widget starts at the window's top-left corner and is 560 pixels high. That
        // leaves 100 pixels of the 660-pixel window for the two rows of command buttons checked in
        // commandBar, at y 568 and y 616, each 33 high, ending at 649.
        QCOMPARE(pages->geometry(), QRect(0, 0, 1006, 560));
    }

    void startUpGrids()
    {
        AppFixture app;
        StringGrid *mask = KardimoPN512Form->ui->MaskaSG;
        StringGrid *permissions = KardimoPN512Form->ui->PovoleniSG;
        // 121 rows means a header in row 0 followed by 120 numbered rows, 1 through 120.
        QCOMPARE(mask->RowCount(), 121);
        QCOMPARE(permissions->RowCount(), 121);
        for (StringGrid *grid : {mask, permissions}) {
            // Cells takes the column first and the row second: Cells(0, 0) is the header of the
            // first column, and Cells(0, r) holds the number of row r.
            QCOMPARE(grid->Cells(0, 0), QStringLiteral("Jméno"));
            QCOMPARE(grid->Cells(1, 0), QStringLiteral("Povolit"));
            QCOMPARE(grid->checkBoxColumn(), 1);
            QCOMPARE(grid->contextMenuPolicy(), Qt::CustomContextMenu);
        }
        // For each row r, both grids show r in column 0. The mask grid holds "1" in column 1 on
        // every row, while the permissions grid leaves that column empty.
        for (int r = 1; r <= 120; ++r) {
            QCOMPARE(mask->Cells(0, r), QString::number(r));
            QCOMPARE(mask->Cells(1, r), QStringLiteral("1"));
            QCOMPARE(permissions->Cells(0, r), QString::number(r));
            QCOMPARE(permissions->Cells(1, r), QString());
        }
    }

    void startUpFieldDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const std::pair<const char *, const char *> defaults[] = {
            {"PevnaCipMemo", ""},    {"OdHodEdit", "0"},         {"OdMinEdit", "0"},
            {"DoHodEdit", "23"},     {"DoMinEdit", "59"},        {"JmenoUzivateleEdit", ""},
            {"CipKlicMemo", ""},     {"AppKlicMemo", ""},        {"NovyKlicMemo", ""},
            {"RozsahOdEdit", "0"},   {"RozsahDoEdit", "65535"},  {"PovoleneDnyEdit", "1234567"},
            {"CipAddressEdit", "0"}, {"CisloAplikaceEdit", "1"}, {"FileCipEdit", "1"},
            {"KeyCipEdit", "0"},     {"PocetKlicuCipEdit", "1"}, {"MeneneCisloKliceEdit", "0"},
            {"JCCardNameEdit", "1"}};
        // The control name serves both as the row tag and as the name column, so a failing row
        // reports which field it concerns. Texts go through fromUtf8 so non-ASCII defaults would
        // compare correctly.
        for (const auto &[name, text] : defaults)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
    }

    void startUpFieldDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        AppFixture app;
        QWidget *field = KardimoPN512Form->findChild<QWidget *>(name);
        QVERIFY(field);
        // Line edits are compared through text(). Every other row in the table is read as a
        // QPlainTextEdit, which fits the Memo fields listed there.
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            QCOMPARE(edit->text(), text);
        else
            QCOMPARE(qobject_cast<QPlainTextEdit *>(field)->toPlainText(), text);
    }

    void chipFieldsPreselected()
    {
        AppFixture app;
        QCOMPARE(control<QComboBox>("AuthenticationSchemeCipCB")->currentText(), QStringLiteral("Základní"));
        QCOMPARE(control<QComboBox>("AuthenticationKeyCipCB")->currentText(), QStringLiteral("DES"));
        QCOMPARE(control<QComboBox>("AuthenticationKeyNewCB")->currentText(), QStringLiteral("AES"));
        // Of the four key-parameter boxes, Cfg0CB and Cfg3CB start checked and Cfg1CB and Cfg2CB
        // start clear.
        QVERIFY(control<QCheckBox>("Cfg0CB")->isChecked());
        QVERIFY(!control<QCheckBox>("Cfg1CB")->isChecked());
        QVERIFY(!control<QCheckBox>("Cfg2CB")->isChecked());
        QVERIFY(control<QCheckBox>("Cfg3CB")->isChecked());
        QVERIFY(control<QCheckBox>("VytvoritAplikaciCB")->isChecked());
        QVERIFY(control<QCheckBox>("VytvoritSouborCB")->isChecked());
        QVERIFY(control<QCheckBox>("ZmenitKlicCB")->isChecked());
        // The form is never shown in this test, so isVisible() would be false for every control.
        // isVisibleTo asks whether the label would show once the form does, which is what shows it
        // starts hidden.
        QVERIFY(!control<QWidget>("ZaznamVytvorenLabel")->isVisibleTo(KardimoPN512Form));
        QCOMPARE(control<QLineEdit>("HesloEdit")->echoMode(), QLineEdit::Password);
    }

    void privateStateStartsEmpty()
    {
        AppFixture app;
        const TKardimoPN512Form &form = *KardimoPN512Form;
        QVERIFY(!form.KonfiguraceOK);
        // The configuration must equal a value-initialised TKardimoPN512, so every field of it
        // starts at its default.
        QVERIFY(form.Konfigurace == TKardimoPN512{});
        QCOMPARE(form.IDZarizeni, 0);
        QCOMPARE(form.UrovenPristupu, 0);
        QVERIFY(form.PosledniHeslo.isEmpty());
        QVERIFY(form.NazvyPortu.isEmpty());
        QCOMPARE(form.PrikazAdresa, 0);
        QCOMPARE(form.PrikazKod, 0);
        // The three byte arrays must hold nothing but zeros at start-up. An empty array would also
        // pass these checks.
        QVERIFY(std::all_of(form.ZaznamCipu.begin(), form.ZaznamCipu.end(), [](uint8_t b) { return b == 0; }));
        QVERIFY(std::all_of(form.ParametryCipu.begin(), form.ParametryCipu.end(), [](uint8_t b) { return b == 0; }));
        QVERIFY(std::all_of(form.KlicRelace.begin(), form.KlicRelace.end(), [](uint8_t b) { return b == 0; }));
    }

    // The controls that the configuration file stores, page by page in the order of the form.
    void pageControlsInFormOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("Sériový port") << "SeriovyPortSheet" << QStringList{"DeviceSelect"};
        QTest::newRow("Konfigurace")
            << "KonfiguraceSheet"
            << QStringList{
                   "IDEdit",         "OznamovatEdit",   "TypOznameniCB",  "ZpravaZJednotkyCB", "CasReleEdit",
                   "PristupZamkuCB", "HlasitostEdit",   "AutoBeepEdit",   "NahradaCB",         "ZmenaDelkyEdit",
                   "SifrovaniCB",    "UsporadaniEdit",  "sndOpenEdit",    "sndDeniedEdit",     "sndAutoOpenEdit",
                   "DefaultLEDCB",   "OdeslatIDCB",     "OdeslatJmenoCB", "HesloEdit",         "PopisEdit",
                   "ZmenaLEDEdit",   "OdeslatIDNameCB", "OverovatIDCB",   "OvereniOteviraCB",  "PovolitHavarieCB"};
        // The opening page lists ZarizeniEdit1 to ZarizeniEdit8, then PrikazCB1 to PrikazCB8, then
        // five more fields: 21 names in all.
        QStringList opening;
        for (int k = 1; k <= 8; ++k)
            opening << QStringLiteral("ZarizeniEdit%1").arg(k);
        for (int k = 1; k <= 8; ++k)
            opening << QStringLiteral("PrikazCB%1").arg(k);
        opening << "ZpravaOtevreniEdit"
                << "ZpravaZavreniEdit"
                << "OpenByteIDEdit"
                << "OpenByteValueEdit"
                << "SifrovaneOtevreniEdit";
        QTest::newRow("Otevírání") << "OteviraniSheet" << opening;
        QTest::newRow("Porovnávání") << "PorovnavaniSheet"
                                     << QStringList{
                                            "CardAddressEdit",        "DesfireAppIDEdit",    "DesfireFileNoEdit",
                                            "AuthenticationSchemeCB", "AuthenticationKeyCB", "KeyNoEdit",
                                            "DelkaDatEdit",           "CardKeyMemo",         "CardKeyType",
                                            "PevnaCastMemo",          "PevnaCastType",       "O_CisloEdit",
                                            "JednoduchyCipCB"};
        QTest::newRow("Přístupový čip") << "CipSheet"
                                        << QStringList{"PevnaCipMemo",
                                                       "PevnaCipGroup",
                                                       "RozsahOdEdit",
                                                       "RozsahDoEdit",
                                                       "PovoleneDnyEdit",
                                                       "OdHodEdit",
                                                       "OdMinEdit",
                                                       "DoHodEdit",
                                                       "DoMinEdit",
                                                       "JmenoUzivateleEdit",
                                                       "CipKlicMemo",
                                                       "CipKlicGroup",
                                                       "AppKlicMemo",
                                                       "AppKlicGroup",
                                                       "NovyKlicMemo",
                                                       "NovyKlicGroup",
                                                       "CisloAplikaceEdit",
                                                       "AuthenticationSchemeCipCB",
                                                       "AuthenticationKeyCipCB",
                                                       "FileCipEdit",
                                                       "KeyCipEdit",
                                                       "PocetKlicuCipEdit",
                                                       "AuthenticationKeyNewCB",
                                                       "VytvoritAplikaciCB",
                                                       "VytvoritSouborCB",
                                                       "ZmenitKlicCB",
                                                       "CipAddressEdit",
                                                       "TypCipuCB",
                                                       "MeneneCisloKliceEdit"};
        QTest::newRow("Jednoduchý čip") << "JednoduchyCipSheet" << QStringList{"PridatDoSeznamuCB", "JCCardNameEdit"};
        // The commands page has no direct child of the five kinds counted in
        // pageControlsInFormOrder, so it expects an empty list.
        QTest::newRow("Příkazy čipu") << "PrikazyCipuSheet" << QStringList{};
    }

    void pageControlsInFormOrder()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, controls);
        AppFixture app;
        QWidget *sheet = KardimoPN512Form->findChild<QWidget *>(page);
        QVERIFY(sheet);
        QStringList found;
        // children() returns only the page's direct children, in the order they were added.
        // Controls placed inside a group box are therefore not listed. That is why Cfg0CB to
        // Cfg3CB are missing from the CipSheet row and are checked separately in
        // keyParameterBoxesSitInTheirGroup.
        for (QObject *child : sheet->children()) {
            // Only line edits, combo boxes, check boxes, plain text edits and RadioGroups count.
            // Labels, buttons and group boxes on the page are skipped.
            if (qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child) ||
                qobject_cast<QCheckBox *>(child) || qobject_cast<QPlainTextEdit *>(child) ||
                qobject_cast<RadioGroup *>(child))
                found << child->objectName();
        }
        // The lists are compared in order, so moving a control within its page fails just as
        // removing one does.
        QCOMPARE(found, controls);
    }

    void keyParameterBoxesSitInTheirGroup()
    {
        AppFixture app;
        for (const char *name : {"Cfg3CB", "Cfg2CB", "Cfg1CB", "Cfg0CB"}) {
            QWidget *box = control<QCheckBox>(name);
            // Each box's parent must be a group box with this title, and that group's parent must
            // be CipSheet: exactly one level below the page.
            QCOMPARE(qobject_cast<QGroupBox *>(box->parentWidget())->title(), QStringLiteral("Parametry klíče"));
            QCOMPARE(box->parentWidget()->parentWidget(), control<QWidget>("CipSheet"));
        }
    }

    void serialPortPage()
    {
        AppFixture app;
        QCOMPARE(control<QWidget>("Label56")->geometry(), QRect(24, 32, 91, 23));
        QCOMPARE(control<QComboBox>("DeviceSelect")->geometry(), QRect(16, 56, 272, 35));
        QVERIFY(control<QComboBox>("DeviceSelect")->isEditable());
        // Only the position of the info label is compared, not its size.
        QCOMPARE(control<QWidget>("InfoLabel")->pos(), QPoint(24, 120));
        QCOMPARE(control<QLabel>("InfoLabel")->text(), QStringLiteral("Hardware: nepřipojen"));
        QCOMPARE(control<QPushButton>("RefreshUARTBtn")->geometry(), QRect(328, 40, 128, 56));
        QCOMPARE(control<QPushButton>("RefreshUARTBtn")->text(), QStringLiteral("Obnovit"));
    }

    void comboItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("editable");
        // The third column records whether the user may type into the combo box. Of the rows here,
        // only TypCipuCB is not editable.
        QTest::newRow("TypOznameniCB") << "TypOznameniCB" << QStringList{"ID", "Heslo", "Data", "Ověření"} << true;
        QTest::newRow("ZpravaZJednotkyCB")
            << "ZpravaZJednotkyCB" << QStringList{"Karta", "Globální karta", "Data pro potvrzení"} << true;
        QTest::newRow("PristupZamkuCB") << "PristupZamkuCB" << QStringList{"Úplný", "Šifrování HKX"} << true;
        QTest::newRow("SifrovaniCB") << "SifrovaniCB" << QStringList{"Žádné", "Jednoduché HKX", "Dvojité HKX"} << true;
        QTest::newRow("AuthenticationSchemeCB")
            << "AuthenticationSchemeCB" << QStringList{"Základní", "ISO", "AES"} << true;
        QTest::newRow("AuthenticationKeyCB")
            << "AuthenticationKeyCB" << QStringList{"DES", "3DES", "3K3DES", "AES"} << true;
        QTest::newRow("AuthenticationSchemeCipCB")
            << "AuthenticationSchemeCipCB" << QStringList{"Základní", "ISO", "AES"} << true;
        QTest::newRow("AuthenticationKeyCipCB")
            << "AuthenticationKeyCipCB" << QStringList{"DES", "3DES", "3K3DES", "AES"} << true;
        QTest::newRow("AuthenticationKeyNewCB")
            << "AuthenticationKeyNewCB" << QStringList{"DES", "3DES", "3K3DES", "AES"} << true;
        QTest::newRow("TypCipuCB") << "TypCipuCB" << QStringList{"Mifare", "Desfire"} << false;
        const QStringList commands{"Byte",          "Zpráva",        "brControl (1)", "brControl (2)", "brControl (3)",
                                   "brControl (4)", "brControl (5)", "psOpen",        "cmdOpen",       "cmdCodeOK"};
        // The eight command combos on the opening page share one list of ten entries, so each gets
        // its own row named PrikazCB1 to PrikazCB8.
        for (int k = 1; k <= 8; ++k)
            QTest::newRow(qPrintable(QStringLiteral("PrikazCB%1").arg(k)))
                << QStringLiteral("PrikazCB%1").arg(k) << commands << true;
    }

    void comboItems()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QFETCH(bool, editable);
        AppFixture app;
        auto *combo = KardimoPN512Form->findChild<QComboBox *>(name);
        QVERIFY(combo);
        QStringList found;
        for (int i = 0; i < combo->count(); ++i)
            found << combo->itemText(i);
        QCOMPARE(found, items);
        QCOMPARE(combo->isEditable(), editable);
    }

    void cardTypeReplacementListsTheCardTypes()
    {
        AppFixture app;
        auto *combo = control<QComboBox>("NahradaCB");
        // Seventeen entries are expected; only indices 1, 6, 9, 14 and 16 are compared by text.
        QCOMPARE(combo->count(), 17);
        QCOMPARE(combo->itemText(1), QStringLiteral("MiFare 1k"));
        QCOMPARE(combo->itemText(6), QStringLiteral("DesFire"));
        QCOMPARE(combo->itemText(9), QStringLiteral("Jiná MiFare"));
        QCOMPARE(combo->itemText(14), QStringLiteral("iButton"));
        QCOMPARE(combo->itemText(16), QStringLiteral("Neznámý"));
        // For DefaultLEDCB only the number of entries is checked, not their texts.
        QCOMPARE(control<QComboBox>("DefaultLEDCB")->count(), 4);
    }

    void textHexGroups()
    {
        AppFixture app;
        // findChildren searches the whole form, so groups on any page are collected. The names are
        // sorted before comparing, so the order in which the groups were created does not matter;
        // exactly six must exist.
        const QList<RadioGroup *> groups = KardimoPN512Form->findChildren<RadioGroup *>();
        QStringList names;
        for (RadioGroup *group : groups) {
            names << group->objectName();
            QVERIFY(group->title().isEmpty());
            // Each group offers the same two choices and starts on the first one, index 0.
            QCOMPARE(group->items(), (QStringList{"Text", "Hex"}));
            QCOMPARE(group->itemIndex(), 0);
        }
        names.sort();
        QCOMPARE(names, (QStringList{"AppKlicGroup", "CardKeyType", "CipKlicGroup", "NovyKlicGroup", "PevnaCastType",
                                     "PevnaCipGroup"}));
#ifndef _WIN32
        // Only the Windows build moves caption-less groups.
        QCOMPARE(control<RadioGroup>("CardKeyType")->geometry(), QRect(556, 68, 74, 62));
#endif
    }

    void commandBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("picture");
        // Every command button is 33 pixels high, so the row helper fixes the height. A picture is
        // expected unless the last argument says otherwise, and only PorvovnavaniCipBtn passes
        // false.
        auto row = [](const char *name, int x, int y, int w, const char *caption, const char *hint,
                      bool picture = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QRect(x, y, w, 33) << QString::fromUtf8(caption)
                                << QString::fromUtf8(hint) << picture;
        };
        // The buttons sit in two rows 48 pixels apart, at y 568 and 616, with 8-pixel gaps. For
        // example, OpenButton spans x 8 to 104, so SaveButton starts at 104 + 8 = 112; HelpButton
        // ends at 424 + 160 = 584, so the next button starts at 592.
        row("OpenButton", 8, 568, 96, "Otevřít", "");
        row("SaveButton", 112, 568, 96, "Uložit", "");
        row("ReadButton", 216, 568, 96, "Přečíst", "");
        row("WriteButton", 320, 568, 96, "Zapsat", "");
        row("HelpButton", 424, 568, 160, "Nápověda", "");
        row("PorvovnavaniCipBtn", 592, 568, 160, "Porovnávání - čip",
            "Nahraje do parametrů přistupového čipu data z porovnávání a naopak podle vybrané záložky", false);
        row("VytvoritZaznamBtn", 760, 568, 128, "Záznam", "Vytvoří záznam na čipu");
        row("PruvodceBtn", 896, 568, 104, "Průvodce", "Průvodce vytvořením záznamu na čipu");
        row("ZmenitButton", 8, 616, 200, "Zkontrolovat", "");
        row("ExistButton", 216, 616, 96, "Existuje", "Zjistí verzi zařízení");
        row("PristupBtn", 320, 616, 96, "Přístup",
            "Při zapomenutí hesla a šifrovací tabulky zjedná přístup do čtečky a vymaže šifrovací tabulku. Je nutná HW "
            "propojka a přístup k rozhraní.");
        row("LoadSTBtn", 424, 616, 160, "Šifrovací tabulka", "Načíst šifrovací tabulku");
        row("SaveSTBtn", 592, 616, 160, "Uložit š. tabulku", "Uložit šifrovací tabulku");
        row("PrecistCipBtn", 760, 616, 128, "Přečíst čip",
            "Přečte data z čipu, je nutno mít nastaven přístupový klíč k aplikaci a parametry souboru");
        row("ServisBtn", 896, 616, 104, "Servis", "");
    }

    void commandBar()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, picture);
        AppFixture app;
        auto *button = KardimoPN512Form->findChild<QPushButton *>(name);
        QVERIFY(button);
        // The buttons are children of the window itself, not of a page. That keeps them visible
        // below the tab widget whichever page is current.
        QCOMPARE(button->parentWidget(), KardimoPN512Form);
        QCOMPARE(button->geometry(), geometry);
        QCOMPARE(button->text(), caption);
        // A row with an empty hint requires the button to have no tooltip at all.
        QCOMPARE(button->toolTip(), hint);
        // This compares whether an icon is set, not which icon.
        QCOMPARE(!button->icon().isNull(), picture);
    }

    void commandBarTabOrder()
    {
        AppFixture app;
        const QStringList order{"PageControl1", "OpenButton",   "SaveButton",         "ReadButton",
                                "WriteButton",  "HelpButton",   "PorvovnavaniCipBtn", "VytvoritZaznamBtn",
                                "PruvodceBtn",  "ZmenitButton", "ExistButton",        "PristupBtn",
                                "LoadSTBtn",    "SaveSTBtn",    "PrecistCipBtn",      "ServisBtn"};
        QStringList seen;
        // The walk starts at the tab widget and follows nextInFocusChain until it comes back
        // there. Qt's focus chain is circular, so the loop ends after one full round.
        QWidget *w = KardimoPN512Form->ui->PageControl1;
        do {
            // Focusable controls inside the pages are interleaved with the buttons in the chain.
            // The walk ignores them and records only the first visit of each listed name, so the
            // test checks the relative order of the tab widget and the sixteen buttons.
            if (order.contains(w->objectName()) && !seen.contains(w->objectName()))
                seen << w->objectName();
            w = w->nextInFocusChain();
        } while (w != KardimoPN512Form->ui->PageControl1);
        QCOMPARE(seen, order);
    }

    void dialogsTimersAndPopup()
    {
        AppFixture app;
        const TKardimoPN512Form &form = *KardimoPN512Form;
        struct Expected
        {
            platform::FileDialog *dialog;
            const char *title, *ext, *filter;
            platform::FileDialog::Kind kind;
        };
        using K = platform::FileDialog::Kind;
        // Each filter is written as description, a bar, then the pattern.
        const Expected dialogs[] = {
            {form.OpenDialog1, "", ".Kardimo", "Soubory čtečky|*.Kardimo", K::Open},
            {form.SaveDialog1, "", ".Kardimo", "Soubory čtečky|*.Kardimo", K::Save},
            {form.OpenDialog2, "Načíst šifrovací tabulku", ".CodeTable", "Šifrovací tabulka|*.CodeTable", K::Open},
            {form.SaveDialog2, "Uložit šifrovací tabulku", ".CodeTable", "Šifrovací tabulka|*.CodeTable", K::Save},
            {form.OpenDialog3, "Načíst jména povolení", ".txt", "Textový soubor|*.txt", K::Open},
            {form.SaveDialog3, "Uložit jména povolení", ".txt", "Textový soubor|*.txt", K::Save}};
        for (const Expected &e : dialogs) {
            QCOMPARE(e.dialog->Title, QString::fromUtf8(e.title));
            QCOMPARE(e.dialog->DefaultExt, QString::fromUtf8(e.ext));
            QCOMPARE(e.dialog->Filter, QString::fromUtf8(e.filter));
            QCOMPARE(e.dialog->kind(), e.kind);
            // Both flags are required on every one of the six dialogs, the Open ones and the Save
            // ones alike.
            QVERIFY(e.dialog->OverwritePrompt);
            QVERIFY(e.dialog->FileMustExist);
        }
        QVERIFY(!form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 200);
        QVERIFY(!form.Timer2->isActive());
        QCOMPARE(form.Timer2->interval(), 200);
        // Right after construction the two 200 ms timers are stopped, but the device-list timer is
        // already running with a one-second interval.
        QVERIFY(form.DeviceListTimer->isActive());
        QCOMPARE(form.DeviceListTimer->interval(), 1000);
        const QList<QAction *> items = form.PopupMenu1->actions();
        QCOMPARE(items.size(), 2);
        // The popup holds exactly two actions, in this order, and they must be the very objects
        // exposed as members of the form.
        QCOMPARE(items[0], form.ZrusitVechnaPovoleniMI);
        QCOMPARE(items[0]->text(), QStringLiteral("Zrušit vše"));
        QCOMPARE(items[1], form.PovolitVsechnaPovoleniMI);
        QCOMPARE(items[1]->text(), QStringLiteral("Povolit vše"));
    }

    void popupRemembersItsGrid()
    {
        AppFixture app;
        // The form is shown, and the test waits until it is exposed before the popup is requested.
        KardimoPN512Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(KardimoPN512Form));
        KardimoPN512Form->ui->PageControl1->setCurrentWidget(KardimoPN512Form->ui->CipSheet);
        // The signal is emitted directly instead of simulating a right click. PopupComponent is
        // compared straight after the emit, so the handler is expected to have stored the grid by
        // the time emit returns.
        emit KardimoPN512Form->ui->MaskaSG->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(KardimoPN512Form->PopupComponent, KardimoPN512Form->ui->MaskaSG);
        // QTRY_VERIFY keeps processing events and retries until the menu is visible or Qt Test's
        // default timeout ends.
        QTRY_VERIFY(KardimoPN512Form->PopupMenu1->isVisible());
        // The menu is hidden here rather than left open when the test ends.
        KardimoPN512Form->PopupMenu1->hide();
    }

    void closingEndsTheProgramAndShowsNothing()
    {
        AppFixture app;
        KardimoPN512Form->show();
        // The spy counts emissions of Closed. Exactly one is expected from a single close().
        QSignalSpy closed(KardimoPN512Form, &TKardimoPN512Form::Closed);
        QCOMPARE(SERIALUSB, NO_PORT);
        // close() returns true only when the close event is accepted, so the window must not
        // refuse to close.
        QVERIFY(KardimoPN512Form->close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(SERIALUSB, NO_PORT);
        // Closing with no port open must not raise any message box.
        QVERIFY(app.boxes.isEmpty());
    }

    void closingClosesTheOpenPort()
    {
        // The simulator is declared before the fixture, so it is destroyed after it. The reader
        // therefore stays available while the fixture is torn down.
        ReaderSim sim;
        QVERIFY(sim.start());
        AppFixture app;
        // A negative result from openSimulatorPort means the port did not open, which would make
        // the rest of the test meaningless.
        QVERIFY(openSimulatorPort(sim) >= 0);
        KardimoPN512Form->show();
        QVERIFY(KardimoPN512Form->close());
        // After close, SERIALUSB holds NO_PORT again, which shows the window closed the port it
        // found open.
        QCOMPARE(SERIALUSB, NO_PORT);
        QVERIFY(app.boxes.isEmpty());
    }

    void linkReachesTheWindows()
    {
        AppFixture app;
        // The link's progress pointer must be the progress window itself, seen through its
        // TFlashProgress type.
        QCOMPARE(FlashProgress, static_cast<TFlashProgress *>(ProgressForm));
        QVERIFY(ProcessMessagesHook);
        MessageBoxHook(TLinkMessageType::Error, "Zařízení s číslem 1 neodpovídá");
        MessageBoxHook(TLinkMessageType::Information, "Zařízení nalezeno");
        QCOMPARE(app.boxes.size(), 2);
        // An error from the link becomes an error box with only an Abort button. The information
        // message becomes an information box with OK.
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        QCOMPARE(app.boxes[0].text, QStringLiteral("Zařízení s číslem 1 neodpovídá"));
        QCOMPARE(app.boxes[1].type, platform::MsgDlgType::Information);
        QCOMPARE(app.boxes[1].buttons, platform::MsgDlgButtons(platform::mbOK));
        // The waits of the link let the windows work: a queued call runs inside the hook.
        bool ran = false;
        // A zero-interval single shot runs only when pending events are processed, so ran becomes
        // true only if the hook does that.
        QTimer::singleShot(0, [&] { ran = true; });
        ProcessMessagesHook();
        QVERIFY(ran);
    }

    void servisDoesNothing()
    {
        AppFixture app;
        KardimoPN512Form->show();
        QTest::mouseClick(control<QPushButton>("ServisBtn"), Qt::LeftButton);
        // After the click, no message box is raised, the form stays enabled and no progress window
        // appears.
        QVERIFY(app.boxes.isEmpty());
        QVERIFY(KardimoPN512Form->isEnabled());
        QVERIFY(!ProgressForm->isVisible());
    }

    // With Qt's Czech catalogue the standard dialogs speak Czech like the program's own windows. (Last:
    // the catalogue stays installed.)
    void fileDialogsSpeakCzech()
    {
        // The catalogue must install successfully before the windows are built; otherwise the
        // dialog would keep its English texts.
        QVERIFY(InstallQtCzechTranslation());
        AppFixture app;
        KardimoPN512Form->show();
        QStringList buttons;
        QStringList labels;
        // The single shot is queued before Execute opens the modal dialog, so it fires inside the
        // dialog's own event loop. At that point the active modal widget is the file dialog, whose
        // button and label texts are collected before it is rejected.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (const QPushButton *button : dialog->findChildren<QPushButton *>())
                buttons << button->text();
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                labels << label->text();
            dialog->reject();
        });
        // Rejecting the dialog makes Execute return false, which is what lets the test continue.
        QVERIFY(!KardimoPN512Form->SaveDialog1->Execute(KardimoPN512Form));
        // The Save button keeps its mnemonic ampersand, so the comparison includes it.
        QVERIFY2(buttons.contains(QStringLiteral("&Uložit")), qPrintable(buttons.join(u'|')));
        QVERIFY2(buttons.contains(QStringLiteral("Zrušit")), qPrintable(buttons.join(u'|')));
        // These checks require the English texts to be absent, not merely the Czech ones to be
        // present.
        QVERIFY2(!buttons.contains(QStringLiteral("Cancel")), qPrintable(buttons.join(u'|')));
        QVERIFY2(!labels.contains(QStringLiteral("File &name:")), qPrintable(labels.join(u'|')));
        QVERIFY2(!labels.contains(QStringLiteral("Look in:")), qPrintable(labels.join(u'|')));
    }
};

// QTEST_MAIN creates the application object and runs the slots. Including the moc output is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
