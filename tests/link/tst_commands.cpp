// Reader commands against the simulator: frames, answers and results (paths that end quickly).

#include "SimLine.h"

#include <functional>
#include <map>

namespace {

using Frame = ReaderSim::Frame;

// The frame a configuration command should go out in, built by the simulator's own frame builder
// as type 1, so a test compares the link's bytes with it whole.
Frame configurationFrame(std::vector<uint8_t> payload)
{
    return ReaderSim::makeFrame(1, payload, 1, 255);
}

// One message box the link asked for through MessageBoxHook, kept in order so probe can check that
// exactly one was shown and of which kind.
struct Box
{
    TLinkMessageType type;
    std::string text;
};

} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // With the simulator running but no port open, every command fails at once (-1, or false for
    // the short command) and not one frame reaches the simulator.
    void withoutPortNothingIsSent()
    {
        ReaderSim sim;
        QVERIFY(sim.start());
        // Closes whatever port the link may still hold, so the sends below have nowhere to go.
        CLOSEFTDI();
        QCOMPARE(INITCONFIG(UART_DEVID), -1);
        QCOMPARE(STOPCONFIG(UART_DEVID), -1);
        QCOMPARE(DEFAULTCONFIG(UART_DEVID), -1);
        QVERIFY(!VYSLIBYTE(UART_DEVID, 3, 0));
        QCOMPARE(sim.receivedCount(), size_t(0));
    }

    void configurationCommands()
    {
        SimLine line;
        QCOMPARE(INITCONFIG(UART_DEVID), 0);
        QVERIFY(line->inConfigurationMode());
        QCOMPARE(DEFAULTCONFIG(UART_DEVID), 0);
        QCOMPARE(STOPCONFIG(UART_DEVID), 0);
        QVERIFY(!line->inConfigurationMode());
        // The three commands' frames arrive in call order, one each: with every answer coming,
        // nothing is sent twice.
        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(3));
        // A frame is its payload plus five bytes: the four payload bytes here make nine.
        QCOMPARE(frames[0], configurationFrame({0, 1, CONFIG_GUARD_BYTES[0], CONFIG_GUARD_BYTES[1]}));
        QCOMPARE(frames[0].size(), size_t(9));
        QCOMPARE(frames[1], configurationFrame({0, 46}));
        QCOMPARE(frames[2], configurationFrame({0, 2}));
    }

    void oneLostAnswerCostsOneTry()
    {
        SimLine line;
        // The first answer is lost, so the link sends INITCONFIG a second time and still succeeds;
        // exactly two frames show it tries once more and no further.
        line->dropAnswers(1);
        QCOMPARE(INITCONFIG(UART_DEVID), 0);
        QCOMPARE(line->receivedCount(), size_t(2));
    }

    // The type arrives low byte first, so 313 (0x0139, bytes 39 01) checks that the high byte is
    // read as well as the low one.
    void deviceType_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("57") << 57;
        QTest::newRow("0x0139") << 313;
    }
    void deviceType()
    {
        QFETCH(int, type);
        SimLine line;
        line->setDeviceType(uint16_t(type));
        QCOMPARE(GETDEVTYPE(UART_DEVID), type);
        // Asking the type costs a single configuration frame, payload 0 and 9.
        QCOMPARE(line->receivedFrames(), std::vector<Frame>{configurationFrame({0, 9})});
    }

    void version()
    {
        SimLine line;
        int32_t a = -1, b = -1, c = -1;
        // The simulator's default version is 1.3.2016; asking sends payload 0 and 20.
        QCOMPARE(GETVERSION(UART_DEVID, a, b, c), 0);
        QCOMPARE(QList<int>({a, b, c}), QList<int>({1, 3, 2016}));
        QCOMPARE(line->receivedFrames(), std::vector<Frame>{configurationFrame({0, 20})});
        line->setVersion(2, 4, 2019);
        QCOMPARE(GETVERSION(UART_DEVID, a, b, c), 0);
        QCOMPARE(QList<int>({a, b, c}), QList<int>({2, 4, 2019}));
    }

    // The payload starts at frame byte 4, so frame bytes 7, 8 and 9 hold 16, 3 and 1 here, and
    // they come back as the year 2016, then 3 and 1.
    void versionBytesSeven8And9()
    {
        SimLine line;
        line->setResponder([](const Frame &) -> std::optional<std::vector<Frame>> {
            return std::vector<Frame>{ReaderSim::makeFrame(7, {0, 21, 0, 16, 3, 1})};
        });
        int32_t a = 0, b = 0, c = 0;
        QCOMPARE(GETVERSION(UART_DEVID, a, b, c), 0);
        QCOMPARE(QList<int>({a, b, c}), QList<int>({1, 3, 2016}));
    }

    void versionAfterAnotherAnswer()
    {
        SimLine line;
        // Code 7 first: the wait starts again (without sending again) and takes the version after it.
        line->setResponder([](const Frame &) -> std::optional<std::vector<Frame>> {
            return std::vector<Frame>{ReaderSim::makeFrame(7, {0, 7}), ReaderSim::makeFrame(7, {0, 21, 0, 16, 3, 1})};
        });
        int32_t a = 0, b = 0, c = 0;
        QCOMPARE(GETVERSION(UART_DEVID, a, b, c), 0);
        QCOMPARE(c, 2016);
        QCOMPARE(line->receivedCount(), size_t(1));
    }

    void noVersion()
    {
        SimLine line;
        line->setHasVersion(false);
        int32_t a = 7, b = 7, c = 7;
        QCOMPARE(GETVERSION(UART_DEVID, a, b, c), -4);
        QCOMPARE(QList<int>({a, b, c}), QList<int>({7, 7, 7})); // written only on success
    }

    // The configuration answers as the reader sends them, written out byte for byte: the simulator answers
    // with the link's own numbers, so only an answer given here shows a wrong one.
    void answersAsTheReaderSendsThem_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("answer"); // the payload of the type-7 answer
        QTest::addColumn<int>("result");
        QTest::newRow("INITCONFIG, done") << "INITCONFIG" << QByteArray::fromHex("0007") << 0;
        QTest::newRow("STOPCONFIG, done") << "STOPCONFIG" << QByteArray::fromHex("0007") << 0;
        QTest::newRow("DEFAULTCONFIG, done") << "DEFAULTCONFIG" << QByteArray::fromHex("0007") << 0;
        // The answer's second byte is its code: 7 means done for the three mode commands, and any
        // other code, 8 here, gives -2.
        QTest::newRow("INITCONFIG, another code") << "INITCONFIG" << QByteArray::fromHex("0008") << -2;
        // Code 10 is followed by the type, low byte first: 39 00 reads as 57; with code 11 the
        // same type gives -2.
        QTest::newRow("GETDEVTYPE") << "GETDEVTYPE" << QByteArray::fromHex("000A3900") << 57;
        QTest::newRow("GETDEVTYPE, another code") << "GETDEVTYPE" << QByteArray::fromHex("000B3900") << -2;
        // Code 0 in a version answer means the reader has none, the same -4 as in noVersion.
        QTest::newRow("GETVERSION, none") << "GETVERSION" << QByteArray::fromHex("0000") << -4;
    }
    void answersAsTheReaderSendsThem()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, answer);
        QFETCH(int, result);
        SimLine line;
        const Frame payload(answer.begin(), answer.end());
        // The responder answers every frame the link sends with the row's one type-7 frame,
        // whatever the command.
        line->setResponder([payload](const Frame &) -> std::optional<std::vector<Frame>> {
            return std::vector<Frame>{ReaderSim::makeFrame(7, payload)};
        });
        int32_t a = 0, b = 0, c = 0;
        // Maps the row's name to its call; at() throws on a name not listed, and GETVERSION writes
        // into a, b and c, which outlive the call below.
        const std::map<QString, std::function<int32_t()>> commands = {
            {"INITCONFIG", [] { return INITCONFIG(UART_DEVID); }},
            {"STOPCONFIG", [] { return STOPCONFIG(UART_DEVID); }},
            {"DEFAULTCONFIG", [] { return DEFAULTCONFIG(UART_DEVID); }},
            {"GETDEVTYPE", [] { return GETDEVTYPE(UART_DEVID); }},
            {"GETVERSION", [&] { return GETVERSION(UART_DEVID, a, b, c); }}};
        QCOMPARE(commands.at(command)(), result);
    }

    void deviceNames()
    {
        QCOMPARE(NAZEVZARIZENI(57), std::string("Kardimo PN512"));
        QCOMPARE(NAZEVZARIZENI(0), std::string("Neznámý"));
        // A type the names table does not name, like 300 or 62, comes back as four upper-case hex
        // digits (300 is 012C), while 61 still takes its table name.
        QCOMPARE(NAZEVZARIZENI(300), std::string("012C"));
        QCOMPARE(NAZEVZARIZENI(62), std::string("003E"));
        QCOMPARE(NAZEVZARIZENI(61), NAZVYZARIZENIPOLE[61]);
        QCOMPARE(DEVTYPEPOLE[0], std::string("0"));
        QCOMPARE(DEVTYPEPOLE[57], std::string("dtKardimoPN512"));
        // Each identifier is "0" or begins with "dt", and none holds a blank.
        for (const std::string &id : DEVTYPEPOLE) {
            QVERIFY(id == "0" || id.rfind("dt", 0) == 0);
            QVERIFY(id.find(' ') == std::string::npos);
        }
        for (const std::string &name : NAZVYZARIZENIPOLE)
            QVERIFY(!name.empty());
    }

    void probe_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("found") << 57 << true << true << false
                               << QString("Zařízení typu Kardimo PN512\r\nVerze: 1.3.2016");
        QTest::newRow("no version") << 57 << false << false << false
                                    << QString("Zařízení typu Kardimo PN512,\r\nNepodporuje verze nebo chyba");
        QTest::newRow("type outside the table")
            << 100 << true << false << true << QString("Zařízení není typ Kardimo PN512. DType=0064");
        QTest::newRow("type in the table")
            << 58 << true << false << true
            << QString::fromStdString("Zařízení není typ Kardimo PN512. DType=" + DEVTYPEPOLE[58]);
    }
    void probe()
    {
        QFETCH(int, type);
        QFETCH(bool, hasVersion);
        QFETCH(bool, found);
        QFETCH(bool, error);
        QFETCH(QString, text);
        SimLine line;
        line->setDeviceType(uint16_t(type));
        line->setHasVersion(hasVersion);
        std::vector<Box> boxes;
        // Records each box instead of showing it; SimLine's destructor puts an empty hook back.
        MessageBoxHook = [&](TLinkMessageType t, const std::string &s) { boxes.push_back({t, s}); };
        // The probe reports through exactly one box: Information when the type matches, with or
        // without a version, and Error for any other type, named in hex outside the table (100 is
        // 0064) or by its identifier inside it.
        QCOMPARE(VENKORDEVICEEXISTS(1, 57, "Kardimo PN512"), found);
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].type, error ? TLinkMessageType::Error : TLinkMessageType::Information);
        QCOMPARE(QString::fromStdString(boxes[0].text), text);
    }

    void shortCommand()
    {
        SimLine line;
        // The short command goes out as one type-3 frame of eight bytes, payload 44, 44, 130, and
        // gives true.
        QVERIFY(VYSLIBYTE(UART_DEVID, 44, 130));
        QCOMPARE(line->receivedFrames(), std::vector<Frame>{ReaderSim::makeFrame(3, {44, 44, 130}, 1, 255)});
        QCOMPARE(line->receivedFrames()[0].size(), size_t(8));
    }

    void answerAfterAcknowledgementStaysOnTheLine()
    {
        SimLine line;
        QVERIFY(VYSLIBYTE(UART_DEVID, 3, 0));
        TPOLE challenge{};
        // VYSLIBYTE takes only the acknowledgement, so the answer that follows it is still on the
        // line: the wait finds a type-4 frame within 200 ms, 16 bytes long by its byte 3, with 3
        // in byte 6 as in the command sent.
        QVERIFY(WAITFORMESSAGE(4, UART_DEVID, 200, challenge));
        QCOMPARE(challenge[6], uint8_t(3));
        QCOMPARE(challenge[3], uint8_t(16));
    }
};

QTEST_GUILESS_MAIN(CommandsTest)
#include "tst_commands.moc"
