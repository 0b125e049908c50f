// The card wizard's chip work against the simulated reader: the chip type of "Nevím" from each form of
// the last chip's report, "Změnit klíč karty" and "Vytvořit záznam" with the blocks they load and what
// they leave on the chip, their answers, "Stop" and the time window.

#include "WizardTestSupport.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/chips/ChipOutcome.h"

#include "link/crypt.h"
#include "link/protocol.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using platform::MsgDlgType;
using Report = ReaderSim::LastCardReport;

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const Bytes MifareId = {0xDE, 0xAD, 0xBE, 0xEF};
const QString LongName = WizardHolderName;
// What the wizard says where the chip may hold what a command does.
const QString MayHaveBeenCarriedOut = chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Přečíst čip"));
const QString NoAnswer = chipoutcome::noAnswerFromTheChip(QStringLiteral("Přečíst čip"));

Bytes loadOfKind(const ReaderSim &sim, uint8_t kind, uint8_t offset = 0)
{
    Bytes found;
    for (const ReceivedLoad &load : receivedLoads(sim)) {
        if (load.kind == kind && load.offset == offset)
            found = load.data;
    }
    return found;
}

Bytes doubled(Bytes key)
{
    std::copy(key.begin(), key.begin() + 8, key.begin() + 8);
    return key;
}

} // namespace

Q_DECLARE_METATYPE(ReaderSim::LastCardReport)

class TestWizardCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;

    QString lastBoxText() const { return f->boxes().isEmpty() ? QString() : f->boxes().last().text; }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup() { f.reset(); }

    // ---- "Nevím" ----

    void detection_data()
    {
        QTest::addColumn<ReaderSim::LastCardReport>("form");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("checked");
        QTest::newRow("0x88: no type") << Report::Card << 6 << "";
        QTest::newRow("0x99 DESFire") << Report::Confirmation << 6 << "TypDesfireRB";
        QTest::newRow("0x99 Wiegand26: neither") << Report::Confirmation << 34 << "";
        QTest::newRow("0x97 MiFare 1k") << Report::Enciphered << 1 << "TypMifareRB";
        QTest::newRow("0x98 MiFare UL") << Report::DoublyEnciphered << 3 << "TypMifareRB";
        QTest::newRow("0x98 DESFire") << Report::DoublyEnciphered << 6 << "TypDesfireRB";
    }
    void detection()
    {
        QFETCH(ReaderSim::LastCardReport, form);
        QFETCH(int, type);
        QFETCH(QString, checked);
        SimChip chip = SimChip::desfire(DesfireId);
        chip.type = uint8_t(type);
        f->sim->putChip(chip);
        f->sim->setLastCardReport(form);
        showWizard();
        wui()->NevimTypRB->setChecked(true);
        QVERIFY(!wui()->DalsiBtn->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!wui()->NevimTypRB->isChecked(), 4000);
        QCOMPARE(wui()->TypMifareRB->isChecked(), checked == "TypMifareRB");
        QCOMPARE(wui()->TypDesfireRB->isChecked(), checked == "TypDesfireRB");
        QCOMPARE(wui()->DalsiBtn->isEnabled(), !checked.isEmpty());
        QVERIFY(f->boxes().isEmpty());
        // Recognised: the next tick finds "Nevím" unchecked and the timer stays off.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard()->Timer1->isActive(), 3000);
        QCOMPARE(countShortCommand(*f->sim, 14), size_t(1));
    }

    // A type the wizard does not know changes nothing; the reader is asked again a second later.
    void unknownTypeAskedAgain()
    {
        SimChip chip = SimChip::mifare(MifareId, 9);
        f->sim->putChip(chip);
        f->sim->setLastCardReport(Report::Confirmation);
        showWizard();
        wui()->NevimTypRB->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(countShortCommand(*f->sim, 14), size_t(1), 3000);
        QTest::qWait(300);
        QVERIFY(wui()->NevimTypRB->isChecked());
        QVERIFY(wizard()->Timer1->isActive());
        f->sim->putChip(SimChip::mifare(MifareId, 1));
        QTRY_VERIFY_WITH_TIMEOUT(wui()->TypMifareRB->isChecked(), 3000);
        QCOMPARE(countShortCommand(*f->sim, 14), size_t(2));
        QVERIFY(f->boxes().isEmpty());
    }

    void noReport_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("message");
        QTest::newRow("no report") << false << "Nepříšla odpověď čipu";
        QTest::newRow("key expired") << true << "Vypršela platnost klíče";
    }
    void noReport()
    {
        QFETCH(bool, expired);
        QFETCH(QString, message);
        if (expired)
            f->sim->setLastCardReport(Report::KeyExpired);
        showWizard();
        wui()->NevimTypRB->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(f->boxes().size(), 1, 4000);
        QCOMPARE(f->boxes()[0].text, message);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        QVERIFY(!wizard()->Timer1->isActive());
        QVERIFY(wui()->NevimTypRB->isChecked());
        // No further detection until "Nevím" is chosen again.
        QTest::qWait(1300);
        QCOMPARE(countShortCommand(*f->sim, 14), size_t(1));
    }

    // ---- DESFire: the card key changed, then the record created with the new key ----

    void desfireCardKeyThenRecord_data()
    {
        QTest::addColumn<int>("newType");
        QTest::addColumn<int>("level");
        QTest::newRow("new card key DES") << 0 << 1;
        QTest::newRow("new card key AES") << 3 << 1;
    }
    void desfireCardKeyThenRecord()
    {
        QFETCH(int, newType);
        QFETCH(int, level);
        f->sim->setAccessLevel(uint8_t(level));
        f->sim->putChip(SimChip::desfire(DesfireId));
        const bool des = newType == 0;
        const Bytes newCardKey = des ? padded({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7})
                                     : padded({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xB0, 0xB1, 0xB2, 0xB3,
                                               0xB4, 0xB5, 0xB6, 0xB7});
        const Bytes newApplicationKey = padded({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        openWizard(true);
        wui()->CisloAplikaceEdit->setText(QString::number(0x030201));
        setHexKey(wui()->NovyKlicMemo, wui()->NovyKlicGroup, newApplicationKey);
        setHexKey(wui()->NovyKlicKartyMemo, wui()->NovyKlicKartyGroup, newCardKey);
        wui()->AuthenticationKeyNewCB->setCurrentIndex(newType);
        wui()->MaskaSG->SetCells(1, 1, QStringLiteral("1"));
        wui()->MaskaSG->SetCells(1, 10, QStringLiteral("1"));
        wui()->MaskaSG->SetCells(1, 120, QStringLiteral("1"));
        QVERIFY(walkToTheEnd());

        QVERIFY(runCommand(wui()->ZmenitKlicKartyBtn));
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QVERIFY(wui()->KlicZmenenLabel->isVisible());
        QCOMPARE(f->sim->chip()->cardKeyType, uint8_t(des ? 1 : 4));
        const SimChip::Key cardKey = f->sim->chip()->cardKey;
        QCOMPARE(Bytes(cardKey.begin(), cardKey.end()), des ? doubled(newCardKey) : newCardKey);
        if (level == 1) {
            QCOMPARE(loadOfKind(*f->sim, 2),
                     (Bytes{0, 0, 0, 0x0A, 1, uint8_t(newType + 1), 0, 0, 1, 9, 1, 3, 0, 0, 7}));
            QCOMPARE(loadOfKind(*f->sim, 1), Bytes(24, 0));
            QCOMPARE(loadOfKind(*f->sim, 5), des ? doubled(newCardKey) : newCardKey);
        }

        f->sim->clearReceived();
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QVERIFY(wui()->ZaznamVytvorenLabel->isVisible());
        if (level == 1) {
            // The card opens with the new key, its type and the scheme that carries it.
            QCOMPARE(loadOfKind(*f->sim, 2),
                     (Bytes{0, 0, 0, uint8_t(des ? 0x1A : 0xAA), uint8_t(des ? 1 : 4), 3, 2, 1, 1, 9, 1, 3, 0, 0, 7}));
            QCOMPARE(loadOfKind(*f->sim, 1), des ? doubled(newCardKey) : newCardKey);
            // Not the basic scheme: the application keys go as stored.
            QCOMPARE(loadOfKind(*f->sim, 4), Bytes(24, 0));
            QCOMPARE(loadOfKind(*f->sim, 5), newApplicationKey);
            const Bytes high = loadOfKind(*f->sim, 3, 32);
            QCOMPARE(Bytes(high.begin() + 12, high.begin() + 16), (Bytes{0x2C, 0x01, 0xFF, 0xFF}));
            QCOMPARE(Bytes(high.begin() + 16, high.end()), Bytes(16, 0));
            QCOMPARE(loadOfKind(*f->sim, 6).size(), size_t(24));
        }
        const auto chip = f->sim->chip();
        QVERIFY(chip->applications.count(0x030201));
        const SimChip::Application &app = chip->applications.at(0x030201);
        QCOMPARE(Bytes(app.key.begin(), app.key.end()), newApplicationKey);
        const Bytes &record = app.files.at(1);
        QCOMPARE(Bytes(record.begin(), record.begin() + 6), (Bytes{'P', 'E', 'V', 'N', 'A', 0}));
        QCOMPARE(Bytes(record.begin() + 24, record.begin() + 27), (Bytes{0x01, 0x02, 0}));
        QCOMPARE(Bytes(record.begin() + 38, record.begin() + 48),
                 (Bytes{0x80, 0x41, 6, 30, 24, 0, 0x2C, 0x01, 0xFF, 0xFF}));
        const QByteArray name = LongName.toUtf8().left(24);
        QCOMPARE(app.files.at(2), padded(Bytes(name.begin(), name.end()), 32));
    }

    // At access level 2 every command logs in with a fresh key. Under a code table that does not give
    // back every odd-length block, the reader still holds exactly what the wizard meant, round after round.
    void levelTwoWithFreshLoginKeys()
    {
        f->useLevel2(11);
        const Bytes newCardKey = padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        const Bytes newApplicationKey = padded({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28});
        openWizard(true);
        wui()->AuthenticationKeyNewCB->setCurrentIndex(3);
        setHexKey(wui()->NovyKlicKartyMemo, wui()->NovyKlicKartyGroup, newCardKey);
        setHexKey(wui()->NovyKlicMemo, wui()->NovyKlicGroup, newApplicationKey);
        for (int round = 1; round <= 8; ++round) {
            f->sim->putChip(SimChip::desfire(DesfireId));
            wui()->KlicZmenenLabel->hide();
            wui()->CisloAplikaceEdit->setText(QString::number(round * 1000));
            wui()->RozsahOdEdit->setText(QString::number(round));
            QVERIFY(walkToTheEnd());
            QVERIFY(runCommand(wui()->ZmenitKlicKartyBtn));
            QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
            QVERIFY2(f->boxes().isEmpty(), qPrintable(QString::number(round) + ": " + lastBoxText()));
            const auto chip = f->sim->chip();
            QCOMPARE(Bytes(chip->cardKey.begin(), chip->cardKey.end()), newCardKey);
            QCOMPARE(chip->cardKeyType, uint8_t(4));
            const SimChip::Application &app = chip->applications.at(uint32_t(round * 1000));
            QCOMPARE(Bytes(app.key.begin(), app.key.end()), newApplicationKey);
            QCOMPARE(Bytes(app.files.at(1).begin(), app.files.at(1).begin() + 5), (Bytes{'P', 'E', 'V', 'N', 'A'}));
            QCOMPARE(app.files.at(1)[44], uint8_t(round));
            const QByteArray name = LongName.toUtf8().left(24);
            QCOMPARE(app.files.at(2), padded(Bytes(name.begin(), name.end()), 32));
        }
    }

    // On a line with every fault at once, "Záznam vytvořen" is shown only for a record the chip holds, and
    // no round hangs. The faults are drawn from fixed seeds, so that a row gives the same answer on every
    // run (a load whose acknowledgement is lost is not sent again: at this rate most rounds fail).
    void faultyLineShowsOnlyRealSuccess_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2") << 2u;
        QTest::newRow("seed 3") << 3u;
    }
    void faultyLineShowsOnlyRealSuccess()
    {
        QFETCH(uint, seed);
        SimLineFaults::Random faults;
        faults.lostRequests = faults.droppedAnswers = faults.lateAnswers = faults.noise = faults.busy =
            faults.wrongChecksums = 0.03;
        faults.seed = seed;
        f->sim->setRandomFaults(faults);
        const QString seedText = QStringLiteral("seed %1: ").arg(faults.seed);
        f->answers().clear();
        openWizard(true);
        int created = 0;
        QStringList failures;
        for (int round = 1; round <= 12; ++round) {
            // The user's next click comes after the late answers of the last round.
            f->sim->waitUntilQuiet(std::chrono::milliseconds(2000));
            QTest::qWait(100);
            f->sim->putChip(SimChip::desfire(DesfireId));
            wui()->ZaznamVytvorenLabel->hide();
            wui()->CisloAplikaceEdit->setText(QString::number(round));
            wui()->RozsahOdEdit->setText(QString::number(round));
            QVERIFY(walkToTheEnd());
            f->boxes().clear();
            QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
            const auto chip = f->sim->chip();
            const auto app = chip->applications.find(uint32_t(round));
            if (wui()->ZaznamVytvorenLabel->isVisible()) {
                ++created;
                QVERIFY2(app != chip->applications.end(), qPrintable(seedText));
                QCOMPARE(app->second.files.at(1)[44], uint8_t(round));
                QVERIFY(f->boxes().isEmpty());
            } else {
                // A message, or the command dropped silently at the end of its time window (the answer lost
                // on the line; the chip may hold the record, the user can create it again).
                failures << lastBoxText();
            }
        }
        QVERIFY2(created > 0, qPrintable(seedText + failures.join(QStringLiteral("; "))));
        const SimLineFaults::Counts counts = f->sim->faultCounts();
        QVERIFY(counts.lostRequests + counts.droppedAnswers + counts.lateAnswers + counts.noise + counts.busy +
                    counts.wrongChecksums >
                0);
    }

    // With the basic scheme and DES, the application keys go out doubled and stay so; a key change
    // doubles the card key it opens with and leaves the application keys alone.
    void basicSchemeDoublesDesKeys()
    {
        f->sim->putChip(SimChip::desfire(DesfireId));
        const Bytes cardKey = padded({1, 2, 3, 4, 5, 6, 7, 8});
        const Bytes newAppKey = padded({9, 10, 11, 12, 13, 14, 15, 16});
        openWizard(true);
        wui()->ZmenitKlicCB->setChecked(false);
        setHexKey(wui()->NovyKlicMemo, wui()->NovyKlicGroup, newAppKey);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QCOMPARE(loadOfKind(*f->sim, 2), (Bytes{0, 0, 0, 0x0A, 1, 0, 0, 1, 1, 9, 1, 3, 0, 0, 3}));
        QCOMPARE(loadOfKind(*f->sim, 5), doubled(newAppKey));
        QCOMPARE(Bytes(wizard()->NovyKlicAplikace.begin(), wizard()->NovyKlicAplikace.end()), doubled(newAppKey));

        f->sim->clearReceived();
        setHexKey(wui()->CipKlicMemo, wui()->CipKlicGroup, cardKey);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->ZmenitKlicKartyBtn));
        // The blank card's key is zero.
        QCOMPARE(lastBoxText(), QStringLiteral("Chyba authentikace"));
        QCOMPARE(loadOfKind(*f->sim, 1), doubled(cardKey));
        QCOMPARE(Bytes(wizard()->NovyKlicAplikace.begin(), wizard()->NovyKlicAplikace.end()), newAppKey);
    }

    // Under the basic scheme with DES, a key entered with 16 bytes goes to the chip whole (only an 8-byte
    // one is doubled): the record shown as created opens on the chip page with the key entered.
    void sixteenByteDesKeyOpensTheRecordOnTheChipPage()
    {
        f->sim->putChip(SimChip::desfire(DesfireId));
        const Bytes key = padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        openWizard(true);
        wui()->CisloAplikaceEdit->setText(QStringLiteral("4660"));
        setHexKey(wui()->NovyKlicMemo, wui()->NovyKlicGroup, key);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QVERIFY(wui()->ZaznamVytvorenLabel->isVisible());
        QCOMPARE(loadOfKind(*f->sim, 5), key);
        const SimChip::Application &app = f->sim->chip()->applications.at(4660);
        QCOMPARE(Bytes(app.key.begin(), app.key.end()), key);
        wizard()->hide();

        Ui::TKardimoPN512Form *main = f->ui();
        main->TypCipuCB->setCurrentIndex(1);
        main->CipAddressEdit->setText(QStringLiteral("0"));
        main->CisloAplikaceEdit->setText(QStringLiteral("4660"));
        setHexKey(main->AppKlicMemo, main->AppKlicGroup, key);
        main->PevnaCipMemo->clear();
        main->PrecistCipBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(KardimoPN512Form->PrikazKod == 0 && KardimoPN512Form->isEnabled(), 5000);
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QCOMPARE(main->PevnaCipMemo->toPlainText(), QStringLiteral("PEVNA"));
    }

    // A DES key where the AES scheme is set gets the reader's "Špatný typ klíče"; nothing is created.
    void wrongKeyType()
    {
        f->sim->putChip(SimChip::desfire(DesfireId));
        openWizard(true);
        wui()->AuthenticationSchemeCipCB->setCurrentIndex(2);
        wui()->AuthenticationKeyCipCB->setCurrentIndex(0);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].caption, QStringLiteral("Chyba při práci s kartou"));
        QCOMPARE(f->boxes()[0].text, QStringLiteral("Špatný typ klíče"));
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QVERIFY(!ProgressForm->isVisible());
    }

    // The chip list gets the chip after a changed card key, when asked to.
    void changedCardKeyAddsTheChip_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("added") << true;
        QTest::newRow("not added") << false;
    }
    void changedCardKeyAddsTheChip()
    {
        QFETCH(bool, add);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->setLastCardReport(Report::Confirmation);
        openWizard(true);
        wui()->PridatDoSeznamuCB->setChecked(add);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->ZmenitKlicKartyBtn));
        QVERIFY(wui()->KlicZmenenLabel->isVisible());
        QVERIFY(f->boxes().isEmpty());
        const StringGrid *list = SeznamCipuForm->findChild<StringGrid *>("SeznamSG");
        QCOMPARE(list->RowCount(), add ? 2 : 1);
        if (add) {
            QCOMPARE(list->Cells(0, 1), QStringLiteral("DesFire"));
            QCOMPARE(list->Cells(3, 1), QStringLiteral("04A1B2C3D4E5F6"));
            QCOMPARE(list->Cells(2, 1), QString::fromUtf8(LongName.toUtf8().left(23)));
        }
        // "Vytvořit záznam" adds nothing.
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QCOMPARE(list->RowCount(), add ? 2 : 1);
    }

    void holderNameCutBetweenCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("30 bytes to 24") << LongName << 24 << LongName.toUtf8().left(24);
        QTest::newRow("30 bytes to 23") << LongName << 23 << LongName.toUtf8().left(23);
        // 22 letters, then "ř" (2 bytes) would end at byte 24 for the chip, past 23 for the list.
        QTest::newRow("two-byte letter at the end")
            << QString("abcdefghijklmnopqrstuvř") << 23 << QByteArray("abcdefghijklmnopqrstuv");
        QTest::newRow("two-byte letter fits")
            << QString("abcdefghijklmnopqrstuvř") << 24 << QString("abcdefghijklmnopqrstuvř").toUtf8();
        QTest::newRow("four-byte character") << QString("abcdefghijklmnopqrstu") + QString::fromUcs4(U"\U0001F600")
                                             << 24 << QByteArray("abcdefghijklmnopqrstu");
    }
    void holderNameCutBetweenCharacters()
    {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(QByteArray, bytes);
        QCOMPARE(holderNameBytes(name, limit), bytes);
    }

    // MIFARE never changes its card key: "Přidat do seznamu" adds the chip after "Vytvořit záznam".
    void mifareRecordAddsTheChip()
    {
        f->sim->putChip(SimChip::mifare(MifareId));
        f->sim->setLastCardReport(Report::Confirmation);
        openWizard(false);
        wui()->PridatDoSeznamuCB->setChecked(true);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QVERIFY(wui()->ZaznamVytvorenLabel->isVisible());
        const StringGrid *list = SeznamCipuForm->findChild<StringGrid *>("SeznamSG");
        QCOMPARE(list->RowCount(), 2);
        QCOMPARE(list->Cells(3, 1), QStringLiteral("DEADBEEF"));
        QCOMPARE(list->Cells(2, 1), QString::fromUtf8(LongName.toUtf8().left(23)));
    }

    // A MIFARE new application key of 12 bytes goes out as key A, the access bits and key B; the record is
    // made and the sector opens with key A.
    void mifareKeysAAndB()
    {
        f->sim->putChip(SimChip::mifare(MifareId));
        const Bytes keys = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
        openWizard(false);
        setHexKey(wui()->NovyKlicMemo, wui()->NovyKlicGroup, keys);
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QVERIFY(wui()->ZaznamVytvorenLabel->isVisible());
        QCOMPARE(loadOfKind(*f->sim, 5), padded({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF, 0x07, 0x80, 0xFF, 0xA1, 0xA2,
                                                 0xA3, 0xA4, 0xA5, 0xA6}));
        const SimChip::Sector &sector = f->sim->chip()->sectors.at(4);
        QCOMPARE(Bytes(sector.key.begin(), sector.key.end()), Bytes(keys.begin(), keys.begin() + 6));
    }

    // ---- MIFARE through the main window: record made by the wizard, then read on the chip page ----

    void mifareRecordReadBackOnTheChipPage()
    {
        f->sim->putChip(SimChip::mifare(MifareId));
        Ui::TKardimoPN512Form *main = f->ui();
        main->PevnaCipMemo->setPlainText(QStringLiteral("PEVNA"));
        main->JmenoUzivateleEdit->setText(LongName);
        main->RozsahOdEdit->setText(QStringLiteral("300"));
        main->PovoleneDnyEdit->setText(QStringLiteral("17"));
        main->MaskaSG->SetCells(1, 2, QStringLiteral("0"));
        bool made = false;
        Bytes trailer, again, parameters;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == wizard(); }, 2000))
                return;
            wui()->TypMifareRB->setChecked(true);
            if (walkToTheEnd() && runCommand(wui()->VytvoritZaznamBtn) && wui()->ZaznamVytvorenLabel->isVisible()) {
                trailer = loadOfKind(*f->sim, 5);
                parameters = loadOfKind(*f->sim, 2);
                f->sim->clearReceived();
                made = runCommand(wui()->VytvoritZaznamBtn);
                again = loadOfKind(*f->sim, 5);
            }
            wui()->ZrustiBtn->click();
        });
        main->Pruvodce2Btn->click();
        QVERIFY2(made, qPrintable(lastBoxText()));
        QVERIFY(f->boxes().isEmpty());
        // The transport key as key A, the access bits, an empty key B.
        const Bytes expected = padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x80, 0xFF});
        QCOMPARE(trailer, expected);
        QCOMPARE(again, expected);
        QCOMPARE(parameters[0], uint8_t(4));
        QCOMPARE(parameters[4], uint8_t(0));

        // The values came back; the chip page reads the record the wizard made.
        QCOMPARE(main->CipAddressEdit->text(), QStringLiteral("4"));
        main->PevnaCipMemo->clear();
        main->RozsahOdEdit->setText(QStringLiteral("0"));
        main->PovoleneDnyEdit->clear();
        main->JmenoUzivateleEdit->clear();
        main->MaskaSG->SetCells(1, 2, QStringLiteral("1"));
        f->boxes().clear();
        main->PrecistCipBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(KardimoPN512Form->PrikazKod == 0 && KardimoPN512Form->isEnabled(), 5000);
        QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
        QCOMPARE(main->PevnaCipMemo->toPlainText(), QStringLiteral("PEVNA"));
        QCOMPARE(main->RozsahOdEdit->text(), QStringLiteral("300"));
        QCOMPARE(main->PovoleneDnyEdit->text(), QStringLiteral("17"));
        QCOMPARE(main->MaskaSG->Cells(1, 2), QStringLiteral("0"));
        QCOMPARE(main->MaskaSG->Cells(1, 3), QStringLiteral("1"));
        QCOMPARE(main->JmenoUzivateleEdit->text(), QString::fromUtf8(LongName.toUtf8().left(24)));
    }

    // ---- Failures, "Stop" and the time window ----

    void notAcknowledged_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("202") << "VytvoritZaznamBtn"
                             << "Nepotvrzen příkaz pro vytvoření záznamu";
        QTest::newRow("51") << "ZmenitKlicKartyBtn"
                            << "Nepotvrzen příkaz pro změnu klíče karty";
    }
    void notAcknowledged()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        f->sim->setResponder([](const Frame &received) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(received))
                return std::vector<Frame>{};
            return std::nullopt;
        });
        openWizard(true);
        QVERIFY(walkToTheEnd());
        wizard()->findChild<QPushButton *>(button)->click();
        QCOMPARE(f->boxes().size(), 1);
        // The reader may have taken one of the tries and carried it out on a chip already there: it is
        // cancelled, and the user is told that the chip may hold what the command does.
        QVERIFY(f->boxes()[0].text.startsWith(message));
        QVERIFY(f->boxes()[0].text.contains(MayHaveBeenCarriedOut));
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(wizard()->PrikazKod, 0);
        QVERIFY(wizard()->isEnabled());
        QVERIFY(!ProgressForm->isVisible());
    }

    // "Stop" frees the wizard at once and cancels the command on the reader: a chip put on afterwards is
    // left alone, and the user is told that a chip put on before may hold what the command does. A chip
    // that came at the moment of "Stop" has its answer read by the cancel: that is the command's outcome.
    void stop_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("chipAtOnce");
        QTest::newRow("202, chip later") << "VytvoritZaznamBtn" << false;
        QTest::newRow("51, chip later") << "ZmenitKlicKartyBtn" << false;
        QTest::newRow("202, chip at the moment of Stop") << "VytvoritZaznamBtn" << true;
    }
    void stop()
    {
        QFETCH(QString, button);
        QFETCH(bool, chipAtOnce);
        openWizard(true);
        QVERIFY(walkToTheEnd());
        wizard()->findChild<QPushButton *>(button)->click();
        const int code = button == "VytvoritZaznamBtn" ? 202 : 51;
        QCOMPARE(wizard()->PrikazKod, code);
        QVERIFY(!wizard()->isEnabled());
        QVERIFY(ProgressForm->isVisible());
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Přiložte čip"));
        QCOMPARE(ProgressForm->ui->Gauge1->MaxValue(), 10000);
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(code));

        // Before the next tick the user stops.
        ProgressForm->ui->BitBtn1->click();
        if (chipAtOnce)
            f->sim->putChip(SimChip::desfire(DesfireId));
        QTRY_VERIFY_WITH_TIMEOUT(wizard()->isEnabled(), 1500);
        QCOMPARE(wizard()->PrikazKod, 0);
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        if (!chipAtOnce) {
            QTest::qWait(300);
            f->sim->putChip(SimChip::desfire(DesfireId));
        }
        QTest::qWait(600);
        const auto chip = f->sim->chip();
        if (chipAtOnce) {
            QVERIFY2(f->boxes().isEmpty(), qPrintable(lastBoxText()));
            QVERIFY(wui()->ZaznamVytvorenLabel->isVisible());
            QVERIFY(chip->applications.count(1));
        } else {
            QCOMPARE(f->boxes().size(), 1);
            QCOMPARE(lastBoxText(), MayHaveBeenCarriedOut);
            QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
            QVERIFY(wui()->KlicZmenenLabel->isHidden());
            QVERIFY(chip->applications.empty());
            QCOMPARE(chip->cardKey, SimChip::Key{});
        }
        // The card key may have changed only where a chip could have been there.
        QCOMPARE(wizard()->cardKeyUnknown, code == 51);
    }

    // Without a chip the command is given up once ten seconds have passed: it is cancelled on the reader,
    // and since a chip may have come whose answer was lost, the user is told to check the chip.
    void timeWindow()
    {
        openWizard(true);
        QVERIFY(walkToTheEnd());
        wui()->ZmenitKlicKartyBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(ProgressForm->ui->Gauge1->Progress() > 0, 3000);
        QVERIFY(!wizard()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(wizard()->isEnabled(), 13000);
        QCOMPARE(wizard()->PrikazKod, 0);
        QVERIFY(!ProgressForm->isVisible());
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, NoAnswer);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
        QVERIFY(wui()->KlicZmenenLabel->isHidden());
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        f->sim->putChip(SimChip::desfire(DesfireId));
        QTest::qWait(500);
        QCOMPARE(f->sim->chip()->cardKey, SimChip::Key{});
        QCOMPARE(f->boxes().size(), 1);
    }

    // ---- A line that loses or delays ----

    // The chip comes late and its answer later still, after the time window: the user presses again at
    // once with no chip on the reader. The late answer belongs to the first command and is not taken for
    // the second.
    void lateAnswerOfAnEndedCommand()
    {
        openWizard(true);
        QVERIFY(walkToTheEnd());
        wui()->VytvoritZaznamBtn->click();
        QTest::qWait(8500);
        f->sim->setAnswerDelay(2000);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->setAnswerDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(wizard()->isEnabled(), 3000);
        QCOMPARE(lastBoxText(), NoAnswer);
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QVERIFY(f->sim->chip()->applications.count(1));
        f->sim->removeChip();

        f->boxes().clear();
        wui()->CisloAplikaceEdit->setText(QStringLiteral("2"));
        QVERIFY(walkToTheEnd());
        wui()->VytvoritZaznamBtn->click();
        // The late answer comes while the second command waits; then the user stops.
        QTest::qWait(1800);
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        ProgressForm->ui->BitBtn1->click();
        QTRY_VERIFY_WITH_TIMEOUT(wizard()->isEnabled(), 3000);
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(lastBoxText(), MayHaveBeenCarriedOut);
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    // The acknowledgement of the start comes late, so the start goes again and runs a second time on the
    // chip already there, which answers with an error: the chip holds what the first run did, and the
    // user is told that it may.
    void startSentAgainOnAChipThere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("error");
        QTest::newRow("202") << "VytvoritZaznamBtn"
                             << "Chyba vytvoření aplikace";
        QTest::newRow("51") << "ZmenitKlicKartyBtn"
                            << "Chyba authentikace";
    }
    void startSentAgainOnAChipThere()
    {
        QFETCH(QString, button);
        QFETCH(QString, error);
        f->sim->putChip(SimChip::desfire(DesfireId));
        openWizard(true);
        wui()->AuthenticationKeyNewCB->setCurrentIndex(3);
        const Bytes newCardKey = padded({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        setHexKey(wui()->NovyKlicKartyMemo, wui()->NovyKlicKartyGroup, newCardKey);
        QVERIFY(walkToTheEnd());
        f->sim->holdBackAnswer(400, isChipCommand);
        QVERIFY(runCommand(wizard()->findChild<QPushButton *>(button)));
        QVERIFY(countShortCommand(*f->sim, protocol::StartChipCommand) > 1);
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].caption, QStringLiteral("Chyba při práci s kartou"));
        QVERIFY2(f->boxes()[0].text.startsWith(error), qPrintable(lastBoxText()));
        QVERIFY2(f->boxes()[0].text.contains(MayHaveBeenCarriedOut), qPrintable(lastBoxText()));
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QVERIFY(wui()->KlicZmenenLabel->isHidden());
        const auto chip = f->sim->chip();
        if (button == "VytvoritZaznamBtn") {
            QVERIFY(chip->applications.count(1));
        } else {
            QCOMPARE(Bytes(chip->cardKey.begin(), chip->cardKey.end()), newCardKey);
            QVERIFY(wizard()->cardKeyUnknown);
        }
        // The late answer of the first run is not taken for anything.
        QVERIFY(f->sim->waitUntilQuiet(std::chrono::milliseconds(2000)));
        QTest::qWait(300);
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
    }

    // The chip comes, carries the command out, and its answer is lost: the end of the time window says
    // that the chip may hold it. After a lost answer of "Změnit klíč karty" the wizard does not claim
    // either card key: "Klíč změněn" stays hidden, and the authentication error of the next command says
    // that the card key may have been changed.
    void answerLostAfterTheChipCame_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("202") << "VytvoritZaznamBtn";
        QTest::newRow("51") << "ZmenitKlicKartyBtn";
    }
    void answerLostAfterTheChipCame()
    {
        QFETCH(QString, button);
        openWizard(true);
        wui()->AuthenticationKeyNewCB->setCurrentIndex(3);
        QVERIFY(walkToTheEnd());
        wizard()->findChild<QPushButton *>(button)->click();
        QTest::qWait(300);
        f->sim->setAnswerDelay(60000);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->setAnswerDelay(0);
        QTRY_VERIFY_WITH_TIMEOUT(wizard()->isEnabled(), 13000);
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, NoAnswer);
        QVERIFY(wui()->ZaznamVytvorenLabel->isHidden());
        QVERIFY(wui()->KlicZmenenLabel->isHidden());
        if (button == "VytvoritZaznamBtn") {
            QVERIFY(f->sim->chip()->applications.count(1));
            return;
        }
        QVERIFY(f->sim->chip()->cardKeyType == 4);
        QVERIFY(wizard()->cardKeyUnknown);
        f->boxes().clear();
        QVERIFY(walkToTheEnd());
        QVERIFY(runCommand(wui()->VytvoritZaznamBtn));
        QCOMPARE(f->boxes().size(), 1);
        QVERIFY(f->boxes()[0].text.startsWith(QStringLiteral("Chyba authentikace")));
        QVERIFY(f->boxes()[0].text.contains(QStringLiteral("Klíč karty mohl být změněn")));
        QVERIFY(wizard()->cardKeyUnknown);
    }
};

QTEST_MAIN(TestWizardCommands)
#include "tst_wizard_commands.moc"
