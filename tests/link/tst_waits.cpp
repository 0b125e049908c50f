// The three waits: what each accepts, busy frames, lost frames and the GUI hook.

#include "SimLine.h"

#include "app/reader/Timings.h"
#include "tests/link/StillTimes.h"

namespace {

using Frame = ReaderSim::Frame;

enum class Wait { Message, Code, Ack };

// The frame the acknowledgement tests pretend to have sent: a short command (type 3) (3, 0), checksum 0x11.
const Frame SENT_SHORT_COMMAND = {3, 1, 255, 8, 3, 3, 0, 0x11};

bool runWait(Wait wait, uint32_t typeOrCode, uint32_t timeoutMs, TPOLE &buffer)
{
    switch (wait) {
    case Wait::Message:
        return WAITFORMESSAGE(typeOrCode, UART_DEVID, timeoutMs, buffer);
    case Wait::Code:
        return WAITFORCODE(typeOrCode, UART_DEVID, timeoutMs, true, buffer);
    case Wait::Ack:
        return WAITFORACK(int32_t(timeoutMs), SENT_SHORT_COMMAND.data());
    }
    return false;
}

// A stream of frames nobody waits for keeps each read of a wait short, so the wait checks its time often.
void sendFiller(SimLine &line, int untilMs)
{
    for (int t = 0; t <= untilMs; t += 10)
        line->sendFrame(ReaderSim::makeFrame(5, {0, 0}), t);
}

} // namespace

Q_DECLARE_METATYPE(Wait)

class WaitsTest : public QObject
{
    Q_OBJECT

private slots:
    void acceptance_data()
    {
        QTest::addColumn<Wait>("wait");
        QTest::addColumn<uint>("typeOrCode");
        QTest::addColumn<QByteArray>("frame"); // without length and checksum: type, then payload
        QTest::addColumn<bool>("accepted");

        QTest::newRow("message: its type") << Wait::Message << 4u << QByteArray("\x04\x00\x09\x03", 4) << true;
        QTest::newRow("message: other type") << Wait::Message << 4u << QByteArray("\x03\x05\x05\x01", 4) << false;
        QTest::newRow("message 0: type 2") << Wait::Message << 0u << QByteArray("\x02\x00\x03\x0F", 4) << true;
        QTest::newRow("message 0: type 7") << Wait::Message << 0u << QByteArray("\x07\x00\x07", 3) << true;
        QTest::newRow("message 0: busy") << Wait::Message << 0u << QByteArray("\x0A\x00\x05", 3) << false;
        QTest::newRow("message 10: busy") << Wait::Message << 10u << QByteArray("\x0A\x00\x05", 3) << true;
        QTest::newRow("code: type 7 and code") << Wait::Code << 10u << QByteArray("\x07\x00\x0A\x39\x00", 5) << true;
        QTest::newRow("code: other code") << Wait::Code << 10u << QByteArray("\x07\x00\x07", 3) << false;
        QTest::newRow("code: other type") << Wait::Code << 10u << QByteArray("\x01\x00\x0A", 3) << false;
        QTest::newRow("ack: type and checksum") << Wait::Ack << 0u << QByteArray("\x02\x00\x03\x11", 4) << true;
        QTest::newRow("ack: other checksum") << Wait::Ack << 0u << QByteArray("\x02\x00\x03\x12", 4) << false;
        QTest::newRow("ack: other acknowledged type") << Wait::Ack << 0u << QByteArray("\x02\x00\x04\x11", 4) << false;
        QTest::newRow("ack: not type 2") << Wait::Ack << 0u << QByteArray("\x07\x00\x03\x11", 4) << false;
    }
    void acceptance()
    {
        QFETCH(Wait, wait);
        QFETCH(uint, typeOrCode);
        QFETCH(QByteArray, frame);
        QFETCH(bool, accepted);
        SimLine line;
        const Frame sent = ReaderSim::makeFrame(uint8_t(frame[0]), Frame(frame.begin() + 1, frame.end()));
        line->sendFrame(sent);
        TPOLE buffer{};
        buffer.fill(0xEE);
        QCOMPARE(runWait(wait, typeOrCode, 150, buffer), accepted);
        if (accepted && wait != Wait::Ack) {
            QCOMPARE(hexOf(bytesOf(buffer, sent.size())), hexOf(sent));
            QCOMPARE(buffer[sent.size()], uint8_t(0xEE)); // exactly the frame's length is copied
        }
        if (wait == Wait::Ack)
            QCOMPARE(buffer[0], uint8_t(0xEE));
    }

    void awaitedFrameAfterOthers()
    {
        SimLine line;
        line->sendFrame(ReaderSim::makeFrame(7, {0, 7}));
        line->sendFrame(ReaderSim::makeFrame(10, {0, 5}), 20);
        line->sendFrame(ReaderSim::makeFrame(7, {0, 15, 0, 0}), 40);
        line->sendFrame(ReaderSim::makeFrame(7, {0, 10, 57, 0}), 60);
        TPOLE buffer{};
        QVERIFY(WAITFORCODE(10, UART_DEVID, 200, true, buffer));
        QCOMPARE(buffer[6], uint8_t(57));
    }

    void silentLineTimesOut()
    {
        SimLine line;
        TPOLE buffer{};
        bool result = true;
        const qint64 ms = millisecondsOf([&] { result = WAITFORMESSAGE(0, UART_DEVID, 200, buffer); });
        QVERIFY(!result);
        // A wait may overrun its time by one frame read (200 ms).
        QVERIFY2(ms >= 195 && ms < 500, QByteArray::number(ms));
    }

    void damagedFramesAreNoAnswer()
    {
        SimLine line;
        auto bad = ReaderSim::makeFrame(7, {0, 7});
        bad.back() ^= 1;
        line->sendFrame(bad);
        line->sendText("Message:0701FF07000G11", 20);
        TPOLE buffer{};
        QVERIFY(!WAITFORCODE(7, UART_DEVID, 150, true, buffer));
    }

    void frameLostWhileAnotherIsAwaited()
    {
        SimLine line;
        line->sendFrame(ReaderSim::makeFrame(4, {0, 9, 3, 1, 2, 3, 4, 5, 6, 7, 8}));
        line->sendFrame(ReaderSim::makeFrame(7, {0, 10, 57, 0}), 20);
        TPOLE buffer{};
        QVERIFY(WAITFORCODE(10, UART_DEVID, 200, true, buffer));
        QVERIFY(!WAITFORMESSAGE(4, UART_DEVID, 150, buffer));
    }

    // A busy frame arriving when 30 ms of a 200 ms wait are left: asking for 150 ms restarts the wait with
    // 150 ms from then (it ends near 320 ms); asking for 20 ms changes nothing (it ends near 200 ms).
    void busyExtendsTheWait_data()
    {
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<bool>("answerSeen");
        QTest::newRow("150 ms asked") << 150 << true;
        QTest::newRow("20 ms asked") << 20 << false;
    }
    void busyExtendsTheWait()
    {
        QFETCH(int, busyMs);
        QFETCH(bool, answerSeen);
        SimLine line;
        sendFiller(line, 450);
        line->sendFrame(ReaderSim::makeFrame(10, {0, uint8_t(busyMs)}), 170);
        line->sendFrame(ReaderSim::makeFrame(7, {0, 7}), 265);
        TPOLE buffer{};
        bool result = false;
        const qint64 ms = millisecondsOf([&] { result = WAITFORCODE(7, UART_DEVID, 200, true, buffer); });
        QCOMPARE(result, answerSeen);
        if (!answerSeen)
            QVERIFY2(ms >= 195 && ms < 260, QByteArray::number(ms));
    }

    void busyExtensionEndsTooWhenNothingFollows()
    {
        SimLine line;
        sendFiller(line, 500);
        line->sendFrame(ReaderSim::makeFrame(10, {0, 150}), 170);
        TPOLE buffer{};
        bool result = true;
        const qint64 ms = millisecondsOf([&] { result = WAITFORCODE(7, UART_DEVID, 200, true, buffer); });
        QVERIFY(!result);
        QVERIFY2(ms >= 310 && ms < 400, QByteArray::number(ms));
    }

    // A reader stuck in busy frames (every 100 ms, each asking for 200 ms more, for 30 s) cannot hold a
    // wait beyond 10 s, and the GUI runs after every busy frame.
    void stuckBusyReaderEndsTheWaitAfterTenSeconds()
    {
        SimLine line;
        for (int t = 0; t <= 30000; t += 100)
            line->sendFrame(ReaderSim::makeFrame(10, {0, 200}), t);
        std::vector<qint64> calls;
        const auto start = std::chrono::steady_clock::now();
        const auto sinceStart = [&] {
            return qint64(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        };
        ProcessMessagesHook = [&] { calls.push_back(sinceStart()); };
        TPOLE buffer{};
        QVERIFY(!WAITFORCODE(14, UART_DEVID, 330, true, buffer));
        const qint64 ms = sinceStart();
        // 10 s and at most one frame read (200 ms) on top.
        QVERIFY2(ms >= 9900 && ms < 10300, QByteArray::number(ms));
        QVERIFY(!calls.empty());
        qint64 previous = 0;
        for (qint64 at : calls) {
            QVERIFY2(at - previous <= 250, qPrintable(QString("no GUI pass from %1 to %2 ms").arg(previous).arg(at)));
            previous = at;
        }
        QVERIFY2(ms - previous <= 250, QByteArray::number(ms - previous));
    }

    void guiHookRunsWhileNothingArrives()
    {
        SimLine line;
        int calls = 0;
        ProcessMessagesHook = [&] { ++calls; };
        TPOLE buffer{};
        QVERIFY(!WAITFORMESSAGE(4, UART_DEVID, 450, buffer));
        QVERIFY2(calls >= 2, QByteArray::number(calls));

        // Frames keep arriving: no idle pass, no call.
        calls = 0;
        line->sendFrame(ReaderSim::makeFrame(4, {0, 1, 3}));
        QVERIFY(WAITFORMESSAGE(4, UART_DEVID, 200, buffer));
        QCOMPARE(calls, 0);
    }

    // Frames that are not the awaited one, arriving without a break, still let the GUI run.
    void guiHookRunsWhileOtherFramesArrive()
    {
        SimLine line;
        constexpr int WaitMs = 1000;
        for (int t = 0; t <= WaitMs; t += 20)
            line->sendFrame(ReaderSim::makeFrame(5, {0, 1}), t);
        StillTimes still;
        still.start();
        TPOLE buffer{};
        QVERIFY(!WAITFORMESSAGE(4, UART_DEVID, WaitMs, buffer));
        const qint64 longest = still.longest();
        QVERIFY2(longest < timings::LongestStillMs, QByteArray::number(longest));
    }

    void guiHookMayBeEmpty()
    {
        SimLine line;
        ProcessMessagesHook = nullptr;
        TPOLE buffer{};
        QVERIFY(!WAITFORMESSAGE(4, UART_DEVID, 50, buffer));
    }
};

QTEST_GUILESS_MAIN(WaitsTest)
#include "tst_waits.moc"
