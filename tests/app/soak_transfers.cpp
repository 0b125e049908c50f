// "Zapsat" and "Přečíst" again and again against a simulated reader on a line with every fault at once:
// lost requests, lost answers, answers that come after the wait, noise, busy frames and wrong checksums,
// with a fresh random login key at every login. A transfer may fail, but never silently: whatever the
// window reports as done must be what the reader holds, byte for byte. Each fault costs the link a real
// wait, so the rows run as tests of their own, side by side.

#include "AppFixture.h"
#include "SoakSeed.h"
#include "ValidConfig.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "platform/StringGrid.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QTest>

#include <algorithm>
#include <random>

namespace {

// Fault chances per request. Each fault costs the link a real wait (200 or 330 ms, a late answer up to
// 750 ms), so they are rare enough for 150 cycles to run in well under a minute; a late answer is mostly
// followed by a lost request (the combination that let a block go unwritten).
SimLineFaults::Random lineFaults(uint32_t seed)
{
    SimLineFaults::Random faults;
    faults.lostRequests = 0.0015;
    faults.droppedAnswers = 0.0015;
    faults.lateAnswers = 0.003;
    faults.lateMinMs = 350;
    faults.lateMaxMs = 750;
    faults.lostAfterLate = 0.7;
    faults.noise = 0.05;
    faults.busy = 0.0025;
    faults.wrongChecksums = 0.0015;
    faults.seed = seed;
    return faults;
}

// What the window tells the user when a transfer fails (a check message would mean the test's own
// configuration is wrong).
bool isTransferFailure(const QString &text)
{
    static const QStringList known = {
        QStringLiteral("Chyba při zápisu do FLASH na adrese "), QStringLiteral("Chyba při ověření zápisu do FLASH"),
        QStringLiteral("Chyba při načítání dat z FLASH"),       QStringLiteral("Chyba při dešifrování dat z FLASH"),
        QStringLiteral("Zařízení s číslem 1 neodpovídá"),       QStringLiteral("Chyba při inicializaci"),
        QStringLiteral("Chyba při pokusu o přístup"),           QStringLiteral("Přístup zamítnut")};
    return std::any_of(known.begin(), known.end(), [&](const QString &start) { return text.startsWith(start); });
}

QString randomText(std::mt19937 &random, int maxLength)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    QString text;
    for (int k = int(random() % uint32_t(maxLength + 1)); k > 0; --k)
        text += letters[int(random() % uint32_t(letters.size()))];
    return text;
}

// Valid settings drawn at random in every block of the image that the controls reach.
void randomConfiguration(std::mt19937 &random)
{
    Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
    const auto number = [&](uint32_t low, uint32_t high) { return QString::number(low + random() % (high - low + 1)); };
    ui.IDEdit->setText(number(1, 254));
    ui.OznamovatEdit->setText(number(0, 255));
    ui.HlasitostEdit->setText(number(0, 255));
    ui.sndOpenEdit->setText(number(0, 255));
    ui.sndDeniedEdit->setText(number(0, 255));
    ui.sndAutoOpenEdit->setText(number(0, 255));
    ui.SifrovaneOtevreniEdit->setText(number(0, 255));
    ui.DesfireAppIDEdit->setText(number(1, 16777215));
    ui.DesfireFileNoEdit->setText(number(0, 255));
    ui.KeyNoEdit->setText(number(0, 255));
    ui.DelkaDatEdit->setText(number(0, 255));
    ui.PopisEdit->setText(randomText(random, 32));
    for (int row = 1; row <= 120; ++row)
        ui.PovoleniSG->SetCells(1, row, random() % 2 ? QStringLiteral("1") : QStringLiteral("0"));
}

// The reader's image before a write: the code table and password in force, every other byte random, so
// that a block the reader does not get keeps data unlike the block meant for it.
ReaderSim::Flash oldImage(std::mt19937 &random, const ReaderSim::CodeTable &table)
{
    ReaderSim::Flash image;
    for (uint8_t &b : image)
        b = uint8_t(random());
    std::copy(table.begin(), table.end(), image.begin());
    const QByteArray password("tajne\0\0\0\0\0\0\0\0\0\0\0", 16);
    std::copy(password.begin(), password.end(), image.begin() + ReaderSim::PASSWORD_OFFSET);
    return image;
}

QString firstDifference(const uint8_t *a, const uint8_t *b)
{
    const auto at = std::mismatch(a, a + ReaderSim::FLASH_SIZE, b).first - a;
    return QString("address %1: 0x%2 against 0x%3")
        .arg(at)
        .arg(a[at], 2, 16, QLatin1Char('0'))
        .arg(b[at], 2, 16, QLatin1Char('0'));
}

// Cycles of a write of random settings over a random image, then a read; fails the running test on a
// transfer reported done whose data differ, on a failure the window did not report as one, and when the
// faults did not all happen.
void runCycles(int level, uint32_t seed, int cycles)
{
    ReaderSim sim;
    QVERIFY(sim.start());
    QVERIFY(openSimulatorPort(sim) >= 0);
    sim.setAccessLevel(uint8_t(level));
    sim.setRandomFaults(lineFaults(seed)); // the login challenges stay fresh random bytes
    AppFixture app;
    std::mt19937 random(seed);

    int writesDone = 0, writesFailed = 0, writesNotHeld = 0, readsDone = 0, readsFailed = 0;
    QStringList silent;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // A user clicks long after the last late answer has come.
        QVERIFY(sim.waitUntilQuiet(std::chrono::seconds(2)));
        ReaderSim::CodeTable table;
        for (uint8_t &b : table)
            b = uint8_t(random());
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        sim.setFlash(oldImage(random, table));
        // A failed write is followed by a read of the random image: the memos may hold bytes that only the
        // hexadecimal form can show, which stays until they are emptied.
        KardimoPN512Form->ui->CardKeyMemo->clear();
        KardimoPN512Form->ui->PevnaCastMemo->clear();
        fillValidConfiguration();
        randomConfiguration(random);

        app.boxes.clear();
        KardimoPN512Form->WriteButtonClick();
        if (app.boxes.isEmpty()) {
            ++writesDone;
            const TPOLE meant = KardimoPN512Form->WriteImage();
            const ReaderSim::Flash held = sim.flash();
            if (!std::equal(held.begin(), held.end(), meant.begin()))
                silent << QString("cycle %1: write reported done, %2")
                              .arg(cycle)
                              .arg(firstDifference(held.data(), meant.data()));
        } else {
            ++writesFailed;
            writesNotHeld += app.boxes.value(0).text.startsWith(QStringLiteral("Chyba při ověření")) ? 1 : 0;
            QVERIFY2(app.boxes.size() == 1 && isTransferFailure(app.boxes[0].text), qPrintable(app.boxes[0].text));
        }

        QVERIFY(sim.waitUntilQuiet(std::chrono::seconds(2)));
        app.boxes.clear();
        KardimoPN512Form->ReadButtonClick();
        if (app.boxes.isEmpty()) {
            ++readsDone;
            const ReaderSim::Flash held = sim.flash();
            const auto &read = KardimoPN512Form->LastReadImage;
            if (!std::equal(held.begin(), held.end(), read.begin()))
                silent << QString("cycle %1: read reported done, %2")
                              .arg(cycle)
                              .arg(firstDifference(held.data(), read.data()));
        } else {
            ++readsFailed;
            QVERIFY2(app.boxes.size() == 1 && isTransferFailure(app.boxes[0].text), qPrintable(app.boxes[0].text));
        }
        QVERIFY(KardimoPN512Form->isEnabled());
        QVERIFY(!ProgressForm->isVisible());
    }

    const SimLineFaults::Counts faults = sim.faultCounts();
    qInfo("seed %u, %d cycles: writes %d done, %d failed (%d found not held on reading back); "
          "reads %d done, %d failed; "
          "faults: %d lost requests, %d lost answers, %d late answers, %d noise, %d busy, %d wrong checksums",
          seed, cycles, writesDone, writesFailed, writesNotHeld, readsDone, readsFailed, faults.lostRequests,
          faults.droppedAnswers, faults.lateAnswers, faults.noise, faults.busy, faults.wrongChecksums);
    QVERIFY2(silent.isEmpty(), qPrintable(silent.join('\n')));
    // The line really was faulty, and most transfers still went through.
    QVERIFY(faults.lostRequests > 0 && faults.droppedAnswers > 0 && faults.lateAnswers > 0 && faults.noise > 0 &&
            faults.busy > 0 && faults.wrongChecksums > 0);
    QVERIFY(writesFailed + readsFailed > 0);
    QVERIFY(writesDone > cycles / 2 && readsDone > cycles / 2);
}

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CODETABLE.fill(0); }

    // 300 cycles in all, half of them with the image enciphered (level 2).
    void transfersOnAFaultyLine_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("seed");
        QTest::newRow("level 1, seed 1") << 1 << 1u;
        QTest::newRow("level 1, seed 3") << 1 << 3u;
        QTest::newRow("level 2, seed 2") << 2 << 2u;
        QTest::newRow("level 2, seed 4") << 2 << 4u;
    }
    void transfersOnAFaultyLine()
    {
        QFETCH(int, level);
        QFETCH(uint, seed);
        seed = soak::seedOf(seed);
        runCycles(level, seed, 75);
    }
};

QTEST_MAIN(SoakTest)
#include "soak_transfers.moc"
