// The page "Jednoduchý čip" against the simulated reader: a blank chip made by "Vytvořit čip" with the
// frames the reader received, its check by "Ověřit čip", the failures of both, the repeat prompts once the
// card key has been changed, and "Porovnávání - čip".

#include "ChipTestSupport.h"

#include "app/chips/ChipOutcome.h"

#include "app/chiplist/SeznamCipuUnit.h"

#include "link/KardimoPN512Defs.h"
#include "link/crypt.h"
#include "link/protocol.h"
#include "platform/ComboBoxes.h"
#include "platform/RadioGroup.h"
#include "platform/StringGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include <numeric>

namespace {

using platform::ModalResult;
using platform::MsgDlgType;

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
const Bytes MifareId = {0xDE, 0xAD, 0xBE, 0xEF};
// The comparison key, 16 bytes; a MIFARE chip takes the first 12 as key A and key B.
const Bytes ComparisonKey = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
const QString ComparisonKeyHex = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString FixedPart = QStringLiteral("FIRMA");

// The record of a simple chip with the fixed part "FIRMA".
Bytes simpleRecord()
{
    return simpleChipRecord(FixedPart.toUtf8());
}

Bytes nameBytes(const QByteArray &name)
{
    return padded(Bytes(name.begin(), name.end()), 32);
}

// A chip as "Vytvořit čip" leaves it, made directly in the simulator, so that a check can be tried on a
// record that differs in one place.
SimChip madeDesfire(const Bytes &record, const QByteArray &name)
{
    SimChip chip = SimChip::desfire(DesfireId);
    const SimChip::Key key = [] {
        SimChip::Key k{};
        std::copy(ComparisonKey.begin(), ComparisonKey.end(), k.begin());
        return k;
    }();
    chip.cardKey = key;
    SimChip::Application application;
    application.key = key;
    application.files[1] = record;
    application.files[2] = nameBytes(name);
    chip.applications[1] = application;
    return chip;
}

// The chip work the reader received, in order: the chip commands as "44/code" and the data blocks as
// "kind@offset" followed by their bytes when sent in the clear.
QStringList chipTraffic(const ReaderSim &sim, bool withData)
{
    QStringList traffic;
    for (const Frame &frame : sim.receivedFrames()) {
        if (isChipCommand(frame))
            traffic << QStringLiteral("44/%1").arg(frame[6]);
        else if (frame.size() >= 11 && frame[0] == 4 && frame[6] == 45) {
            QString entry = QStringLiteral("%1@%2").arg(frame[7]).arg(frame[9]);
            if (withData)
                entry +=
                    QLatin1Char(' ') + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(frame.data() + 10),
                                                                      qsizetype(frame.size() - 11))
                                                               .toHex()
                                                               .toUpper());
            traffic << entry;
        }
    }
    return traffic;
}

} // namespace

Q_DECLARE_METATYPE(QList<platform::ModalResult>)
Q_DECLARE_METATYPE(Bytes)

class TestSimpleChip : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    QString lastBoxText() const { return f->boxes().isEmpty() ? QString() : f->boxes().last().text; }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : f->boxes())
            texts << box.text;
        return texts;
    }

    // Clicks a button of the page and waits until nothing is pending any more.
    bool run(QPushButton *button, int timeoutMs = 5000)
    {
        button->click();
        return QTest::qWaitFor([this] { return form()->PrikazKod == 0 && form()->isEnabled(); }, timeoutMs);
    }
    bool create() { return run(ui()->JednoduchyBtn); }
    bool recordLabelShown() const { return ui()->ZaznamVytvorenLabel->isVisibleTo(ui()->JednoduchyCipSheet); }
    bool verify() { return run(ui()->OveritCipBtn); }

    void useComparisonData(bool mifare)
    {
        ui()->CardKeyType->setItemIndex(1);
        ui()->CardKeyMemo->setPlainText(ComparisonKeyHex);
        ui()->PevnaCastType->setItemIndex(0);
        ui()->PevnaCastMemo->setPlainText(FixedPart);
        ui()->TypCipuCB->setCurrentIndex(mifare ? 0 : 1);
    }
    // The given load after the change of the card key (1..7) goes unacknowledged, and not loaded, the
    // given number of times.
    void failLoadsAfterCardKeyChange(int failedLoad, int times)
    {
        auto state = std::make_shared<std::pair<int, int>>(-1, times); // loads since 52, failures left
        f->sim->setResponder([state, failedLoad](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame) && frame[6] == 52)
                state->first = 0;
            else if (frame[0] == 4 && frame.size() >= 11 && frame[6] == 45 && state->first >= 0 &&
                     ++state->first == failedLoad && state->second > 0) {
                --state->second;
                --state->first;
                return std::vector<Frame>{};
            }
            return std::nullopt;
        });
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup() { f.reset(); }

    void createThenVerify_data()
    {
        QTest::addColumn<bool>("mifare");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("slowLine");
        QTest::newRow("DESFire") << false << 1 << false;
        QTest::newRow("DESFire, enciphered") << false << 2 << false;
        QTest::newRow("MIFARE") << true << 1 << false;
        QTest::newRow("MIFARE, enciphered") << true << 2 << false;
        QTest::newRow("DESFire, enciphered, late answers with busy frames") << false << 2 << true;
    }
    void createThenVerify()
    {
        QFETCH(bool, mifare);
        QFETCH(int, level);
        QFETCH(bool, slowLine);
        if (level == 2)
            f->useLevel2(7); // fresh random login challenges
        if (slowLine) {
            f->sim->setAnswerDelay(250);
            f->sim->setBusy(150, 100);
        }
        useComparisonData(mifare);
        ui()->JCCardNameEdit->setText(QStringLiteral("Karta 9"));
        f->sim->putChip(mifare ? SimChip::mifare(MifareId) : SimChip::desfire(DesfireId));

        // Should a prompt to repeat come, it is answered "Ne" and shows in the boxes.
        f->answers() = QList<ModalResult>(4, ModalResult::No);
        // On the slow line the chain's twenty-odd frames take about four seconds alone (each answer 250 ms
        // late, busy frames before it): the wait for its end leaves room for a loaded machine.
        QVERIFY(run(ui()->JednoduchyBtn, slowLine ? 20000 : 5000));
        f->answers().clear();
        QCOMPARE(boxTexts().join(" | "), QString());
        QVERIFY(recordLabelShown());
        QCOMPARE(ui()->JCCardNameEdit->text(), QStringLiteral("Karta 10"));
        QCOMPARE(form()->PosledniIDCipu, QString::fromLatin1(mifare ? "DEADBEEF" : "04A1B2C3D4E5F6"));
        QCOMPARE(form()->PosledniTypCipu, mifare ? 1 : 6);
        QVERIFY(!ProgressForm->isVisible());
        QVERIFY(!form()->Timer2->isActive());

        const QString key = hex(padded(ComparisonKey, 24));
        const QString record = hex(padded(simpleRecord(), 64));
        const QString name = hex(nameBytes("Karta 9"));
        QStringList expected;
        if (mifare) {
            const QString trailer = hex(padded(
                {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0x07, 0x80, 0xFF, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}, 24));
            expected << "44/1"
                     << "4@0 " + hex(Bytes(24, 0xFF))
                     << "2@0 " + hex({0x04, 0, 0, 0xAA, 0, 0, 0, 1, 1, 9, 1, 3, 0, 0, 4}) << "3@0 " + record.left(64)
                     << "3@32 " + record.mid(64) << "5@0 " + trailer << "6@0 " + name << "44/202";
        } else {
            const QString zeros = hex(Bytes(24, 0));
            expected << "44/1"
                     << "1@0 " + zeros << "2@0 " + hex({0, 0, 0, 0x0A, 1, 4, 0, 0, 1, 9, 1, 3, 0, 0, 7}) << "5@0 " + key
                     << "44/52"
                     << "1@0 " + key << "2@0 " + hex({0, 0, 0, 0xAA, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 7})
                     << "3@0 " + record.left(64) << "3@32 " + record.mid(64) << "4@0 " + zeros << "5@0 " + key
                     << "6@0 " + name << "44/202";
        }
        if (level == 1) {
            QCOMPARE(chipTraffic(*f->sim, true), expected);
        } else {
            for (QString &entry : expected)
                entry = entry.section(QLatin1Char(' '), 0, 0);
            QCOMPARE(chipTraffic(*f->sim, false), expected);
        }

        // What the reader made of it: the comparison key opens the chip, the record allows everything.
        const SimChip chip = *f->sim->chip();
        if (mifare) {
            QCOMPARE(hex(Bytes(chip.sectors.at(4).key.begin(), chip.sectors.at(4).key.end())),
                     QStringLiteral("001122334455"));
            QCOMPARE(hex(Bytes(chip.sectors.at(4).data.begin(), chip.sectors.at(4).data.end())), hex(simpleRecord()));
        } else {
            QCOMPARE(hex(Bytes(chip.cardKey.begin(), chip.cardKey.end())), key);
            const SimChip::Application &application = chip.applications.at(1);
            QCOMPARE(hex(Bytes(application.key.begin(), application.key.end())), key);
            QCOMPARE(hex(application.files.at(1)), hex(simpleRecord()));
            QCOMPARE(hex(application.files.at(2)), name);
        }

        f->sim->clearReceived();
        QVERIFY(verify());
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Data souhlasí\r\nKarta 9")});
        QCOMPARE(f->boxes().last().type, MsgDlgType::Information);
        if (level == 1)
            QCOMPARE(chipTraffic(*f->sim, true),
                     (QStringList{"2@0 " + hex({uint8_t(mifare ? 4 : 0), 0, 0, 0xAA, 4, 0, 0, 1, 1, 9, 1, 3, 0, 0, 0}),
                                  "1@0 " + key, "44/187"}));
        // The name for the next chip stays.
        QCOMPARE(ui()->JCCardNameEdit->text(), QStringLiteral("Karta 10"));
        QCOMPARE(ui()->JmenoUzivateleEdit->text(), QString());

        // The chip is no longer blank: a second creation fails the authentication with the blank key.
        f->boxes().clear();
        QVERIFY(create());
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Chyba při práci s kartou: Chyba authentikace")});
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        QCOMPARE(ui()->JCCardNameEdit->text(), QStringLiteral("Karta 10"));
    }

    void createdChipIsListedOnce_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void createdChipIsListedOnce()
    {
        QFETCH(bool, ticked);
        auto *grid = SeznamCipuForm->findChild<StringGrid *>(QStringLiteral("SeznamSG"));
        if (!grid)
            QSKIP("the chip list has no grid yet");
        useComparisonData(false);
        ui()->PridatDoSeznamuCB->setChecked(ticked);
        // 30 letters and a letter of two bytes: the chip gets all 32 bytes, the list the whole letters
        // within 31 bytes.
        const QString name = QString(30, QLatin1Char('a')) + QStringLiteral("č9");
        ui()->JCCardNameEdit->setText(name);
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(create());
        QVERIFY(recordLabelShown());
        QCOMPARE(hex(f->sim->chip()->applications.at(1).files.at(2)), hex(nameBytes(name.toUtf8().left(32))));
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(create()); // the same chip once more, blank again
        QCOMPARE(grid->RowCount(), ticked ? 2 : 1);
        if (ticked) {
            QCOMPARE(grid->Cells(0, 1), QString::fromStdString(HWTYPKARTY(6)));
            QCOMPARE(grid->Cells(2, 1), QString(30, QLatin1Char('a')));
            QCOMPARE(grid->Cells(3, 1), QStringLiteral("04A1B2C3D4E5F6"));
        }
    }

    void nameCounter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("next");
        QTest::newRow("start text") << "1"
                                    << "2";
        QTest::newRow("one more digit") << "Karta 9"
                                        << "Karta 10";
        QTest::newRow("zeros kept") << "007"
                                    << "008";
        QTest::newRow("letters before") << "A99"
                                        << "A100";
        QTest::newRow("no final digit") << "Karta 9a"
                                        << "Karta 9a";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("largest number") << "x2147483647"
                                        << "x2147483648";
        QTest::newRow("too large") << "x2147483648"
                                   << "x2147483648";
        QTest::newRow("long run of zeros") << "000000000000000000009"
                                           << "000000000000000000010";
        QTest::newRow("other digits are no digits") << QStringLiteral("Karta ٣") << QStringLiteral("Karta ٣");
    }
    void nameCounter()
    {
        QFETCH(QString, name);
        QFETCH(QString, next);
        QCOMPARE(TKardimoPN512Form::nextChipName(name), next);
    }

    void verifyFindsTheDifference_data()
    {
        // The record's bytes from the given one on are replaced.
        QTest::addColumn<int>("byte");
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("another fixed part") << 0 << Bytes{'X'} << QStringList{"Pevná část se neshoduje"};
        QTest::newRow("a permission missing") << 38 << Bytes{0x7F} << QStringList{"Povolení není úplné"};
        QTest::newRow("range from 5") << 44 << Bytes{5, 0} << QStringList{"Rozsah od je 5, má být 0"};
        QTest::newRow("range to 1000") << 46 << Bytes{0xE8, 0x03} << QStringList{"Rozsah do je 1000, má být 65535"};
        QTest::newRow("weekdays and times are not checked")
            << 39 << Bytes{0x01, 8, 0, 16, 30} << QStringList{"Data souhlasí\r\nEva"};
    }
    void verifyFindsTheDifference()
    {
        QFETCH(int, byte);
        QFETCH(Bytes, bytes);
        QFETCH(QStringList, texts);
        Bytes record = simpleRecord();
        std::copy(bytes.begin(), bytes.end(), record.begin() + byte);
        useComparisonData(false);
        f->sim->putChip(madeDesfire(record, "Eva"));
        QVERIFY(verify());
        QCOMPARE(boxTexts(), texts);
        QCOMPARE(f->boxes().last().type,
                 texts.first().startsWith("Data") ? MsgDlgType::Information : MsgDlgType::Error);
    }

    void verifyWithoutNameOrWithABadFixedPart()
    {
        useComparisonData(false);
        // The record without the name frame behind it.
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (!isChipCommand(frame))
                return std::nullopt;
            Bytes data = {0};
            const Bytes record = simpleRecord();
            data.insert(data.end(), record.begin(), record.end());
            return std::vector<Frame>{acknowledgement(frame), chipAnswer(frame[6], 0, data)};
        });
        QVERIFY(verify());
        QCOMPARE(boxTexts(), QStringList{"Chyba při čtení jména"});

        // The comparison page's fixed part spoilt while the chip is read.
        f->boxes().clear();
        ui()->PevnaCastType->setItemIndex(1);
        ui()->PevnaCastMemo->setPlainText(QStringLiteral("ZZ"));
        QVERIFY(verify());
        QCOMPARE(boxTexts(), (QStringList{"Chyba - Pevná část (hex)", "Chybně vyplněná pevná část"}));
    }

    void emptyComparisonKey_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("create") << "JednoduchyBtn";
        QTest::newRow("verify") << "OveritCipBtn";
    }
    void emptyComparisonKey()
    {
        QFETCH(QString, button);
        useComparisonData(false);
        ui()->CardKeyMemo->clear();
        ui()->PageControl1->setCurrentWidget(ui()->JednoduchyCipSheet);
        f->sim->putChip(SimChip::desfire(DesfireId));
        QColor shownWithTheBox;
        const auto previous = platform::setMessageBoxHandler([&](const platform::MessageBoxRequest &request) {
            f->boxes() << request;
            shownWithTheBox = ui()->CardKeyMemo->palette().color(QPalette::Base);
            return ModalResult::Abort;
        });
        form()->findChild<QPushButton *>(button)->click();
        platform::setMessageBoxHandler(previous);
        QCOMPARE(boxTexts(), QStringList{"Nastavte nejdříve přístupový klíč"});
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        QCOMPARE(f->boxes().last().buttons, platform::MsgDlgButtons(platform::mbAbort));
        QCOMPARE(shownWithTheBox, QColor(Qt::red));
        QCOMPARE(ui()->CardKeyMemo->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
        QCOMPARE(ui()->PageControl1->currentWidget(), ui()->PorovnavaniSheet);
        QCOMPARE(f->sim->receivedCount(), size_t(0));
        QCOMPARE(form()->PrikazKod, 0);
    }

    void refusedCardTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Jiná MiFare") << 10;
        QTest::newRow("RFID 125 kHz") << 32;
        QTest::newRow("no type") << 0;
    }
    void refusedCardTypes()
    {
        QFETCH(int, type);
        useComparisonData(true);
        f->sim->putChip(SimChip::mifare(MifareId, uint8_t(type)));
        QVERIFY(create());
        QCOMPARE(boxTexts(), QStringList{"Chybný typ čipu"});
        QCOMPARE(f->boxes().last().type, MsgDlgType::Error);
        QCOMPARE(chipTraffic(*f->sim, false), QStringList{"44/1"});
        QVERIFY(f->sim->chip()->sectors.empty());
        QCOMPARE(ui()->JCCardNameEdit->text(), QStringLiteral("1"));
        QVERIFY(!recordLabelShown());
    }

    void loadFailsAfterTheCardKeyChange_data()
    {
        QTest::addColumn<int>("load");
        QTest::addColumn<QList<ModalResult>>("answers");
        QTest::addColumn<bool>("created");
        QTest::newRow("third load, repeated") << 3 << QList<ModalResult>{ModalResult::Yes} << true;
        QTest::newRow("seventh load, twice repeated")
            << 7 << QList<ModalResult>{ModalResult::Yes, ModalResult::Yes} << true;
        QTest::newRow("first load, given up") << 1 << QList<ModalResult>{ModalResult::No} << false;
    }
    void loadFailsAfterTheCardKeyChange()
    {
        QFETCH(int, load);
        QFETCH(QList<ModalResult>, answers);
        QFETCH(bool, created);
        const int repeats = int(answers.count(ModalResult::Yes));
        useComparisonData(false);
        f->sim->putChip(SimChip::desfire(DesfireId));
        failLoadsAfterCardKeyChange(load, int(answers.size()));
        for (ModalResult answer : answers)
            f->answers() << ModalResult::Abort << answer; // the load's box, then the prompt
        const QList<int> kinds = {1, 2, 3, 3, 4, 5, 6};

        QVERIFY(create());
        QStringList expectedBoxes;
        for (int i = 0; i < answers.size(); ++i)
            expectedBoxes << QStringLiteral("Zařízení nepotvrdilo zápis pro %1").arg(kinds[load - 1])
                          << QStringLiteral("Chyba nahrávání dat %1. Opakovat?\r\n").arg(load) +
                                 chipoutcome::cardKeyChanged();
        QCOMPARE(boxTexts(), expectedBoxes);
        QCOMPARE(f->boxes()[1].type, MsgDlgType::Confirmation);
        QCOMPARE(f->boxes()[1].buttons, platform::MsgDlgButtons(platform::mbYes | platform::mbNo));
        QCOMPARE(recordLabelShown(), created);
        QVERIFY(!ProgressForm->isVisible());

        // The failed load went to the reader again for each "Ano"; the record followed. (An acknowledgement
        // like the one that did not come could still come late, so a repeated load goes once more for each
        // such acknowledgement owed.)
        const QStringList traffic = chipTraffic(*f->sim, false);
        const qsizetype afterKeyChange = traffic.indexOf("44/52") + 1;
        QStringList sent = traffic.mid(afterKeyChange);
        const QString failed = sent.value(load - 1);
        QVERIFY(sent.count(failed) >= 1 + repeats);
        sent.removeDuplicates();
        QStringList expected = {"1@0", "2@0", "3@0", "3@32", "4@0", "5@0", "6@0", "44/202"};
        if (!created)
            expected = expected.mid(0, load);
        QCOMPARE(sent, expected);
        const SimChip chip = *f->sim->chip();
        QCOMPARE(chip.cardKey[0], uint8_t(0x00));
        QCOMPARE(chip.cardKey[15], uint8_t(0xFF));
        QCOMPARE(chip.applications.size(), size_t(created ? 1 : 0));
    }

    void chainStopsAfterTheCardKeyChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("record command not confirmed, given up")
            << "unconfirmed"
            << QStringList{"Nepotvrzen příkaz pro vytvoření záznamu. Opakovat?\r\n" +
                           chipoutcome::mayHaveBeenCarriedOut(chipoutcome::verifyChipButton()) + "\r\n" +
                           chipoutcome::cardKeyChanged()};
        QTest::newRow("reader error") << "error"
                                      << QStringList{"Chyba při práci s kartou: Chyba authentikace\r\n" +
                                                     chipoutcome::cardKeyChanged()};
        QTest::newRow("chip taken away") << "away"
                                         << QStringList{chipoutcome::cardKeyChanged() + "\r\n" +
                                                        chipoutcome::noAnswerFromTheChip("Ověřit čip")};
    }
    void chainStopsAfterTheCardKeyChange()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, texts);
        useComparisonData(false);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->setResponder([how](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (!isChipCommand(frame) || frame[6] != 202)
                return std::nullopt;
            if (how == "unconfirmed")
                return std::vector<Frame>{};
            if (how == "error")
                return std::vector<Frame>{acknowledgement(frame), chipAnswer(202, 3)};
            return std::vector<Frame>{acknowledgement(frame)};
        });
        f->answers() << ModalResult::No;
        QVERIFY(run(ui()->JednoduchyBtn, 15000));
        if (how == "away") // the time window runs out before the message
            QTRY_VERIFY_WITH_TIMEOUT(!f->boxes().isEmpty(), 15000);
        QCOMPARE(boxTexts(), texts);
        QVERIFY(!recordLabelShown());
        QVERIFY(form()->isEnabled());
        QVERIFY(!form()->Timer2->isActive());
        QCOMPARE(ui()->JCCardNameEdit->text(), QStringLiteral("1"));
    }

    void failuresBeforeTheCardKeyChangeSayNothingOfIt()
    {
        // The load of the new card key is not confirmed: its own box only, no prompt.
        useComparisonData(false);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame[0] == 4 && frame.size() >= 11 && frame[6] == 45 && frame[7] == 5)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        QVERIFY(create());
        QCOMPARE(boxTexts(), QStringList{"Zařízení nepotvrdilo zápis pro 5"});
        QCOMPARE(chipTraffic(*f->sim, false), (QStringList{"44/1", "1@0", "2@0", "5@0"}));
        QCOMPARE(f->sim->chip()->cardKey, SimChip::Key{});
    }

    void stopCancelsOnce()
    {
        useComparisonData(false);
        ui()->JednoduchyBtn->click();
        QCOMPARE(form()->PrikazKod, 1);
        QVERIFY(form()->Timer2->isActive());
        QVERIFY(!form()->Timer1->isActive());
        QVERIFY(!form()->isEnabled());
        ProgressForm->hide(); // "Stop"
        QTRY_VERIFY(form()->isEnabled());
        QCOMPARE(form()->PrikazKod, 0);
        QTRY_COMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QTest::qWait(500);
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QVERIFY(f->boxes().isEmpty());
    }

    // ---- A real line: late and lost answers, the window's end ----

    void lateAcknowledgementIsNotTakenForTheNextLoad()
    {
        // A first chip leaves its name in the reader. On the second, the acknowledgement of load 6 (the new
        // key) comes 300 ms late; after "Ano" the name (load 7) is lost on the line, and the late
        // acknowledgement, whose sum is the name's, comes within the name's wait.
        useComparisonData(false);
        ui()->JCCardNameEdit->setText(QStringLiteral("Karta 1"));
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(create());
        QVERIFY(recordLabelShown());
        // The key's sum + 24 and the name's sum + 32 agree (mod 256).
        const QByteArray name("EvazZ");
        const Bytes key = padded(ComparisonKey, 24);
        QCOMPARE(uint8_t(std::accumulate(key.begin(), key.end(), 0) + 24),
                 uint8_t(std::accumulate(name.begin(), name.end(), 0) + 32));
        ui()->JCCardNameEdit->setText(QString::fromLatin1(name));
        auto newKeys = std::make_shared<int>(0);
        f->sim->holdBackAnswer(300, [newKeys](const Frame &frame) {
            return frame[0] == 4 && frame.size() >= 11 && frame[6] == 45 && frame[7] == 5 && ++*newKeys == 2;
        });
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->answers() << ModalResult::Abort << ModalResult::Yes;
        QVERIFY(create());
        if (recordLabelShown())
            QCOMPARE(hex(f->sim->chip()->applications.at(1).files.at(2)), hex(nameBytes(name)));
        QVERIFY(recordLabelShown());
        QCOMPARE(boxTexts(), (QStringList{"Zařízení nepotvrdilo zápis pro 5",
                                          "Chyba nahrávání dat 6. Opakovat?\r\n" + chipoutcome::cardKeyChanged()}));
    }

    void lateRecordIsNotTakenForTheNextChip()
    {
        // "Ověřit čip" of a good chip whose first start is answered 600 ms late (the start goes again and is
        // answered at once); then at once "Ověřit čip" of a blank chip whose start is lost every time. The
        // first chip's late record is not the second chip's.
        useComparisonData(false);
        f->sim->putChip(madeDesfire(simpleRecord(), "Eva"));
        f->sim->holdBackAnswer(
            600, [](const Frame &frame) { return isChipCommand(frame) && frame[6] == 187; }, false);
        QVERIFY(verify());
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Data souhlasí\r\nEva")});
        f->boxes().clear();

        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (isChipCommand(frame))
                return std::vector<Frame>{};
            return std::nullopt;
        });
        QVERIFY(verify());
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Nepotvrzen příkaz pro čtení čipu")});
    }

    void chipTakenAwayBeforeTheCardKeyChange()
    {
        // The chip goes away before the change of its card key; the window ends and the change is cancelled,
        // so the chip put back later stays blank and can be made at once.
        useComparisonData(false);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->removeChipOn([](const Frame &frame) { return isChipCommand(frame) && frame[6] == 52; });
        ui()->JednoduchyBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(form()->PrikazKod, 52, 3000);
        ProgressForm->ui->Gauge1->SetMaxValue(800);
        QVERIFY(QTest::qWaitFor([this] { return form()->PrikazKod == 0 && form()->isEnabled(); }, 5000));
        QCOMPARE(f->sim->pendingChipCommand(), uint8_t(0));
        QCOMPARE(countShortCommand(*f->sim, protocol::CancelChipCommand), size_t(1));
        QCOMPARE(boxTexts(), QStringList{chipoutcome::noAnswerFromTheChip(QStringLiteral("Ověřit čip"))});
        f->sim->putChip(SimChip::desfire(DesfireId));
        QVERIFY(f->sim->waitUntilQuiet(std::chrono::seconds(1)));
        QCOMPARE(f->sim->chip()->cardKey, SimChip::Key{});

        f->boxes().clear();
        QVERIFY(create());
        QCOMPARE(boxTexts(), QStringList());
        QVERIFY(recordLabelShown());
    }

    // A chip swapped during the chain with "Přidávat do seznamu": the chip identified first is not listed
    // when the reader's last chip afterwards is another, whichever of them holds the record; the box says
    // that another chip was put on.
    void swappedChipIsNotListed_data()
    {
        QTest::addColumn<bool>("mifare");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("swapAt");        // the short command before which the other chip is put on
        QTest::addColumn<bool>("otherWritten"); // the other chip holds the record
        QTest::addColumn<QString>("error");     // the chain's own failure, if any
        for (int level : {1, 2}) {
            const QString at = QStringLiteral(", level %1").arg(level);
            QTest::newRow(qPrintable("MIFARE, before the record" + at)) << true << level << 202 << true << "";
            QTest::newRow(qPrintable("DESFire, before the card key" + at)) << false << level << 52 << true << "";
            QTest::newRow(qPrintable("MIFARE, after the record" + at)) << true << level << 14 << false << "";
            QTest::newRow(qPrintable("DESFire, after the record" + at)) << false << level << 14 << false << "";
        }
        // The other chip is still blank when the record comes: it refuses, nothing is listed as ever.
        QTest::newRow("DESFire, before the record")
            << false << 1 << 202 << false << "Chyba při práci s kartou: Chyba authentikace";
    }
    void swappedChipIsNotListed()
    {
        QFETCH(bool, mifare);
        QFETCH(int, level);
        QFETCH(int, swapAt);
        QFETCH(bool, otherWritten);
        QFETCH(QString, error);
        if (level == 2)
            f->useLevel2(11);
        auto *grid = SeznamCipuForm->findChild<StringGrid *>(QStringLiteral("SeznamSG"));
        const Bytes otherId = mifare ? Bytes{0x12, 0x34, 0x56, 0x78} : Bytes{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        const SimChip other = mifare ? SimChip::mifare(otherId) : SimChip::desfire(otherId);
        useComparisonData(mifare);
        ui()->PridatDoSeznamuCB->setChecked(true);
        f->sim->putChip(mifare ? SimChip::mifare(MifareId) : SimChip::desfire(DesfireId));
        f->sim->putChipOn(
            [swapAt](const Frame &frame) {
                return frame.size() == 8 && frame[0] == 3 &&
                       (swapAt == 14 ? frame[4] == 14 && frame[5] == 14 : isChipCommand(frame) && frame[6] == swapAt);
            },
            other);
        f->answers() = QList<ModalResult>(4, ModalResult::No);
        QVERIFY(create());
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(f->sim->chip()->id, otherId);
        if (!error.isEmpty()) {
            QCOMPARE(boxTexts().size(), 1);
            QVERIFY2(boxTexts().first().startsWith(error), qPrintable(boxTexts().first()));
            QVERIFY(!recordLabelShown());
            return;
        }
        const QString identified = hex(mifare ? MifareId : DesfireId);
        QCOMPARE(boxTexts(),
                 QStringList{chipoutcome::anotherChipPutOn(identified, hex(otherId), QStringLiteral("Ověřit čip"))});
        QCOMPARE(f->boxes().last().type, MsgDlgType::Warning);
        QVERIFY(recordLabelShown());
        const SimChip chip = *f->sim->chip();
        const bool holdsRecord =
            mifare ? chip.sectors.count(4) && chip.sectors.at(4).data[0] != 0 : chip.applications.count(1) > 0;
        QCOMPARE(holdsRecord, otherWritten);
    }

    // The reader gives no report of its last chip after the writes: the record stands, nothing is listed
    // and the box says why.
    void writtenChipNotReportedIsNotListed()
    {
        auto *grid = SeznamCipuForm->findChild<StringGrid *>(QStringLiteral("SeznamSG"));
        useComparisonData(true);
        ui()->PridatDoSeznamuCB->setChecked(true);
        f->sim->putChip(SimChip::mifare(MifareId), ReaderSim::LastCardReport::KeyExpired);
        QVERIFY(create());
        QVERIFY(recordLabelShown());
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(boxTexts(), QStringList{chipoutcome::writtenChipNotIdentified()});
    }

    void startSentTwiceSaysTheChipMayBeComplete_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("card key change") << 52 << "Chyba authentikace";
        QTest::newRow("record") << 202 << "Chyba vytvoření aplikace";
    }
    void startSentTwiceSaysTheChipMayBeComplete()
    {
        // The first start's acknowledgement and answer are held back past every try: the start goes again
        // and the chip, which already did it, refuses. The failure says that the chip may be complete.
        QFETCH(int, code);
        QFETCH(QString, error);
        useComparisonData(false);
        f->sim->putChip(SimChip::desfire(DesfireId));
        f->sim->holdBackAnswer(
            3000, [code](const Frame &frame) { return isChipCommand(frame) && frame[6] == code; }, false);
        QVERIFY(run(ui()->JednoduchyBtn, 8000));
        QCOMPARE(boxTexts().size(), 1);
        const QString text = boxTexts().first();
        QVERIFY2(text.startsWith(QStringLiteral("Chyba při práci s kartou: ") + error), qPrintable(text));
        QVERIFY2(text.contains(chipoutcome::mayHaveBeenCarriedOut(QStringLiteral("Ověřit čip"))), qPrintable(text));
        QVERIFY(!recordLabelShown());
        const SimChip chip = *f->sim->chip();
        QCOMPARE(chip.cardKey[15], uint8_t(0xFF));
        if (code == 202)
            QCOMPARE(hex(chip.applications.at(1).files.at(1)), hex(simpleRecord()));
    }

    void copyBetweenThePages()
    {
        // The comparison page.
        ui()->PevnaCastType->setItemIndex(1);
        ui()->PevnaCastMemo->setPlainText("414243");
        ui()->CardKeyType->setItemIndex(0);
        ui()->CardKeyMemo->setPlainText("klic");
        platform::setComboItemIndex(ui()->AuthenticationKeyCB, 3);
        platform::setComboItemIndex(ui()->AuthenticationSchemeCB, 2);
        ui()->CardAddressEdit->setText("8");
        ui()->DesfireAppIDEdit->setText("66051");
        ui()->DesfireFileNoEdit->setText("3");
        ui()->KeyNoEdit->setText("2");
        // The chip page.
        ui()->PevnaCipGroup->setItemIndex(0);
        ui()->PevnaCipMemo->setPlainText("xyz");
        ui()->AppKlicGroup->setItemIndex(1);
        ui()->AppKlicMemo->setPlainText("A1A2A3");
        ui()->NovyKlicGroup->setItemIndex(1);
        ui()->NovyKlicMemo->setPlainText("B1B2");
        platform::setComboItemIndex(ui()->AuthenticationKeyNewCB, 0);
        platform::setComboItemIndex(ui()->AuthenticationSchemeCipCB, 0);

        const auto snapshot = [this] {
            QStringList values;
            for (QPlainTextEdit *memo :
                 {ui()->PevnaCastMemo, ui()->CardKeyMemo, ui()->PevnaCipMemo, ui()->AppKlicMemo, ui()->NovyKlicMemo})
                values << memo->toPlainText();
            for (RadioGroup *group :
                 {ui()->PevnaCastType, ui()->CardKeyType, ui()->PevnaCipGroup, ui()->AppKlicGroup, ui()->NovyKlicGroup})
                values << QString::number(group->itemIndex());
            for (QComboBox *combo : {ui()->AuthenticationKeyCB, ui()->AuthenticationSchemeCB,
                                     ui()->AuthenticationKeyNewCB, ui()->AuthenticationSchemeCipCB})
                values << combo->currentText();
            for (QLineEdit *edit :
                 {ui()->CardAddressEdit, ui()->DesfireAppIDEdit, ui()->DesfireFileNoEdit, ui()->KeyNoEdit,
                  ui()->CipAddressEdit, ui()->CisloAplikaceEdit, ui()->FileCipEdit, ui()->KeyCipEdit})
                values << edit->text();
            return values;
        };

        // Another page: nothing changes.
        const QStringList before = snapshot();
        ui()->PageControl1->setCurrentWidget(ui()->KonfiguraceSheet);
        ui()->PorvovnavaniCipBtn->click();
        QCOMPARE(snapshot(), before);

        // To the chip page: the comparison key becomes the new key; memos keep their text in the new mode.
        ui()->PageControl1->setCurrentWidget(ui()->CipSheet);
        ui()->PorvovnavaniCipBtn->click();
        QCOMPARE(ui()->PevnaCipGroup->itemIndex(), 1);
        QCOMPARE(ui()->PevnaCipMemo->toPlainText(), QStringLiteral("414243"));
        QCOMPARE(ui()->NovyKlicGroup->itemIndex(), 0);
        QCOMPARE(ui()->NovyKlicMemo->toPlainText(), QStringLiteral("klic"));
        QCOMPARE(ui()->AuthenticationKeyNewCB->currentText(), ui()->AuthenticationKeyCB->currentText());
        QCOMPARE(platform::comboItemIndex(ui()->AuthenticationKeyNewCB), 3);
        QCOMPARE(platform::comboItemIndex(ui()->AuthenticationSchemeCipCB), 0); // the scheme stays
        QCOMPARE(ui()->CipAddressEdit->text(), QStringLiteral("8"));
        QCOMPARE(ui()->CisloAplikaceEdit->text(), QStringLiteral("66051"));
        QCOMPARE(ui()->FileCipEdit->text(), QStringLiteral("3"));
        QCOMPARE(ui()->KeyCipEdit->text(), QStringLiteral("2"));
        QCOMPARE(ui()->AppKlicMemo->toPlainText(), QStringLiteral("A1A2A3"));

        // Back to the comparison page: the chip's application key becomes the comparison key.
        ui()->CipAddressEdit->setText("12");
        ui()->CisloAplikaceEdit->setText("7");
        ui()->FileCipEdit->setText("4");
        ui()->KeyCipEdit->setText("5");
        ui()->PevnaCipGroup->setItemIndex(0);
        ui()->PevnaCipMemo->setPlainText("ABC");
        platform::setComboItemIndex(ui()->AuthenticationKeyNewCB, 1);
        platform::setComboItemIndex(ui()->AuthenticationSchemeCipCB, 1);
        ui()->PageControl1->setCurrentWidget(ui()->PorovnavaniSheet);
        ui()->PorvovnavaniCipBtn->click();
        QCOMPARE(ui()->PevnaCastType->itemIndex(), 0);
        QCOMPARE(ui()->PevnaCastMemo->toPlainText(), QStringLiteral("ABC"));
        QCOMPARE(ui()->CardKeyType->itemIndex(), 1);
        QCOMPARE(ui()->CardKeyMemo->toPlainText(), QStringLiteral("A1A2A3"));
        QCOMPARE(platform::comboItemIndex(ui()->AuthenticationKeyCB), 1);
        QCOMPARE(ui()->AuthenticationSchemeCB->currentText(), ui()->AuthenticationSchemeCipCB->currentText());
        QCOMPARE(ui()->CardAddressEdit->text(), QStringLiteral("12"));
        QCOMPARE(ui()->DesfireAppIDEdit->text(), QStringLiteral("7"));
        QCOMPARE(ui()->DesfireFileNoEdit->text(), QStringLiteral("4"));
        QCOMPARE(ui()->KeyNoEdit->text(), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestSimpleChip)
#include "tst_simplechip.moc"
