/*
 * Tests that the configuration window's check, ZmenitButtonClick, either turns the typed controls
 * into the record Konfigurace and sets KonfiguraceOK, or shows exactly one error box and leaves
 * the record as it was. Each test builds an AppFixture, fills a valid configuration, then changes
 * controls it finds by object name. It runs the check either by a direct call or by a real mouse
 * click on ZmenitButton. Message boxes are not shown but collected in app.boxes, so each test
 * reads what the user would have been told. The global CODETABLE is shared by all tests and is
 * zeroed after each one.
 */
#include "AppFixture.h"
#include "ValidConfig.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "platform/RadioGroup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <map>

// Each private slot is one test, and each test builds its own AppFixture, so no window state
// carries over except the global CODETABLE that cleanup resets.
class TestCheck : public QObject
{
    Q_OBJECT

    static void showWindow()
    {
        // The window must be shown and active before a check whose result is judged by focus:
        // without this, hasFocus() stays false even when the check moves focus to the bad control.
        KardimoPN512Form->show();
        KardimoPN512Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(KardimoPN512Form));
    }

private slots:
    // goodConfigurationBecomesTheRecord fills the global CODETABLE, and the record copies it, so
    // zeroing it here keeps the next test from starting with that table.
    void cleanup() { CODETABLE.fill(0); }

    void goodConfigurationBecomesTheRecord()
    {
        AppFixture app;
        fillValidConfiguration();
        // Distinct values (255, 254, 253, …) rather than zeros, so the final comparison proves the
        // record took the table itself and does not merely match an empty one.
        for (size_t i = 0; i < CODETABLE.size(); ++i)
            CODETABLE[i] = uint8_t(255 - i);
        // Called directly, without showing the window: this test reads only the record and the
        // boxes, not focus.
        KardimoPN512Form->ZmenitButtonClick();
        QVERIFY(app.boxes.isEmpty());
        QVERIFY(KardimoPN512Form->KonfiguraceOK);
        const TKardimoPN512 &r = KardimoPN512Form->Konfigurace;
        QCOMPARE(KardimoPN512Form->IDZarizeni, 17);
        QCOMPARE(r.Oznamovat, 5);
        QCOMPARE(r.TypOznameni, 2);
        QCOMPARE(r.ZpravaZJednotky, 150);
        QCOMPARE(r.CasRele, 25);
        QCOMPARE(r.PristupZamku, 1);
        QCOMPARE(r.Hlasitost, 200);
        QCOMPARE(r.AutoBeep, 50);
        QCOMPARE(r.Nahrada, 6);
        QCOMPARE(r.ZmenaDelky, 8);
        QCOMPARE(r.DefaultLED, 4);
        QCOMPARE(r.sndAutoOpen, 3);
        QCOMPARE(r.Usporadani, (std::array<int8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(r.ZmenaLED, (std::array<uint8_t, 3>{1, 2, 3}));
        QCOMPARE(r.SifrovaneOtevreni, 9);
        // Only six bytes are listed, so the other ten of the 16 are expected to be zero.
        QCOMPARE(r.ZpravaOtevreni, (std::array<uint8_t, 16>{4, 1, 0xFF, 6, 0, 0x0A}));
        // The closing message of the valid configuration is empty, so the whole array stays zero.
        QCOMPARE(r.ZpravaZavreni, (std::array<uint8_t, 16>{}));
        QCOMPARE(r.ZarizeniID, (std::array<uint8_t, 8>{10, 11, 12, 13, 14, 15, 16, 17}));
        // Only device 3 has a command; the other seven entries are expected at zero.
        QCOMPARE(r.ZarizeniPrikaz, (std::array<uint8_t, 8>{0, 0, 7, 0, 0, 0, 0, 0}));
        QCOMPARE(r.OpenByteID, 0x2A);
        QCOMPARE(r.OpenByteValue, 0xFF);
        QCOMPARE(r.Heslo, QByteArray("tajne"));
        QCOMPARE(r.Popis, QByteArray("Vchod sever"));
        QCOMPARE(r.CardAddress, 4);
        QCOMPARE(r.DesfireAppID, 66051);
        QCOMPARE(r.AuthenticationScheme, 170);
        QCOMPARE(r.AuthenticationKey, 4);
        QCOMPARE(r.DelkaDat, 16);
        QCOMPARE(r.O_Cislo, 65535);
        // Five bytes are compared so the zero after "klic" is checked as well.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.CardKey.data()), 5), QByteArray("klic\0", 5));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.PevnaCast.data()), 4), QByteArray::fromHex("01020300"));
        QCOMPARE(r.Povoleni[0], uint8_t(0x01));
        QCOMPARE(r.Povoleni[1], uint8_t(0x01));
        QCOMPARE(r.Povoleni[14], uint8_t(0x80));
        QCOMPARE(r.Priznaky, (std::array<uint8_t, 4>{0x11, 0, 0, 0}));
        QVERIFY(r.CodeTable == CODETABLE);
    }

    // Each row types one text into one control and names the record field and the value the check
    // must store. For example, "10" in DefaultLEDCB must give 16, while "10" in NahradaCB must
    // give 10, and "6553.5" in CasReleEdit must give 65535.
    void typedValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::newRow("LED typed in hexadecimal") << "DefaultLEDCB"
                                                  << "10"
                                                  << "DefaultLED" << 16;
        QTest::newRow("replacement typed in decimal") << "NahradaCB"
                                                      << "10"
                                                      << "Nahrada" << 10;
        QTest::newRow("replacement with a prefix") << "NahradaCB"
                                                   << "$20"
                                                   << "Nahrada" << 32;
        QTest::newRow("message type typed") << "ZpravaZJednotkyCB"
                                            << "151"
                                            << "ZpravaZJednotky" << 151;
        QTest::newRow("scheme typed") << "AuthenticationSchemeCB"
                                      << "0"
                                      << "AuthenticationScheme" << 0;
        QTest::newRow("relay at the top") << "CasReleEdit"
                                          << "6553.5"
                                          << "CasRele" << 65535;
        QTest::newRow("key type typed") << "AuthenticationKeyCB"
                                        << "7"
                                        << "AuthenticationKey" << 8;
    }

    void typedValues()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(int, value);
        AppFixture app;
        fillValidConfiguration();
        // Controls are found by object name, so a renamed widget in the form breaks the row.
        // Editable combo boxes take the text as edit text, and any other control is treated as a
        // line edit.
        QWidget *widget = KardimoPN512Form->findChild<QWidget *>(control);
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setEditText(text);
        else
            qobject_cast<QLineEdit *>(widget)->setText(text);
        KardimoPN512Form->ZmenitButtonClick();
        QVERIFY(app.boxes.isEmpty());
        const TKardimoPN512 &r = KardimoPN512Form->Konfigurace;
        // Collecting the fields by name lets a single data column choose which one the row
        // compares. Each field is read into an int32_t.
        const std::map<QString, int32_t> fields{{"DefaultLED", r.DefaultLED},
                                                {"Nahrada", r.Nahrada},
                                                {"ZpravaZJednotky", r.ZpravaZJednotky},
                                                {"AuthenticationScheme", r.AuthenticationScheme},
                                                {"CasRele", r.CasRele},
                                                {"AuthenticationKey", r.AuthenticationKey}};
        QCOMPARE(fields.at(field), value);
    }

    void byteOrderAndFrames()
    {
        AppFixture app;
        fillValidConfiguration();
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // Fewer than eight entries: the test expects the rest of the array to be zero.
        ui.UsporadaniEdit->setText(QStringLiteral("1,2"));
        // Hex given without spaces. Its sixth byte, index 5, must come through as 0xAA.
        ui.ZpravaZavreniEdit->setText(QStringLiteral("0401FF0600AA"));
        KardimoPN512Form->ZmenitButtonClick();
        QCOMPARE(KardimoPN512Form->Konfigurace.Usporadani, (std::array<int8_t, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(KardimoPN512Form->Konfigurace.ZpravaZavreni[5], uint8_t(0xAA));
        // Nine entries with an empty one: the check must still pass. The record keeps the first
        // eight, stores the empty entry as 0, and keeps 200 as the byte 0xC8, which reads as -56
        // in an int8_t.
        ui.UsporadaniEdit->setText(QStringLiteral("-1,200,,4,5,6,7,8,9"));
        KardimoPN512Form->ZmenitButtonClick();
        QVERIFY(KardimoPN512Form->KonfiguraceOK);
        QCOMPARE(KardimoPN512Form->Konfigurace.Usporadani, (std::array<int8_t, 8>{-1, int8_t(0xC8), 0, 4, 5, 6, 7, 8}));
    }

    // Each row spoils one field of a good configuration.
    void failures_data()
    {
        // focusMoves is false only for the ID rows. For those, the page must stay where it was
        // instead of switching to the bad control.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusMoves");
        // Tags and controls are plain ASCII, but the texts and messages hold Czech letters and are
        // read as UTF-8.
        auto row = [](const char *tag, const char *control, const char *text, const char *message, bool focus = true) {
            QTest::newRow(tag) << QString::fromLatin1(control) << QString::fromUtf8(text) << QString::fromUtf8(message)
                               << focus;
        };
        row("ID 0", "IDEdit", "0", "Chybně zadané ID (1-254)", false);
        row("ID 255", "IDEdit", "255", "Chybně zadané ID (1-254)", false);
        row("ID empty", "IDEdit", "", "Chybně zadané ID (1-254)", false);
        row("report target", "OznamovatEdit", "256", "Chyba - Oznamovat (0-255)");
        row("report kind", "TypOznameniCB", "x", "Chyba - Typ oznámení (0-255)");
        row("relay 0.04", "CasReleEdit", "0.04", "Chyba - Čas relé (0.1-6553.5)");
        row("LED 100", "DefaultLEDCB", "100", "Chybně zadaná výchozí LED (0-255)");
        row("sound", "sndAutoOpenEdit", "x", "Chyba - Zvuk auto otevření (0-255)");
        row("beep", "AutoBeepEdit", "3", "Chyba - Automatické pípnutí (0.00-2.55)");
        row("LED order", "ZmenaLEDEdit", "", "Chyba Změna LED (max 3 hodnot -127 až 127 oddělených čárkami)");
        row("replacement", "NahradaCB", "256", "Chybně zadaná náhrada (0-255)");
        row("length change", "ZmenaDelkyEdit", "33", "Chyba - Změna délky (0-32)");
        row("message type", "ZpravaZJednotkyCB", "Karta2", "Chybně zadaný typ zprávy z jednotky (0-255)");
        row("byte order", "UsporadaniEdit", "1,x",
            "Chybně zadané uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)");
        row("enciphered opening", "SifrovaneOtevreniEdit", "256", "Chyba - Cíl šifrovaného otevření (0-255)");
        row("opening hex", "ZpravaOtevreniEdit", "04 01 FF 0G", "Chybně zadaná zpráva pro otevření (hex)");
        row("opening length", "ZpravaOtevreniEdit", "04 01 FF 07 00 00", "Chybně zadaná zpráva pro otevření (délka)");
        row("opening too long", "ZpravaOtevreniEdit", "04 01 FF 11 00 00 00 00 00 00 00 00 00 00 00 00 00",
            "Chybně zadaná zpráva pro otevření (délka)");
        row("closing length", "ZpravaZavreniEdit", "04 01 FF 05 00", "Chybně zadaná zpráva pro zavření (délka)");
        row("closing hex", "ZpravaZavreniEdit", "zz", "Chybně zadaná zpráva pro zavření (hex)");
        row("device 3", "ZarizeniEdit3", "", "Chyba - Zařízení 3 ID (0-255)");
        row("command 8", "PrikazCB8", "-1", "Chyba - Zařízení 8 příkaz (0-255)");
        row("byte ID", "OpenByteIDEdit", "100", "Chyba - Byte ID pro otevření (0-255)");
        row("application 0", "DesfireAppIDEdit", "0", "Chyba - Aplikace (1-16777215)");
        row("scheme", "AuthenticationSchemeCB", "DES", "Chybně zadaný způsob ověření (0-255)");
        row("user number", "O_CisloEdit", "65536", "Chyba - Číslo pro porovnávání (0-65535)");
        row("card key", "CardKeyMemo", "0123456789012345678901234", "Chyba - Přístupový klíč (délka)");
    }

    void failures()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, focusMoves);
        AppFixture app;
        // Shown and active first, so the focus check below can hold.
        showWindow();
        fillValidConfiguration();
        // The record is marked as if an earlier check had passed, with Oznamovat changed to 99.
        // The test can then prove that a failing check clears KonfiguraceOK without overwriting a
        // single field.
        KardimoPN512Form->Konfigurace.Oznamovat = 99; // a record of an earlier check
        KardimoPN512Form->KonfiguraceOK = true;
        const TKardimoPN512 before = KardimoPN512Form->Konfigurace;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // Starting on the serial port page, with focus on DeviceSelect, makes any move of page and
        // focus visible.
        ui.PageControl1->setCurrentWidget(ui.SeriovyPortSheet);
        ui.DeviceSelect->setFocus();

        QWidget *widget = KardimoPN512Form->findChild<QWidget *>(control);
        QVERIFY(widget);
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setEditText(text);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
            memo->setPlainText(text);
        else
            qobject_cast<QLineEdit *>(widget)->setText(text);

        // Clicked through the window's input, not called directly, so focus follows the way it
        // would for a user.
        QTest::mouseClick(ui.ZmenitButton, Qt::LeftButton);

        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, message);
        // Exactly one box is expected: an error with only an OK button and the row's exact text.
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbOK));
        QVERIFY(!KardimoPN512Form->KonfiguraceOK);
        QVERIFY(KardimoPN512Form->Konfigurace == before);
        if (focusMoves) {
            // The bad control's parent is expected to be the page it sits on. So this compare
            // holds only for controls placed directly on a page of PageControl1.
            QCOMPARE(ui.PageControl1->currentWidget(), widget->parentWidget());
            QVERIFY(widget->hasFocus());
        } else {
            QCOMPARE(ui.PageControl1->currentWidget(), ui.SeriovyPortSheet);
        }
    }

    // With every field bad, the check names them one at a time in the order of its steps.
    void failuresComeInStepOrder()
    {
        // Every listed field is spoiled at once, in the order the check is expected to visit them.
        // Each run of the check must name the first field that is still bad; that field then gets
        // its good text back, so the next run must name the next one.
        struct Field
        {
            const char *control;
            const char *bad;
            const char *message;
        };
        const Field fields[] = {
            {"IDEdit", "0", "Chybně zadané ID (1-254)"},
            {"OznamovatEdit", "x", "Chyba - Oznamovat (0-255)"},
            {"TypOznameniCB", "x", "Chyba - Typ oznámení (0-255)"},
            {"CasReleEdit", "0", "Chyba - Čas relé (0.1-6553.5)"},
            {"DefaultLEDCB", "x", "Chybně zadaná výchozí LED (0-255)"},
            {"sndAutoOpenEdit", "x", "Chyba - Zvuk auto otevření (0-255)"},
            {"sndOpenEdit", "x", "Chyba - Zvuk otevření (0-255)"},
            {"sndDeniedEdit", "x", "Chyba - Zvuk zamítnutí (0-255)"},
            {"HlasitostEdit", "x", "Chyba - Hlasitost (0-255)"},
            {"AutoBeepEdit", "x", "Chyba - Automatické pípnutí (0.00-2.55)"},
            {"ZmenaLEDEdit", "x", "Chyba Změna LED (max 3 hodnot -127 až 127 oddělených čárkami)"},
            {"NahradaCB", "x", "Chybně zadaná náhrada (0-255)"},
            {"ZmenaDelkyEdit", "x", "Chyba - Změna délky (0-32)"},
            {"SifrovaniCB", "x", "Chyba - Šifrování komunikace (0-255)"},
            {"PristupZamkuCB", "x", "Chyba - Přístup k zámku (0-255)"},
            {"ZpravaZJednotkyCB", "x", "Chybně zadaný typ zprávy z jednotky (0-255)"},
            {"UsporadaniEdit", "", "Chybně zadané uspořádání (max 8 hodnot -127 až 127 oddělených čárkami)"},
            {"SifrovaneOtevreniEdit", "x", "Chyba - Cíl šifrovaného otevření (0-255)"},
            {"ZpravaOtevreniEdit", "x", "Chybně zadaná zpráva pro otevření (hex)"},
            {"ZpravaZavreniEdit", "01", "Chybně zadaná zpráva pro zavření (délka)"},
            {"ZarizeniEdit1", "x", "Chyba - Zařízení 1 ID (0-255)"},
            {"ZarizeniEdit8", "x", "Chyba - Zařízení 8 ID (0-255)"},
            {"PrikazCB1", "x", "Chyba - Zařízení 1 příkaz (0-255)"},
            {"OpenByteIDEdit", "x", "Chyba - Byte ID pro otevření (0-255)"},
            {"OpenByteValueEdit", "x", "Chyba - Byte parametr pro otevření (0-255)"},
            {"CardAddressEdit", "x", "Chyba - Adresa (0-255)"},
            {"DesfireAppIDEdit", "x", "Chyba - Aplikace (1-16777215)"},
            {"DesfireFileNoEdit", "x", "Chyba - Soubor (0-255)"},
            {"AuthenticationSchemeCB", "x", "Chybně zadaný způsob ověření (0-255)"},
            {"AuthenticationKeyCB", "x", "Chyba - Typ klíče (0-255)"},
            {"KeyNoEdit", "x", "Chyba - Číslo klíče (0-255)"},
            {"DelkaDatEdit", "x", "Chyba - Délka dat (0-255)"},
            {"O_CisloEdit", "x", "Chyba - Číslo pro porovnávání (0-65535)"},
            {"CardKeyMemo", "0123456789012345678901234", "Chyba - Přístupový klíč (délka)"},
            {"PevnaCastMemo", "GG", "Chyba - Pevná část (hex)"},
        };
        AppFixture app;
        fillValidConfiguration();
        // Good texts from the valid configuration, keyed by control name, used to repair each
        // field after its message has appeared.
        std::map<QString, QString> good;
        auto textOf = [](QWidget *w) {
            if (auto *combo = qobject_cast<QComboBox *>(w))
                return combo->currentText();
            if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
                return memo->toPlainText();
            return qobject_cast<QLineEdit *>(w)->text();
        };
        auto setText = [](QWidget *w, const QString &text) {
            if (auto *combo = qobject_cast<QComboBox *>(w))
                combo->setEditText(text);
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
                memo->setPlainText(text);
            else
                qobject_cast<QLineEdit *>(w)->setText(text);
        };
        // First loop: save each good text, then spoil the field. A missing control fails here,
        // with its name in the output.
        for (const Field &f : fields) {
            QWidget *w = KardimoPN512Form->findChild<QWidget *>(QString::fromLatin1(f.control));
            QVERIFY2(w, f.control);
            good[QString::fromLatin1(f.control)] = textOf(w);
            setText(w, QString::fromUtf8(f.bad));
        }
        // If two fields came out of order, the first compare would show the message of the field
        // the check actually reached.
        for (const Field &f : fields) {
            app.boxes.clear();
            KardimoPN512Form->ZmenitButtonClick();
            QCOMPARE(app.boxes.size(), 1);
            QCOMPARE(app.boxes[0].text, QString::fromUtf8(f.message));
            QVERIFY(!KardimoPN512Form->KonfiguraceOK);
            setText(KardimoPN512Form->findChild<QWidget *>(QString::fromLatin1(f.control)),
                    good[QString::fromLatin1(f.control)]);
        }
        // With every field repaired, the check must pass again with no box at all.
        app.boxes.clear();
        KardimoPN512Form->ZmenitButtonClick();
        QVERIFY(app.boxes.isEmpty());
        QVERIFY(KardimoPN512Form->KonfiguraceOK);
    }

    void unknownReplacementLeavesZero()
    {
        AppFixture app;
        fillValidConfiguration();
        // Item 16 is picked from the list instead of being typed. The check must accept it and
        // store Nahrada as 0.
        KardimoPN512Form->ui->NahradaCB->setCurrentIndex(16);
        KardimoPN512Form->ZmenitButtonClick();
        QVERIFY(KardimoPN512Form->KonfiguraceOK);
        QCOMPARE(KardimoPN512Form->Konfigurace.Nahrada, 0);
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCheck)
#include "tst_check.moc"
