// Reading one frame from the line: good frames and everything that is not one.

#include "SimLine.h"

// Each test starts from a fresh SimLine, feeds it text or frames, then reads them back through
// READMESSAGE or READFTTIMED.
class ReadMessageTest : public QObject
{
    Q_OBJECT

private slots:
    // A frame sent whole must come back byte for byte; 5 is what READMESSAGE returns for a good
    // frame throughout these tests, and only the first sent.size() bytes of the buffer are
    // compared.
    void goodFrame()
    {
        SimLine line;
        const auto sent = ReaderSim::makeFrame(7, {0, 21, 0, 16, 3, 1});
        line->sendFrame(sent);
        TPOLE frame{};
        QCOMPARE(READMESSAGE(frame), 5);
        QCOMPARE(hexOf(bytesOf(frame, sent.size())), hexOf(sent));
    }

    void twoFramesBackToBack()
    {
        SimLine line;
        const auto first = ReaderSim::makeFrame(2, {0, 3, 0x42});
        const auto second = ReaderSim::makeFrame(4, {0, 9, 3, 1, 2, 3, 4, 5, 6, 7, 8});
        // Both frames go out in one piece of text, so the first read must stop at the end of the
        // first frame and leave the second for the next read.
        line->sendText(ReaderSim::lineText(first) + ReaderSim::lineText(second));
        TPOLE frame{};
        QCOMPARE(READMESSAGE(frame), 5);
        QCOMPARE(hexOf(bytesOf(frame, first.size())), hexOf(first));
        QCOMPARE(READMESSAGE(frame), 5);
        QCOMPARE(hexOf(bytesOf(frame, second.size())), hexOf(second));
    }

    void frameInPieces()
    {
        SimLine line;
        const std::string text = ReaderSim::lineText(ReaderSim::makeFrame(7, {0, 7}));
        // The text arrives in three pieces, at 0, 30 and 60 ms: the first five characters, the
        // next nine, then the rest, so the read has to keep what it already has while it waits for
        // more.
        line->sendText(text.substr(0, 5));
        line->sendText(text.substr(5, 9), 30);
        line->sendText(text.substr(14), 60);
        TPOLE frame{};
        QCOMPARE(READMESSAGE(frame), 5);
        // Byte 5 holding the payload's 7 is enough to show the pieces were joined into one frame.
        QCOMPARE(frame[5], uint8_t(7));
    }

    // Texts that are no frame: -1, within the 200 ms the read is given (with slack for a loaded machine).
    void notAFrame_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Rows marked true decode far enough that header bytes are left in the buffer although the
        // read fails.
        QTest::addColumn<bool>("bytesCopied");
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("garbage") << QByteArray("Garbage!0101FF07000911") << false;
        QTest::newRow("lower-case prefix") << QByteArray("message:0101FF07000911") << false;
        QTest::newRow("length 4") << QByteArray("Message:0101FF0400") << false;
        QTest::newRow("length 0") << QByteArray("Message:0101FF00") << false;
        QTest::newRow("length not hex") << QByteArray("Message:0101FF0G000911") << false;
        QTest::newRow("length lower case") << QByteArray("Message:0101FF0a00090000000011") << false;
        QTest::newRow("pair not hex") << QByteArray("Message:0101FF07000Z11") << true;
        QTest::newRow("cut short") << QByteArray("Message:0101FF070009") << false;
        QTest::newRow("header cut short") << QByteArray("Message:0101") << false;
        QTest::newRow("prefix cut short") << QByteArray("Mess") << false;
        QTest::newRow("wrong checksum") << QByteArray("Message:0101FF07000912") << true;
    }
    void notAFrame()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, bytesCopied);
        SimLine line;
        // The "nothing" row sends no text at all, so the read meets a silent line.
        if (!text.isEmpty())
            line->sendText(text.toStdString());
        TPOLE frame{};
        // With the buffer filled with 0xEE, the checks of bytes 0 and 3 can only pass if the read
        // wrote them.
        frame.fill(0xEE);
        int32_t result = 0;
        const qint64 ms = millisecondsOf([&] { result = READMESSAGE(frame); });
        QCOMPARE(result, -1);
        // The read looks for a good frame behind the bad text for the whole of its 200 ms.
        QVERIFY2(ms >= 190 && ms < 400, QByteArray::number(ms));
        if (bytesCopied) {
            QCOMPARE(frame[0], uint8_t(1));
            QCOMPARE(frame[3], uint8_t(7));
        }
    }

    void pairNotHexBecomes255()
    {
        SimLine line;
        line->sendText("Message:0101FF07000Z11");
        TPOLE frame{};
        QCOMPARE(READMESSAGE(frame), -1);
        // A pair that is not hex is stored as 0xFF, and the bytes around it still land in place;
        // the read fails anyway.
        QCOMPARE(hexOf(bytesOf(frame, 7)), QByteArray("01 01 FF 07 00 FF 11"));
    }

    // Whatever comes before a frame, the frame itself is taken: the read resynchronises at the next
    // "Message:" in what it has already read.
    void frameAfterNoiseIsTaken_data()
    {
        QTest::addColumn<QByteArray>("noise");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("eight characters") << QByteArray("XXXXXXXX") << 0;
        QTest::newRow("eight characters, frame 50 ms later") << QByteArray("XXXXXXXX") << 50;
        QTest::newRow("few characters") << QByteArray("#") << 0;
        QTest::newRow("hex digits") << QByteArray("0A1B2C3D4E5F67") << 0;
        QTest::newRow("cut-off prefix") << QByteArray("Messa") << 0;
        // A first "Message" with no colon must not make the read skip the whole prefix that
        // follows it.
        QTest::newRow("prefix twice") << QByteArray("MessageMessage:") << 0;
        QTest::newRow("header cut off") << QByteArray("Message:0701") << 0;
        QTest::newRow("length too short") << QByteArray("Message:0701FF03") << 0;
        QTest::newRow("frame cut off") << QByteArray("Message:0701FF0700") << 0;
        QTest::newRow("long frame cut off") << QByteArray("Message:0701FF30000102") << 0;
        QTest::newRow("long frame cut off, frame 50 ms later") << QByteArray("Message:0701FF30000102") << 50;
        QTest::newRow("wrong checksum") << QByteArray("Message:0701FF07000712") << 0;
        QTest::newRow("pair not hex") << QByteArray("Message:0701FF07000Z11") << 0;
        // The explicit length of 6 is needed because the text starts with a zero byte, which would
        // otherwise end it.
        QTest::newRow("stray bytes") << QByteArray("\x00\xFF\x80\r\nM", 6) << 0;
    }
    void frameAfterNoiseIsTaken()
    {
        QFETCH(QByteArray, noise);
        QFETCH(int, delayMs);
        SimLine line;
        const auto sent = ReaderSim::makeFrame(7, {0, 15, 32, 0, 4, 1, 2, 3, 4});
        line->sendText(noise.toStdString());
        // With a delay, the frame reaches the line after the read has already met the noise.
        line->sendFrame(sent, delayMs);
        TPOLE frame{};
        int32_t result = 0;
        const qint64 ms = millisecondsOf([&] { result = READMESSAGE(frame); });
        QCOMPARE(result, 5);
        QCOMPARE(hexOf(bytesOf(frame, sent.size())), hexOf(sent));
        // Within the read's own 200 ms (with slack for a loaded machine).
        QVERIFY2(ms < 400, QByteArray::number(ms));
    }

    // A frame is never taken from pieces of two: noise inside a frame makes it no frame, and the read
    // takes the next whole one.
    void noiseInsideAFrameSpoilsOnlyThatFrame()
    {
        SimLine line;
        const std::string first = ReaderSim::lineText(ReaderSim::makeFrame(7, {0, 7}));
        const auto second = ReaderSim::makeFrame(7, {0, 10, 57, 0});
        // A "#" goes in after the first frame's twelfth character, spoiling that frame only; the
        // second follows right behind it in the same text.
        line->sendText(first.substr(0, 12) + "#" + first.substr(12) + ReaderSim::lineText(second));
        TPOLE frame{};
        QCOMPARE(READMESSAGE(frame), 5);
        QCOMPARE(hexOf(bytesOf(frame, second.size())), hexOf(second));
    }

    void goodFrameAfterGarbageOnceDrained()
    {
        SimLine line;
        line->sendText("garbage!");
        // The frame comes 300 ms on, beyond the first read's 200 ms, so that read returns -1; the
        // second read, started about then, still receives it.
        line->sendFrame(ReaderSim::makeFrame(7, {0, 7}), 300);
        TPOLE frame{};
        QCOMPARE(READMESSAGE(frame), -1);
        QCOMPARE(READMESSAGE(frame), 5);
        QCOMPARE(frame[5], uint8_t(7));
    }

    void lineHungUp()
    {
        SimLine line;
        // After hangUp the read still ends with -1 within its time instead of blocking.
        line->hangUp();
        TPOLE frame{};
        int32_t result = 0;
        const qint64 ms = millisecondsOf([&] { result = READMESSAGE(frame); });
        QCOMPARE(result, -1);
        QVERIFY2(ms < 400, QByteArray::number(ms));
    }

    void timedReadReportsTimeLeft()
    {
        SimLine line;
        line->sendText("ABCD");
        char buffer[8] = "zzzzzzz";
        // READFTTIMED returns the milliseconds left of its time-out: the four characters already
        // on the line are read at once, so most of the 300 ms remain and only four bytes of the
        // buffer change.
        const int32_t left = READFTTIMED(buffer, 4, 300);
        QVERIFY2(left > 100 && left <= 300, QByteArray::number(left));
        QCOMPARE(QByteArray(buffer, 7), QByteArray("ABCDzzz"));
        // Nothing more: the whole time passes and the buffer keeps its bytes.
        const int32_t none = READFTTIMED(buffer, 4, 50);
        // With nothing to read the time-out is used up, giving zero or a little below it from
        // overrunning.
        QVERIFY2(none <= 0 && none > -100, QByteArray::number(none));
        QCOMPARE(QByteArray(buffer, 4), QByteArray("ABCD"));
        // A time-out below 1 still reads for 1 ms.
        QVERIFY(READFTTIMED(buffer, 4, -5) <= 1);
    }
};

// Runs every private slot above under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ReadMessageTest)
#include "tst_readmessage.moc"
