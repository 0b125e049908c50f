// The card wizard's pages: the ways forward and back for both chip types, each page's checks with their
// messages, the values the pages store, the small handlers, and the hand-over from and to the main window.

#include "ChipTestSupport.h"
#include "app/windows/VyberDnuUnit.h"
#include "app/wizard/Zalvirek.h"
#include "ui_Zalvirek.h"

#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

namespace {

using Ui::TPruvodceVytvorenimKartyForm;

// Every helper and test reaches the wizard's controls through this generated UI, so the global
// PruvodceVytvorenimKartyForm must already exist when it is called.
TPruvodceVytvorenimKartyForm *wui()
{
    return PruvodceVytvorenimKartyForm->ui;
}

// Pages are identified by their object names, such as "OmezeniSheet", because those stay fixed
// while the tab captions are the Czech texts checked in theWindow.
QString pageName()
{
    return wui()->PageControl1->currentWidget()->objectName();
}

// The pages' fields with values every check accepts.
void fillValidFields()
{
    // Each value sits at or inside what its check accepts. Application number 1 is the lowest that
    // passes, since 0 is refused. Hours run 0 to 23, minutes 0 to 59, the range is 0 to 65535 and
    // the days are digits 1 to 7. A failedCheck row can then change one field and see only that
    // field's message.
    TPruvodceVytvorenimKartyForm *w = wui();
    w->CisloAplikaceEdit->setText(QStringLiteral("1"));
    w->OdHodEdit->setText(QStringLiteral("0"));
    w->OdMinEdit->setText(QStringLiteral("0"));
    w->DoHodEdit->setText(QStringLiteral("23"));
    w->DoMinEdit->setText(QStringLiteral("59"));
    w->RozsahOdEdit->setText(QStringLiteral("0"));
    w->RozsahDoEdit->setText(QStringLiteral("65535"));
    w->PovoleneDnyEdit->setText(QStringLiteral("1234567"));
}

// Focus checks such as failedCheck's hasFocus need the wizard to be the active window. A failed
// QVERIFY here returns only from this helper, not from the calling test.
void showWizard()
{
    PruvodceVytvorenimKartyForm->show();
    PruvodceVytvorenimKartyForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(PruvodceVytvorenimKartyForm));
}

// The page is set directly, so no page check runs and no message box can appear. Tests use this to
// start on any page.
void setPage(const QString &name)
{
    wui()->PageControl1->setCurrentWidget(wui()->PageControl1->findChild<QWidget *>(name));
}

// The mouse click lands on the centre of the tab's rectangle on the real tab bar, so the wizard
// sees a user's tab change. tabClicks shows that the wizard treats such a click differently from a
// page set by its own handlers.
void clickTab(const QString &name)
{
    QTabWidget *pages = wui()->PageControl1;
    const int index = pages->indexOf(pages->findChild<QWidget *>(name));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
}

// Copies all 24 bytes of a stored key field into a QByteArray, so QCOMPARE can compare and print
// it. Example: the text key "abc" stored in a field compares equal to padded("abc").
QByteArray bytesOf(const std::array<uint8_t, 24> &field)
{
    return QByteArray(reinterpret_cast<const char *>(field.data()), qsizetype(field.size()));
}

// Zero-fills to the 24-byte width of the wizard's key fields. Example: "abc" gives 3 bytes
// followed by 21 zero bytes. It expects a head of at most 24 bytes.
QByteArray padded(const QByteArray &head)
{
    return head + QByteArray(24 - head.size(), '\0');
}

} // namespace

// Drives the wizard on its own, without the main window. Each test gets a new AppFixture from
// init. app->boxes records every message box the wizard shows, with its text, type and buttons.
class TestWizardPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> app;

private slots:
    // The fixture comes first and the valid field values second, so each test starts from pages
    // whose checks all pass.
    void init()
    {
        app = std::make_unique<AppFixture>();
        fillValidFields();
    }
    // Dropping the fixture after each test keeps one test's stored keys, pages and boxes out of
    // the next.
    void cleanup() { app.reset(); }

    // Checks the state before any input: title, size, the ten page captions in tab order, MIFARE
    // chosen, "Další" enabled, the detection timer stopped with a one-second interval, and both
    // result labels hidden.
    void theWindow()
    {
        QCOMPARE(PruvodceVytvorenimKartyForm->windowTitle(), QStringLiteral("Průvodce vytvořením karty"));
        QCOMPARE(PruvodceVytvorenimKartyForm->size(), QSize(535, 344));
        QStringList captions;
        for (int i = 0; i < wui()->PageControl1->count(); ++i)
            captions << wui()->PageControl1->tabText(i);
        QCOMPARE(captions,
                 (QStringList{"Typ čipu", "Klíč k čipu", "Klíč k aplikaci", "Nový klíč k aplikaci", "Pevná část",
                              "Omezení", "Povolení", "Klíč čipu", "Jméno nositele", "Vytvoření"}));
        // The wizard's grid has 121 rows. differentGridsKeepTheWizardClosed shows that a
        // main-window grid with another row count keeps the wizard from opening.
        QCOMPARE(wui()->MaskaSG->RowCount(), 121);
        QVERIFY(wui()->TypMifareRB->isChecked());
        QVERIFY(wui()->DalsiBtn->isEnabled());
        QVERIFY(!PruvodceVytvorenimKartyForm->Timer1->isActive());
        QCOMPARE(PruvodceVytvorenimKartyForm->Timer1->interval(), 1000);
        QVERIFY(wui()->KlicZmenenLabel->isHidden());
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QVERIFY(wui()->ZmenitKlicCB->isChecked());
        QVERIFY(!wui()->PridatDoSeznamuCB->isChecked());
    }

    // Each list holds the page reached after each click, starting from the first page. MIFARE's
    // way forward skips KlicCipuSheet and NovyKlicKartySheet, so it takes 7 clicks against
    // DESFire's 9. MIFARE's way back passes KlicCipuSheet but not KlicAplikaceSheet.
    void forwardAndBack_data()
    {
        QTest::addColumn<bool>("desfire");
        QTest::addColumn<QStringList>("forward");
        QTest::addColumn<QStringList>("back");
        QTest::newRow("MIFARE") << false << QStringList{"KlicAplikaceSheet", "NovyKlicAppSheet", "PevnaCastSheet",
                                                        "OmezeniSheet",      "PovoleniSheet",    "JmenoSheet",
                                                        "VytvoreniSheet"}
                                << QStringList{"JmenoSheet",       "PovoleniSheet", "OmezeniSheet", "PevnaCastSheet",
                                               "NovyKlicAppSheet", "KlicCipuSheet", "TypCipuSheet"};
        QTest::newRow("DESFire") << true << QStringList{"KlicCipuSheet",      "KlicAplikaceSheet", "NovyKlicAppSheet",
                                                        "PevnaCastSheet",     "OmezeniSheet",      "PovoleniSheet",
                                                        "NovyKlicKartySheet", "JmenoSheet",        "VytvoreniSheet"}
                                 << QStringList{"JmenoSheet",        "NovyKlicKartySheet", "PovoleniSheet",
                                                "OmezeniSheet",      "PevnaCastSheet",     "NovyKlicAppSheet",
                                                "KlicAplikaceSheet", "KlicCipuSheet",      "TypCipuSheet"};
    }
    // Walks the whole way forward with "Další" and the whole way back with "Zpět". The values from
    // fillValidFields let every check pass, so no box may appear.
    void forwardAndBack()
    {
        QFETCH(bool, desfire);
        QFETCH(QStringList, forward);
        QFETCH(QStringList, back);
        (desfire ? wui()->TypDesfireRB : wui()->TypMifareRB)->setChecked(true);

        QStringList went;
        for (int i = 0; i < forward.size(); ++i) {
            // DosazenKonec must stay false until the final click reaches "Vytvoření".
            QVERIFY(!PruvodceVytvorenimKartyForm->DosazenKonec);
            wui()->DalsiBtn->click();
            went << pageName();
        }
        QCOMPARE(went, forward);
        QVERIFY(PruvodceVytvorenimKartyForm->DosazenKonec);
        // The last page leads nowhere: "Další" is off there and on again one page back.
        QVERIFY(!wui()->DalsiBtn->isEnabled());
        // A disabled button's click() does nothing, so the page must stay on the last one.
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("VytvoreniSheet"));

        went.clear();
        // Each step back must leave "Další" enabled again, even on the first step away from the
        // last page.
        for (int i = 0; i < back.size(); ++i) {
            wui()->ZpetBtn->click();
            QVERIFY(wui()->DalsiBtn->isEnabled());
            went << pageName();
        }
        QCOMPARE(went, back);
        // The back list ends on the first page. One more "Zpět" must keep it there.
        wui()->ZpetBtn->click();
        QCOMPARE(pageName(), QStringLiteral("TypCipuSheet"));
        // No box at all confirms that the default-filled pages passed every check both ways.
        QVERIFY(app->boxes.isEmpty());
    }

    // MIFARE's way back leads through the card key's page; "Další" there goes on as for DESFire.
    void mifareBackThroughTheCardKey()
    {
        // NovyKlicAppSheet is set directly because MIFARE's forward path never passes
        // KlicCipuSheet. Going back from it is the only way to reach that page.
        setPage("NovyKlicAppSheet");
        wui()->ZpetBtn->click();
        QCOMPARE(pageName(), QStringLiteral("KlicCipuSheet"));
        wui()->CipKlicMemo->setPlainText(QStringLiteral("abc"));
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("KlicAplikaceSheet"));
        // The memo is in its text mode, so the three characters are stored as three bytes and the
        // rest of the field stays zero.
        QCOMPARE(bytesOf(PruvodceVytvorenimKartyForm->KlicKarty), padded("abc"));
    }

    // Each row names the page, the control to spoil, its input value and the expected error text.
    // hexMode is the index set on the memo's radio group (0 text, 1 hex). It is -1 for line edits,
    // where it is not used.
    void failedCheck_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("hexMode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Twenty-five hexadecimal bytes, one more than the 24-byte key fields hold.
        const QString hex25 = QString("AB ").repeated(25);
        QTest::newRow("card key, 25 hexadecimal bytes")
            << "KlicCipuSheet"
            << "CipKlicMemo" << 1 << hex25 << "Chyba - Přístupový klíč ke kartě (délka)";
        QTest::newRow("application key, 25 bytes of text")
            << "KlicAplikaceSheet"
            << "AppKlicMemo" << 0 << QString(25, 'x') << "Chyba - Přístupový klíč k aplikaci (délka)";
        QTest::newRow("application key, not hexadecimal") << "KlicAplikaceSheet"
                                                          << "AppKlicMemo" << 1 << "GG"
                                                          << "Chyba - Přístupový klíč k aplikaci (hex)";
        // 16777216 is one above 16777215, the largest 24-bit value and the top of the accepted
        // range.
        QTest::newRow("application number 16777216") << "KlicAplikaceSheet"
                                                     << "CisloAplikaceEdit" << -1 << "16777216"
                                                     << "Chyba - Číslo aplikace (1-16777215)";
        QTest::newRow("application number -1") << "KlicAplikaceSheet"
                                               << "CisloAplikaceEdit" << -1 << "-1"
                                               << "Chyba - Číslo aplikace (1-16777215)";
        // As the chip page refuses it: no reader configuration can name application 0.
        QTest::newRow("application number 0") << "KlicAplikaceSheet"
                                              << "CisloAplikaceEdit" << -1 << "0"
                                              << "Chyba - Číslo aplikace (1-16777215)";
        QTest::newRow("new application key, 25 bytes")
            << "NovyKlicAppSheet"
            << "NovyKlicMemo" << 0 << QString(25, 'k') << "Chyba - Nový klíč k aplikaci (délka)";
        QTest::newRow("fixed part, 25 bytes")
            << "PevnaCastSheet"
            << "PevnaCipMemo" << 0 << QString(25, 'p') << "Chyba - Pevná část (délka)";
        // 25 is refused, while 24 passes (see limitsThatPass). The hour range is therefore 0 to
        // 24, not 0 to 23.
        QTest::newRow("from hour 25") << "OmezeniSheet"
                                      << "OdHodEdit" << -1 << "25"
                                      << "Chyba - Časové omezení vstupu od (hodin) (0-24)";
        QTest::newRow("from minute 60") << "OmezeniSheet"
                                        << "OdMinEdit" << -1 << "60"
                                        << "Chyba - Časové omezení vstupu od (minut) (0-59)";
        // Empty text is refused with the same range message as an out-of-range number.
        QTest::newRow("to hour empty") << "OmezeniSheet"
                                       << "DoHodEdit" << -1 << ""
                                       << "Chyba - Časové omezení vstupu do (hodin) (0-24)";
        QTest::newRow("to minute 60") << "OmezeniSheet"
                                      << "DoMinEdit" << -1 << "60"
                                      << "Chyba - Časové omezení vstupu do (minut) (0-59)";
        QTest::newRow("range from 65536") << "OmezeniSheet"
                                          << "RozsahOdEdit" << -1 << "65536"
                                          << "Chyba - Rozsah od (0-65535)";
        // Text that is not a number gets the same message as a number outside 0 to 65535.
        QTest::newRow("range to x") << "OmezeniSheet"
                                    << "RozsahDoEdit" << -1 << "x"
                                    << "Chyba - Rozsah do (0-65535)";
        QTest::newRow("new card key, 25 hexadecimal bytes")
            << "NovyKlicKartySheet"
            << "NovyKlicKartyMemo" << 1 << hex25 << "Chyba - Nový klíč k čipu (délka)";
    }
    // DESFire is chosen so that each length check gives its plain "(délka)" message. With MIFARE,
    // the new application key's check gives the 6-or-12-byte message instead (see
    // mifareNewKeyLengths).
    void failedCheck()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(int, hexMode);
        QFETCH(QString, value);
        QFETCH(QString, message);
        wui()->TypDesfireRB->setChecked(true);
        // The window must be active, or the check at the end cannot see the focus go to the
        // spoiled control.
        showWizard();
        setPage(page);
        QWidget *widget = PruvodceVytvorenimKartyForm->findChild<QWidget *>(control);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
            // The group's name is the memo's name with its trailing "Memo" replaced by "Group", so
            // "AppKlicMemo" gives "AppKlicGroup".
            auto *group = PruvodceVytvorenimKartyForm->findChild<RadioGroup *>(control.chopped(4) + "Group");
            // The mode is set before the text. Changing the mode afterwards would convert the
            // memo's contents (see groupsConvertTheirOwnMemo) and spoil the row's value.
            group->setItemIndex(hexMode);
            memo->setPlainText(value);
        } else {
            // Every non-memo control in the rows is a QLineEdit.
            qobject_cast<QLineEdit *>(widget)->setText(value);
        }
        wui()->DalsiBtn->click();
        // A failed check must show exactly one error box with only OK, stay on its page and put
        // the focus on the offending control.
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].text, message);
        QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app->boxes[0].buttons, platform::MsgDlgButtons(platform::mbOK));
        QCOMPARE(pageName(), page);
        QVERIFY(widget->hasFocus());
    }

    // The upper limits themselves pass.
    void limitsThatPass()
    {
        // Twenty-four hexadecimal bytes and application number 16777215 are each at their upper
        // limit. Both must be stored as given.
        wui()->TypDesfireRB->setChecked(true);
        setPage("KlicAplikaceSheet");
        wui()->AppKlicGroup->setItemIndex(1);
        wui()->AppKlicMemo->setPlainText(QString("0F ").repeated(24));
        wui()->CisloAplikaceEdit->setText(QStringLiteral("16777215"));
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("NovyKlicAppSheet"));
        QCOMPARE(PruvodceVytvorenimKartyForm->CisloAplikace, 16777215);
        QCOMPARE(bytesOf(PruvodceVytvorenimKartyForm->KlicAplikace), QByteArray(24, '\x0F'));

        setPage("OmezeniSheet");
        // Both hours at 24 and the minute at 59 are the top values of their checks. RozsahOd 300
        // stays below RozsahDo's 65535 from fillValidFields.
        wui()->OdHodEdit->setText(QStringLiteral("24"));
        wui()->DoHodEdit->setText(QStringLiteral("24"));
        wui()->OdMinEdit->setText(QStringLiteral("59"));
        wui()->RozsahOdEdit->setText(QStringLiteral("300"));
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("PovoleniSheet"));
        QCOMPARE(PruvodceVytvorenimKartyForm->OdHod, 24);
        QCOMPARE(PruvodceVytvorenimKartyForm->DoHod, 24);
        QCOMPARE(PruvodceVytvorenimKartyForm->OdMin, 59);
        QCOMPARE(PruvodceVytvorenimKartyForm->RozsahOd, 300);
        // RozsahDo was not touched here, so it keeps the 65535 set in init.
        QCOMPARE(PruvodceVytvorenimKartyForm->RozsahDo, 65535);
        QVERIFY(app->boxes.isEmpty());
    }

    // Digit d from 1 to 7 sets bit d−1. Example: "17" gives 0x01 | 0x40 = 0x41. A repeated digit
    // adds nothing, and other characters, including 8, 9 and 0, are ignored.
    void weekdayDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mask");
        QTest::newRow("1 and 7") << "17" << 0x41;
        QTest::newRow("1 twice") << "11" << 0x01;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("8, 9 and 0") << "890" << 0;
        QTest::newRow("all, descending, with letters") << "7x6,5 4-3 2a1" << 0x7F;
    }
    void weekdayDigits()
    {
        QFETCH(QString, text);
        QFETCH(int, mask);
        // Starting from -1 shows the value is written even when the result is 0, as in the empty
        // and "890" rows.
        PruvodceVytvorenimKartyForm->PovoleneDny = -1;
        setPage("OmezeniSheet");
        wui()->PovoleneDnyEdit->setText(text);
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("PovoleniSheet"));
        QCOMPARE(PruvodceVytvorenimKartyForm->PovoleneDny, mask);
    }

    // An empty key given as text is the MIFARE transport key; with DESFire or in Hex it stays zero.
    void emptyKeys_data()
    {
        // mode is the index set on both key groups: 0 text, 1 hex.
        QTest::addColumn<bool>("desfire");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("key");
        // Only the MIFARE text row expects the six-byte value padded with zeros. The hex row and
        // the DESFire row expect 24 zero bytes.
        QTest::newRow("MIFARE, Text") << false << 0 << padded(QByteArray(6, '\xFF'));
        QTest::newRow("MIFARE, Hex") << false << 1 << QByteArray(24, '\0');
        QTest::newRow("DESFire, Text") << true << 0 << QByteArray(24, '\0');
    }
    void emptyKeys()
    {
        QFETCH(bool, desfire);
        QFETCH(int, mode);
        QFETCH(QByteArray, key);
        (desfire ? wui()->TypDesfireRB : wui()->TypMifareRB)->setChecked(true);
        // Both fields are pre-filled with 0x55, so an expected zero result proves the empty memo
        // overwrote them.
        PruvodceVytvorenimKartyForm->KlicAplikace.fill(0x55);
        PruvodceVytvorenimKartyForm->NovyKlicAplikace.fill(0x55);
        setPage("KlicAplikaceSheet");
        wui()->AppKlicGroup->setItemIndex(mode);
        wui()->AppKlicMemo->clear();
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("NovyKlicAppSheet"));
        // Both pages are checked with empty memos in the same mode, so the application key and the
        // new application key follow the same rule.
        wui()->NovyKlicGroup->setItemIndex(mode);
        wui()->NovyKlicMemo->clear();
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("PevnaCastSheet"));
        QCOMPARE(bytesOf(PruvodceVytvorenimKartyForm->KlicAplikace), key);
        QCOMPARE(bytesOf(PruvodceVytvorenimKartyForm->NovyKlicAplikace), key);
    }

    // A MIFARE key memo is coloured as too long past 6 bytes, a DESFire one past 24, and judged again when
    // the chip type changes; "Nevím" colours nothing. The page's check stops what the colour shows too long.
    void keyMemoColours()
    {
        // Any change of the memo's Base colour from the default palette's counts as marked.
        QPlainTextEdit *memo = wui()->AppKlicMemo;
        const auto coloured = [memo] {
            return memo->palette().color(QPalette::Base) != QPalette().color(QPalette::Base);
        };
        // Seven bytes is one over MIFARE's 6, so the default MIFARE choice marks it.
        memo->setPlainText(QStringLiteral("1234567"));
        QVERIFY(coloured());
        wui()->TypDesfireRB->setChecked(true);
        // Eight bytes is within DESFire's 24.
        memo->setPlainText(QStringLiteral("12345678"));
        QVERIFY(!coloured());
        memo->setPlainText(QString(25, 'x'));
        QVERIFY(coloured());
        // "Nevím" judges nothing. The colour left by the 25-byte text stays even though 8 bytes
        // would now fit.
        wui()->NevimTypRB->setChecked(true);
        memo->setPlainText(QStringLiteral("12345678"));
        QVERIFY(coloured()); // left as it was
        // "Nevím" starts Timer1 (see chipTypeChoice). It is stopped here so the rest of the test
        // runs without it.
        PruvodceVytvorenimKartyForm->Timer1->stop();

        // The memo still holds 8 bytes. Switching type alone re-marks it: marked for MIFARE, clear
        // for DESFire.
        wui()->TypMifareRB->setChecked(true);
        QVERIFY(coloured());
        wui()->TypDesfireRB->setChecked(true);
        QVERIFY(!coloured());
        wui()->TypMifareRB->setChecked(true);
        QVERIFY(coloured());

        setPage("KlicAplikaceSheet");
        // The check refuses exactly what the colour marks: 7 bytes give one length error and the
        // page stays, while 6 bytes then pass.
        memo->setPlainText(QStringLiteral("1234567"));
        QVERIFY(coloured());
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("KlicAplikaceSheet"));
        QCOMPARE(app->boxes.size(), 1);
        QCOMPARE(app->boxes[0].text, QStringLiteral("Chyba - Přístupový klíč k aplikaci (délka)"));
        memo->setPlainText(QStringLiteral("123456"));
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("NovyKlicAppSheet"));

        // The reader's 8-byte card key does not fit a MIFARE chip's new key.
        KardimoPN512Form->ui->CardKeyType->setItemIndex(1);
        // Eight hexadecimal bytes in the reader's card key are copied into the new application
        // key's memo by the button below.
        KardimoPN512Form->ui->CardKeyMemo->setPlainText(QStringLiteral("01 02 03 04 05 06 07 08"));
        wui()->StejneJakoVeCtecceBtn->click();
        QVERIFY(wui()->NovyKlicMemo->palette().color(QPalette::Base) != QPalette().color(QPalette::Base));
        // MIFARE refuses the copied 8 bytes with the 6-or-12 message. Switching to DESFire lets
        // the same bytes through without retyping.
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("NovyKlicAppSheet"));
        QCOMPARE(app->boxes.size(), 2);
        QCOMPARE(app->boxes[1].text, QStringLiteral("Chyba - Nový klíč k aplikaci (délka 6 nebo 12 bajtů)"));
        wui()->TypDesfireRB->setChecked(true);
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("PevnaCastSheet"));
    }

    // A MIFARE chip's new application key is key A (6 bytes) or keys A and B (12 bytes); both are coloured
    // as valid and pass, every other length is marked and refused with a message. The keys the chip is
    // opened with stay at 6 bytes, and a DESFire key of any length up to 24 passes.
    void mifareNewKeyLengths_data()
    {
        QTest::addColumn<bool>("desfire");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("stored"); // empty: refused
        // Twelve bytes in hex: six for key A, then six for key B.
        const QByteArray twelve("\x01\x02\x03\x04\x05\x06\xA1\xA2\xA3\xA4\xA5\xA6", 12);
        QTest::newRow("key A, text") << false << 0 << "klicAA" << padded("klicAA");
        QTest::newRow("keys A and B, hex") << false << 1 << "01 02 03 04 05 06 A1 A2 A3 A4 A5 A6" << padded(twelve);
        // Ten characters but twelve bytes, because í and č each take two bytes in UTF-8. The row
        // therefore lands on the accepted 12-byte length.
        QTest::newRow("keys A and B, text") << false << 0 << "klíč AB  1" << padded("klíč AB  1");
        // The refused rows sit one byte on either side of 6 and 12. The 24-byte row fits the field
        // but is still refused for MIFARE.
        QTest::newRow("5 bytes") << false << 0 << "klicA" << QByteArray();
        QTest::newRow("7 bytes") << false << 1 << "01 02 03 04 05 06 07" << QByteArray();
        QTest::newRow("11 bytes") << false << 0 << "klicAAklicB" << QByteArray();
        QTest::newRow("13 bytes") << false << 1 << QString("AB ").repeated(13) << QByteArray();
        QTest::newRow("24 bytes") << false << 0 << QString(24, 'k') << QByteArray();
        QTest::newRow("DESFire, 8 bytes")
            << true << 1 << "01 02 03 04 05 06 07 08" << padded("\x01\x02\x03\x04\x05\x06\x07\x08");
    }
    // Each row either goes on to PevnaCastSheet with the stored bytes, or stays with the 6-or-12
    // message and the focus on the memo.
    void mifareNewKeyLengths()
    {
        QFETCH(bool, desfire);
        QFETCH(int, mode);
        QFETCH(QString, value);
        QFETCH(QByteArray, stored);
        // An empty stored column marks a row the check must refuse.
        const bool accepted = !stored.isEmpty();
        (desfire ? wui()->TypDesfireRB : wui()->TypMifareRB)->setChecked(true);
        showWizard();
        setPage("NovyKlicAppSheet");
        wui()->NovyKlicGroup->setItemIndex(mode);
        wui()->NovyKlicMemo->setPlainText(value);
        // The memo must keep the default colour exactly when the length is accepted, so the colour
        // and the check agree.
        QCOMPARE(wui()->NovyKlicMemo->palette().color(QPalette::Base) == QPalette().color(QPalette::Base), accepted);
        wui()->DalsiBtn->click();
        if (accepted) {
            QVERIFY(app->boxes.isEmpty());
            QCOMPARE(pageName(), QStringLiteral("PevnaCastSheet"));
            QCOMPARE(bytesOf(PruvodceVytvorenimKartyForm->NovyKlicAplikace), stored);
        } else {
            QCOMPARE(pageName(), QStringLiteral("NovyKlicAppSheet"));
            QCOMPARE(app->boxes.size(), 1);
            QCOMPARE(app->boxes[0].text, QStringLiteral("Chyba - Nový klíč k aplikaci (délka 6 nebo 12 bajtů)"));
            QCOMPARE(app->boxes[0].type, platform::MsgDlgType::Error);
            // The focus can be checked through QApplication because showWizard made the wizard the
            // active window.
            QCOMPARE(QApplication::focusWidget(), wui()->NovyKlicMemo);
        }

        // The application key the chip is opened with takes no key B.
        if (!desfire) {
            // Boxes from the first part are cleared, so the count below covers only the
            // application key's check.
            app->boxes.clear();
            setPage("KlicAplikaceSheet");
            wui()->AppKlicGroup->setItemIndex(1);
            // Twelve bytes pass for the new key but are too long for the key the chip is opened
            // with, which stays at 6 bytes for MIFARE.
            wui()->AppKlicMemo->setPlainText(QStringLiteral("01 02 03 04 05 06 A1 A2 A3 A4 A5 A6"));
            QVERIFY(wui()->AppKlicMemo->palette().color(QPalette::Base) != QPalette().color(QPalette::Base));
            wui()->DalsiBtn->click();
            QCOMPARE(pageName(), QStringLiteral("KlicAplikaceSheet"));
            QCOMPARE(app->boxes.size(), 1);
            QCOMPARE(app->boxes[0].text, QStringLiteral("Chyba - Přístupový klíč k aplikaci (délka)"));
        }
    }

    // "Nevím" disables "Další" and runs the detection timer; a type enables it again and stops the timer.
    void chipTypeChoice()
    {
        // With "Nevím", "Další" is disabled and the timer runs. The click below must leave the
        // first page unchanged.
        wui()->NevimTypRB->setChecked(true);
        QVERIFY(!wui()->DalsiBtn->isEnabled());
        QVERIFY(PruvodceVytvorenimKartyForm->Timer1->isActive());
        wui()->DalsiBtn->click();
        QCOMPARE(pageName(), QStringLiteral("TypCipuSheet"));
        // Choosing a real type undoes both: "Další" is enabled again and the timer stops.
        wui()->TypDesfireRB->setChecked(true);
        QVERIFY(wui()->DalsiBtn->isEnabled());
        QVERIFY(!PruvodceVytvorenimKartyForm->Timer1->isActive());
    }

    // A tab click skips the checks, hides both result labels and counts as reaching "Vytvoření".
    void tabClicks()
    {
        // The window is shown so the mouse clicks on the tab bar reach it.
        showWizard();
        wui()->KlicZmenenLabel->show();
        wui()->ZaznamVytvorenLabel->show();
        // Omezení's check would refuse 99 minutes. No box appears, which shows that tab clicks run
        // no checks.
        wui()->OdMinEdit->setText(QStringLiteral("99"));
        clickTab("PovoleniSheet");
        QCOMPARE(pageName(), QStringLiteral("PovoleniSheet"));
        QVERIFY(wui()->KlicZmenenLabel->isHidden());
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QVERIFY(!PruvodceVytvorenimKartyForm->DosazenKonec);
        // Reaching "Vytvoření" by tab sets DosazenKonec and disables "Další". Leaving it by tab
        // enables "Další" again.
        clickTab("VytvoreniSheet");
        QVERIFY(PruvodceVytvorenimKartyForm->DosazenKonec);
        QVERIFY(!wui()->DalsiBtn->isEnabled());
        clickTab("JmenoSheet");
        QVERIFY(wui()->DalsiBtn->isEnabled());
        clickTab("VytvoreniSheet");
        QVERIFY(app->boxes.isEmpty());

        // Pages set by the handlers are no tab clicks.
        PruvodceVytvorenimKartyForm->DosazenKonec = false;
        // A page set in code and then "Další" also reaches the end, but the label shown before
        // stays visible. Only tab clicks hide the result labels.
        setPage("JmenoSheet");
        wui()->ZaznamVytvorenLabel->show();
        wui()->DalsiBtn->click();
        QVERIFY(PruvodceVytvorenimKartyForm->DosazenKonec);
        QVERIFY(wui()->ZaznamVytvorenLabel->isVisible());
    }

    // Each group converts its own memo: "Hex" on "Klíč čipu" leaves the new application key alone.
    void groupsConvertTheirOwnMemo()
    {
        // Both memos hold the same text, so converting one and not the other shows each group is
        // tied to its own memo.
        wui()->NovyKlicMemo->setPlainText(QStringLiteral("AB"));
        wui()->NovyKlicKartyMemo->setPlainText(QStringLiteral("AB"));
        wui()->NovyKlicKartyGroup->setItemIndex(1);
        // In hex mode, the text "AB" becomes its byte values written as hexadecimal pairs, "41
        // 42".
        QCOMPARE(wui()->NovyKlicKartyMemo->toPlainText(), QStringLiteral("41 42"));
        QCOMPARE(wui()->NovyKlicMemo->toPlainText(), QStringLiteral("AB"));
        QCOMPARE(wui()->NovyKlicGroup->itemIndex(), 0);
        wui()->NovyKlicGroup->setItemIndex(1);
        QCOMPARE(wui()->NovyKlicMemo->toPlainText(), QStringLiteral("41 42"));
        // The conversion also works the other way: hex "31 32" turns back into the text "12".
        wui()->CipKlicGroup->setItemIndex(1);
        wui()->CipKlicMemo->setPlainText(QStringLiteral("31 32"));
        wui()->CipKlicGroup->setItemIndex(0);
        QCOMPARE(wui()->CipKlicMemo->toPlainText(), QStringLiteral("12"));
    }

    // The blank-chip buttons reset whatever was there before. The memo is emptied, its group goes
    // back to text, and the combo boxes move from indexes 2 and 3 to "Základní" and "DES".
    void blankChipButtons()
    {
        wui()->CipKlicGroup->setItemIndex(1);
        wui()->CipKlicMemo->setPlainText(QStringLiteral("01 02"));
        wui()->AuthenticationSchemeCipCB->setCurrentIndex(2);
        wui()->AuthenticationKeyCipCB->setCurrentIndex(3);
        wui()->MamPrazdnyCipBtn->click();
        QVERIFY(wui()->CipKlicMemo->toPlainText().isEmpty());
        QCOMPARE(wui()->CipKlicGroup->itemIndex(), 0);
        QCOMPARE(wui()->AuthenticationSchemeCipCB->currentText(), QStringLiteral("Základní"));
        QCOMPARE(wui()->AuthenticationKeyCipCB->currentText(), QStringLiteral("DES"));

        wui()->AppKlicGroup->setItemIndex(1);
        wui()->AppKlicMemo->setPlainText(QStringLiteral("01 02"));
        // The second blank-chip button does the same for the application key's memo and group
        // only.
        wui()->MamPrazdnyCipBtn1->click();
        QVERIFY(wui()->AppKlicMemo->toPlainText().isEmpty());
        QCOMPARE(wui()->AppKlicGroup->itemIndex(), 0);
    }

    // "Stejné jako ve čtečce" takes the reader configuration's card key and fixed part with their modes.
    void sameAsTheReader()
    {
        // The reader's card key is in hex mode and its fixed part is text. The wizard's memos must
        // take over both the text and the mode.
        Ui::TKardimoPN512Form *main = KardimoPN512Form->ui;
        main->CardKeyType->setItemIndex(1);
        main->CardKeyMemo->setPlainText(QStringLiteral("00 11 22"));
        main->PevnaCastMemo->setPlainText(QStringLiteral("pevna"));
        wui()->NovyKlicMemo->setPlainText(QStringLiteral("stary"));
        // PevnaCipGroup is put on index 1 first, so index 0 afterwards shows the button also set
        // the mode.
        wui()->PevnaCipGroup->setItemIndex(1);
        wui()->StejneJakoVeCtecceBtn->click();
        wui()->StejneJakoVeCtecceBtn1->click();
        QCOMPARE(wui()->NovyKlicGroup->itemIndex(), 1);
        QCOMPARE(wui()->NovyKlicMemo->toPlainText(), QStringLiteral("00 11 22"));
        QCOMPARE(wui()->PevnaCipGroup->itemIndex(), 0);
        QCOMPARE(wui()->PevnaCipMemo->toPlainText(), QStringLiteral("pevna"));
    }

    void weekdayButton()
    {
        // "135" sets bits 0, 2 and 4: 1 + 4 + 16 = 0x15. This is the mask the day dialog must
        // receive.
        wui()->PovoleneDnyEdit->setText(QStringLiteral("135"));
        bool checked = false;
        // The button opens VyberDnuForm modally, so this lambda runs inside the dialog's own event
        // loop. It waits for the dialog, records the mask it got, ticks day 7 and confirms.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() == VyberDnuForm);
            checked = VyberDnuForm->MaskaDnu == 0x15;
            VyberDnuForm->findChild<QCheckBox *>("CheckBox7")->setChecked(true);
            VyberDnuForm->findChild<QPushButton *>("BitBtn1")->click();
        });
        // Returns only after the lambda has closed the dialog. The edit then holds the old days
        // plus 7.
        wui()->NastavOtevDnyBtn->click();
        // The mask comparison is carried out through this flag, because a check inside the lambda
        // could not end this test function.
        QVERIFY(checked);
        QCOMPARE(wui()->PovoleneDnyEdit->text(), QStringLiteral("1357"));
    }

    // Help names the active page; without the page's file the box names the path it looked for.
    void help()
    {
        // An empty temporary directory becomes the current one, so the relative help path cannot
        // exist there.
        QTemporaryDir elsewhere;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        setPage("OmezeniSheet");
        wui()->HelpBtn->click();
        // The previous directory is restored before any comparison, so a failed check cannot leave
        // the process in the temporary directory.
        QDir::setCurrent(previous);
        QCOMPARE(app->boxes.size(), 1);
        // The path uses the page's caption "Omezení", not its object name.
        QCOMPARE(app->boxes[0].text, QStringLiteral("Není soubor s nápovědou:KardimoPN512/Pruvodce/Omezení.html"));
    }

    // "Nevím" starts the timer first. Closing with "Zrušit" must stop it, hide the wizard and
    // leave 3 as its result.
    void abortButtonStopsTheTimer()
    {
        wui()->NevimTypRB->setChecked(true);
        QVERIFY(PruvodceVytvorenimKartyForm->Timer1->isActive());
        showWizard();
        wui()->ZrustiBtn->click();
        QVERIFY(!PruvodceVytvorenimKartyForm->Timer1->isActive());
        QVERIFY(!PruvodceVytvorenimKartyForm->isVisible());
        QCOMPARE(PruvodceVytvorenimKartyForm->result(), 3);
    }
};

// The hand-over runs with a port open: the wizard opens only then.
class TestWizardHandOver : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    // Returns the main window's generated UI, held by the fixture.
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    // Opens the wizard from the main window; inside it, drive runs and then the wizard is closed by its
    // Abort button. False when the wizard never came up.
    static bool openWizard(QPushButton *button, const std::function<void()> &drive)
    {
        // The lambda is queued before the click, so it runs inside the event loop the click
        // enters. It gives the wizard up to one second to become the active modal widget before
        // drive runs.
        bool opened = false;
        bool finished = false;
        QTimer::singleShot(0, [&] {
            opened =
                QTest::qWaitFor([] { return QApplication::activeModalWidget() == PruvodceVytvorenimKartyForm; }, 1000);
            if (opened) {
                drive();
                // "Zrušit" closes the wizard, which lets the click in the caller return.
                wui()->ZrustiBtn->click();
            }
            // This flag also becomes true when the wizard never opened, so the wait below ends
            // either way.
            finished = true;
        });
        // If the wizard opens, this call returns only after the lambda has clicked "Zrušit".
        button->click();
        // Without the wizard the click returns at once; the check above then runs out here.
        return QTest::qWaitFor([&] { return finished; }, 5000) && opened;
    }
    // Pruvodce2Btn is the default way in. bothButtonsOpenIt covers PruvodceBtn.
    bool openWizard(const std::function<void()> &drive) { return openWizard(ui()->Pruvodce2Btn, drive); }

    // Fills the main window with values that differ from the wizard's defaults. valuesGoIn can
    // then trace them into the wizard, and the other tests can see whether they change on the way
    // back.
    void fillChipPage()
    {
        ui()->CipKlicGroup->setItemIndex(1);
        ui()->CipKlicMemo->setPlainText(QStringLiteral("01 02 03"));
        ui()->AppKlicMemo->setPlainText(QStringLiteral("app"));
        ui()->NovyKlicMemo->setPlainText(QStringLiteral("new"));
        ui()->PevnaCipMemo->setPlainText(QStringLiteral("fixed"));
        ui()->CisloAplikaceEdit->setText(QStringLiteral("66051"));
        ui()->AuthenticationSchemeCipCB->setCurrentText(QStringLiteral("AES"));
        ui()->AuthenticationKeyCipCB->setCurrentText(QStringLiteral("3DES"));
        ui()->AuthenticationKeyNewCB->setCurrentText(QStringLiteral("DES"));
        ui()->OdHodEdit->setText(QStringLiteral("7"));
        ui()->PovoleneDnyEdit->setText(QStringLiteral("15"));
        // Two cells of the main window's grid, to be found again in the wizard's grid (see
        // valuesGoIn).
        ui()->MaskaSG->SetCells(0, 3, QStringLiteral("Sklad"));
        ui()->MaskaSG->SetCells(1, 3, QStringLiteral("0"));
        ui()->JmenoUzivateleEdit->setText(QStringLiteral("Jan Novák"));
        // TypCipuCB, CipAddressEdit and FileCipEdit belong only to the main window. The hand-over
        // back sets them, and closedEarlyChangesNothing checks they stay.
        ui()->TypCipuCB->setCurrentIndex(0);
        ui()->CipAddressEdit->setText(QStringLiteral("8"));
        ui()->FileCipEdit->setText(QStringLiteral("5"));
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        // The hand-over needs an open port, so a fixture that did not start makes the test
        // meaningless.
        QVERIFY(f->started);
        fillChipPage();
    }
    void cleanup() { f.reset(); }

    void valuesGoIn()
    {
        // The label is shown beforehand, so seeing it hidden inside the wizard proves that opening
        // hides it.
        wui()->KlicZmenenLabel->show();
        QVERIFY(openWizard([] {
            QCOMPARE(pageName(), QStringLiteral("TypCipuSheet"));
            QVERIFY(wui()->KlicZmenenLabel->isHidden());
        }));
        // The device address comes from UART_DEVID, not from any edit.
        QCOMPARE(PruvodceVytvorenimKartyForm->AdresaZarizeni, int32_t(UART_DEVID));
        QCOMPARE(wui()->CipKlicGroup->itemIndex(), 1);
        QCOMPARE(wui()->CipKlicMemo->toPlainText(), QStringLiteral("01 02 03"));
        QCOMPARE(wui()->AppKlicMemo->toPlainText(), QStringLiteral("app"));
        QCOMPARE(wui()->NovyKlicMemo->toPlainText(), QStringLiteral("new"));
        QCOMPARE(wui()->PevnaCipMemo->toPlainText(), QStringLiteral("fixed"));
        QCOMPARE(wui()->CisloAplikaceEdit->text(), QStringLiteral("66051"));
        QCOMPARE(wui()->AuthenticationSchemeCipCB->currentText(), QStringLiteral("AES"));
        QCOMPARE(wui()->AuthenticationKeyCipCB->currentText(), QStringLiteral("3DES"));
        QCOMPARE(wui()->AuthenticationKeyNewCB->currentText(), QStringLiteral("DES"));
        QCOMPARE(wui()->OdHodEdit->text(), QStringLiteral("7"));
        QCOMPARE(wui()->PovoleneDnyEdit->text(), QStringLiteral("15"));
        QCOMPARE(wui()->MaskaSG->Cells(0, 3), QStringLiteral("Sklad"));
        QCOMPARE(wui()->MaskaSG->Cells(1, 3), QStringLiteral("0"));
        // The cell next to the one set in fillChipPage must match as well, so whole rows are
        // carried over, not just the cells touched.
        QCOMPARE(wui()->MaskaSG->Cells(1, 4), QStringLiteral("1"));
        QCOMPARE(wui()->JmenoEdit->text(), QStringLiteral("Jan Novák"));
    }

    // Closed before "Vytvoření" was reached: the main window keeps its values.
    void closedEarlyChangesNothing()
    {
        // Every change here is made before "Vytvoření" is reached, so closing must bring none of
        // it back.
        QVERIFY(openWizard([] {
            wui()->TypDesfireRB->setChecked(true);
            wui()->AppKlicMemo->setPlainText(QStringLiteral("changed"));
            wui()->JmenoEdit->setText(QStringLiteral("Eva"));
            setPage("JmenoSheet");
        }));
        QCOMPARE(ui()->AppKlicMemo->toPlainText(), QStringLiteral("app"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("Jan Novák"));
        // These main-window fields are set only by a hand-over back, so they keep the values from
        // fillChipPage.
        QCOMPARE(ui()->TypCipuCB->currentIndex(), 0);
        QCOMPARE(ui()->CipAddressEdit->text(), QStringLiteral("8"));
        QCOMPARE(ui()->FileCipEdit->text(), QStringLiteral("5"));
    }

    void valuesComeBack_data()
    {
        QTest::addColumn<bool>("desfire");
        QTest::newRow("MIFARE") << false;
        QTest::newRow("DESFire") << true;
    }
    void valuesComeBack()
    {
        QFETCH(bool, desfire);
        // The tab click reaches "Vytvoření" without running any page check, which is enough for
        // the values to come back when the wizard closes.
        QVERIFY(openWizard([desfire] {
            (desfire ? wui()->TypDesfireRB : wui()->TypMifareRB)->setChecked(true);
            wui()->CipKlicMemo->setPlainText(QStringLiteral("09 08"));
            // Switching to hex converts the "app" text that came in. The main window therefore
            // gets "61 70 70" with the hex mode.
            wui()->AppKlicGroup->setItemIndex(1);
            wui()->NovyKlicMemo->setPlainText(QStringLiteral("nový klíč"));
            wui()->PevnaCipMemo->setPlainText(QStringLiteral("jiná"));
            wui()->OdHodEdit->setText(QStringLiteral("8"));
            wui()->DoMinEdit->setText(QStringLiteral("30"));
            wui()->RozsahDoEdit->setText(QStringLiteral("500"));
            wui()->PovoleneDnyEdit->setText(QStringLiteral("67"));
            wui()->MaskaSG->SetCells(1, 3, QStringLiteral("1"));
            // Row 120 is the last row of a 121-row grid, so the copy back must reach the grid's
            // end.
            wui()->MaskaSG->SetCells(1, 120, QStringLiteral("0"));
            wui()->CisloAplikaceEdit->setText(QStringLiteral("9"));
            wui()->JmenoEdit->setText(QStringLiteral("Eva"));
            clickTab("VytvoreniSheet");
        }));
        QCOMPARE(ui()->CipKlicGroup->itemIndex(), 1);
        QCOMPARE(ui()->CipKlicMemo->toPlainText(), QStringLiteral("09 08"));
        QCOMPARE(ui()->AppKlicGroup->itemIndex(), 1);
        QCOMPARE(ui()->AppKlicMemo->toPlainText(), QStringLiteral("61 70 70"));
        QCOMPARE(ui()->NovyKlicMemo->toPlainText(), QStringLiteral("nový klíč"));
        // Its colour is judged by the chip type that came back: too long for MIFARE only.
        QCOMPARE(ui()->NovyKlicMemo->palette().color(QPalette::Base) != QPalette().color(QPalette::Base), !desfire);
        QCOMPARE(ui()->PevnaCipMemo->toPlainText(), QStringLiteral("jiná"));
        QCOMPARE(ui()->OdHodEdit->text(), QStringLiteral("8"));
        QCOMPARE(ui()->DoMinEdit->text(), QStringLiteral("30"));
        QCOMPARE(ui()->RozsahDoEdit->text(), QStringLiteral("500"));
        QCOMPARE(ui()->PovoleneDnyEdit->text(), QStringLiteral("67"));
        QCOMPARE(ui()->MaskaSG->Cells(1, 3), QStringLiteral("1"));
        QCOMPARE(ui()->MaskaSG->Cells(1, 120), QStringLiteral("0"));
        // The chip type decides TypCipuCB's index and CipAddressEdit. The remaining fields come
        // back with the same fixed values for both types.
        QCOMPARE(ui()->TypCipuCB->currentIndex(), desfire ? 1 : 0);
        QCOMPARE(ui()->CipAddressEdit->text(), desfire ? QStringLiteral("0") : QStringLiteral("4"));
        QCOMPARE(ui()->FileCipEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui()->KeyCipEdit->text(), QStringLiteral("0"));
        QCOMPARE(ui()->PocetKlicuCipEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui()->MeneneCisloKliceEdit->text(), QStringLiteral("0"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("Eva"));
        // The application number and the lists stay in the wizard.
        QCOMPARE(ui()->CisloAplikaceEdit->text(), QStringLiteral("66051"));
        QCOMPARE(ui()->AuthenticationKeyNewCB->currentText(), QStringLiteral("DES"));
    }

    // Opened again, the wizard keeps its own state but starts on its first page.
    void reopenedKeepsItsState()
    {
        // The first opening changes fields that the hand-over never fills from the main window,
        // and it leaves the wizard on a later page.
        QVERIFY(openWizard([] {
            wui()->TypDesfireRB->setChecked(true);
            wui()->NovyKlicKartyMemo->setPlainText(QStringLiteral("karta"));
            wui()->PridatDoSeznamuCB->setChecked(true);
            setPage("OmezeniSheet");
        }));
        // The second opening must show the first page again, while those fields keep the first
        // opening's values.
        QVERIFY(openWizard([] {
            QCOMPARE(pageName(), QStringLiteral("TypCipuSheet"));
            QVERIFY(wui()->TypDesfireRB->isChecked());
            QCOMPARE(wui()->NovyKlicKartyMemo->toPlainText(), QStringLiteral("karta"));
            QVERIFY(wui()->PridatDoSeznamuCB->isChecked());
        }));
    }

    void differentGridsKeepTheWizardClosed()
    {
        // 100 rows against the wizard's 121 make the opening fail with the programmer-error
        // warning, and openWizard then reports false.
        ui()->MaskaSG->SetRowCount(100);
        QVERIFY(!openWizard([] {}));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].caption, QStringLiteral("Chyba programátora"));
        QCOMPARE(f->boxes()[0].text, QStringLiteral("neshodné masky"));
        QCOMPARE(f->boxes()[0].type, platform::MsgDlgType::Warning);
        // The wizard's memo still holds the main window's "app" text.
        QCOMPARE(wui()->AppKlicMemo->toPlainText(), QStringLiteral("app"));
    }

    void noPortNoWizard()
    {
        // With the port closed, the button shows only the no-reader message and no wizard.
        CLOSEFTDI();
        QVERIFY(!openWizard([] {}));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, NoReaderText);
    }

    void bothButtonsOpenIt()
    {
        // The second main-window button opens the same wizard.
        QVERIFY(openWizard(ui()->PruvodceBtn, [] {}));
    }
};

// Both test classes share one QApplication because the forms under test need it.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestWizardPages pages;
    TestWizardHandOver handOver;
    // The bitwise | runs both classes even when the first fails. The exit code is nonzero if
    // either class had failures.
    return QTest::qExec(&pages, argc, argv) | QTest::qExec(&handOver, argc, argv);
}

#include "tst_wizard_pages.moc"
