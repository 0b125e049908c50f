// The chip-command buttons against the simulated reader with a chip on it: what the reader receives, in
// order, and what the window shows of the answer.

#include "ChipTestSupport.h"

#include "app/chips/ChipOutcome.h"

#include "link/crypt.h"
#include "link/protocol.h"
#include "platform/ComboBoxes.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using platform::MsgDlgType;
using Load = std::tuple<int, int, int>; // kind, offset, length

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const Bytes MifareId = {0xDE, 0xAD, 0xBE, 0xEF};

// Only kind, offset and length are compared, so a load whose content changes from run to run still
// matches its expected shape.
std::vector<Load> loadShapes(const ReaderSim &sim)
{
    std::vector<Load> shapes;
    for (const ReceivedLoad &load : receivedLoads(sim))
        shapes.emplace_back(load.kind, load.offset, int(load.data.size()));
    return shapes;
}

// Returns the first load of that kind and offset, or an empty list when none came; a later .at()
// on that empty result throws, and the test fails there.
Bytes loadOfKind(const ReaderSim &sim, uint8_t kind, uint8_t offset = 0)
{
    for (const ReceivedLoad &load : receivedLoads(sim)) {
        if (load.kind == kind && load.offset == offset)
            return load.data;
    }
    return {};
}

} // namespace

// The metatype declaration lets std::vector<Load> be a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(std::vector<Load>)

class TestChipCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    QPushButton *button(const QString &name) const { return form()->findChild<QPushButton *>(name); }

    // Clicks a command button and waits until the command has ended (answered, or given up).
    bool runCommand(const QString &name)
    {
        // Returns false when no button has that name or the command has not ended within 5 s. A
        // command refused before it starts also counts as ended, so callers check the boxes.
        QPushButton *b = button(name);
        if (!b)
            return false;
        b->click();
        return QTest::qWaitFor([this] { return form()->PrikazKod == 0 && form()->isEnabled(); }, 5000);
    }

    QString lastBoxText() const { return f->boxes().isEmpty() ? QString() : f->boxes().last().text; }

    void useMifare()
    {
        ui()->TypCipuCB->setCurrentIndex(0);
        f->sim->putChip(SimChip::mifare(MifareId));
    }
    void useDesfire()
    {
        ui()->TypCipuCB->setCurrentIndex(1);
        f->sim->putChip(SimChip::desfire(DesfireId));
    }
    // A record made through the window, then a clean slate of frames and boxes.
    void createRecord()
    {
        // Clearing the frames and boxes afterwards leaves only what the command under test sends
        // and shows.
        QVERIFY(runCommand("VytvoritZaznamBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Záznam vytvořen"));
        f->sim->clearReceived();
        f->boxes().clear();
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup() { f.reset(); }

    void everyButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("mifare");
        QTest::addColumn<std::vector<Load>>("loads");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("result");

        // Load kinds are listed with their offset and length. Create sends the record as two
        // 32-byte loads of kind 3 at offsets 0 and 32, and commands on an existing record send
        // kind 2 before kind 1.
        const std::vector<Load> keyAndBlock = {{1, 0, 24}, {2, 0, 15}};
        const std::vector<Load> create = {{1, 0, 24}, {2, 0, 15}, {3, 0, 32}, {3, 32, 32},
                                          {4, 0, 24}, {5, 0, 24}, {6, 0, 32}};
        const std::vector<Load> change = {{2, 0, 15}, {1, 0, 24}, {3, 0, 32}, {3, 32, 32}};
        const std::vector<Load> rename = {{2, 0, 15}, {1, 0, 24}, {6, 0, 32}};
        const std::vector<Load> read = {{2, 0, 15}, {1, 0, 24}};

        QTest::newRow("format") << "FormatCipuBtn" << false << keyAndBlock << 252 << "Čip naformátován";
        QTest::newRow("delete application") << "VymazatAppBtn" << false << keyAndBlock << 218 << "Aplikace odstraněna";
        QTest::newRow("delete application, MIFARE")
            << "VymazatAppBtn" << true << keyAndBlock << 218 << "Aplikace odstraněna";
        QTest::newRow("delete file") << "VymazatSouborBtn" << false << keyAndBlock << 223 << "Soubor odstraněn";
        QTest::newRow("change card key") << "ZmenitKlicKartyBtn" << false
                                         << std::vector<Load>{{1, 0, 24}, {2, 0, 15}, {5, 0, 24}} << 51
                                         << "Hlavní klíč je kartě změněn";
        QTest::newRow("create") << "VytvoritZaznamBtn" << false << create << 202 << "Záznam vytvořen";
        QTest::newRow("create, second button, MIFARE")
            << "VytvoritZaznam2Btn" << true << create << 202 << "Záznam vytvořen";
        QTest::newRow("change record") << "ZmenitZaznamBtn" << false << change << 225 << "Záznam změněn";
        QTest::newRow("change record, MIFARE") << "ZmenitZaznamBtn" << true << change << 225 << "Záznam změněn";
        QTest::newRow("change name") << "ZmenitJmenoBtn" << false << rename << 226 << "Jméno změněno";
        QTest::newRow("change name, MIFARE") << "ZmenitJmenoBtn" << true << rename << 226 << "Jméno změněno";
        // Reads fill the page and show no box.
        QTest::newRow("read") << "PrecistCipBtn" << false << read << 187 << "";
        QTest::newRow("read, second button") << "PrecitstCip2Btn" << true << read << 187 << "";
        QTest::newRow("read name") << "PrecitstJmenoBtn" << false << std::vector<Load>{{2, 0, 15}} << 176 << "";
    }
    void everyButton()
    {
        QFETCH(QString, button);
        QFETCH(bool, mifare);
        QFETCH(std::vector<Load>, loads);
        QFETCH(int, code);
        QFETCH(QString, result);

        mifare ? useMifare() : useDesfire();
        // Only create runs on a blank chip, because a second create fails on a chip that already
        // holds the record, as commandSentTwiceSaysTheChipMayBeComplete shows.
        if (code != 202)
            createRecord();
        // Every row queues a Yes answer; only the format asks for confirmation, and since the
        // fixture is rebuilt for each row, an unused answer never reaches another row.
        f->answers().append(platform::ModalResult::Yes); // the format's confirmation
        QVERIFY(runCommand(button));
        QCOMPARE(loadShapes(*f->sim), loads);
        const auto commands = receivedShortCommands(*f->sim);
        QVERIFY(!commands.empty());
        // The last short command the reader got must carry 44 and the command's code, for example
        // 252 for the format.
        QCOMPARE(commands.back(), std::make_pair(uint8_t(44), uint8_t(code)));
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(0));
        QVERIFY(!ProgressForm->isVisible());
        if (result.isEmpty()) {
            QVERIFY(f->boxes().isEmpty());
        } else {
            QCOMPARE(lastBoxText(), result);
            QCOMPARE(f->boxes().last().type, MsgDlgType::Information);
            QCOMPARE(f->boxes().last().buttons, platform::MsgDlgButtons(platform::mbOK));
        }
    }

    void pendingCommandWaitsForTheChip()
    {
        ui()->TypCipuCB->setCurrentIndex(1);
        button("VytvoritZaznamBtn")->click();
        // With no chip on the reader, the command stays pending with code 202 and address 1.
        // Gauge1's maximum of 10000 is the default window, and Timer1 drives the poll until the
        // chip is put on.
        QCOMPARE(form()->PrikazKod, 202);
        QCOMPARE(form()->PrikazAdresa, 1);
        QVERIFY(!form()->isEnabled());
        QVERIFY(ProgressForm->isVisible());
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Přiložte čip"));
        QVERIFY(!ProgressForm->ui->Gauge2->isVisible());
        QCOMPARE(ProgressForm->ui->Gauge1->MaxValue(), 10000);
        QVERIFY(form()->Timer1->isActive());
        QTRY_VERIFY(ProgressForm->ui->Gauge1->Progress() > 0);
        QCOMPARE(form()->PrikazKod, 202);
        QVERIFY(f->boxes().isEmpty());
        f->sim->putChip(SimChip::desfire(DesfireId));
        QTRY_COMPARE_WITH_TIMEOUT(lastBoxText(), QStringLiteral("Záznam vytvořen"), 3000);
        QVERIFY(form()->isEnabled());
        QVERIFY(!form()->Timer1->isActive());
    }

    void createdRecordReadsBack()
    {
        useDesfire();
        ui()->PevnaCipMemo->setPlainText("PEVNA");
        ui()->PovoleneDnyEdit->setText("135");
        ui()->OdHodEdit->setText("6");
        ui()->OdMinEdit->setText("15");
        ui()->DoHodEdit->setText("20");
        ui()->DoMinEdit->setText("45");
        ui()->RozsahOdEdit->setText("10000");
        ui()->RozsahDoEdit->setText("20000");
        // The mask loop starts at row 1, and every third row is set so the pattern is not uniform.
        for (int r = 1; r < ui()->MaskaSG->RowCount(); ++r)
            ui()->MaskaSG->SetCells(1, r, r % 3 == 0 ? "1" : "0");
        // The name holds a non-ASCII letter, so the round trip also covers its encoding.
        ui()->JmenoUzivateleEdit->setText(QStringLiteral("Jiřík"));
        createRecord();

        // Overwrite the page, then read.
        ui()->PevnaCipMemo->setPlainText("x");
        ui()->PovoleneDnyEdit->setText("7");
        for (auto *edit : {ui()->OdHodEdit, ui()->OdMinEdit, ui()->DoHodEdit, ui()->DoMinEdit, ui()->RozsahOdEdit,
                           ui()->RozsahDoEdit})
            edit->setText("1");
        for (int r = 1; r < ui()->MaskaSG->RowCount(); ++r)
            ui()->MaskaSG->SetCells(1, r, "1");
        ui()->JmenoUzivateleEdit->setText("jiny");
        ui()->PageControl1->setCurrentIndex(0);

        QVERIFY(runCommand("PrecistCipBtn"));
        QVERIFY(f->boxes().isEmpty());
        QCOMPARE(ui()->PevnaCipMemo->toPlainText(), QStringLiteral("PEVNA"));
        QCOMPARE(ui()->PevnaCipGroup->itemIndex(), 0);
        QCOMPARE(ui()->PovoleneDnyEdit->text(), QStringLiteral("135"));
        QCOMPARE(ui()->OdHodEdit->text(), QStringLiteral("6"));
        QCOMPARE(ui()->OdMinEdit->text(), QStringLiteral("15"));
        QCOMPARE(ui()->DoHodEdit->text(), QStringLiteral("20"));
        QCOMPARE(ui()->DoMinEdit->text(), QStringLiteral("45"));
        QCOMPARE(ui()->RozsahOdEdit->text(), QStringLiteral("10000"));
        QCOMPARE(ui()->RozsahDoEdit->text(), QStringLiteral("20000"));
        for (int r = 1; r < ui()->MaskaSG->RowCount(); ++r)
            QCOMPARE(ui()->MaskaSG->Cells(1, r), QString(r % 3 == 0 ? "1" : "0"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("Jiřík"));
        QCOMPARE(ui()->PageControl1->currentWidget(), ui()->CipSheet);

        // The name alone.
        ui()->JmenoUzivateleEdit->setText("jiny");
        f->sim->clearReceived();
        QVERIFY(runCommand("PrecitstJmenoBtn"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("Jiřík"));
        QCOMPARE(ui()->JmenoUzivateleEdit->selectedText(), QStringLiteral("Jiřík"));
        // DESFire: the name is in the file after the record's.
        QCOMPARE(int(loadOfKind(*f->sim, 2).at(8)), 2);
    }

    void readsBackAtAccessLevel2()
    {
        // A code table that makes the keys count, the same in the program and in the reader.
        ReaderSim::CodeTable table;
        // The table wraps through uint8_t: entry 0 is 13, entry 1 is 20 and entry 40 is 293 - 256
        // = 37. The same table goes to the program and the reader, so only matching keys decode.
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = uint8_t(i * 7 + 13);
        f->useCodeTable(table);
        f->sim->setAccessLevel(2);
        // A fixed login key: the cipher does not restore every block of odd length (the 15-byte parameter
        // block) under every key, and this one does.
        f->sim->setFixedChallenge(std::array<uint8_t, 8>{0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8});
        useDesfire();
        ui()->PovoleneDnyEdit->setText("246");
        ui()->JmenoUzivateleEdit->setText("Eva");
        createRecord();
        ui()->PovoleneDnyEdit->setText("");
        ui()->JmenoUzivateleEdit->setText("");
        QVERIFY(runCommand("PrecistCipBtn"));
        QVERIFY(f->boxes().isEmpty());
        QCOMPARE(ui()->PovoleneDnyEdit->text(), QStringLiteral("246"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QStringLiteral("Eva"));
    }

    void mifareCreateSendsTheSectorTrailer()
    {
        useMifare();
        ui()->NovyKlicGroup->setItemIndex(1);
        // The memo's twelve bytes are split into its first six and last six, with the four fixed
        // bytes FF 07 80 FF between them. The 16 bytes are padded to 24 in load kind 5.
        ui()->NovyKlicMemo->setPlainText("A0A1A2A3A4A5B0B1B2B3B4B5");
        QVERIFY(runCommand("VytvoritZaznamBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Záznam vytvořen"));
        QCOMPARE(loadOfKind(*f->sim, 5), padded({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xFF, 0x07, 0x80, 0xFF, 0xB0, 0xB1,
                                                 0xB2, 0xB3, 0xB4, 0xB5},
                                                24));
        QCOMPARE(int(loadOfKind(*f->sim, 2).at(4)), 0);
        // The transport key opened the fresh sector; the MIFARE key is not doubled.
        QCOMPARE(loadOfKind(*f->sim, 4), padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 24));

        // The sector now wants key A: the transport key gives the reader's authentication error.
        f->boxes().clear();
        // After the create, the default key no longer opens the sector; setting AppKlicGroup to
        // index 1 with the first six bytes of the trailer makes the read pass.
        QVERIFY(runCommand("PrecistCipBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba při práci s kartou:Chyba authentikace"));
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        QCOMPARE(f->boxes().last().buttons, platform::MsgDlgButtons(platform::mbAbort));
        ui()->AppKlicGroup->setItemIndex(1);
        ui()->AppKlicMemo->setPlainText("A0A1A2A3A4A5");
        f->boxes().clear();
        QVERIFY(runCommand("PrecistCipBtn"));
        QVERIFY(f->boxes().isEmpty());
    }

    void desKeysAreDoubledForTheBasicScheme()
    {
        useDesfire();
        ui()->AppKlicGroup->setItemIndex(1);
        ui()->AppKlicMemo->setPlainText("0102030405060708");
        ui()->NovyKlicGroup->setItemIndex(1);
        ui()->NovyKlicMemo->setPlainText("1112131415161718");
        // Each chip command is answered with status 0 under its own code from frame[6], so the
        // loads can be checked without the simulated chip carrying the commands out.
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                return std::vector<Frame>{acknowledgement(frame), chipAnswer(frame[6], 0)};
            return std::nullopt;
        });
        QVERIFY(runCommand("VytvoritZaznamBtn"));
        // The 8-byte DES key is sent twice in a row, 16 bytes padded to 24, in both the
        // application key load (kind 4) and the new key load (kind 5).
        const Bytes doubled = padded({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}, 24);
        QCOMPARE(loadOfKind(*f->sim, 4), doubled);
        QCOMPARE(loadOfKind(*f->sim, 5), padded({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x11, 0x12, 0x13, 0x14,
                                                 0x15, 0x16, 0x17, 0x18},
                                                24));

        // Not with the AES key type.
        f->sim->clearReceived();
        // With combo index 3, the AES key type, the key in load 1 goes undoubled: 8 bytes padded
        // to 24.
        platform::setComboItemIndex(ui()->AuthenticationKeyCipCB, 3);
        QVERIFY(runCommand("ZmenitZaznamBtn"));
        QCOMPARE(loadOfKind(*f->sim, 1), padded({1, 2, 3, 4, 5, 6, 7, 8}, 24));
    }

    void changeCardKey()
    {
        useDesfire();
        ui()->CipKlicGroup->setItemIndex(1);
        ui()->CipKlicMemo->setPlainText("0102030405060708");
        ui()->NovyKlicGroup->setItemIndex(1);
        ui()->NovyKlicMemo->setPlainText("A1A2A3A4A5A6A7A8");
        platform::setComboItemIndex(ui()->AuthenticationKeyNewCB, 0); // DES
        ui()->MeneneCisloKliceEdit->setText("3");
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                return std::vector<Frame>{acknowledgement(frame), chipAnswer(frame[6], 0)};
            return std::nullopt;
        });
        QVERIFY(runCommand("ZmenitKlicKartyBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Hlavní klíč je kartě změněn"));
        // The card key goes as entered; the DES new key doubled; its type and number in bytes 5 and 6.
        QCOMPARE(loadOfKind(*f->sim, 1), padded({1, 2, 3, 4, 5, 6, 7, 8}, 24));
        QCOMPARE(loadOfKind(*f->sim, 5), padded({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA1, 0xA2, 0xA3, 0xA4,
                                                 0xA5, 0xA6, 0xA7, 0xA8},
                                                24));
        const Bytes block = loadOfKind(*f->sim, 2);
        // Combo index 0, DES, shows up as 1 in byte 5, and key number 3 from MeneneCisloKliceEdit
        // goes into byte 6 unchanged.
        QCOMPARE(int(block.at(5)), 1);
        QCOMPARE(int(block.at(6)), 3);
    }

    void changedCardKeyIsNeededNextTime()
    {
        useDesfire();
        ui()->NovyKlicGroup->setItemIndex(1);
        ui()->NovyKlicMemo->setPlainText("A1A2A3A4A5A6A7A8");
        // The new card key is a DES key like the old one, so the card opens as before but for the key.
        ui()->AuthenticationKeyNewCB->setCurrentText("DES");
        QVERIFY(runCommand("ZmenitKlicKartyBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Hlavní klíč je kartě změněn"));
        f->answers().append(platform::ModalResult::Yes);
        // After the change the default card key fails authentication; only entering the new key in
        // CipKlicMemo lets the format pass.
        QVERIFY(runCommand("FormatCipuBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba při práci s kartou:Chyba authentikace"));
        ui()->CipKlicGroup->setItemIndex(1);
        ui()->CipKlicMemo->setPlainText("A1A2A3A4A5A6A7A8");
        f->answers().append(platform::ModalResult::Yes);
        QVERIFY(runCommand("FormatCipuBtn"));
        QCOMPARE(lastBoxText(), QStringLiteral("Čip naformátován"));
    }

    void nameCommandsTakeTheNamesPlace_data()
    {
        QTest::addColumn<bool>("mifare");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        // Address 10 gives 14 in byte 0 for MIFARE, and file 3 gives 4 in byte 8 for DESFire.
        QTest::newRow("read, MIFARE") << true << "PrecitstJmenoBtn" << 0 << 14;
        QTest::newRow("read, DESFire") << false << "PrecitstJmenoBtn" << 8 << 4;
        QTest::newRow("change, MIFARE") << true << "ZmenitJmenoBtn" << 0 << 14;
        QTest::newRow("change, DESFire") << false << "ZmenitJmenoBtn" << 8 << 4;
    }
    void nameCommandsTakeTheNamesPlace()
    {
        QFETCH(bool, mifare);
        QFETCH(QString, button);
        QFETCH(int, index);
        QFETCH(int, value);
        ui()->TypCipuCB->setCurrentIndex(mifare ? 0 : 1);
        ui()->CipAddressEdit->setText("10");
        ui()->FileCipEdit->setText("3");
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                return std::vector<Frame>{acknowledgement(frame), chipAnswer(frame[6], 0, Bytes(34, 0))};
            return std::nullopt;
        });
        // Twice: the addition acts on freshly checked bytes each time.
        for (int i = 0; i < 2; ++i) {
            f->sim->clearReceived();
            QVERIFY(runCommand(button));
            QCOMPARE(int(loadOfKind(*f->sim, 2).at(size_t(index))), value);
        }
    }

    void recordGoesInTwoHalves()
    {
        useDesfire();
        // 4660 is 0x1234 and goes into record bytes 44 and 45 low byte first, which is 12 and 13
        // of the second half.
        ui()->RozsahOdEdit->setText("4660"); // 0x1234
        QVERIFY(runCommand("VytvoritZaznamBtn"));
        const Bytes low = loadOfKind(*f->sim, 3, 0);
        const Bytes high = loadOfKind(*f->sim, 3, 32);
        // The first half is record bytes 0 to 31. The second half holds bytes 32 to 47 followed by
        // 16 zero bytes, so both loads are 32 bytes.
        QCOMPARE(low, Bytes(form()->ZaznamCipu.begin(), form()->ZaznamCipu.begin() + 32));
        QCOMPARE(high.size(), size_t(32));
        QCOMPARE(Bytes(high.begin(), high.begin() + 16),
                 Bytes(form()->ZaznamCipu.begin() + 32, form()->ZaznamCipu.begin() + 48));
        QCOMPARE(int(high[12]), 0x34);
        QCOMPARE(int(high[13]), 0x12);
        QCOMPARE(Bytes(high.begin() + 16, high.end()), Bytes(16, 0));
    }

    void changeNameChecksTheWholePage()
    {
        // A record field that the name does not need still stops the change of the name.
        ui()->OdHodEdit->setText("25");
        button("ZmenitJmenoBtn")->click();
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba - Časové omezení vstupu od (hodin) (0-24)"));
        QCOMPARE(f->sim->receivedCount(), size_t(0));
        QCOMPARE(form()->PrikazKod, 0);
    }

    void formatAnsweredNoDoesNothing()
    {
        useDesfire();
        // No is the default button; answering it sends nothing and leaves the window as it was.
        f->answers().append(platform::ModalResult::No);
        button("FormatCipuBtn")->click();
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Confirmation);
        QCOMPARE(f->boxes()[0].text, QStringLiteral("Tento příkaz nefunguje správně z neznámých důvodů, může "
                                                    "zablokovat kartu, chcete pokračovat"));
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbYes | platform::mbNo));
        QCOMPARE(f->boxes()[0].defaultButton, platform::MsgDlgButtons(platform::mbNo));
        QCOMPARE(f->sim->receivedCount(), size_t(0));
        QCOMPARE(form()->PrikazKod, 0);
        QVERIFY(form()->isEnabled());
    }

    void commandNotAcknowledged_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        // The format shares its text with deleting the application.
        QTest::newRow("format") << "FormatCipuBtn"
                                << "Nepotvrzen příkaz pro smazání aplikace";
        QTest::newRow("delete application") << "VymazatAppBtn"
                                            << "Nepotvrzen příkaz pro smazání aplikace";
        QTest::newRow("delete file") << "VymazatSouborBtn"
                                     << "Nepotvrzen příkaz pro smazání souboru";
        QTest::newRow("card key") << "ZmenitKlicKartyBtn"
                                  << "Nepotvrzen příkaz pro změnu klíče karty";
        QTest::newRow("read") << "PrecistCipBtn"
                              << "Nepotvrzen příkaz pro čtení čipu";
        QTest::newRow("read name") << "PrecitstJmenoBtn"
                                   << "Nepotvrzen příkaz pro čtení jména";
        QTest::newRow("create") << "VytvoritZaznamBtn"
                                << "Nepotvrzen příkaz pro vytvoření záznamu";
        QTest::newRow("change record") << "ZmenitZaznamBtn"
                                       << "Nepotvrzen příkaz pro změnu záznamu";
        QTest::newRow("change name") << "ZmenitJmenoBtn"
                                     << "Nepotvrzen příkaz pro změnu jména";
    }
    void commandNotAcknowledged()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        // Chip commands get an empty list, so they stay unacknowledged while other frames keep
        // their normal handling.
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                return std::vector<Frame>{};
            return std::nullopt;
        });
        f->answers().append(platform::ModalResult::Yes);
        this->button(button)->click();
        // The command went to the reader: it may have armed it, and a command that changes the chip may
        // have been carried out.
        const bool reads = button == QLatin1String("PrecistCipBtn") || button == QLatin1String("PrecitstJmenoBtn");
        QCOMPARE(lastBoxText(),
                 reads ? text : text + "\r\n" + chipoutcome::mayHaveBeenCarriedOut(chipoutcome::readChipButton()));
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        QCOMPARE(f->boxes().last().buttons, platform::MsgDlgButtons(platform::mbAbort));
        QCOMPARE(form()->PrikazKod, 0);
        QVERIFY(form()->isEnabled());
        QVERIFY(!form()->Timer1->isActive());
        QVERIFY(!ProgressForm->isVisible());
    }

    void failedLoadEndsTheStart()
    {
        // The third load (the first half of the record) is not acknowledged.
        int loads = 0;
        f->sim->setResponder([&loads](const Frame &frame) -> std::optional<std::vector<Frame>> {
            // frame[0] == 4 with frame[6] == 45 is how the responder recognises a load. The third
            // one is the first half of the record, and leaving it unacknowledged must stop the
            // command before any start is sent.
            if (frame[0] == 4 && frame[6] == 45 && ++loads == 3)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        ui()->TypCipuCB->setCurrentIndex(1);
        button("VytvoritZaznamBtn")->click();
        QCOMPARE(lastBoxText(), QStringLiteral("Zařízení nepotvrdilo zápis pro 3"));
        QCOMPARE(receivedLoads(*f->sim).size(), size_t(3));
        QCOMPARE(countShortCommand(*f->sim, protocol::StartChipCommand), size_t(0));
        QCOMPARE(form()->PrikazKod, 0);
        QVERIFY(form()->isEnabled());
    }

    void badFieldOrNoPortSendsNothing()
    {
        // 300 is outside 0 to 255; the box appears and the chip page is shown so the bad field is
        // visible.
        ui()->KeyCipEdit->setText("300");
        button("PrecistCipBtn")->click();
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba - Číslo klíče (0-255)"));
        QCOMPARE(ui()->PageControl1->currentWidget(), ui()->CipSheet);
        ui()->KeyCipEdit->setText("0");
        f->boxes().clear();
        // With the port closed, only the no-reader box appears and the simulator receives nothing.
        CLOSEFTDI();
        button("PrecistCipBtn")->click();
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(lastBoxText(), NoReaderText);
        QCOMPARE(f->sim->receivedCount(), size_t(0));
        QCOMPARE(form()->PrikazKod, 0);
    }

    void refusedLoginLoadsNothing()
    {
        // With the reader protected by a password, the login fails, no load is sent and the access
        // level stays 0.
        f->sim->setPassword("tajne");
        button("PrecistCipBtn")->click();
        QCOMPARE(lastBoxText(), QStringLiteral("Přístup zamítnut"));
        QVERIFY(receivedLoads(*f->sim).empty());
        QCOMPARE(form()->UrovenPristupu, 0);
        QVERIFY(form()->isEnabled());
    }

    // ---- A real line: late and lost answers, the window's end ----

    // "Záznam" with a short time window (the gauge's maximum is the window's length).
    void startCreateWithWindow(int windowMs)
    {
        button("VytvoritZaznamBtn")->click();
        QCOMPARE(form()->PrikazKod, 202);
        // The click sets the gauge up for the default window (10000 in
        // pendingCommandWaitsForTheChip), so the short length must be set after it.
        ProgressForm->ui->Gauge1->SetMaxValue(windowMs);
    }
    bool windowOver(int timeoutMs = 8000)
    {
        // Defaults to 8 s, well beyond the short windows used here.
        return QTest::qWaitFor([this] { return form()->PrikazKod == 0 && form()->isEnabled(); }, timeoutMs);
    }
    static bool isCreateCommand(const Frame &frame) { return isChipCommand(frame) && frame[6] == 202; }

    void windowEndCancelsTheCommand()
    {
        // No chip within the window: the reader is told, and a chip put on afterwards is left alone.
        ui()->TypCipuCB->setCurrentIndex(1);
        startCreateWithWindow(600);
        // Exactly one cancel must go out and the reader must hold no pending command, so a chip
        // put on afterwards gets no application.
        QVERIFY(windowOver());
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(lastBoxText(), chipoutcome::noAnswerFromTheChip(QStringLiteral("Přečíst čip")));
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(f->sim->waitUntilQuiet(std::chrono::seconds(1)));
        QVERIFY(f->sim->chip()->applications.empty());
    }

    void answerLostAfterTheChipCameSaysItMayBeDone()
    {
        // The chip comes, the reader creates the record, its answer is lost: the window's end says that
        // the chip may hold it, never that nothing happened.
        ui()->TypCipuCB->setCurrentIndex(1);
        startCreateWithWindow(800);
        // The chip's answer is dropped, so the record is created on the chip while the window ends
        // without an answer; the single box must then be a warning saying the command may have
        // been carried out.
        f->sim->dropAnswers(1);
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(windowOver());
        QCOMPARE(f->sim->chip()->applications.size(), size_t(1));
        QCOMPARE(f->boxes().size(), 1);
        QVERIFY(lastBoxText().contains(chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Přečíst čip"))));
        QCOMPARE(f->boxes().last().type, MsgDlgType::Warning);
    }

    void lateAnswerIsNotTakenForTheNextCommand()
    {
        // The chip comes late in the window and its answer is slow: the window ends first. The user takes
        // the chip away and presses again: the first command's late answer is not the second one's.
        ui()->TypCipuCB->setCurrentIndex(1);
        // The counter sits in a shared_ptr because the predicate is copied into the simulator, and
        // it must count across calls.
        auto calls = std::make_shared<int>(0);
        // The second answer to the command's frame is the chip's (the first is the acknowledgement).
        f->sim->holdBackAnswer(
            1500, [calls](const Frame &frame) { return isCreateCommand(frame) && ++*calls == 2; }, false);
        startCreateWithWindow(1000);
        QTest::qWait(600);
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(windowOver());
        f->sim->removeChip();
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        f->boxes().clear();

        // The second command runs with no chip on the reader, so its only outcome is the no-answer
        // box; a late "Záznam vytvořen" from the first command must not end it.
        startCreateWithWindow(1000);
        QVERIFY(windowOver());
        QVERIFY2(!f->boxes().isEmpty() && lastBoxText() != QStringLiteral("Záznam vytvořen"),
                 qPrintable(lastBoxText()));
        QCOMPARE(lastBoxText(), chipoutcome::noAnswerFromTheChip(QStringLiteral("Přečíst čip")));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    void commandSentTwiceSaysTheChipMayBeComplete()
    {
        // The chip is on the reader; the first start's acknowledgement and answer are held back past
        // every try, so the start goes again and the reader creates the record a second time: that fails,
        // although the chip is complete.
        useDesfire();
        // Every answer to a create frame is held back 3000 ms, so the start is sent a second time.
        // That second creation fails on the already complete chip, and the box joins the reader's
        // error with the may-have-been-carried-out line.
        f->sim->holdBackAnswer(3000, isCreateCommand, false);
        QVERIFY(runCommand("VytvoritZaznamBtn"));
        QCOMPARE(countShortCommand(*f->sim, protocol::StartChipCommand), size_t(2));
        QCOMPARE(f->sim->chip()->applications.size(), size_t(1));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba při práci s kartou:Chyba vytvoření aplikace\r\n") +
                                    chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Přečíst čip")));
    }
};

QTEST_MAIN(TestChipCommands)
#include "tst_chip_commands.moc"
