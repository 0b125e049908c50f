// FLASH transfers with a reader that stops answering (each case waits out its five tries).

#include "FlashFixture.h"

namespace {

using Frame = ReaderSim::Frame;

// The reader answers no FLASH request for an address from `from` on.
ReaderSim::Responder silentFrom(int from)
{
    // Byte 5 is 15 for a read and 14 for a write, and the address is bytes 6 and 7, low byte
    // first; block 2 is at 64 + 256 × 0 = 64, which is at least 64, so it is silenced.
    return [from](const Frame &frame) -> std::optional<std::vector<Frame>> {
        if (frame[0] == 1 && (frame[5] == 15 || frame[5] == 14) && frame[6] + 256 * frame[7] >= from)
            return std::vector<Frame>{};
        return std::nullopt;
    };
}

} // namespace

class FlashFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CODETABLE.fill(0); }

    void readFailsAndLeavesTheDataAlone()
    {
        SimLine line;
        prepareReader(line, 1);
        line->setResponder(silentFrom(64));
        TPOLE data{};
        data.fill(0xEE);
        QVERIFY(!FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        // Blocks 0 and 1 are answered and block 2 takes five tries, making 2 + 5 requests; the
        // failed read copies nothing out, not even the two blocks it received.
        QCOMPARE(line->receivedCount(), size_t(2 + 5));
        QVERIFY(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xEE; }));
    }

    void writeStopsAtTheUnansweredBlock()
    {
        SimLine line;
        prepareReader(line, 1);
        line->setResponder(silentFrom(64));
        std::vector<uint8_t> image(480, 0x33);
        // The write returns the 64 bytes of the two answered blocks.
        QCOMPARE(FLASH_WRITE(UART_DEVID, 480, 0, 0, 480, 32, 14, image.data()), 64);
        QCOMPARE(line->receivedCount(), size_t(2 + 5));
    }

    void completionUnanswered()
    {
        SimLine line;
        prepareReader(line, 1);
        line->dropAnswers(5);
        QVERIFY(!FLASH_COMPLETE(255, UART_DEVID, 1, 14, 0));
        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(5));
        // Each try carries its own number, 0 to 4, in byte 4.
        for (uint8_t t = 0; t < 5; ++t)
            QCOMPARE(frames[t][4], t);
    }

    void noAccessWithoutLogin()
    {
        SimLine line;
        // Identification and configuration alone, with no login, are not enough for a read to
        // succeed.
        QVERIFY(identifyAndEnterConfiguration());
        TPOLE data{};
        QVERIFY(!FLASH_READ(255, UART_DEVID, 32, 0, 32, data.data()));
    }
};

QTEST_GUILESS_MAIN(FlashFailuresTest)
#include "tst_flash_failures.moc"
