// The simulator's line: framing, the record of what it received and its fault knobs.

#include "SimLine.h"

namespace {

// Sends a short command (type 3) and returns the frame as sent.
ReaderSim::Frame sendShortCommand(uint8_t code, uint8_t parameter)
{
    TPOLE packet{};
    packet[4] = 3;
    packet[5] = uint8_t(UART_DEVID);
    packet[6] = 255;
    packet[8] = code;
    packet[9] = code;
    packet[10] = parameter;
    PREPARESTDPAKET(packet.data(), 2, 8);
    ZAPISFTPOLE(packet);
    return ReaderSim::Frame(packet.begin() + 4, packet.begin() + 12);
}

bool acknowledged(const ReaderSim::Frame &sent, int timeoutMs = 150)
{
    return WAITFORACK(timeoutMs, sent.data());
}

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void shortCommandIsAcknowledgedAndRecorded()
    {
        SimLine line;
        const auto sent = sendShortCommand(44, 7);
        TPOLE answer{};
        QVERIFY(WAITFORMESSAGE(2, UART_DEVID, 200, answer));
        QCOMPARE(answer[5], uint8_t(3));
        QCOMPARE(answer[6], sent.back());
        QCOMPARE(line->receivedFrames(), std::vector<ReaderSim::Frame>{sent});
    }

    void garbageAndDamagedFramesAreSkipped()
    {
        SimLine line;
        const std::string good = ReaderSim::lineText(ReaderSim::makeFrame(3, {46, 46, 0}, 1, 255));
        hardwareWrite("zzMessage:GG" + good + "Messag" + good);
        QVERIFY(line->waitForReceived(2, std::chrono::seconds(2)));
        QCOMPARE(line->receivedFrames().size(), size_t(2));
        line->clearReceived();
        QCOMPARE(line->receivedCount(), size_t(0));
    }

    void droppedAnswers()
    {
        SimLine line;
        line->dropAnswers(2);
        QVERIFY(!acknowledged(sendShortCommand(3, 0)));
        QVERIFY(!acknowledged(sendShortCommand(3, 0)));
        QVERIFY(acknowledged(sendShortCommand(3, 0)));
        QCOMPARE(line->receivedCount(), size_t(3));
    }

    void wrongChecksum()
    {
        SimLine line;
        line->corruptChecksums(1);
        QVERIFY(!acknowledged(sendShortCommand(3, 0)));
        QVERIFY(acknowledged(sendShortCommand(3, 0)));
    }

    // Noise right before every answer: the answers are still taken, and a whole login goes through.
    void garbageBeforeAnswers()
    {
        SimLine line;
        line->setGarbageBeforeAnswers("#noise#");
        QVERIFY(acknowledged(sendShortCommand(46, 0)));
        line->setPassword("heslo");
        QVERIFY(identifyAndEnterConfiguration());
        QCOMPARE(logIn("heslo"), 1);
    }

    void lostRequestsAreNotReceived()
    {
        SimLine line;
        line->loseRequests(2);
        QVERIFY(!acknowledged(sendShortCommand(46, 0)));
        QVERIFY(!acknowledged(sendShortCommand(46, 1)));
        QVERIFY(acknowledged(sendShortCommand(46, 2)));
        QCOMPARE(line->receivedCount(), size_t(1));
        QCOMPARE(line->faultCounts().lostRequests, 2);
    }

    // The fault of a line that holds one answer back past the wait and loses the next request: the late
    // answer arrives while the PC waits for the answer to a request the reader never saw.
    void heldBackAnswerAndLostRequest()
    {
        SimLine line;
        line->holdBackAnswer(300, [](const ReaderSim::Frame &frame) { return frame[6] == 1; });
        const auto first = sendShortCommand(46, 0);
        QVERIFY(acknowledged(first, 100)); // not the frame the fault waits for
        const auto held = sendShortCommand(46, 1);
        QVERIFY(!acknowledged(held, 100));
        QVERIFY(acknowledged(sendShortCommand(46, 1), 100)); // its repeat gets through
        const auto lost = sendShortCommand(46, 2);
        // The answer still on its way is the only one that comes.
        TPOLE answer{};
        QVERIFY(WAITFORMESSAGE(2, UART_DEVID, 400, answer));
        QCOMPARE(answer[6], held.back());
        QVERIFY(!WAITFORMESSAGE(2, UART_DEVID, 200, answer));
        QCOMPARE(line->receivedCount(), size_t(3));
        QCOMPARE(line->faultCounts().lostRequests, 1);
        QVERIFY(lost.back() != held.back());
    }

    // Every fault at once from a seed: the same seed gives the same faults.
    void randomFaultsRepeatWithTheirSeed()
    {
        std::vector<std::vector<bool>> runs;
        for (int run = 0; run < 2; ++run) {
            SimLine line;
            SimLineFaults::Random faults;
            faults.lostRequests = 0.2;
            faults.droppedAnswers = 0.2;
            faults.wrongChecksums = 0.2;
            faults.noise = 0.5;
            faults.seed = 42;
            line->setRandomFaults(faults);
            std::vector<bool> answered;
            for (int k = 0; k < 20; ++k)
                answered.push_back(acknowledged(sendShortCommand(46, uint8_t(k)), 60));
            const auto counts = line->faultCounts();
            QVERIFY(counts.lostRequests > 0 && counts.droppedAnswers > 0 && counts.wrongChecksums > 0);
            QVERIFY(counts.noise > 0);
            runs.push_back(answered);
        }
        QCOMPARE(runs[0], runs[1]);
    }

    void delayedAnswer()
    {
        SimLine line;
        line->setAnswerDelay(300);
        const auto sent = sendShortCommand(3, 0);
        bool result = false;
        const qint64 ms = millisecondsOf([&] { result = acknowledged(sent, 600); });
        QVERIFY(result);
        QVERIFY2(ms >= 290, QByteArray::number(ms));
    }

    void busyFramesKeepTheWaitGoing()
    {
        SimLine line;
        line->setAnswerDelay(450);
        // Without busy frames a 100 ms wait misses the answer.
        QVERIFY(!acknowledged(sendShortCommand(3, 0), 100));
        TPOLE flush{};
        WAITFORMESSAGE(99, UART_DEVID, 500, flush);
        line->setBusy(150, 100);
        QVERIFY(acknowledged(sendShortCommand(3, 0), 100));
    }

    // A reader stuck on chosen frames: they go unanswered while busy frames come for ever; other frames
    // are answered meanwhile, and the busy frames end when the knob is cleared.
    void busyForEverOnChosenFrames()
    {
        SimLine line;
        line->busyForeverOn([](const ReaderSim::Frame &frame) { return frame[0] == 3 && frame[4] == 3; }, 150, 40);
        QVERIFY(acknowledged(sendShortCommand(44, 7)));
        sendShortCommand(3, 0);
        TPOLE frame{};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(READMESSAGE(frame), 5);
            QCOMPARE(int(frame[0]), 10);
            QCOMPARE(int(frame[5]), 150);
        }
        QVERIFY(acknowledged(sendShortCommand(44, 8)));
        QCOMPARE(line->receivedFrames().size(), size_t(3));

        line->busyForeverOn({}, 0, 0);
        QVERIFY(line->waitUntilQuiet(std::chrono::seconds(1)));
        // What was on its way still comes, then nothing.
        int stillComing = 0;
        while (stillComing < 20 && READMESSAGE(frame) == 5)
            ++stillComing;
        QVERIFY(stillComing < 20);
        QCOMPARE(READMESSAGE(frame), -1);
    }

    void throttledLine()
    {
        SimLine line;
        line->setBaudRate(57600);
        // 576 characters take 100 ms at 10 bits a character.
        const std::string text(576, 'x');
        char buffer[576];
        line->sendText(text);
        int32_t received = 0;
        const qint64 ms = millisecondsOf([&] {
            while (received < 576 && READFTRAW(buffer, 1, 1000) == 1)
                ++received;
        });
        QCOMPARE(received, 576);
        QVERIFY2(ms >= 90, QByteArray::number(ms));
        QCOMPARE(line->charactersSent(), uint64_t(576));
    }

    void throttledLineHoldsAnswersForTheRequestsWireTime()
    {
        SimLine line;
        line->setBaudRate(57600);
        // A 255-byte frame is 518 characters: 90 ms on the wire before the reader has it all.
        TPOLE packet{};
        packet[4] = 3;
        packet[5] = 1;
        packet[6] = 255;
        PREPARESTDPAKET(packet.data(), 2, 255);
        bool result = false;
        const qint64 ms = millisecondsOf([&] {
            ZAPISFTPOLE(packet);
            result = WAITFORMESSAGE(2, UART_DEVID, 500, packet);
        });
        QVERIFY(result);
        QVERIFY2(ms >= 85, QByteArray::number(ms));
        QCOMPARE(line->charactersReceived(), uint64_t(518));
    }

    void responderReplacesTheModel()
    {
        SimLine line;
        line->setResponder([](const ReaderSim::Frame &frame) -> std::optional<std::vector<ReaderSim::Frame>> {
            if (frame[0] == 3)
                return std::vector<ReaderSim::Frame>{ReaderSim::makeFrame(4, {0, 2, 9, 9})};
            return std::nullopt;
        });
        sendShortCommand(3, 0);
        TPOLE answer{};
        QVERIFY(WAITFORMESSAGE(4, UART_DEVID, 200, answer));
        QCOMPARE(answer[6], uint8_t(9));
    }

    void hangUp()
    {
        SimLine line;
        line->hangUp();
        sendShortCommand(3, 0);
        QVERIFY(!FTERROR.empty());
        TPOLE answer{};
        QVERIFY(!WAITFORMESSAGE(0, UART_DEVID, 100, answer));
    }

private:
    static void hardwareWrite(const std::string &text) { QVERIFY(writeToPort(text)); }
};

QTEST_GUILESS_MAIN(FaultsTest)
#include "tst_faults.moc"
