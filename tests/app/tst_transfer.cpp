/*
 * Tests the main form's flash read and write against a simulated reader on a port. The tests drive
 * the form's buttons, then check its controls, the simulator's flash and the message boxes the
 * fixture records. init gives each test a new ReaderOnPort whose simulator keeps the password
 * "tajne". Most tests copy one code table into both the reader image and CODETABLE, because
 * level-2 data is deciphered with the program's table. Faults come from a simulator responder or a
 * held-back answer, and stops or table changes are timed by polling for the progress window's
 * caption.
 */
#include "AppFixture.h"
#include "ReaderOnPort.h"
#include "ValidConfig.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "sim/ReaderSim.h"
#include "sim/SimPort.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Frame = ReaderSim::Frame;

// Byte i is (i * 37 + 11) cut to eight bits, so 0 gives 11 and 7 gives 270 - 256 = 14. As 37 is
// odd, all 256 entries differ.
ReaderSim::CodeTable someTable()
{
    ReaderSim::CodeTable table;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i * 37 + 11);
    return table;
}

// An image of the reader with a few recognisable settings.
ReaderSim::Flash readerImage(const ReaderSim::CodeTable &table)
{
    // The image starts all zero, so the five description bytes at 408 are followed by zero bytes.
    ReaderSim::Flash image{};
    std::copy(table.begin(), table.end(), image.begin());
    image[256] = 33;   // device ID
    image[257] = 7;    // report target
    image[260] = 0x19; // relay 2.5 s
    image[389] = 0x3C; // reserve byte
    const char description[] = "Vchod";
    std::copy(description, description + 5, image.begin() + 408);
    // These bytes are not shown by any control, and each holds its own address cut to a byte (461
    // gives 205). This lets a write be checked for carrying them over from the last read.
    for (int i = 461; i < 480; ++i)
        image[size_t(i)] = uint8_t(i);
    return image;
}

// Runs the action once the progress window shows the caption (the program's events are processed while
// a wait for the reader finds nothing).
void whenCaptionShows(const QString &caption, std::function<void()> action)
{
    // The timer has no parent and deletes itself through deleteLater once the action has run.
    // Until the caption shows, it keeps polling every 2 ms.
    auto *poll = new QTimer;
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, caption, action] {
        // Visibility is checked as well, because the window keeps its title after it hides;
        // readShowsTheImage checks that title once the transfer is over.
        if (ProgressForm->isVisible() && ProgressForm->windowTitle() == caption) {
            action();
            poll->deleteLater();
        }
    });
    poll->start();
}

void pressStop()
{
    ProgressForm->ui->BitBtn1->click();
}

// The first FLASH request with the code (15 read, 14 write) gets no answer: the transfer's wait runs idle
// once and the link tries that block again.
void loseFirstAnswerTo(ReaderSim &sim, uint8_t code)
{
    // Shared, so that the copied responder remembers across frames that the one answer has already
    // been dropped.
    auto lost = std::make_shared<bool>(false);
    sim.setResponder([lost, code](const Frame &received) -> std::optional<std::vector<Frame>> {
        // Only the first frame with first byte 1 and the given code at byte 5 is swallowed. The
        // size check keeps byte 5 in range.
        if (!*lost && received[0] == 1 && received.size() > 6 && received[5] == code) {
            *lost = true;
            // An empty list makes the simulator send nothing back. Returning nullopt for every
            // other frame leaves the simulator to answer as usual.
            return std::vector<Frame>{};
        }
        return std::nullopt;
    });
}

} // namespace

class TestTransfer : public QObject
{
    Q_OBJECT

    std::optional<ReaderOnPort> reader;
    // Points into the reader's simulator and is valid only between init and cleanup.
    ReaderSim *sim = nullptr;

    // Called after a transfer, whether it succeeded, failed or was stopped: the form must be
    // usable again and the progress window gone.
    void expectIdle()
    {
        QVERIFY(KardimoPN512Form->isEnabled());
        QVERIFY(!ProgressForm->isVisible());
    }

private slots:
    void init()
    {
        // emplace builds a fresh reader for each test, so flash, password and recorded frames
        // never carry over from one test to the next.
        sim = &reader.emplace().sim;
        QVERIFY(reader->opened);
        sim->setPassword("tajne");
    }

    void cleanup()
    {
        // Cleared before the reader is destroyed, so it never points at a simulator that no longer
        // exists.
        sim = nullptr;
        reader.reset();
    }

    void readShowsTheImage_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2, enciphered") << 2;
    }

    void readShowsTheImage()
    {
        QFETCH(int, level);
        const ReaderSim::CodeTable table = someTable();
        ReaderSim::Flash image = readerImage(table);
        sim->setFlash(image);
        sim->setPassword("tajne");
        sim->setAccessLevel(uint8_t(level));
        // The program's table must equal the reader's, because at level 2 the flash data is
        // deciphered with it.
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        ui.HesloEdit->setText(QStringLiteral("tajne"));

        QTest::mouseClick(ui.ReadButton, Qt::LeftButton);

        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QCOMPARE(KardimoPN512Form->UrovenPristupu, level);
        QCOMPARE(ui.IDEdit->text(), QStringLiteral("33"));
        QCOMPARE(ui.OznamovatEdit->text(), QStringLiteral("7"));
        // Byte 260 holds 0x19 = 25, which the field shows as 2.5.
        QCOMPARE(ui.CasReleEdit->text(), QStringLiteral("2.5"));
        QCOMPARE(ui.PopisEdit->text(), QStringLiteral("Vchod"));
        QCOMPARE(ui.HesloEdit->text(), QStringLiteral("tajne"));
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Čtu data"));
        // A read changes the controls, not the checked configuration.
        QVERIFY(KardimoPN512Form->Konfigurace == TKardimoPN512{});
        QVERIFY(!KardimoPN512Form->KonfiguraceOK);
        expectIdle();
    }

    void wrongCodeTableChangesNothing()
    {
        const ReaderSim::CodeTable table = someTable();
        sim->setFlash(readerImage(table));
        sim->setPassword("tajne");
        sim->setAccessLevel(2);
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        // The table in the program differs from the reader's after the login.
        loseFirstAnswerTo(*sim, 15);
        whenCaptionShows(QStringLiteral("Čtu data"), [] { CODETABLE[200] ^= 0x01; });
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        ui.HesloEdit->setText(QStringLiteral("tajne"));
        ui.PopisEdit->setText(QStringLiteral("můj popis"));
        KardimoPN512Form->ReadButtonClick();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba při dešifrování dat z FLASH"));
        // The box offers only Abort, and neither the description nor the ID field takes anything
        // from the failed read.
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        QCOMPARE(ui.PopisEdit->text(), QStringLiteral("můj popis"));
        QCOMPARE(ui.IDEdit->text(), QString());
        QCOMPARE(int(CODETABLE[200]), int(table[200] ^ 0x01));
        // Byte 200 was the only one changed: the first 200 bytes still equal the reader's table.
        QVERIFY(std::equal(CODETABLE.begin(), CODETABLE.begin() + 200, table.begin()));
        expectIdle();
    }

    void writeThenReadGivesTheControlsBack_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2, enciphered") << 2;
    }

    void writeThenReadGivesTheControlsBack()
    {
        QFETCH(int, level);
        const ReaderSim::CodeTable table = someTable();
        sim->setFlash(readerImage(table));
        sim->setPassword("tajne");
        sim->setAccessLevel(uint8_t(level));
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // A read first: the bytes that no control shows come back from it.
        ui.HesloEdit->setText(QStringLiteral("tajne"));
        KardimoPN512Form->ReadButtonClick();
        QVERIFY(app.boxes.isEmpty());

        // The checks below show that fillValidConfiguration sets ID 17 and the description "Vchod
        // sever", which replace the read values. The byte at 389 and bytes 461 to 479 keep what
        // the read brought.
        fillValidConfiguration();
        QTest::mouseClick(ui.WriteButton, Qt::LeftButton);
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Zapisuji zařízení"));
        expectIdle();

        const ReaderSim::Flash flash = sim->flash();
        QCOMPARE(int(flash[256]), 17);
        QVERIFY(std::equal(table.begin(), table.end(), flash.begin()));
        // The password is stored from 392 with a closing zero byte: "tajne" takes five bytes and
        // the sixth is 0.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(flash.data()) + 392, 6), QByteArray("tajne\0", 6));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(flash.data()) + 408, 11), QByteArray("Vchod sever"));
        QCOMPARE(int(flash[389]), 0x3C);
        for (int i = 461; i < 480; ++i)
            QCOMPARE(int(flash[size_t(i)]), i & 0xFF);

        // The controls are changed before the second read, so only the read itself can bring the
        // written values back.
        ui.PopisEdit->setText(QStringLiteral("jiný"));
        ui.CasReleEdit->setText(QStringLiteral("9"));
        ui.IDEdit->clear();
        KardimoPN512Form->ReadButtonClick();
        QVERIFY(app.boxes.isEmpty());
        QCOMPARE(ui.PopisEdit->text(), QStringLiteral("Vchod sever"));
        QCOMPARE(ui.CasReleEdit->text(), QStringLiteral("2.5"));
        QCOMPARE(ui.IDEdit->text(), QStringLiteral("17"));
        QCOMPARE(ui.DesfireAppIDEdit->text(), QStringLiteral("66051"));
        QCOMPARE(ui.ZpravaOtevreniEdit->text(), QStringLiteral("0401FF06000A"));
    }

    // A reader as the simulator starts (no image, password or code table given): "Přečíst" then "Zapsat"
    // through the window's own buttons pass the check, and the reader ends up with what it held and the
    // one field changed.
    void simulatorsOwnImageIsReadAndWrittenBack_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2, enciphered") << 2;
    }
    void simulatorsOwnImageIsReadAndWrittenBack()
    {
        QFETCH(int, level);
        // A separate simulator with its factory image. The per-test port is closed so that the
        // form talks to this simulator instead.
        ReaderSim fresh;
        QVERIFY(fresh.start());
        fresh.setAccessLevel(uint8_t(level));
        CLOSEFTDI();
        QVERIFY(openSimulatorPort(fresh) >= 0);
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;

        QTest::mouseClick(ui.ReadButton, Qt::LeftButton);
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QCOMPARE(ui.IDEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui.CasReleEdit->text(), QStringLiteral("3.0"));
        QCOMPARE(ui.DesfireAppIDEdit->text(), QStringLiteral("1"));
        QCOMPARE(ui.AuthenticationKeyCB->currentText(), QStringLiteral("DES"));
        QCOMPARE(ui.AuthenticationSchemeCB->currentText(), QStringLiteral("Základní"));
        QCOMPARE(ui.ZpravaZJednotkyCB->currentIndex(), 0);

        ui.PopisEdit->setText(QStringLiteral("Vchod"));
        QTest::mouseClick(ui.WriteButton, Qt::LeftButton);
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QVERIFY(KardimoPN512Form->KonfiguraceOK);
        // After the write, only the five description bytes at 408 may differ from the factory
        // image.
        ReaderSim::Flash expected = ReaderSim::factoryFlash();
        std::copy_n("Vchod", 5, expected.begin() + 408);
        QCOMPARE(fresh.flash(), expected);
        // The port to fresh is closed before fresh goes out of scope.
        CLOSEFTDI();
    }

    void passwordAndDescriptionBytesSurviveReadAndWrite_data()
    {
        QTest::addColumn<QByteArray>("password"); // as the reader holds it
        QTest::addColumn<QString>("typed");       // what the user logs in with
        QTest::addColumn<QByteArray>("description");
        // Fifteen 'a' plus 0xC4, the first UTF-8 byte of 'č', fill the 16 password bytes. The
        // reader therefore holds a character cut in half, while the user types the whole 'č'.
        QTest::newRow("two-byte character cut")
            << QByteArray("aaaaaaaaaaaaaaa\xC4") << QStringLiteral("aaaaaaaaaaaaaaač") << QByteArray("Vchod");
        QTest::newRow("three-byte character cut, description no UTF-8")
            << QByteArray("aaaaaaaaaaaaaa\xE2\x82") << QStringLiteral("aaaaaaaaaaaaaa€")
            << QByteArray("\xFF\xFE Vchod \x80\xC0\xAF");
        // "Vchod do budovy C, patro 2 - se" is 31 bytes, and 0xC5 makes 32, which is the whole
        // field from 408 to 439, again ending in a cut character.
        QTest::newRow("description of 32 bytes, character cut")
            << QByteArray("tajne") << QStringLiteral("tajne") << QByteArray("Vchod do budovy C, patro 2 - se\xC5");
    }
    void passwordAndDescriptionBytesSurviveReadAndWrite()
    {
        QFETCH(QByteArray, password);
        QFETCH(QString, typed);
        QFETCH(QByteArray, description);
        const ReaderSim::CodeTable table = someTable();
        sim->setAccessLevel(2);
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        // A valid image of the program's, then the reader's own password and description bytes in it.
        sim->setFlash(readerImage(table));
        fillValidConfiguration();
        KardimoPN512Form->WriteButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        ReaderSim::Flash image = sim->flash();
        // Bytes 392 to 439 are the 16-byte password field and the 32-byte description field. They
        // are cleared before the row's raw bytes are put in.
        std::fill(image.begin() + 392, image.begin() + 440, uint8_t(0));
        std::copy(password.begin(), password.end(), image.begin() + 392);
        std::copy(description.begin(), description.end(), image.begin() + 408);
        sim->setFlash(image);

        ui.HesloEdit->setText(typed);
        KardimoPN512Form->ReadButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        KardimoPN512Form->WriteButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        // The write must put back the very bytes that were read, not a re-encoding of the text
        // shown in the controls.
        QCOMPARE(sim->flash(), image);
        // The field as read logs in as well.
        KardimoPN512Form->PosledniHeslo.clear();
        KardimoPN512Form->ReadButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        QCOMPARE(KardimoPN512Form->UrovenPristupu, 2);
    }

    void typedPasswordIsCutBeforeASplitCharacter()
    {
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        fillValidConfiguration();
        KardimoPN512Form->PosledniHeslo = QStringLiteral("tajne");
        // Fifteen 'a' and 'č' are 17 bytes in UTF-8. The field holds 16, so the write stores
        // fifteen 'a' and a zero, dropping the whole 'č' rather than splitting it.
        ui.HesloEdit->setText(QStringLiteral("aaaaaaaaaaaaaaač"));
        KardimoPN512Form->WriteButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        const ReaderSim::Flash flash = sim->flash();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(flash.data()) + 392, 16),
                 QByteArray("aaaaaaaaaaaaaaa\0", 16));
        // The field holds what the reader holds: the next login with it is granted.
        QCOMPARE(ui.HesloEdit->text(), QStringLiteral("aaaaaaaaaaaaaaa"));
        // A login through PRISTUP with the field's new text must give 1.
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, ui.HesloEdit->text(), true); }), 1);
        // A longer text cut between characters stays as typed; its first 16 bytes are stored.
        ui.HesloEdit->setText(QStringLiteral("aaaaaaaaaaaaaaaaččč"));
        KardimoPN512Form->ZmenitButtonClick();
        QCOMPARE(ui.HesloEdit->text(), QStringLiteral("aaaaaaaaaaaaaaaaččč"));
    }

    void writeLogsInWithTheLastAcceptedPasswordFirst()
    {
        AppFixture app;
        fillValidConfiguration();
        // The last accepted password matches the simulator's, so the login before the write
        // succeeds even though the field holds a different text.
        KardimoPN512Form->PosledniHeslo = QStringLiteral("tajne");
        // The field holds the new password that the image will carry.
        KardimoPN512Form->ui->HesloEdit->setText(QStringLiteral("nove"));
        KardimoPN512Form->WriteButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        const ReaderSim::Flash flash = sim->flash();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(flash.data()) + 392, 5), QByteArray("nove\0", 5));
    }

    void writeWithABadFieldDoesNotContactTheReader()
    {
        AppFixture app;
        fillValidConfiguration();
        KardimoPN512Form->ui->OznamovatEdit->setText(QStringLiteral("x"));
        KardimoPN512Form->WriteButtonClick();
        QCOMPARE(app.boxes.size(), 1);
        // The box names the field and its range. The reader receives no frame at all, because the
        // field check comes before any contact.
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba - Oznamovat (0-255)"));
        QCOMPARE(sim->receivedCount(), size_t(0));
        expectIdle();
    }

    void wrongPasswordOnWriteAsksTwiceAndReportsOnce()
    {
        AppFixture app;
        fillValidConfiguration();
        KardimoPN512Form->PosledniHeslo = QStringLiteral("stare");
        KardimoPN512Form->ui->HesloEdit->setText(QStringLiteral("spatne"));
        KardimoPN512Form->WriteButtonClick();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Přístup zamítnut"));
        // Frames whose first byte is 4 are counted as logins. Two are tried, neither with "tajne",
        // and only then is a single box shown.
        int logins = 0;
        for (const Frame &frame : sim->receivedFrames())
            logins += frame[0] == 4 ? 1 : 0;
        QCOMPARE(logins, 2);
        expectIdle();
    }

    void stopDuringRead()
    {
        // The lost first read answer keeps the transfer waiting long enough for the poll to press
        // stop.
        loseFirstAnswerTo(*sim, 15);
        AppFixture app;
        KardimoPN512Form->ui->HesloEdit->setText(QStringLiteral("tajne"));
        KardimoPN512Form->ui->PopisEdit->setText(QStringLiteral("zůstane"));
        whenCaptionShows(QStringLiteral("Čtu data"), pressStop);
        KardimoPN512Form->ReadButtonClick();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba při načítání dat z FLASH"));
        QCOMPARE(KardimoPN512Form->ui->PopisEdit->text(), QStringLiteral("zůstane"));
        expectIdle();
    }

    void stopDuringWrite()
    {
        loseFirstAnswerTo(*sim, 14);
        AppFixture app;
        fillValidConfiguration();
        whenCaptionShows(QStringLiteral("Zapisuji zařízení"), pressStop);
        KardimoPN512Form->WriteButtonClick();
        QCOMPARE(app.boxes.size(), 1);
        QVERIFY2(app.boxes[0].text.startsWith(QStringLiteral("Chyba při zápisu do FLASH na adrese ")),
                 qPrintable(app.boxes[0].text));
        // The address is the last space-separated word of the text. It must be the start of a
        // 32-byte block within the 480-byte image.
        const int address = app.boxes[0].text.section(QLatin1Char(' '), -1).toInt();
        QVERIFY(address >= 0 && address < 480);
        QCOMPARE(address % 32, 0);
        expectIdle();
    }

    void readerSilentMidWriteGivesTheAddress()
    {
        int blocks = 0;
        sim->setResponder([&blocks](const Frame &received) -> std::optional<std::vector<Frame>> {
            // Write-block requests are the frames with first byte 1, code 14 at byte 5 and more
            // than 10 bytes.
            const bool writeBlock = received[0] == 1 && received.size() > 10 && received[5] == 14;
            // The first three blocks are answered and every later one gets nothing. The fourth
            // block starts at 3 * 32 = 96, the address the box must give.
            if (writeBlock && ++blocks > 3)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        AppFixture app;
        fillValidConfiguration();
        KardimoPN512Form->WriteButtonClick();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba při zápisu do FLASH na adrese 96"));
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        expectIdle();
    }

    // On a poor line the answer to one block's write can come after the wait (330 ms and one frame read):
    // the block is written again, and the late answer is then taken for the next request, which the reader
    // never got (or for the completion). "Zapsat" must not report success for data the reader does not hold: the box
    // names the first address that differs, and writing again puts it right.
    void writeTheReaderDoesNotHoldIsReported_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("heldBlock"); // the address of the block whose answer comes late
        QTest::newRow("level 1, block after 288 lost") << 1 << 288;
        QTest::newRow("level 2, block after 288 lost") << 2 << 288;
        QTest::newRow("level 1, completion lost") << 1 << 448;
    }
    void writeTheReaderDoesNotHoldIsReported()
    {
        QFETCH(int, level);
        QFETCH(int, heldBlock);
        const ReaderSim::CodeTable table = someTable();
        // The code table, with 0xA5 everywhere after it, so any block the write misses differs
        // from what it should hold.
        ReaderSim::Flash old{};
        std::copy(table.begin(), table.end(), old.begin());
        std::fill(old.begin() + 256, old.end(), uint8_t(0xA5));
        sim->setFlash(old);
        sim->setPassword("tajne");
        sim->setAccessLevel(uint8_t(level));
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        AppFixture app;
        fillValidConfiguration();
        // The answer to the write of the block at heldBlock (bytes 6 and 7 are the low and high
        // byte of the address) is held back until after the wait. With 288, the request for the
        // block at 320 is the one lost; with 448, the last block, it is the completion.
        sim->holdBackAnswer(600, [heldBlock](const Frame &received) {
            return received[0] == 1 && received.size() > 10 && received[5] == 14 &&
                   received[6] + 256 * received[7] == heldBlock;
        });
        KardimoPN512Form->WriteButtonClick();
        // Exactly one request went missing, and the write must then report a verification error
        // rather than success.
        QCOMPARE(sim->faultCounts().lostRequests, 1);
        QCOMPARE(app.boxes.size(), 1);
        const QString prefix = QStringLiteral("Chyba při ověření zápisu do FLASH na adrese ");
        QVERIFY2(app.boxes[0].text.startsWith(prefix), qPrintable(app.boxes[0].text));
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        const QString reported = app.boxes[0].text;
        expectIdle();
        const ReaderSim::Flash wrong = sim->flash();

        app.boxes.clear();
        KardimoPN512Form->WriteButtonClick();
        QVERIFY2(app.boxes.isEmpty(), qPrintable(app.boxes.value(0).text));
        const ReaderSim::Flash right = sim->flash();
        // The first byte where the faulty flash differs from the rewritten one must be the address
        // the box gave.
        const auto differs = std::mismatch(wrong.begin(), wrong.end(), right.begin());
        QVERIFY(differs.first != wrong.end());
        QCOMPARE(reported, prefix + QString::number(differs.first - wrong.begin()));
    }

    // A read answer that does not carry the whole block it answers (right checksum, right code) is a bad
    // answer: it costs a try, and is never shown as data. The description lies in the block at 384.
    void answerNotCarryingItsBlockCostsATry_data()
    {
        QTest::addColumn<int>("dataBytes"); // in the bad answer
        QTest::addColumn<int>("address");   // the bad answer's
        QTest::addColumn<int>("badAnswers");
        QTest::newRow("12 of 32 bytes") << 12 << 384 << 1;
        QTest::newRow("no data") << 0 << 384 << 1;
        QTest::newRow("33 bytes") << 33 << 384 << 1;
        QTest::newRow("another block's") << 32 << 416 << 1;
        QTest::newRow("12 of 32 bytes at every try") << 12 << 384 << 5;
    }
    void answerNotCarryingItsBlockCostsATry()
    {
        QFETCH(int, dataBytes);
        QFETCH(int, address);
        QFETCH(int, badAnswers);
        const ReaderSim::CodeTable table = someTable();
        sim->setFlash(readerImage(table));
        sim->setPassword("tajne");
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        auto left = std::make_shared<int>(badAnswers);
        // Answers read requests for the block at 384 (10-byte frames with code 15 at byte 5) while
        // bad answers remain in left. Every other frame, and every request after that, returns
        // nullopt.
        sim->setResponder([=](const Frame &received) -> std::optional<std::vector<Frame>> {
            if (*left == 0 || received.size() != 10 || received[5] != 15 || received[6] + 256 * received[7] != 384)
                return std::nullopt;
            --*left;
            // The answer echoes byte 4 of the request and code 15, then the answer's address low
            // byte first, then 32, followed by dataBytes data bytes.
            std::vector<uint8_t> payload = {received[4], 15, uint8_t(address), uint8_t(address >> 8), 32};
            const char description[] = "Vchod";
            for (int k = 0; k < dataBytes; ++k)
                payload.push_back(k >= 24 && k < 29 ? uint8_t(description[k - 24]) : 0);
            return std::vector<Frame>{ReaderSim::makeFrame(7, payload)};
        });
        AppFixture app;
        Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
        ui.HesloEdit->setText(QStringLiteral("tajne"));
        ui.PopisEdit->setText(QStringLiteral("zůstane"));

        QTest::mouseClick(ui.ReadButton, Qt::LeftButton);

        // Five bad answers use up every try. With fewer, the next request gets the real block.
        const bool recovered = badAnswers < 5;
        QCOMPARE(app.boxTexts(),
                 recovered ? QStringList{} : QStringList{QStringLiteral("Chyba při načítání dat z FLASH")});
        QCOMPARE(ui.PopisEdit->text(), recovered ? QStringLiteral("Vchod") : QStringLiteral("zůstane"));
        int requests = 0;
        for (const Frame &frame : sim->receivedFrames())
            requests += frame.size() == 10 && frame[5] == 15 && frame[6] + 256 * frame[7] == 384 ? 1 : 0;
        // A read that recovers sends one request per bad answer plus the one that succeeds, for
        // example 2 for one bad answer; otherwise it stops after 5.
        QCOMPARE(requests, recovered ? badAnswers + 1 : 5);
        expectIdle();
    }

    // With no port open, "Přečíst" and "Zapsat" say that no reader is connected and contact nothing.
    void noPortNoTransfer()
    {
        // The port is closed before the fixture is built, so the form starts with no reader
        // connected.
        CLOSEFTDI();
        AppFixture app;
        fillValidConfiguration();
        QTest::mouseClick(KardimoPN512Form->ui->ReadButton, Qt::LeftButton);
        QTest::mouseClick(KardimoPN512Form->ui->WriteButton, Qt::LeftButton);
        QCOMPARE(app.boxes.size(), 2);
        for (const platform::MessageBoxRequest &box : app.boxes) {
            QCOMPARE(box.text, NoReaderText);
            QCOMPARE(box.type, platform::MsgDlgType::Error);
        }
        // Nothing was written, so the configuration is not marked as checked, and the simulator
        // received no frame.
        QVERIFY(!KardimoPN512Form->KonfiguraceOK);
        QCOMPARE(sim->receivedCount(), size_t(0));
        expectIdle();
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
