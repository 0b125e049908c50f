// Frame building, the line text and the port state.

#include "SimLine.h"

#include <sys/ioctl.h>

namespace {

// FIONREAD reports the bytes waiting in the port's input queue; the result stays 0 if the ioctl
// fails.
int charactersWaiting()
{
    int count = 0;
    ioctl(SERIALUSB, FIONREAD, &count);
    return count;
}

} // namespace

class FramesTest : public QObject
{
    Q_OBJECT

private slots:
    void packetHeaderAndChecksum()
    {
        TPOLE packet{};
        packet[4] = 1;
        packet[5] = 1;
        packet[6] = 255;
        packet[8] = 0;
        packet[9] = 9;
        // The call fills header bytes 0 to 3; byte 10 is the low byte of the sum of bytes 4 to 9:
        // 01+01+FF+07+00+09 = 0x111, giving 11.
        PREPARESTDPAKET(packet.data(), 7, 7);
        QCOMPARE(hexOf(bytesOf(packet, 11)), QByteArray("01 0B 05 07 01 01 FF 07 00 09 11"));
    }

    void frameTextIsPrefixAndUpperCaseHex()
    {
        SimLine line;
        TPOLE packet{};
        packet[4] = 1;
        packet[5] = 1;
        packet[6] = 255;
        packet[9] = 9;
        PREPARESTDPAKET(packet.data(), 7, 7);
        ZAPISFTPOLE(packet);
        QVERIFY(line->waitForReceived(1, std::chrono::seconds(2)));
        // The line text is "Message:" followed by the bytes from offset 4 on, in upper-case hex,
        // without the four header bytes.
        QCOMPARE(QByteArray::fromStdString(line->receivedText()), QByteArray("Message:0101FF07000911"));
        QVERIFY(FTERROR.empty());
        QCOMPARE(hexOf(line->receivedFrames().at(0)), QByteArray("01 01 FF 07 00 09 11"));
    }

    void hexToByte_data()
    {
        // Only 0 to 9 and A to F are accepted, with the first character as the high nibble: "1A" =
        // 16 + 10 = 26, and any other character gives -1.
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<int>("value");
        QTest::newRow("FF") << QByteArray("FF") << 255;
        QTest::newRow("00") << QByteArray("00") << 0;
        QTest::newRow("high nibble first") << QByteArray("1A") << 26;
        QTest::newRow("lower case") << QByteArray("a0") << -1;
        QTest::newRow("lower case second") << QByteArray("Af") << -1;
        QTest::newRow("G") << QByteArray("0G") << -1;
        QTest::newRow("colon") << QByteArray(":0") << -1;
        QTest::newRow("NUL") << QByteArray("0\0", 2) << -1;
    }
    void hexToByte()
    {
        QFETCH(QByteArray, pair);
        QFETCH(int, value);
        QCOMPARE(HEXTOBYTE(pair[0], pair[1]), value);
    }

    void noPortState()
    {
        // After closing, the descriptor is -1 and every state query is false; a second close
        // leaves it at -1.
        CLOSEFTDI();
        QCOMPARE(SERIALUSB, -1);
        QVERIFY(!FTASSIGNED());
        QVERIFY(!UARTCONFIGURED());
        QVERIFY(!FTREADY());
        CLOSEFTDI(); // closing twice is harmless
        QCOMPARE(SERIALUSB, -1);
    }

    void openPortState()
    {
        SimLine line;
        QVERIFY(SERIALUSB >= 0);
        QVERIFY(FTASSIGNED());
        QVERIFY(UARTCONFIGURED());
        QVERIFY(FTREADY());
        CLOSEFTDI();
        QCOMPARE(SERIALUSB, -1);
        QVERIFY(!FTASSIGNED());
    }

    void failedWriteSetsErrorUntilCleared()
    {
        SimLine line;
        // After hang-up the write fails and sets FTERROR; the port stays assigned but is not ready
        // until the error is cleared.
        line->hangUp();
        TPOLE packet{};
        packet[4] = 3;
        packet[5] = 1;
        packet[6] = 255;
        PREPARESTDPAKET(packet.data(), 2, 8);
        ZAPISFTPOLE(packet);
        QVERIFY(!FTERROR.empty());
        QVERIFY(FTASSIGNED());
        QVERIFY(!FTREADY());
        CLEARFTERROR();
        QVERIFY(FTERROR.empty());
        QVERIFY(FTREADY());
    }

    void clearBuffersDiscardsWhatArrived()
    {
        SimLine line;
        const auto frame7 = ReaderSim::makeFrame(7, {0, 7});
        line->sendFrame(frame7);
        // The whole frame must be waiting, so that nothing of it arrives after the flush.
        QTRY_COMPARE(charactersWaiting(), int(ReaderSim::lineText(frame7).size()));
        CLEARFTBUFFERS();
        QCOMPARE(charactersWaiting(), 0);
        TPOLE frame{};
        // READMESSAGE gives -1 when the flushed input leaves nothing to read.
        QCOMPARE(READMESSAGE(frame), -1);
    }
};

QTEST_GUILESS_MAIN(FramesTest)
#include "tst_frames.moc"
