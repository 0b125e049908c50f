// The reader's texts: status codes, chip types and chip identifiers.

#include "link/KardimoPN512Defs.h"

#include <QtTest>

// Each test maps numbers or a raw record to the reader's texts and compares them exactly,
// diacritics included; QString::fromStdString reads the text as UTF-8, so characters are compared
// rather than bytes.
class TextsTest : public QObject
{
    Q_OBJECT

private slots:
    void statusTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "Chyba RATS";
        // Rows 3 and 10 are named by the spelling their texts use, since the two codes spell the
        // word differently.
        QTest::newRow("3 authentikace") << 3 << "Chyba authentikace";
        QTest::newRow("4") << 4 << "Špatný typ klíče";
        QTest::newRow("10 autentikace") << 10 << "Chyba autentikace aplikace";
        QTest::newRow("12") << 12 << "Špatný typ karty";
        QTest::newRow("13") << 13 << "Chyba vytvoření souboru se jménem";
        QTest::newRow("14") << 14 << "Neznámá chyba 14";
        QTest::newRow("128") << 128 << "Neznámá chyba 128";
        // Reading errors count from 129 and writing errors from 145, so 131 gives "Chyba čtení 3"
        // and 149 "Chyba zápisu 5"; 134 and 150 are not known and get the unknown text with the
        // code in decimal.
        QTest::newRow("129") << 129 << "Chyba čtení 1";
        QTest::newRow("131") << 131 << "Chyba čtení 3";
        QTest::newRow("133") << 133 << "Chyba čtení 5";
        QTest::newRow("134") << 134 << "Neznámá chyba 134";
        QTest::newRow("145") << 145 << "Chyba zápisu 1";
        QTest::newRow("149") << 149 << "Chyba zápisu 5";
        QTest::newRow("150") << 150 << "Neznámá chyba 150";
        QTest::newRow("255") << 255 << "Funkce není pro tento typ čipu definována";
        QTest::newRow("0") << 0 << "Neznámá chyba 0";
    }
    void statusTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(GETPN512ERROR(code)), text);
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "MiFare 1k";
        QTest::newRow("6") << 6 << "DesFire";
        QTest::newRow("10") << 10 << "Jiná MiFare";
        QTest::newRow("32") << 32 << "RFID 125 kHz";
        QTest::newRow("34") << 34 << "Wiegand26";
        QTest::newRow("64") << 64 << "iButton";
        // Unknown types show as "? (" with the code in upper-case hex of at least two digits, so 9
        // gives "09", 65 gives "41" and 0x1A2 keeps all three.
        QTest::newRow("9") << 9 << "? (09)";
        QTest::newRow("65") << 65 << "? (41)";
        QTest::newRow("255") << 255 << "? (FF)";
        QTest::newRow("above 255") << 0x1A2 << "? (1A2)";
    }
    void typeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(HWTYPKARTY(code)), name);
    }

    void identifiers_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("id");
        // The record's first byte is the chip type; the identifier is the number of following
        // bytes that type takes, in upper-case hex, and bytes beyond them, such as the trailing 55
        // and FF, are ignored.
        QTest::newRow("MiFare 1k: 4 bytes") << QByteArray::fromHex("01DEADBEEF55") << "DEADBEEF";
        QTest::newRow("Wiegand26: 3 bytes") << QByteArray::fromHex("2201020304") << "010203";
        QTest::newRow("RFID: 5 bytes") << QByteArray::fromHex("200102030405FF") << "0102030405";
        QTest::newRow("iButton: 6 bytes") << QByteArray::fromHex("40A1A2A3A4A5A6A7") << "A1A2A3A4A5A6";
        QTest::newRow("DesFire: 7 bytes") << QByteArray::fromHex("0604A1B2C3D4E5F6FF") << "04A1B2C3D4E5F6";
        // An unknown type takes seven bytes, and lower-case input still prints in upper case.
        QTest::newRow("unknown type 9: 7 bytes") << QByteArray::fromHex("090a0b0c0d0e0f1011") << "0A0B0C0D0E0F10";
    }
    void identifiers()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, id);
        TPOLE buffer{};
        // The record goes into a zeroed TPOLE, so KARTA2STR gets a full-size buffer with zeros
        // after the record.
        std::copy(record.begin(), record.end(), buffer.begin());
        QCOMPARE(QString::fromStdString(KARTA2STR(buffer.data())), id);
    }
};

QTEST_GUILESS_MAIN(TextsTest)
#include "tst_texts.moc"
