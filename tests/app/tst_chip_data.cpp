// The chip page's check (CONVERTCIP) and the data blocks loaded into the reader (LOADDEVICEDATA).

#include "ChipTestSupport.h"

#include "link/crypt.h"
#include "platform/ComboBoxes.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using platform::MsgDlgType;

// Copies count bytes starting at index from out of a fixed-size array into a Bytes vector, so
// slices of the form's arrays can be compared with QCOMPARE; with the default arguments it copies
// the whole array.
template <size_t N> Bytes bytesOf(const std::array<uint8_t, N> &a, size_t from = 0, size_t count = N)
{
    return Bytes(a.begin() + long(from), a.begin() + long(from + count));
}

} // namespace

// Each test slot gets a freshly built ChipWindowFixture from init and drops it in cleanup, so
// message boxes, field texts and simulator responders never carry over from one test to the next.
class TestChipData : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    // The form under test is reached through the global KardimoPN512Form pointer, not through the
    // fixture, while the generated widgets come from the fixture's ui().
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    // The reader acknowledges every data block as if it held these plain bytes.
    void acknowledgeLoadsOf(const Bytes &plain, int n)
    {
        // The expected acknowledgement byte is the checksum of the plain bytes plus the block
        // length, wrapped to 8 bits; acknowledgementChecks relies on the same rule when it treats
        // 9 as right for the data {1, 2, 3} of length 3.
        const uint8_t sum = uint8_t(ReaderSim::checksum(plain.data(), plain.size()) + n);
        f->sim->setResponder([sum](const Frame &frame) -> std::optional<std::vector<Frame>> {
            // Only frames with 4 in byte 0 and 45 in byte 6 are treated as data-block loads; the
            // responder returns nullopt for any other frame.
            if (frame[0] != 4 || frame[6] != 45)
                return std::nullopt;
            // The reply carries 45 twice and then the sum; the loader compares the second byte
            // with 45, as the wrong-code case in acknowledgementChecks shows.
            return std::vector<Frame>{ReaderSim::makeFrame(3, {45, 45, sum})};
        });
    }
    // A code table of the program's and the reader's that makes the keys count.
    void useCodeTable()
    {
        ReaderSim::CodeTable table;
        // Each entry is i * 7 + 13 wrapped to a byte, so entry 0 holds 13 and entry 1 holds 20.
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = uint8_t(i * 7 + 13);
        f->useCodeTable(table);
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        // If the fixture reports that the window did not start, every test fails here instead of
        // working on a half-built form.
        QVERIFY(f->started);
    }
    void cleanup() { f.reset(); }

    void startValuesGiveTheDefaultParameterBlock()
    {
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindAll));
        // The parameter block built from the start values must match these 15 bytes exactly.
        QCOMPARE(bytesOf(form()->ParametryCipu),
                 (Bytes{0x00, 0x00, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x01, 0x01, 0x09, 0x01, 0x03, 0x00, 0x00, 0x07}));
        // The record: empty fixed part (Text mode), every permission allowed, all days, 0:00 to 23:59,
        // users 0 to 65535; the 16 bytes behind it stay zero.
        QCOMPARE(bytesOf(form()->ZaznamCipu, 24, 15), Bytes(15, 0xFF));
        // Byte 39 is the weekday mask with all seven bits set; then come from-hour 0, from-minute
        // 0, to-hour 23, to-minute 59, range-from 0 in two bytes and range-to 0xFFFF.
        QCOMPARE(bytesOf(form()->ZaznamCipu, 39, 9), (Bytes{0x7F, 0, 0, 23, 59, 0, 0, 0xFF, 0xFF}));
        QCOMPARE(bytesOf(form()->ZaznamCipu, 48, 16), Bytes(16, 0));
        // Start values must pass without any message box.
        QVERIFY(f->boxes().isEmpty());
    }

    // A bad value in one field: which kind sets read that field (and fail) and which pass it by.
    void fieldsReadPerKind_data()
    {
        // Each row puts one bad text into one named control and lists the kind values under which
        // CONVERTCIP must reject it with the given error text.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("badText");
        QTest::addColumn<QList<int>>("failingKinds");
        QTest::addColumn<QString>("message");

        // The record fields fail only under kind 4 and under 65535, so no other single kind reads
        // them.
        QTest::newRow("record hour") << "OdHodEdit"
                                     << "25" << QList<int>{4, 65535}
                                     << "Chyba - Časové omezení vstupu od (hodin) (0-24)";
        QTest::newRow("range to") << "RozsahDoEdit"
                                  << "65536" << QList<int>{4, 65535} << "Chyba - Rozsah do (0-65535)";
        QTest::newRow("card key") << "CipKlicMemo"
                                  << "x" << QList<int>{2, 8, 16, 65535} << "Chyba - Přístupový klič ke kartě (hex)";
        QTest::newRow("application key") << "AppKlicMemo"
                                         << "x" << QList<int>{1, 4, 8, 65535}
                                         << "Chyba - Přístupový klič k aplikaci (hex)";
        QTest::newRow("new key") << "NovyKlicMemo"
                                 << "x" << QList<int>{4, 16, 65535} << "Chyba - Nový klič k aplikaci (hex)";
        QTest::newRow("changed key number")
            << "MeneneCisloKliceEdit"
            << "256" << QList<int>{1, 4, 16, 65535} << "Chyba - Měněné číslo klíče (0-255)";
        QTest::newRow("address") << "CipAddressEdit"
                                 << "256" << QList<int>{1, 4, 8, 65535} << "Chyba - Adresa (0-255)";
        QTest::newRow("application") << "CisloAplikaceEdit"
                                     << "0" << QList<int>{1, 4, 8, 65535} << "Chyba - Číslo aplikace (1-16777215)";
        QTest::newRow("file") << "FileCipEdit"
                              << "x" << QList<int>{1, 4, 8, 65535} << "Chyba - Soubor (0-255)";
        QTest::newRow("key number") << "KeyCipEdit"
                                    << "-1" << QList<int>{1, 4, 8, 16, 65535} << "Chyba - Číslo klíče (0-255)";
        QTest::newRow("key count") << "PocetKlicuCipEdit"
                                   << "17" << QList<int>{4, 65535} << "Chyba - Počet klíčů (1-16)";
        // This field fails under every kind value tried, so each of them reads the card key type.
        QTest::newRow("card key type") << "AuthenticationKeyCipCB"
                                       << "0" << QList<int>{1, 2, 4, 8, 16, 65535} << "Chyba - Typ klíče karty (1-255)";
        QTest::newRow("new key type") << "AuthenticationKeyNewCB"
                                      << "x" << QList<int>{1, 4, 16, 65535} << "Chyba - Typ klíče aplikace (1-255)";
        QTest::newRow("scheme") << "AuthenticationSchemeCipCB"
                                << "256" << QList<int>{1, 2, 4, 8, 16, 65535}
                                << "Chybně zadané nové ověření karty (1-255)";
    }
    // The bad text is set once; CONVERTCIP then runs under each single kind bit and under 65535,
    // and each run is checked separately.
    void fieldsReadPerKind()
    {
        QFETCH(QString, field);
        QFETCH(QString, badText);
        QFETCH(QList<int>, failingKinds);
        QFETCH(QString, message);

        QWidget *control = form()->findChild<QWidget *>(field);
        QVERIFY(control);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            // Hex mode: a letter that is no hexadecimal digit.
            const QString group = field.left(field.size() - 4) + QStringLiteral("Group");
            // Drops the four-character "Memo" suffix, so CipKlicMemo's mode switch is
            // CipKlicGroup; index 1 is the hex mode the comment above refers to.
            form()->findChild<RadioGroup *>(group)->setItemIndex(1);
            memo->setPlainText(badText);
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->setText(badText);
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            // Combo boxes get the value as typed text rather than as a selected item.
            combo->setEditText(badText);
        }

        for (int kinds : {1, 2, 4, 8, 16, 65535}) {
            // Cleared on every pass so the box count refers to this kind value alone.
            f->boxes().clear();
            const bool fails = failingKinds.contains(kinds);
            // A failing kind must make CONVERTCIP return false, a passing one true.
            QCOMPARE(form()->CONVERTCIP(kinds), !fails);
            if (fails) {
                QCOMPARE(f->boxes().size(), 1);
                QCOMPARE(f->boxes()[0].text, message);
                QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
            } else {
                // On failure the kind value is printed, so it is plain which kind opened a box.
                QVERIFY2(f->boxes().isEmpty(), qPrintable(QString::number(kinds)));
            }
        }
    }

    void weekdayMask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mask");
        // Digit d sets bit d - 1: "17" gives 0x01 + 0x40 = 0x41, and "a3,3-5" gives only the bits
        // for 3 and 5, 0x04 + 0x10 = 0x14, so a repeated digit sets its bit once and "-" is no
        // range.
        QTest::newRow("all") << "1234567" << 0x7F;
        QTest::newRow("monday and sunday") << "17" << 0x41;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no weekday digits") << "089" << 0;
        QTest::newRow("other characters ignored") << "a3,3-5" << 0x14;
    }
    void weekdayMask()
    {
        QFETCH(QString, text);
        QFETCH(int, mask);
        ui()->PovoleneDnyEdit->setText(text);
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindAll));
        // The weekday mask lands in record byte 39.
        QCOMPARE(int(form()->ZaznamCipu[39]), mask);
    }

    void recordFields()
    {
        ui()->OdHodEdit->setText("7");
        ui()->OdMinEdit->setText("30");
        ui()->DoHodEdit->setText("24");
        ui()->DoMinEdit->setText("0");
        ui()->RozsahOdEdit->setText("10000");
        ui()->RozsahDoEdit->setText("258");
        // Row r of column 1 maps to bit r - 1 of the 15 permission bytes: row 1 is byte 0 bit 0
        // (0x01), row 10 is byte 1 bit 1 (0x02) and row 120 is byte 14 bit 7 (0x80).
        for (int r = 1; r < ui()->MaskaSG->RowCount(); ++r)
            ui()->MaskaSG->SetCells(1, r, r == 1 || r == 10 || r == 120 ? "1" : "0");
        ui()->PevnaCipGroup->setItemIndex(1);
        // Two hex bytes, so the length prefix checked below is 2 + 1 = 3.
        ui()->PevnaCipMemo->setPlainText("AB CD");
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindAll));
        // Hex mode with the length prefix: count + 1, then the bytes.
        QCOMPARE(bytesOf(form()->ZaznamCipu, 0, 4), (Bytes{3, 0xAB, 0xCD, 0}));
        Bytes permissions(15, 0);
        permissions[0] = 0x01;
        permissions[1] = 0x02;
        permissions[14] = 0x80;
        QCOMPARE(bytesOf(form()->ZaznamCipu, 24, 15), permissions);
        // Bytes 40 to 47 hold 7:30 and 24:00, then range-from 10000 = 0x2710 and range-to 258 =
        // 0x0102, each stored low byte first; hour 24 is accepted.
        QCOMPARE(bytesOf(form()->ZaznamCipu, 40, 8), (Bytes{7, 30, 24, 0, 0x10, 0x27, 0x02, 0x01}));
    }

    void permissionGridLongerThan120RowsWarnsAndGoesOn()
    {
        // 123 rows leave 122 grid rows after row 0, two more than the 120 bits the 15 mask bytes
        // hold.
        ui()->MaskaSG->SetRowCount(123);
        ui()->MaskaSG->SetCells(1, 121, "1");
        // The over-long grid only warns: CONVERTCIP still returns true.
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindAll));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Warning);
        QCOMPARE(f->boxes()[0].caption, QStringLiteral("Chyba programátora"));
        QCOMPARE(f->boxes()[0].text, QStringLiteral("nevhodná délka masky"));
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbOK));
    }

    void applicationNumberMostSignificantFirst()
    {
        // 66051 is 0x010203, so bytes 5 to 7 of the parameter block read 1, 2, 3.
        ui()->CisloAplikaceEdit->setText("66051");
        ui()->CipAddressEdit->setText("200");
        ui()->FileCipEdit->setText("9");
        ui()->KeyCipEdit->setText("5");
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindRead));
        QCOMPARE(bytesOf(form()->ParametryCipu, 5, 3), (Bytes{1, 2, 3}));
        // The read kind places the address in byte 0, the key number in byte 1 and the file in
        // byte 8.
        QCOMPARE(int(form()->ParametryCipu[0]), 200);
        QCOMPARE(int(form()->ParametryCipu[8]), 9);
        QCOMPARE(int(form()->ParametryCipu[1]), 5);
    }

    void mifareTransportKeyForAnEmptyTextKey_data()
    {
        QTest::addColumn<int>("chipType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("transportKey");
        // Only a MIFARE chip (combo index 0) with both keys in text mode and left empty gets the
        // transport key: six 0xFF bytes followed by zeros.
        QTest::newRow("MIFARE, text") << 0 << 0 << true;
        QTest::newRow("MIFARE, hex") << 0 << 1 << false;
        QTest::newRow("DESFire, text") << 1 << 0 << false;
    }
    void mifareTransportKeyForAnEmptyTextKey()
    {
        QFETCH(int, chipType);
        QFETCH(int, mode);
        QFETCH(bool, transportKey);
        ui()->TypCipuCB->setCurrentIndex(chipType);
        ui()->AppKlicGroup->setItemIndex(mode);
        ui()->NovyKlicGroup->setItemIndex(mode);
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindAll));
        // All 24 key bytes start as zero; the transport-key case fills the first six with 0xFF.
        Bytes expected(24, 0);
        if (transportKey)
            std::fill(expected.begin(), expected.begin() + 6, 0xFF);
        QCOMPARE(bytesOf(form()->KlicAplikace), expected);
        QCOMPARE(bytesOf(form()->NovyKlicAplikace), expected);
    }

    void typedSchemeAndKeyType_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("keyType");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("byte3");
        QTest::addColumn<int>("byte4");
        // Byte 4 follows the key type plus one, wrapped to a byte: "7" gives 8 and "255" gives 0,
        // while named types map to fixed values such as DES to 1 and 3DES to 2.
        QTest::newRow("ISO, 3DES") << "ISO"
                                   << "3DES" << true << 0x1A << 2;
        QTest::newRow("AES, AES") << "AES"
                                  << "AES" << true << 0xAA << 4;
        QTest::newRow("typed 0") << "0"
                                 << "DES" << true << 0 << 1;
        QTest::newRow("typed 255, key type 255") << "255"
                                                 << "255" << true << 255 << 0;
        QTest::newRow("typed key type 7") << "Základní"
                                          << "7" << true << 0x0A << 8;
        // A number out of range is stored (low byte) before the check fails.
        QTest::newRow("typed 256") << "256"
                                   << "DES" << false << 0 << -1;
        // A letter is no number, so byte 3 keeps the value it held before the call.
        QTest::newRow("a letter") << "q"
                                  << "DES" << false << 0x55 << -1;
    }
    void typedSchemeAndKeyType()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, keyType);
        QFETCH(bool, passes);
        QFETCH(int, byte3);
        QFETCH(int, byte4);
        // The 0x55 preset lets the letter row show that byte 3 was left untouched.
        form()->ParametryCipu[3] = 0x55;
        ui()->AuthenticationSchemeCipCB->setEditText(scheme);
        ui()->AuthenticationKeyCipCB->setEditText(keyType);
        QCOMPARE(form()->CONVERTCIP(TKardimoPN512Form::ChipKindFormat), passes);
        QCOMPARE(int(form()->ParametryCipu[3]), byte3);
        // A byte4 of -1 marks rows whose key-type byte is not checked.
        if (byte4 >= 0)
            QCOMPARE(int(form()->ParametryCipu[4]), byte4);
        if (!passes) {
            QCOMPARE(f->boxes().size(), 1);
            QCOMPARE(f->boxes()[0].text, QStringLiteral("Chybně zadané nové ověření karty (1-255)"));
            QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbOK));
            // On this error the form also switches its page control to the chip sheet.
            QCOMPARE(ui()->PageControl1->currentWidget(), ui()->CipSheet);
        }
    }

    void newKeyTypeAndChangedKeyNumber()
    {
        platform::setComboItemIndex(ui()->AuthenticationKeyNewCB, 0);
        ui()->MeneneCisloKliceEdit->setText("12");
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindKeyChange));
        // Combo index 0 is stored as new-key type 1.
        QCOMPARE(form()->TypNovehoKlice, 1);
        QCOMPARE(form()->MeneneCisloKlice, 12);
    }

    void holderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // "ř" is C5 99 and "í" is C3 AD in UTF-8, so the name takes 7 bytes and the rest of the 32
        // stays zero.
        QTest::newRow("diacritic") << QStringLiteral("Jiřík") << QByteArray("Ji\xC5\x99\xC3\xADk");
        QTest::newRow("empty") << QString() << QByteArray();
        // 31 letters and a two-byte character: cut inside the character.
        QTest::newRow("cut after 32 bytes")
            << QString(31, QLatin1Char('a')) + QStringLiteral("ž") << QByteArray(31, 'a') + QByteArray("\xC5");
    }
    void holderName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        ui()->JmenoUzivateleEdit->setText(name);
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindAll));
        Bytes expected(32, 0);
        std::copy(bytes.begin(), bytes.end(), expected.begin());
        QCOMPARE(bytesOf(form()->JmenoNositele), expected);
    }

    void readKindLeavesRecordAndNameAlone()
    {
        // Marker values show whether the read kind writes to the record, the holder name or the
        // card key.
        form()->ZaznamCipu.fill(0x33);
        form()->JmenoNositele.fill(0x44);
        form()->KlicKarty.fill(0x55);
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindRead));
        QCOMPARE(bytesOf(form()->ZaznamCipu), Bytes(64, 0x33));
        QCOMPARE(bytesOf(form()->JmenoNositele), Bytes(32, 0x44));
        QCOMPARE(bytesOf(form()->KlicKarty), Bytes(24, 0x55));
    }

    // ---- Data blocks ----

    void plainLoadFrame()
    {
        form()->UrovenPristupu = 1;
        // Plain loads (access level 1) send the data unchanged.
        Bytes data(24);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i + 1);
        acknowledgeLoadsOf(data, 24);
        QVERIFY(asHandler([&] { return form()->LOADDEVICEDATA(1, 5, 0, data.data(), 24); }));
        const auto frames = f->sim->receivedFrames();
        QCOMPARE(frames.size(), size_t(1));
        const Frame &frame = frames[0];
        // 35 bytes are the 10 header bytes, the 24 data bytes and one trailing byte.
        QCOMPARE(frame.size(), size_t(35));
        // Byte 3 is the frame length, byte 5 counts the 4 bytes from 45 onward plus the data (28),
        // byte 7 is the block number 5, byte 8 is 0 for plain data and byte 9 is the offset.
        QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{4, 1, 255, 35, 0, 28, 45, 5, 0, 0}));
        QCOMPARE(Bytes(frame.begin() + 10, frame.begin() + 34), data);
        QVERIFY(f->boxes().isEmpty());
    }

    void secondRecordHalfAtOffset32()
    {
        form()->UrovenPristupu = 1;
        Bytes data(32, 0);
        std::fill(data.begin(), data.begin() + 16, 0x42);
        acknowledgeLoadsOf(data, 32);
        QVERIFY(asHandler([&] { return form()->LOADDEVICEDATA(1, 3, 32, data.data(), 32); }));
        const Frame frame = f->sim->receivedFrames().at(0);
        QCOMPARE(frame.size(), size_t(43));
        // With 32 bytes at offset 32 the length becomes 43 and the counted part 36, and byte 9
        // carries 32.
        QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{4, 1, 255, 43, 0, 36, 45, 3, 0, 32}));
    }

    void encipheredLoadFrame()
    {
        useCodeTable();
        // Access level 2 enciphers the data and adds an 8-byte salt, which sets byte 8 to 2.
        form()->UrovenPristupu = 2;
        for (size_t i = 0; i < 8; ++i)
            KLIC[i] = uint8_t(0xC0 + i);
        Bytes data(24);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(3 * i + 7);
        acknowledgeLoadsOf(data, 24);
        QVERIFY(asHandler([&] { return form()->LOADDEVICEDATA(1, 1, 0, data.data(), 24); }));
        const Frame frame = f->sim->receivedFrames().at(0);
        // 43 is 10 header bytes, 24 data bytes, 8 salt bytes and one trailing byte; byte 5 is 4 +
        // 24 + 8 = 36.
        QCOMPARE(frame.size(), size_t(43));
        QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{4, 1, 255, 43, 0, 36, 45, 1, 2, 0}));
        // The salt follows the data, at bytes 34 to 41.
        Bytes salt(frame.begin() + 34, frame.begin() + 42);
        for (uint8_t b : salt)
            QVERIFY(b < 255);
        Bytes sent(frame.begin() + 10, frame.begin() + 34);
        QVERIFY(sent != data);
        // Enciphered with the login key first, then with the salt: undone in the reverse order.
        Bytes wrongOrder = sent;
        // Undoing the login key before the salt must not give back the data, so the order of the
        // two layers matters.
        DECRYPTHKX(KLIC.data(), wrongOrder.data(), 8, 24, 72);
        DECRYPTHKX(salt.data(), wrongOrder.data(), 8, 24, 72);
        QVERIFY(wrongOrder != data);
        DECRYPTHKX(salt.data(), sent.data(), 8, 24, 72);
        DECRYPTHKX(KLIC.data(), sent.data(), 8, 24, 72);
        QCOMPARE(sent, data);
    }

    void saltBytesAreBelow255()
    {
        // A source of nothing but 0xFF bytes and zeros: every salt byte stays within 0..254.
        platform::setRandomBytesSource([n = 0](uint8_t *bytes, size_t count) mutable {
            for (size_t i = 0; i < count; ++i)
                bytes[i] = (n++ % 3) == 0 ? 0 : 0xFF;
        });
        form()->UrovenPristupu = 2;
        const Bytes data = {1, 2, 3};
        acknowledgeLoadsOf(data, 3);
        QVERIFY(asHandler([&] { return form()->LOADDEVICEDATA(1, 6, 0, data.data(), 3); }));
        const Frame frame = f->sim->receivedFrames().at(0);
        // Three data bytes with 8 salt bytes give 10 + 3 + 8 + 1 = 22, with the salt at bytes 13
        // to 20.
        QCOMPARE(frame.size(), size_t(22));
        for (size_t i = 13; i < 21; ++i)
            QVERIFY(frame[i] < 255);
    }

    void acknowledgementChecks_data()
    {
        QTest::addColumn<int>("mode"); // 0 none, 1 wrong code, 2 wrong checksum, 3 right
        QTest::addColumn<QString>("message");
        // The missing-acknowledgement message names the block number, 6.
        QTest::newRow("no acknowledgement") << 0 << QStringLiteral("Zařízení nepotvrdilo zápis pro 6");
        // The reply carries 44 where 45 is required.
        QTest::newRow("wrong code") << 1 << QStringLiteral("Zařízení odpovědělo chybně:44 mělo být:45");
        // The right sum is 9, from data {1, 2, 3} of length 3; the reply offers 8.
        QTest::newRow("wrong checksum") << 2 << QStringLiteral("Chyba kontrolního součtu (je 8 má být 9)");
        QTest::newRow("sum plus length") << 3 << QString();
    }
    void acknowledgementChecks()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        f->sim->setResponder([mode](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame[0] != 4 || frame[6] != 45)
                return std::nullopt;
            if (mode == 0)
                return std::vector<Frame>{};
            if (mode == 1)
                return std::vector<Frame>{ReaderSim::makeFrame(3, {45, 44, 9})};
            return std::vector<Frame>{ReaderSim::makeFrame(3, {45, 45, uint8_t(mode == 2 ? 8 : 9)})};
        });
        form()->UrovenPristupu = 1;
        const Bytes data = {1, 2, 3};
        // LOADDEVICEDATA succeeds only when no message is expected.
        QCOMPARE(asHandler([&] { return form()->LOADDEVICEDATA(1, 6, 0, data.data(), 3); }), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(f->boxes().isEmpty());
            return;
        }
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, message);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
        // Load errors offer an Abort button, unlike the OK-only boxes of CONVERTCIP.
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
    }
};

QTEST_MAIN(TestChipData)
#include "tst_chip_data.moc"
