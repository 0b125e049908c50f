/*
 * Drives the main form's field readers and the handlers that keep fields in step. Each test checks
 * the parsed values and, on bad input, the error box, the tab shown and where the focus lands.
 * Each test holds an AppFixture for its whole run, and its boxes list records the message boxes
 * shown, read through boxes[0] or boxes.value(0). The data tables give one row per input with the
 * expected success, value or bytes and, where needed, the error text.
 */
#include "AppFixture.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "controls/LclColor.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Wraps count raw bytes in a QByteArray so a destination buffer can be compared with a table row.
QByteArray bytesOf(const uint8_t *data, int count)
{
    return QByteArray(reinterpret_cast<const char *>(data), count);
}

bool markedInvalid(const QPlainTextEdit *memo)
{
    // A memo counts as marked when its Base palette colour is exactly lcl::toQColor(0xAAAAFF); any
    // other colour counts as unmarked.
    return memo->palette().color(QPalette::Base) == lcl::toQColor(0xAAAAFF);
}

} // namespace

class TestFields : public QObject
{
    Q_OBJECT

    // Runs a failing reader with its window shown, so that the focus can be seen to move.
    static void showWindow()
    {
        KardimoPN512Form->show();
        KardimoPN512Form->activateWindow();
        // The focus checks need an active window, so the test fails here if the window never
        // becomes active.
        QVERIFY(QTest::qWaitForWindowActive(KardimoPN512Form));
    }

private slots:
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("good");
        QTest::addColumn<int>("value");
        // Leading blanks and tabs and a plus sign are accepted, as are the prefixes $ and 0x for
        // hexadecimal, % for binary and & for octal; each of these rows gives 12.
        QTest::newRow("blanks before") << "  12" << true << 12;
        QTest::newRow("tab before") << "\t12" << true << 12;
        QTest::newRow("hexadecimal") << "$0C" << true << 12;
        QTest::newRow("0x") << "0x0c" << true << 12;
        QTest::newRow("plus") << "+12" << true << 12;
        QTest::newRow("binary") << "%1100" << true << 12;
        QTest::newRow("octal") << "&14" << true << 12;
        // A trailing blank, an empty field, a comma and values outside 0-255 are refused.
        QTest::newRow("blank after") << "12 " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("comma") << "1,5" << false << 0;
        QTest::newRow("above") << "256" << false << 0;
        QTest::newRow("below") << "-1" << false << 0;
    }

    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, good);
        QFETCH(int, value);
        AppFixture app;
        showWindow();
        QLineEdit *edit = KardimoPN512Form->ui->OznamovatEdit;
        edit->setText(text);
        // v starts at -99, so a good row proves the reader wrote it.
        int32_t v = -99;
        QCOMPARE(KardimoPN512Form->TEDIT2INTEGER(edit, 0, 255, QStringLiteral("Oznamovat"), v), good);
        if (good) {
            QCOMPARE(v, value);
            QVERIFY(app.boxes.isEmpty());
        } else {
            // A failure shows exactly one error box that names the field and its range and has
            // only an OK button. It also switches PageControl1 to KonfiguraceSheet and puts the
            // focus on the edit.
            QCOMPARE(app.boxes.size(), 1);
            QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba - Oznamovat (0-255)"));
            QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
            QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbOK));
            QCOMPARE(KardimoPN512Form->ui->PageControl1->currentWidget(), KardimoPN512Form->ui->KonfiguraceSheet);
            QVERIFY(edit->hasFocus());
        }
    }

    void hexadecimalNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("good");
        QTest::addColumn<int>("value");
        // TEDIT2HEX takes bare hexadecimal digits: the 0x prefix and a sign are refused, and 100
        // is 256, above the maximum 255.
        QTest::newRow("ff") << "ff" << true << 255;
        QTest::newRow("0A") << "0A" << true << 10;
        QTest::newRow("0x0A") << "0x0A" << false << 0;
        QTest::newRow("-1") << "-1" << false << 0;
        QTest::newRow("100") << "100" << false << 0;
    }

    void hexadecimalNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, good);
        QFETCH(int, value);
        AppFixture app;
        QLineEdit *edit = KardimoPN512Form->ui->OpenByteIDEdit;
        edit->setText(text);
        int32_t v = 0;
        QCOMPARE(KardimoPN512Form->TEDIT2HEX(edit, 0, 255, QStringLiteral("Byte ID pro otevření"), v), good);
        if (good)
            QCOMPARE(v, value);
        else
            QCOMPARE(app.boxes.value(0).text, QStringLiteral("Chyba - Byte ID pro otevření (0-255)"));
    }

    void scaledNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("good");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        const QString relay = QStringLiteral("Chyba - Čas relé (0.1-6553.5)");
        const QString beep = QStringLiteral("Chyba - Automatické pípnutí (0.00-2.55)");
        // TEDIT2INTEGER0X scales by ten to the power of decimals and rounds. With one decimal, 2.5
        // gives 25, 0.25 gives 2 by rounding half to even, 0.35 gives 4, and 1e1 gives 100.
        QTest::newRow("2.5") << "2.5" << 1 << true << 25 << relay;
        QTest::newRow("half to even") << "0.25" << 1 << true << 2 << relay;
        QTest::newRow("0.35 up") << "0.35" << 1 << true << 4 << relay;
        QTest::newRow("top") << "6553.5" << 1 << true << 65535 << relay;
        QTest::newRow("exponent") << "1e1" << 1 << true << 100 << relay;
        // The range is checked after scaling, so 0.04 becomes 0.4, rounds to 0 and falls below the
        // minimum 1; a decimal comma, 1e30 and Inf are refused too.
        QTest::newRow("rounds to 0") << "0.04" << 1 << false << 0 << relay;
        QTest::newRow("comma") << "2,5" << 1 << false << 0 << relay;
        QTest::newRow("too big") << "1e30" << 1 << false << 0 << relay;
        QTest::newRow("infinite") << "Inf" << 1 << false << 0 << relay;
        // With two decimals the range 0-255 is shown as 0.00-2.55, and 2.56, which scales to 256,
        // fails.
        QTest::newRow("0.50") << "0.50" << 2 << true << 50 << beep;
        QTest::newRow("2.56") << "2.56" << 2 << false << 0 << beep;
    }

    void scaledNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, good);
        QFETCH(int, value);
        QFETCH(QString, message);
        AppFixture app;
        QLineEdit *edit = KardimoPN512Form->ui->CasReleEdit;
        edit->setText(text);
        int32_t v = 0;
        // One edit serves both kinds of row: one decimal picks the 1-65535 range and its name, two
        // decimals the 0-255 range and the other name.
        const bool relay = decimals == 1;
        QCOMPARE(KardimoPN512Form->TEDIT2INTEGER0X(
                     edit, relay ? 1 : 0, relay ? 65535 : 255, decimals,
                     relay ? QStringLiteral("Čas relé") : QStringLiteral("Automatické pípnutí"), v),
                 good);
        if (good)
            QCOMPARE(v, value);
        else
            QCOMPARE(app.boxes.value(0).text, message);
    }

    void comboNumbers()
    {
        AppFixture app;
        QComboBox *combo = KardimoPN512Form->ui->PrikazCB1;
        int32_t v = 0;
        // A selected item gives its index, even outside the range.
        combo->setCurrentIndex(9);
        QVERIFY(KardimoPN512Form->TCOMBOBOX2INTEGER(combo, 0, 5, QStringLiteral("Zařízení 1 příkaz"), v));
        QCOMPARE(v, 9);
        // Typed text is parsed as a number and checked against the range; a word fails with the
        // usual message.
        combo->setEditText(QStringLiteral("77"));
        QVERIFY(KardimoPN512Form->TCOMBOBOX2INTEGER(combo, 0, 255, QStringLiteral("Zařízení 1 příkaz"), v));
        QCOMPARE(v, 77);
        combo->setEditText(QStringLiteral("brControl"));
        QVERIFY(!KardimoPN512Form->TCOMBOBOX2INTEGER(combo, 0, 255, QStringLiteral("Zařízení 1 příkaz"), v));
        QCOMPARE(app.boxes.value(0).text, QStringLiteral("Chyba - Zařízení 1 příkaz (0-255)"));
    }

    void byteLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QByteArray>("bytes");
        // Pieces are split at commas: an empty piece gives 0, missing pieces leave the rest at 0,
        // and pieces past the third are dropped.
        QTest::newRow("empty piece") << "1,,3" << true << QByteArray::fromHex("010003");
        QTest::newRow("short") << "1,2" << true << QByteArray::fromHex("010200");
        QTest::newRow("long") << "1,2,3,4" << true << QByteArray::fromHex("010203");
        // Only the low eight bits are kept: 300 is 0x12C and stores 0x2C, while $10 is read as
        // hexadecimal.
        QTest::newRow("low eight bits") << "300,$10,1" << true << QByteArray::fromHex("2C1001");
        // A minus sign, an empty field and letters are refused.
        QTest::newRow("sign") << "-1" << false << QByteArray();
        QTest::newRow("empty") << "" << false << QByteArray();
        QTest::newRow("letters") << "1,a" << false << QByteArray();
    }

    void byteLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, good);
        QFETCH(QByteArray, bytes);
        AppFixture app;
        QLineEdit *edit = KardimoPN512Form->ui->ZmenaLEDEdit;
        edit->setText(text);
        // 0xEE in every byte shows that all three bytes are written, padding included.
        uint8_t destination[3] = {0xEE, 0xEE, 0xEE};
        QCOMPARE(KardimoPN512Form->USPORADANIRES(edit, QStringLiteral("Změna LED"), destination, 3), good);
        if (good)
            QCOMPARE(bytesOf(destination, 3), bytes);
        else
            QCOMPARE(app.boxes.value(0).text,
                     QStringLiteral("Chyba Změna LED (max 3 hodnot -127 až 127 oddělených čárkami)"));
    }

    void memoBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("lengthFirst");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("bytes");
        // In mode 1 the memo holds hexadecimal digits read in pairs, and a lone last digit forms a
        // byte of its own, so 12345 gives 12 34 05 and 120 gives 12 00.
        QTest::newRow("five digits") << "12345" << 1 << false << "" << QByteArray::fromHex("123405");
        // With lengthFirst a count byte leads: three data bytes get 04 in front.
        QTest::newRow("five digits, length first") << "12345" << 1 << true << "" << QByteArray::fromHex("04123405");
        QTest::newRow("last digit 0") << "120" << 1 << false << "" << QByteArray::fromHex("1200");
        // Blanks and line breaks between pairs are skipped.
        QTest::newRow("layout") << "01 02 03 04 05 06 07 08 \n09" << 1 << false << ""
                                << QByteArray::fromHex("010203040506070809");
        QTest::newRow("not hexadecimal") << "1G" << 1 << false << "hex" << QByteArray();
        // The limit is 24 bytes: 50 digits give 25 bytes and fail, and 48 digits fit alone but not
        // with the extra count byte.
        QTest::newRow("25 bytes") << QString(50, QLatin1Char('A')) << 1 << false << "délka" << QByteArray();
        QTest::newRow("24 bytes, length first")
            << QString(48, QLatin1Char('A')) << 1 << true << "délka" << QByteArray();
        QTest::newRow("24 bytes") << QString(48, QLatin1Char('A')) << 1 << false << "" << QByteArray(24, char(0xAA));
        // Mode 0 stores the UTF-8 bytes of the text; č takes two bytes, and 25 characters are too
        // long.
        QTest::newRow("text") << "ABC" << 0 << true << "" << QByteArray("ABC");
        QTest::newRow("text UTF-8") << "čip" << 0 << false << "" << QByteArray("\xC4\x8Dip");
        QTest::newRow("text too long") << QString(25, QLatin1Char('x')) << 0 << false << "délka" << QByteArray();
    }

    void memoBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(bool, lengthFirst);
        QFETCH(QString, error);
        QFETCH(QByteArray, bytes);
        AppFixture app;
        showWindow();
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        {
            // The blocker keeps the mode change from reaching the group's handlers, which would
            // otherwise convert the memo, as switchingTheGroupConverts shows.
            const QSignalBlocker blocker(ui.CardKeyType);
            ui.CardKeyType->setItemIndex(mode);
        }
        ui.CardKeyMemo->setPlainText(text);
        std::array<uint8_t, 24> destination;
        // The 0x77 fill shows that the bytes after the data are cleared to zero.
        destination.fill(0x77);
        const bool good = KardimoPN512Form->GETMEMOHT(ui.CardKeyMemo, ui.CardKeyType, QStringLiteral("Přístupový klíč"),
                                                      destination.data(), lengthFirst, 24);
        QCOMPARE(good, error.isEmpty());
        if (good) {
            // Only the leading bytes are compared with the row; the all_of check covers the rest.
            QCOMPARE(bytesOf(destination.data(), int(bytes.size())), bytes);
            QVERIFY(
                std::all_of(destination.begin() + bytes.size(), destination.end(), [](uint8_t b) { return b == 0; }));
        } else {
            QCOMPARE(app.boxes.value(0).text, QStringLiteral("Chyba - Přístupový klíč (%1)").arg(error));
            // A failure switches to PorovnavaniSheet and focuses the memo, which is why showWindow
            // is called above.
            QCOMPARE(ui.PageControl1->currentWidget(), ui.PorovnavaniSheet);
            QVERIFY(ui.CardKeyMemo->hasFocus());
        }
    }

    void memoShowsTextOrHexadecimal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        // Each row is 24 bytes padded with zeros; the ABC row shows that trailing zeros still
        // allow text mode.
        QByteArray abc("ABC");
        abc.resize(24, '\0');
        QByteArray control = abc;
        // A control byte at index 20 forces hexadecimal. Bytes come in lines of eight separated by
        // blanks, every line but the last ends in a blank and a line break, and the last ends in a
        // line break only.
        control[20] = 0x05;
        QTest::newRow("text") << abc << "ABC" << 0;
        QTest::newRow("control byte") << control
                                      << "41 42 43 00 00 00 00 00 \n00 00 00 00 00 00 00 00 \n00 00 00 00 05 00 00 00\n"
                                      << 1;
        // All zeros give an empty memo in text mode.
        QTest::newRow("zeros") << QByteArray(24, '\0') << "" << 0;
        // C3 28 is not valid UTF-8, so it is shown as hexadecimal.
        QByteArray invalid("\xC3\x28");
        invalid.resize(24, '\0');
        QTest::newRow("invalid UTF-8")
            << invalid << "C3 28 00 00 00 00 00 00 \n00 00 00 00 00 00 00 00 \n00 00 00 00 00 00 00 00\n"
            << 1;
    }

    void memoShowsTextOrHexadecimal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, mode);
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        int clicks = 0;
        // clicks counts clicked signals, so the test can show that LOADHTMEMO changes the mode
        // without emitting one.
        connect(ui.PevnaCipGroup, &RadioGroup::clicked, this, [&] { ++clicks; });
        {
            const QSignalBlocker blocker(ui.PevnaCipGroup);
            // The group starts in the opposite mode, so the final check proves that LOADHTMEMO
            // sets it.
            ui.PevnaCipGroup->setItemIndex(1 - mode);
        }
        KardimoPN512Form->LOADHTMEMO(ui.PevnaCipMemo, ui.PevnaCipGroup,
                                     reinterpret_cast<const uint8_t *>(bytes.constData()), int32_t(bytes.size()));
        QCOMPARE(ui.PevnaCipMemo->toPlainText(), text);
        QCOMPARE(ui.PevnaCipGroup->itemIndex(), mode);
        QCOMPARE(clicks, 0);
    }

    void switchingTheGroupConverts()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // Switching to hexadecimal cuts 30 characters to 24 bytes, shown as three lines of eight.
        ui.CardKeyMemo->setPlainText(QString(30, QLatin1Char('a')));
        ui.CardKeyType->setItemIndex(1);
        QCOMPARE(ui.CardKeyMemo->toPlainText(),
                 QStringLiteral("61 61 61 61 61 61 61 61 \n61 61 61 61 61 61 61 61 \n61 61 61 61 61 61 61 61\n"));
        // Back in text mode the 24 bytes read as 24 letters.
        ui.CardKeyType->setItemIndex(0);
        QCOMPARE(ui.CardKeyMemo->toPlainText(), QString(24, QLatin1Char('a')));

        // A zero byte cannot be text: the hexadecimal form and the mode stay.
        ui.CardKeyType->setItemIndex(1);
        ui.CardKeyMemo->setPlainText(QStringLiteral("41 00 42"));
        ui.CardKeyType->setItemIndex(0);
        QCOMPARE(ui.CardKeyMemo->toPlainText(), QStringLiteral("41 00 42"));
        QCOMPARE(ui.CardKeyType->itemIndex(), 1);

        // What is no hexadecimal text is taken as text.
        ui.CardKeyMemo->setPlainText(QStringLiteral("heslo"));
        ui.CardKeyType->setItemIndex(0);
        QCOMPARE(ui.CardKeyMemo->toPlainText(), QStringLiteral("heslo"));
        QCOMPARE(ui.CardKeyType->itemIndex(), 0);

        ui.CardKeyType->setItemIndex(1);
        // C4 8D 69 70 are the UTF-8 bytes of čip, as in the text UTF-8 row of memoBytes_data, so
        // they convert back to that text.
        ui.CardKeyMemo->setPlainText(QStringLiteral("C4 8D 69 70"));
        ui.CardKeyType->setItemIndex(0);
        QCOMPARE(ui.CardKeyMemo->toPlainText(), QStringLiteral("čip"));
    }

    void memoColours()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // In text mode 24 characters are within the limit and 25 are over it; in hexadecimal a
        // non-digit marks the memo.
        ui.CardKeyMemo->setPlainText(QString(24, QLatin1Char('x')));
        QVERIFY(!markedInvalid(ui.CardKeyMemo));
        ui.CardKeyMemo->setPlainText(QString(25, QLatin1Char('x')));
        QVERIFY(markedInvalid(ui.CardKeyMemo));
        ui.CardKeyMemo->clear();
        ui.CardKeyType->setItemIndex(1);
        ui.CardKeyMemo->setPlainText(QStringLiteral("0G"));
        QVERIFY(markedInvalid(ui.CardKeyMemo));
        ui.CardKeyMemo->setPlainText(QStringLiteral("0A 0B"));
        QVERIFY(!markedInvalid(ui.CardKeyMemo));

        // Chip keys: 6 bytes for MIFARE, 24 for DESFire.
        ui.TypCipuCB->setCurrentIndex(0);
        // Seven digits are marked with chip type 0. AppKlicMemoChange is called after the switch
        // to type 1 so the colour is worked out again, and the memo is then unmarked.
        ui.AppKlicMemo->setPlainText(QStringLiteral("1234567"));
        QVERIFY(markedInvalid(ui.AppKlicMemo));
        ui.TypCipuCB->setCurrentIndex(1);
        KardimoPN512Form->AppKlicMemoChange();
        QVERIFY(!markedInvalid(ui.AppKlicMemo));
    }

    void fieldsKeptInStep()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        ui.PevnaCastType->setItemIndex(0);
        // In text mode the memo's UTF-8 length goes into DelkaDatEdit: č and ř take two bytes
        // each, so čtyři gives 7.
        ui.PevnaCastMemo->setPlainText(QStringLiteral("čtyři"));
        QCOMPARE(ui.DelkaDatEdit->text(), QStringLiteral("7"));
        ui.DelkaDatEdit->setText(QStringLiteral("3"));
        // In hexadecimal mode, editing the memo leaves the length typed by hand at 3.
        ui.PevnaCastType->setItemIndex(1);
        ui.PevnaCastMemo->setPlainText(QStringLiteral("01"));
        QCOMPARE(ui.DelkaDatEdit->text(), QStringLiteral("3"));

        ui.JmenoUzivateleEdit->setText(QStringLiteral("Jan Novák"));
        QCOMPARE(ui.JCCardNameEdit->text(), QStringLiteral("Jan Novák"));

        // A name typed in column 0 of either grid appears in the other. item takes row then column
        // and Cells column then row, and in each pair here the rows differ by one.
        ui.MaskaSG->item(4, 0)->setText(QStringLiteral("Sklad"));
        QCOMPARE(ui.PovoleniSG->Cells(0, 5), QStringLiteral("Sklad"));
        ui.PovoleniSG->item(6, 0)->setText(QStringLiteral("Kancelář"));
        QCOMPARE(ui.MaskaSG->Cells(0, 7), QStringLiteral("Kancelář"));
        // A value in column 1 is not copied; the matching cell stays empty.
        ui.MaskaSG->item(4, 1)->setText(QStringLiteral("0"));
        QCOMPARE(ui.PovoleniSG->Cells(1, 5), QString());
    }

    void simpleChipPresetsTheDesfireFields()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        ui.DesfireAppIDEdit->setText(QStringLiteral("9"));
        ui.KeyNoEdit->setText(QStringLiteral("5"));
        // Checking JednoduchyCipCB overwrites the application ID, file number and key number, and
        // selects AES in both lists.
        ui.JednoduchyCipCB->setChecked(true);
        QCOMPARE(ui.DesfireAppIDEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui.DesfireFileNoEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui.AuthenticationSchemeCB->currentText(), QStringLiteral("AES"));
        QCOMPARE(ui.AuthenticationKeyCB->currentText(), QStringLiteral("AES"));
        QCOMPARE(ui.KeyNoEdit->text(), QStringLiteral("0"));
        ui.KeyNoEdit->setText(QStringLiteral("5"));
        // Unchecking restores nothing: the key number typed while the box was checked is kept.
        ui.JednoduchyCipCB->setChecked(false);
        QCOMPARE(ui.KeyNoEdit->text(), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestFields)
#include "tst_fields.moc"
