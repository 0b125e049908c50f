// Reader commands against a reader that does not answer: the tries and the results (each takes about a
// second, so these run in an executable of their own).

#include "SimLine.h"

namespace {

using Frame = ReaderSim::Frame;

} // namespace

// Each case here waits out a full round of unanswered tries, which is why these cases take about a
// second each.
class SilentCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // The row value only picks the call in the test below: 1 selects INITCONFIG, 2 selects
    // STOPCONFIG, and any other value selects DEFAULTCONFIG.
    void configurationCommandsTryFiveTimes_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("INITCONFIG") << 1;
        QTest::newRow("STOPCONFIG") << 2;
        QTest::newRow("DEFAULTCONFIG") << 46;
    }
    void configurationCommandsTryFiveTimes()
    {
        QFETCH(int, command);
        SimLine line;
        // Withholding five answers leaves every try unanswered, so the command gives up and
        // returns -2.
        line->dropAnswers(5);
        int32_t result = 0;
        const qint64 ms = millisecondsOf([&] {
            result = command == 1   ? INITCONFIG(UART_DEVID)
                     : command == 2 ? STOPCONFIG(UART_DEVID)
                                    : DEFAULTCONFIG(UART_DEVID);
        });
        QCOMPARE(result, -2);
        QCOMPARE(line->receivedCount(), size_t(5));
        // This is only a lower bound on the time the five tries take, so a slow machine still
        // passes.
        QVERIFY2(ms >= 990, QByteArray::number(ms));
        // Every try equals the first frame, so the retries resend the request unchanged.
        for (const Frame &frame : line->receivedFrames())
            QCOMPARE(frame, line->receivedFrames()[0]);
    }

    void factoryConfigurationNeedsTheJumper()
    {
        SimLine line;
        // Without the jumper, INITCONFIG still succeeds while DEFAULTCONFIG ends with -2.
        line->setRecoveryJumper(false);
        QCOMPARE(INITCONFIG(UART_DEVID), 0);
        QCOMPARE(DEFAULTCONFIG(UART_DEVID), -2);
    }

    void deviceTypeAndVersionAskOnce()
    {
        SimLine line;
        // Only two answers are withheld, and the count of two frames shows that each of these
        // commands sends one request and does not retry.
        line->dropAnswers(2);
        QCOMPARE(GETDEVTYPE(UART_DEVID), -2);
        int32_t a = 5, b = 5, c = 5;
        QCOMPARE(GETVERSION(UART_DEVID, a, b, c), -2);
        // A failed GETVERSION leaves its output arguments as they were.
        QCOMPARE(a, 5);
        QCOMPARE(line->receivedCount(), size_t(2));
    }

    void shortCommandUnacknowledged()
    {
        SimLine line;
        line->dropAnswers(5);
        // VYSLIBYTE returns false once its five sends go unacknowledged.
        QVERIFY(!VYSLIBYTE(UART_DEVID, 14, 0));
        QCOMPARE(line->receivedCount(), size_t(5));
    }

    void probeWithoutAnswer()
    {
        SimLine line;
        line->dropAnswers(5);
        std::vector<std::string> texts;
        // The hook collects every message the probe shows, and each one must be an error.
        MessageBoxHook = [&](TLinkMessageType type, const std::string &text) {
            QCOMPARE(type, TLinkMessageType::Error);
            texts.push_back(text);
        };
        QVERIFY(!VENKORDEVICEEXISTS(1, 57, "Kardimo PN512"));
        QCOMPARE(texts, std::vector<std::string>{"Zařízení s číslem 1 neodpovídá"});
        QCOMPARE(line->receivedCount(), size_t(5));
    }

    void probeWithoutPortSendsIntoNothing()
    {
        // With no port open there is no SimLine, yet the probe fails in the same way and with the
        // same text.
        CLOSEFTDI();
        std::vector<std::string> texts;
        MessageBoxHook = [&](TLinkMessageType, const std::string &text) { texts.push_back(text); };
        QVERIFY(!VENKORDEVICEEXISTS(1, 57, "Kardimo PN512"));
        QCOMPARE(texts, std::vector<std::string>{"Zařízení s číslem 1 neodpovídá"});
        // The previous hook captured the local vector, which goes out of scope here, so a no-op
        // hook replaces it.
        MessageBoxHook = [](TLinkMessageType, const std::string &) {};
    }

    void probeWithoutVersionAnswer()
    {
        SimLine line;
        // Only a request whose byte 5 is 20 gets an empty answer list; nullopt leaves every other
        // request to the simulator's normal answer.
        line->setResponder([](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame[5] == 20)
                return std::vector<Frame>{};
            return std::nullopt;
        });
        std::vector<std::string> texts;
        MessageBoxHook = [&](TLinkMessageType, const std::string &text) { texts.push_back(text); };
        QVERIFY(!VENKORDEVICEEXISTS(1, 57, "Kardimo PN512"));
        QCOMPARE(texts, std::vector<std::string>{"Zařízení s číslem 1 neodpovídá"});
    }
};

QTEST_GUILESS_MAIN(SilentCommandsTest)
#include "tst_commands_silent.moc"
