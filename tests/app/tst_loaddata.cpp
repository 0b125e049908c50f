/*
 * Tests LOADDATA, which fills the main window's controls from a TKardimoPN512 record, and a full
 * round trip. That round trip goes from the memory image through MEMORYTOSTRUCT and LOADDATA, back
 * through ZmenitButtonClick, and out through STRUCTTOMEMORY. Each test builds an AppFixture so
 * KardimoPN512Form exists, sets record fields, calls LOADDATA and reads the widgets through ui.
 * The expected texts pin the formatting: scaled times, hex bytes, comma lists, and combo items
 * chosen by value or by index.
 */
#include "AppFixture.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

class TestLoadData : public QObject
{
    Q_OBJECT

private slots:
    void numbersAndCodes()
    {
        AppFixture app;
        TKardimoPN512 r;
        // CasRele 25 is shown as "2.5" (tenths, one decimal); AutoBeep 50 is shown as "0.50"
        // (hundredths, two decimals).
        r.CasRele = 25;
        r.AutoBeep = 50;
        r.ZpravaZJednotky = 0x97;
        r.DefaultLED = 2;
        r.Nahrada = 9;
        // Key value 0 leaves the combo with no selection (index -1, empty text), while 5 below
        // selects the item "4".
        r.AuthenticationKey = 0;
        r.TypOznameni = 7;
        // Values are signed, so -1 appears as "-1" in the comma list.
        r.Usporadani = {-1, 0, 0, 0, 0, 0, 0, 0};
        r.OpenByteID = 0x0A;
        r.OpenByteValue = 0xFF;
        r.ZmenaLED = {3, 2, 1};
        r.DesfireAppID = 0xFFFFFF;
        r.O_Cislo = 65535;
        r.Heslo = QByteArray("0123456789ABCDEF");
        r.Popis = QByteArray("Vrátnice");
        r.ZarizeniID = {1, 2, 3, 4, 5, 6, 7, 254};
        r.ZarizeniPrikaz = {0, 9, 10, 0, 0, 0, 0, 255};
        // The device number lives on the form, not in the record, and LOADDATA shows it in IDEdit.
        KardimoPN512Form->IDZarizeni = 12;
        KardimoPN512Form->LOADDATA(&r);

        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        QCOMPARE(ui.IDEdit->text(), QStringLiteral("12"));
        QCOMPARE(ui.CasReleEdit->text(), QStringLiteral("2.5"));
        QCOMPARE(ui.AutoBeepEdit->text(), QStringLiteral("0.50"));
        // 0x97 appears as the decimal item "151", while DefaultLED 2 appears as the two-digit
        // "02".
        QCOMPARE(ui.ZpravaZJednotkyCB->currentText(), QStringLiteral("151"));
        QCOMPARE(ui.DefaultLEDCB->currentText(), QStringLiteral("02"));
        QCOMPARE(ui.NahradaCB->currentText(), QStringLiteral("9"));
        QCOMPARE(ui.AuthenticationKeyCB->currentText(), QString());
        QCOMPARE(ui.AuthenticationKeyCB->currentIndex(), -1);
        QCOMPARE(ui.TypOznameniCB->currentText(), QStringLiteral("7"));
        QCOMPARE(ui.UsporadaniEdit->text(), QStringLiteral("-1,0,0,0,0,0,0,0"));
        QCOMPARE(ui.OpenByteIDEdit->text(), QStringLiteral("0A"));
        QCOMPARE(ui.OpenByteValueEdit->text(), QStringLiteral("FF"));
        QCOMPARE(ui.ZmenaLEDEdit->text(), QStringLiteral("3,2,1"));
        QCOMPARE(ui.DesfireAppIDEdit->text(), QStringLiteral("16777215"));
        QCOMPARE(ui.O_CisloEdit->text(), QStringLiteral("65535"));
        QCOMPARE(ui.HesloEdit->text(), QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(ui.PopisEdit->text(), QStringLiteral("Vrátnice"));
        QCOMPARE(ui.ZarizeniEdit8->text(), QStringLiteral("254"));
        // Command 9 shows as the named item "cmdCodeOK", while 10 and 255 show as plain numbers.
        QCOMPARE(ui.PrikazCB2->currentText(), QStringLiteral("cmdCodeOK"));
        QCOMPARE(ui.PrikazCB3->currentText(), QStringLiteral("10"));
        QCOMPARE(ui.PrikazCB8->currentText(), QStringLiteral("255"));

        // The second load picks items by index: message 153 selects index 2, LED 16 index 3,
        // replacement 65 index 15, and scheme 26 the text "ISO".
        r.AuthenticationKey = 5;
        r.ZpravaZJednotky = 153;
        r.DefaultLED = 16;
        r.Nahrada = 65;
        r.AuthenticationScheme = 26;
        KardimoPN512Form->LOADDATA(&r);
        QCOMPARE(ui.AuthenticationKeyCB->currentText(), QStringLiteral("4"));
        QCOMPARE(ui.ZpravaZJednotkyCB->currentIndex(), 2);
        QCOMPARE(ui.DefaultLEDCB->currentIndex(), 3);
        QCOMPARE(ui.NahradaCB->currentIndex(), 15);
        QCOMPARE(ui.AuthenticationSchemeCB->currentText(), QStringLiteral("ISO"));
    }

    void busFrames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        // Byte 3 of ZpravaOtevreni is the length. Below 6 nothing is shown; 6 shows six bytes in
        // hex; 40 (0x28, seen in the text) is capped at 16 bytes.
        QTest::newRow("five bytes: nothing") << 5 << "";
        QTest::newRow("six bytes") << 6 << "0102030605FF";
        QTest::newRow("above 16: 16 bytes") << 40 << "0102032805FF0708090A0B0C0D0E0F10";
    }

    void busFrames()
    {
        QFETCH(int, length);
        QFETCH(QString, text);
        AppFixture app;
        TKardimoPN512 r;
        r.ZpravaOtevreni = {1, 2, 3, uint8_t(length), 5, 0xFF, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        KardimoPN512Form->LOADDATA(&r);
        QCOMPARE(KardimoPN512Form->ui->ZpravaOtevreniEdit->text(), text);
    }

    void flagsAndPermissions()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // A name typed into column 0 before loading; the check at the end of this block shows
        // LOADDATA keeps it.
        ui.PovoleniSG->SetCells(0, 3, QStringLiteral("Sklad"));
        TKardimoPN512 r;
        // 0x7F sets seven flag bits, and the seven checkboxes below must all be checked.
        r.Priznaky[0] = 0x7F;
        // Bit k of Povoleni[b] shows in row 8·b + k + 1: 0x05 marks rows 1 and 3 but not 2, and
        // bit 7 of byte 14 marks row 14·8 + 7 + 1 = 120.
        r.Povoleni[0] = 0x05;
        r.Povoleni[14] = 0x80;
        // The record's DESFire values win over those the simple-chip box presets when it turns checked.
        r.DesfireAppID = 77;
        r.DesfireFileNo = 3;
        r.AuthenticationScheme = 10;
        r.AuthenticationKey = 2;
        r.KeyNo = 9;
        KardimoPN512Form->LOADDATA(&r);
        for (const char *name : {"OdeslatIDCB", "OdeslatJmenoCB", "OverovatIDCB", "OdeslatIDNameCB", "OvereniOteviraCB",
                                 "PovolitHavarieCB", "JednoduchyCipCB"})
            QVERIFY2(KardimoPN512Form->findChild<QCheckBox *>(name)->isChecked(), name);
        QCOMPARE(ui.DesfireAppIDEdit->text(), QStringLiteral("77"));
        QCOMPARE(ui.DesfireFileNoEdit->text(), QStringLiteral("3"));
        QCOMPARE(ui.AuthenticationSchemeCB->currentText(), QStringLiteral("Základní"));
        QCOMPARE(ui.AuthenticationKeyCB->currentText(), QStringLiteral("3DES"));
        QCOMPARE(ui.KeyNoEdit->text(), QStringLiteral("9"));
        QCOMPARE(ui.PovoleniSG->Cells(1, 1), QStringLiteral("1"));
        QCOMPARE(ui.PovoleniSG->Cells(1, 2), QStringLiteral("0"));
        QCOMPARE(ui.PovoleniSG->Cells(1, 3), QStringLiteral("1"));
        QCOMPARE(ui.PovoleniSG->Cells(1, 120), QStringLiteral("1"));
        QCOMPARE(ui.PovoleniSG->Cells(0, 3), QStringLiteral("Sklad"));

        // Clearing the flags must uncheck the boxes, so LOADDATA sets both states rather than only
        // checking.
        r.Priznaky[0] = 0;
        KardimoPN512Form->LOADDATA(&r);
        QVERIFY(!ui.JednoduchyCipCB->isChecked());
        QVERIFY(!ui.OdeslatIDCB->isChecked());
    }

    void keyMemosAndTheDataLength()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        TKardimoPN512 r;
        r.CardKey = {0x41, 0x42, 0x43};
        r.PevnaCast = {0x61, 0x62};
        r.DelkaDat = 12;
        KardimoPN512Form->LOADDATA(&r);
        // Printable key bytes are shown as text with type 0. The bytes 01 02 switch to hex, type
        // 1, spaced and padded with zero bytes.
        QCOMPARE(ui.CardKeyMemo->toPlainText(), QStringLiteral("ABC"));
        QCOMPARE(ui.CardKeyType->itemIndex(), 0);
        QCOMPARE(ui.PevnaCastMemo->toPlainText(), QStringLiteral("ab"));
        // The stored data length is shown, not the length of the text fixed part.
        QCOMPARE(ui.DelkaDatEdit->text(), QStringLiteral("12"));

        r.CardKey = {0x01, 0x02};
        KardimoPN512Form->LOADDATA(&r);
        QCOMPARE(ui.CardKeyType->itemIndex(), 1);
        QVERIFY(ui.CardKeyMemo->toPlainText().startsWith(QStringLiteral("01 02 00")));
    }

    void imageToControlsAndBack()
    {
        // A record shown and checked again gives the same image (the bytes controls hold).
        AppFixture app;
        // 480 bytes carry the pattern i·7 + 3, wrapped to a byte; the bytes set below override it
        // with values the controls can hold.
        TPOLE image{};
        for (int i = 0; i < 480; ++i)
            image[size_t(i)] = uint8_t(i * 7 + 3);
        image[256] = 33;
        image[260] = 0x10;
        image[261] = 0x00; // relay time 1.6 s
        image[262] = 1;
        image[264] = 200;
        image[265] = 20;
        image[266] = 33;
        image[267] = 2;
        image[269] = 16;
        image[281] = 0x3F;
        image[282] = image[283] = image[284] = 0;
        const uint8_t opening[16] = {4, 1, 255, 8, 0, 1, 2, 3};
        std::copy(opening, opening + 16, image.begin() + 285);
        std::fill(image.begin() + 301, image.begin() + 317, 0);
        image[318] = 0;
        image[319] = 1;
        image[320] = 2;
        image[322] = 170;
        image[323] = 4;
        std::fill(image.begin() + 326, image.begin() + 350, 0x11);
        std::fill(image.begin() + 350, image.begin() + 374, 0xA5);
        const char password[] = "heslo";
        std::fill(image.begin() + 392, image.begin() + 440, 0);
        std::copy(password, password + 5, image.begin() + 392);
        for (int k = 0; k < 8; ++k)
            image[size_t(441 + 2 * k)] = uint8_t(k);

        TKardimoPN512 record;
        // MEMORYTOSTRUCT puts byte 256 into the form's IDZarizeni, so 33 must come back.
        KardimoPN512Form->MEMORYTOSTRUCT(&record, image.data());
        QCOMPARE(KardimoPN512Form->IDZarizeni, 33);
        KardimoPN512Form->LOADDATA(&record);
        // ZmenitButtonClick reads every control back into Konfigurace; any box means a control
        // rejected the value LOADDATA put there.
        KardimoPN512Form->ZmenitButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QVERIFY(KardimoPN512Form->KonfiguraceOK);
        TPOLE written{};
        KardimoPN512Form->STRUCTTOMEMORY(&KardimoPN512Form->Konfigurace, written.data());
        // Bytes 257 to 460 are compared; byte 256 and bytes from 461 on are left out of the
        // comparison.
        for (int i = 257; i < 461; ++i) {
            if (i == 389) // no control shows the reserve byte
                continue;
            QVERIFY2(written[size_t(i)] == image[size_t(i)], qPrintable(QStringLiteral("byte %1").arg(i)));
        }
    }
};

QTEST_MAIN(TestLoadData)
#include "tst_loaddata.moc"
