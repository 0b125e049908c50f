// Chip commands at access level 2 against the simulated reader, each with the fresh login key of its own
// login: the blocks the reader holds after deciphering are the blocks the window meant, and no load fails
// its checksum.

#include "ChipTestSupport.h"

#include "link/crypt.h"
#include "link/protocol.h"

#include <QLineEdit>
#include <QPushButton>

#include <random>

namespace {

const Bytes DesfireId = {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};

template <size_t N> Bytes bytesOf(const std::array<uint8_t, N> &array, size_t from = 0, size_t count = N)
{
    return Bytes(array.begin() + long(from), array.begin() + long(from + count));
}

// Whether the login key's stage of the reader's deciphering gives the block back.
bool keyRestores(std::array<uint8_t, 8> key, Bytes block)
{
    const Bytes plain = block;
    ENCRYPTHKX(key.data(), block.data(), 8, int32_t(block.size()), int32_t(3 * block.size()));
    DECRYPTHKX(key.data(), block.data(), 8, int32_t(block.size()), int32_t(3 * block.size()));
    return block == plain;
}

size_t logins(const ReaderSim &sim)
{
    return countShortCommand(sim, 3);
}

} // namespace

class TestChipLevel2 : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    bool runCommand(const QString &name)
    {
        form()->findChild<QPushButton *>(name)->click();
        return QTest::qWaitFor([this] { return form()->PrikazKod == 0 && form()->isEnabled(); }, 5000);
    }

    int boxesContaining(const QString &text) const
    {
        int count = 0;
        for (const auto &box : f->boxes())
            count += box.text.contains(text) ? 1 : 0;
        return count;
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
        f->useLevel2(7);
        ui()->TypCipuCB->setCurrentIndex(1);
    }
    void cleanup() { f.reset(); }

    void everyBlockArrivesAsMeant_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Přečíst čip") << "PrecistCipBtn";
        QTest::newRow("Záznam") << "VytvoritZaznamBtn";
    }
    void everyBlockArrivesAsMeant()
    {
        QFETCH(QString, button);
        const bool create = button == QLatin1String("VytvoritZaznamBtn");
        std::mt19937 random(11);
        int givenUp = 0;
        for (int run = 0; run < 100; ++run) {
            // Another parameter block and record each time.
            const uint32_t application = 1 + random() % 16777215;
            const uint8_t file = uint8_t(random() % 255);
            ui()->CisloAplikaceEdit->setText(QString::number(application));
            ui()->FileCipEdit->setText(QString::number(file));
            ui()->CipAddressEdit->setText(QString::number(random() % 256));
            ui()->JmenoUzivateleEdit->setText(QStringLiteral("Nositel %1").arg(run));
            ui()->PovoleneDnyEdit->setText(QString::number(random() % 10000000));

            SimChip chip = SimChip::desfire(DesfireId);
            if (!create) {
                Bytes record(48);
                for (uint8_t &b : record)
                    b = uint8_t(random());
                chip.applications[application].files[file] = record;
            }
            f->sim->putChip(chip);
            f->boxes().clear();
            QVERIFY(runCommand(button));

            QCOMPARE(boxesContaining(QStringLiteral("Chyba kontrolního součtu")), 0);
            // Three logins in a row whose keys cannot carry the block are rare, and are reported.
            if (boxesContaining(QStringLiteral("nelze zašifrovat")) == 1 && f->boxes().size() == 1) {
                ++givenUp;
                continue;
            }
            const SimChipData loaded = f->sim->loadedData();
            QCOMPARE(loaded.kind(2), bytesOf(form()->ParametryCipu));
            QCOMPARE(loaded.kind(1), create ? bytesOf(form()->KlicKarty) : bytesOf(form()->KlicAplikace));
            if (create) {
                QCOMPARE(loaded.kind(3), bytesOf(form()->ZaznamCipu));
                QCOMPARE(loaded.kind(6), bytesOf(form()->JmenoNositele));
                QCOMPARE(f->boxes().size(), 1);
                QCOMPARE(f->boxes().last().text, QStringLiteral("Záznam vytvořen"));
                const SimChip result = *f->sim->chip();
                QCOMPARE(result.applications.at(application).files.at(file), bytesOf(form()->ZaznamCipu, 0, 48));
            } else {
                QVERIFY2(f->boxes().isEmpty(), qPrintable(f->boxes().value(0).text));
            }
        }
        QVERIFY2(givenUp <= 2, qPrintable(QString::number(givenUp)));
    }

    void laterBlockLogsInAgainAndLoadsTheEarlierOnes()
    {
        // As the simple chip and the wizard load: a login, then block after block. When the login key cannot
        // carry the second block, a new login comes and the first block goes again under its key.
        const Bytes key(24, 0x5A);
        const Bytes block = {0, 1, 0, 0x0A, 1, 0x12, 0x34, 0x56, 1, 9, 1, 3, 0, 0, 7};
        for (int command = 0; command < 200; ++command) {
            f->sim->clearReceived();
            form()->UrovenPristupu = asHandler([&] { return form()->PRISTUP(UART_DEVID, QString(), true); });
            QCOMPARE(form()->UrovenPristupu, 2);
            std::array<uint8_t, 8> firstKey;
            std::copy_n(KLIC.begin(), 8, firstKey.begin());
            QVERIFY(asHandler([&] { return form()->LOADDEVICEDATA(1, 1, 0, key.data(), 24); }));
            QVERIFY(asHandler([&] { return form()->LOADDEVICEDATA(1, 2, 0, block.data(), 15); }));
            QVERIFY(f->boxes().isEmpty());
            QCOMPARE(f->sim->loadedData().kind(1), key);
            QCOMPARE(f->sim->loadedData().kind(2), block);
            if (keyRestores(firstKey, block)) {
                QCOMPARE(logins(*f->sim), size_t(1));
                continue;
            }
            QVERIFY(logins(*f->sim) > 1);
            // Login, kind 1, the new login(s), kind 1 again, kind 2.
            const auto loads = receivedLoads(*f->sim);
            QCOMPARE(loads.size(), size_t(3));
            QCOMPARE(int(loads[1].kind), 1);
            QCOMPARE(int(loads[2].kind), 2);
            QVERIFY(std::equal(KLIC.begin(), KLIC.begin() + 8, form()->KlicRelace.begin()));
            return;
        }
        QFAIL("no login key met that cannot carry the block");
    }

    void keyThatCannotCarryTheBlockGivesUp()
    {
        // The same unlucky challenge at every login: eight more logins, then a clear error, and nothing is
        // loaded or started.
        const Bytes block = {0, 0, 0, 0x0A, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}; // the page's start values
        std::mt19937 random(3);
        std::array<uint8_t, 8> key;
        do {
            for (uint8_t &b : key)
                b = uint8_t(random());
        } while (keyRestores(key, block));
        f->sim->setFixedChallenge(key);
        QVERIFY(form()->CONVERTCIP(TKardimoPN512Form::ChipKindRead));
        QCOMPARE(bytesOf(form()->ParametryCipu), block);
        QVERIFY(runCommand("PrecistCipBtn"));
        QCOMPARE(logins(*f->sim), size_t(9));
        QVERIFY(receivedLoads(*f->sim).empty());
        QCOMPARE(countShortCommand(*f->sim, protocol::StartChipCommand), size_t(0));
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text,
                 QStringLiteral("Blok dat 2 nelze zašifrovat tak, aby jej zařízení správně dešifrovalo"));
        QCOMPARE(f->boxes()[0].type, platform::MsgDlgType::Error);
        QCOMPARE(form()->PrikazKod, 0);
    }
};

QTEST_MAIN(TestChipLevel2)
#include "tst_chip_level2.moc"
