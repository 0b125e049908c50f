/*
 * Tests the login PRISTUP, the device setup DEVICEINIT and the access-recovery button against a
 * ReaderSim reached through ReaderOnPort. init creates a fresh reader and makes the random source
 * give 0xA0, 0xA1, …, so password padding is predictable. cleanup restores the random source and
 * zeroes KLIC, the key a login leaves behind. Helpers read back what the simulator received:
 * frames by message type, configuration codes from byte 5, and the login block deciphered with
 * KLIC. Tests script the reader with responders, dropped answers or device settings, then check
 * return values, boxes, frames sent and whether the windows are enabled again and the progress
 * window hidden.
 */
#include "AppFixture.h"
#include "ReaderOnPort.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/ProgressUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_ProgressUnit.h"

#include "link/crypt.h"
#include "link/hardware.h"
#include "platform/RandomBytes.h"
#include "sim/ReaderSim.h"

#include <QLineEdit>
#include <QTest>

#include <optional>

namespace {

using Frame = ReaderSim::Frame;
using platform::ModalResult;

const QString Refused = QStringLiteral("Přístup zamítnut");
const QString BadChallenge = QStringLiteral("Chyba při inicializaci náhodného čísla");

// Frames of a message type the reader received.
std::vector<Frame> framesOfType(const ReaderSim &sim, uint8_t type)
{
    std::vector<Frame> frames;
    for (const Frame &frame : sim.receivedFrames()) {
        // Byte 0 of a frame is its message type.
        if (frame[0] == type)
            frames.push_back(frame);
    }
    return frames;
}

// Configuration requests (message type 1) by their code in byte 5.
std::vector<uint8_t> configurationCodes(const ReaderSim &sim)
{
    std::vector<uint8_t> codes;
    for (const Frame &frame : framesOfType(sim, 1))
        codes.push_back(frame[5]);
    return codes;
}

// The login block as the program built it, deciphered with the key the login left in KLIC.
std::array<uint8_t, 16> sentPasswordBlock(const ReaderSim &sim)
{
    const std::vector<Frame> logins = framesOfType(sim, 4);
    std::array<uint8_t, 16> block{};
    // A zero block comes back unless there is exactly one 24-byte login frame, so a missing or
    // repeated login fails the comparison.
    if (logins.size() != 1 || logins[0].size() != 24)
        return block;
    // Bytes 7 to 22 of the login frame hold the enciphered 16-byte block.
    std::copy(logins[0].begin() + 7, logins[0].begin() + 23, block.begin());
    DECRYPTHKX(KLIC.data(), block.data(), 8, 16, 160);
    return block;
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

    std::optional<ReaderOnPort> reader;
    // Points into the optional reader; it is set in init and cleared before the reader is
    // destroyed in cleanup.
    ReaderSim *sim = nullptr;

    void expectWindowsRestored()
    {
        QVERIFY(KardimoPN512Form->isEnabled());
        QVERIFY(!ProgressForm->isVisible());
    }

private slots:
    void init()
    {
        // emplace builds a new ReaderOnPort in place of any earlier one, and sim is taken from
        // that new object.
        sim = &reader.emplace().sim;
        QVERIFY(reader->opened);
        // Padding bytes that can be recognised.
        platform::setRandomBytesSource([](uint8_t *data, size_t count) {
            for (size_t i = 0; i < count; ++i)
                data[i] = uint8_t(0xA0 + i);
        });
    }

    void cleanup()
    {
        platform::setRandomBytesSource({});
        sim = nullptr;
        reader.reset();
        // KLIC lives outside the test object and outlives each test, so zeroing it keeps one
        // test's key from reaching the next.
        KLIC.fill(0);
    }

    void passwordBlock_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("block");
        // The block is the password bytes, then zero bytes up to two, then padding to 16. "abc"
        // gives 3 + 2 + 11 bytes, and the empty password gives 2 zeros and 14 padding bytes.
        QTest::newRow("three characters")
            << QStringLiteral("abc") << QByteArray::fromHex("6162630000A0A1A2A3A4A5A6A7A8A9AA");
        QTest::newRow("empty") << QString() << QByteArray::fromHex("0000A0A1A2A3A4A5A6A7A8A9AAABACAD");
        // 15 bytes leave room for one zero and no padding; 20 characters are cut to 16 with no
        // zero at all.
        QTest::newRow("15 bytes: one zero")
            << QStringLiteral("abcdefghijklmno") << QByteArray("abcdefghijklmno") + QByteArray(1, '\0');
        QTest::newRow("20 characters: the first 16")
            << QStringLiteral("abcdefghijklmnopqrst") << QByteArray("abcdefghijklmnop");
        // "čip" is four UTF-8 bytes, so the block gets 4 + 2 zeros + 10 padding bytes.
        QTest::newRow("UTF-8") << QStringLiteral("čip") << QByteArray::fromHex("C48D69700000A0A1A2A3A4A5A6A7A8A9");
    }

    void passwordBlock()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, block);
        AppFixture app;
        // The simulator expects only the first 16 UTF-8 bytes, matching what fits in the block.
        sim->setPassword(password.toUtf8().left(16).toStdString());
        const int32_t level = asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, password, true); });
        QCOMPARE(level, 1);
        const std::array<uint8_t, 16> sent = sentPasswordBlock(*sim);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sent.data()), 16), block);
        QCOMPARE(KardimoPN512Form->PosledniHeslo, password);
        QVERIFY(app.boxes.isEmpty());
    }

    void grantedLogin_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("plain transfers") << 1;
        QTest::newRow("enciphered transfers") << 2;
    }

    void grantedLogin()
    {
        QFETCH(int, level);
        AppFixture app;
        sim->setPassword("tajne");
        sim->setAccessLevel(uint8_t(level));
        KardimoPN512Form->PosledniHeslo = QStringLiteral("staré");
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, QStringLiteral("tajne"), true); }),
                 level);
        QCOMPARE(int(sim->grantedLevel()), level);
        QCOMPARE(KardimoPN512Form->PosledniHeslo, QStringLiteral("tajne"));
        // The key is the reader's challenge, kept beside KLIC.
        const std::vector<Frame> shortCommands = framesOfType(*sim, 3);
        QCOMPARE(shortCommands.size(), size_t(1));
        // The only short command is the challenge request, and it is sent exactly once.
        QCOMPARE(shortCommands[0], ReaderSim::makeFrame(3, {3, 3, 0}, 1, 255));
        // The session key kept on the form equals KLIC, and KLIC is not all zero.
        QVERIFY(std::equal(KardimoPN512Form->KlicRelace.begin(), KardimoPN512Form->KlicRelace.end(), KLIC.begin()));
        QVERIFY(std::any_of(KLIC.begin(), KLIC.begin() + 8, [](uint8_t b) { return b != 0; }));
        QVERIFY(app.boxes.isEmpty());
    }

    void wrongPasswordIsRefused()
    {
        AppFixture app;
        sim->setPassword("tajne");
        // The window is disabled and progress shown beforehand, to prove a non-silent login
        // restores both on refusal.
        KardimoPN512Form->setEnabled(false);
        ProgressForm->show();
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, QStringLiteral("jine"), true); }), 0);
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, Refused);
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Error);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
        // A refusal clears the remembered password and the session key.
        QVERIFY(KardimoPN512Form->PosledniHeslo.isEmpty());
        QVERIFY(std::all_of(KardimoPN512Form->KlicRelace.begin(), KardimoPN512Form->KlicRelace.end(),
                            [](uint8_t b) { return b == 0; }));
        // The challenge key stays in KLIC after a refusal.
        QVERIFY(std::any_of(KLIC.begin(), KLIC.begin() + 8, [](uint8_t b) { return b != 0; }));
        expectWindowsRestored();
    }

    void silentLoginShowsNothingAndLeavesTheWindows()
    {
        AppFixture app;
        sim->setPassword("tajne");
        KardimoPN512Form->setEnabled(false);
        ProgressForm->show();
        // With the last argument false, neither a wrong password nor a reader whose answers are
        // dropped raises a box or touches the windows.
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, QStringLiteral("jine"), false); }), 0);
        sim->dropAnswers(10);
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, QStringLiteral("tajne"), false); }), 0);
        QVERIFY(app.boxes.isEmpty());
        QVERIFY(!KardimoPN512Form->isEnabled());
        QVERIFY(ProgressForm->isVisible());
        // Put back by hand, since silent PRISTUP left them as they were.
        ProgressForm->hide();
        KardimoPN512Form->setEnabled(true);
    }

    void badOrMissingChallenge_data()
    {
        QTest::addColumn<bool>("wrongKind");
        QTest::newRow("challenge byte 6 not 3") << true;
        QTest::newRow("no challenge") << false;
    }

    void badOrMissingChallenge()
    {
        QFETCH(bool, wrongKind);
        // Every type-3 frame gets a type-2 frame carrying its last byte. With wrongKind, a type-4
        // frame follows that is not the expected challenge.
        sim->setResponder([wrongKind](const Frame &received) -> std::optional<std::vector<Frame>> {
            if (received[0] != 3)
                return std::nullopt;
            std::vector<Frame> answers{ReaderSim::makeFrame(2, {0, 3, received.back()})};
            if (wrongKind)
                answers.push_back(ReaderSim::makeFrame(4, {0, 9, 7, 1, 2, 3, 4, 5, 6, 7, 8}));
            return answers;
        });
        AppFixture app;
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, QStringLiteral("x"), true); }), 0);
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, BadChallenge);
        // Nothing is sent after the request for a challenge.
        QCOMPARE(sim->receivedCount(), size_t(1));
        expectWindowsRestored();
    }

    void noVerdict()
    {
        sim->setResponder([](const Frame &received) -> std::optional<std::vector<Frame>> {
            // Login frames (type 4) get no answer at all, so the program never hears a verdict.
            if (received[0] == 4)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        AppFixture app;
        QCOMPARE(asHandler([&] { return KardimoPN512Form->PRISTUP(UART_DEVID, QString(), true); }), 0);
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba při pokusu o přístup"));
        expectWindowsRestored();
    }

    void deviceInitEntersConfigurationMode()
    {
        AppFixture app;
        // On success DEVICEINIT leaves the form disabled and the progress window shown, which is
        // why the test puts them back itself at its end.
        QVERIFY(asHandler([&] { return KardimoPN512Form->DEVICEINIT(KardimoPN512Form, UART_DEVID, 57); }));
        QVERIFY(sim->inConfigurationMode());
        QVERIFY(ProgressForm->isVisible());
        QVERIFY(!ProgressForm->ui->Gauge2->isVisible());
        QCOMPARE(ProgressForm->ui->Gauge1->Progress(), 0);
        QVERIFY(!KardimoPN512Form->isEnabled());
        QVERIFY(app.boxes.isEmpty());
        QCOMPARE(configurationCodes(*sim), (std::vector<uint8_t>{9, 1}));
        KardimoPN512Form->setEnabled(true);
        ProgressForm->hide();
    }

    void deviceInitFailures_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        QTest::newRow("other device")
            << 313 << false
            << QStringLiteral("Zařízení není typ %1. DType=0139").arg(QString::fromStdString(NAZEVZARIZENI(57)));
        QTest::newRow("silent") << 57 << true << QStringLiteral("Zařízení s číslem 1 neodpovídá");
    }

    void deviceInitFailures()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, silent);
        QFETCH(QString, message);
        sim->setDeviceType(uint16_t(deviceType));
        if (silent)
            sim->dropAnswers(100);
        AppFixture app;
        QVERIFY(!asHandler([&] { return KardimoPN512Form->DEVICEINIT(KardimoPN512Form, UART_DEVID, 57); }));
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, message);
        QVERIFY(!sim->inConfigurationMode());
        expectWindowsRestored();
    }

    void deviceInitRefusedConfigurationMode()
    {
        // The reader answers its type but never enters configuration mode.
        sim->setResponder([](const Frame &received) -> std::optional<std::vector<Frame>> {
            // Configuration code 1 goes unanswered while code 9 gets the simulator's normal
            // answer.
            if (received[0] == 1 && received[5] == 1)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        AppFixture app;
        QVERIFY(!asHandler([&] { return KardimoPN512Form->DEVICEINIT(KardimoPN512Form, UART_DEVID, 57); }));
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba při inicializaci konfiguračního režimu"));
        expectWindowsRestored();
    }

    void deviceInitWithoutAPort()
    {
        // With the port closed, the box has three lines and neither window is changed.
        CLOSEFTDI();
        AppFixture app;
        QVERIFY(!asHandler([&] { return KardimoPN512Form->DEVICEINIT(KardimoPN512Form, UART_DEVID, 57); }));
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Chyba při práci se zařízením\r\nZařízení může být nepřipojeno\r\n"
                                                   "Zkuste vybrat jiné USB zařízení"));
        QVERIFY(!ProgressForm->isVisible());
        QVERIFY(KardimoPN512Form->isEnabled());
    }

    void accessRecoveryAnsweredNoSendsNothing()
    {
        AppFixture app;
        // The queued answer is given to the confirmation box.
        app.answers << ModalResult::No;
        KardimoPN512Form->PristupBtnClick();
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].caption, QStringLiteral("Zpřístupnit"));
        QCOMPARE(app.boxes[0].type, platform::MsgDlgType::Warning);
        QCOMPARE(app.boxes[0].buttons, platform::MsgDlgButtons(platform::mbYes | platform::mbNo));
        // Enter must not erase the table: "Ne" is the default.
        QCOMPARE(app.boxes[0].defaultButton, platform::MsgDlgButtons(platform::mbNo));
        QVERIFY(app.boxes[0].text.startsWith(QStringLiteral("Opravdu chcete vymazat šifrovací tabulku")));
        QCOMPARE(sim->receivedCount(), size_t(0));
    }

    void accessRecoveryRestoresTheFactoryConfiguration()
    {
        // Flash is filled with 0x5A, so the reset to factory contents can be detected.
        ReaderSim::Flash image{};
        image.fill(0x5A);
        sim->setFlash(image);
        AppFixture app;
        app.answers << ModalResult::Yes;
        // Clicking the real widget shows the button is connected to the recovery routine.
        QTest::mouseClick(KardimoPN512Form->ui->PristupBtn, Qt::LeftButton);
        QCOMPARE(app.boxes.size(), 1);
        // The expected order is code 9, then 1, then 46, then 2.
        QCOMPARE(configurationCodes(*sim), (std::vector<uint8_t>{9, 1, 46, 2}));
        QVERIFY(sim->flash() == ReaderSim::factoryFlash());
        QVERIFY(!sim->inConfigurationMode());
        // The progress title at the end differs by stage: "Odstraňuji" after the reset here,
        // "Inicializuji" when recovery stops at the device check.
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Odstraňuji"));
        expectWindowsRestored();
    }

    void accessRecoveryWithAWrongDeviceStopsAfterItsMessage()
    {
        sim->setDeviceType(313);
        AppFixture app;
        app.answers << ModalResult::Yes;
        KardimoPN512Form->PristupBtnClick();
        QCOMPARE(app.boxes.size(), 2);
        QVERIFY(app.boxes[1].text.startsWith(QStringLiteral("Zařízení není typ ")));
        // Only code 9 is sent; the wrong type stops recovery before configuration mode.
        QCOMPARE(configurationCodes(*sim), (std::vector<uint8_t>{9}));
        QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Inicializuji"));
        expectWindowsRestored();
    }

    void accessRecoveryLeavesConfigurationModeAfterAFailedReset()
    {
        // Without the jumper the reset fails: code 46 is sent five times, then code 2 still leaves
        // configuration mode.
        sim->setRecoveryJumper(false);
        AppFixture app;
        app.answers << ModalResult::Yes;
        KardimoPN512Form->PristupBtnClick();
        QCOMPARE(app.boxes.size(), 2);
        QCOMPARE(app.boxes[1].text, QStringLiteral("Chyba při nastavení výchozí konfigurace"));
        QCOMPARE(app.boxes[1].buttons, platform::MsgDlgButtons(platform::mbOK));
        const std::vector<uint8_t> codes = configurationCodes(*sim);
        QCOMPARE(codes.back(), uint8_t(2));
        QCOMPARE(std::count(codes.begin(), codes.end(), uint8_t(46)), 5);
        QVERIFY(!sim->inConfigurationMode());
        expectWindowsRestored();
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
