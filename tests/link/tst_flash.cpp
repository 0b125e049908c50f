// FLASH reads, writes and the completion against the simulator.

#include "FlashFixture.h"

namespace {

using Frame = ReaderSim::Frame;

// The generator is seeded, so each seed gives the same image on every run; each byte is the low 8
// bits of one mt19937 output.
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

} // namespace

class FlashTest : public QObject
{
    Q_OBJECT

private slots:
    // The progress objects are locals of each test, so the pointer is cleared here; the table is
    // zeroed so that a level-2 test's table does not carry into the next test.
    void cleanup()
    {
        CODETABLE.fill(0);
        FlashProgress = nullptr;
    }

    void readWholeImage()
    {
        SimLine line;
        const auto image = prepareReader(line, 1);
        RecordingProgress progress;
        FlashProgress = &progress;
        TPOLE data{};
        // 480 bytes from address 0 in 32-byte blocks is 15 requests; byte 480 stays 0 because
        // nothing past the requested length is written.
        QVERIFY(FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        QVERIFY(std::equal(image.begin(), image.end(), data.begin()));
        QCOMPARE(data[480], uint8_t(0));

        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(15));
        for (size_t k = 0; k < 15; ++k) {
            const int address = int(k) * 32;
            // Payload byte 0 is the block index, 15 follows it, and then the address comes low
            // byte first; block 8 is at address 256, which is low 0 and high 1.
            QCOMPARE(frames[k], ReaderSim::makeFrame(
                                    1, {uint8_t(k), 15, uint8_t(address & 255), uint8_t(address >> 8), 32}, 1, 255));
        }
        QCOMPARE(frames[8][7], uint8_t(1)); // address 256 on
        // Progress starts at 0 with a maximum of 480, then moves 32 per block with a repaint each
        // time, ending at pos 480.
        QStringList expected = {"pos 0", "max 480", "repaint"};
        for (int k = 1; k <= 15; ++k)
            expected << QString("pos %1").arg(32 * k) << "repaint";
        QCOMPARE(progress.calls, expected);
    }

    // A "Stop" click waiting in the GUI's queue is seen after the current block even when the reader answers
    // every block at once (no wait then runs idle).
    void stopClickIsHandledBetweenBlocks_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void stopClickIsHandledBetweenBlocks()
    {
        QFETCH(bool, write);
        SimLine line;
        prepareReader(line, 1);
        RecordingProgress progress;
        FlashProgress = &progress;
        const auto previousHook = ProcessMessagesHook;
        // The click arrives while block 3 travels; the GUI handles it at its next chance.
        ProcessMessagesHook = [&] {
            if (line->receivedCount() >= 3)
                progress.visible = false;
        };
        TPOLE data{};
        if (write)
            QCOMPARE(FLASH_WRITE(UART_DEVID, 480, 0, 0, 480, 32, 14, data.data()), 96);
        else
            QVERIFY(!FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        // The hook is restored before the checks, because a failing QCOMPARE returns early and
        // would leave the hook referring to this test's locals.
        ProcessMessagesHook = previousHook;
        QCOMPARE(line->receivedFrames().size(), size_t(3));
    }

    void readAtLevelTwoIsEnciphered()
    {
        SimLine line;
        const auto image = prepareReader(line, 2);
        TPOLE data{};
        QVERIFY(FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        // At level 2 each 32-byte block is enciphered on its own, so deciphering each block with
        // KLIC (8-byte key, 96 = 3 × 32 steps) restores the image.
        QVERIFY(!std::equal(image.begin(), image.begin() + 32, data.begin()));
        for (int k = 0; k < 15; ++k)
            DECRYPTHKX(KLIC.data(), data.data() + 32 * k, 8, 32, 96);
        QVERIFY(std::equal(image.begin(), image.end(), data.begin()));
    }

    void answerForAnotherBlockCostsATry()
    {
        SimLine line;
        prepareReader(line, 1);
        bool first = true;
        // The first request for address 64 gets an answer naming address 96, which does not match;
        // the read retries that block and makes 15 + 1 = 16 requests.
        line->setResponder([&first](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame[5] == 15 && frame[6] == 64 && first) {
                first = false;
                return std::vector<Frame>{ReaderSim::makeFrame(7, {2, 15, 96, 0, 32})};
            }
            return std::nullopt;
        });
        TPOLE data{};
        QVERIFY(FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        QCOMPARE(line->receivedCount(), size_t(16));
    }

    void stopDuringRead()
    {
        SimLine line;
        const auto image = prepareReader(line, 1);
        RecordingProgress progress;
        // A stopped read still copies the three blocks it got (96 bytes), zeroes the rest of the
        // requested 480 bytes, and leaves byte 480 untouched.
        progress.stopAfter = 4; // "pos 0", then blocks 0, 1 and 2
        FlashProgress = &progress;
        TPOLE data{};
        data.fill(0xEE);
        QVERIFY(!FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        QCOMPARE(line->receivedCount(), size_t(3));
        QVERIFY(std::equal(image.begin(), image.begin() + 96, data.begin()));
        QVERIFY(std::all_of(data.begin() + 96, data.begin() + 480, [](uint8_t b) { return b == 0; }));
        QCOMPARE(data[480], uint8_t(0xEE));
    }

    void writeAndComplete()
    {
        SimLine line;
        const auto before = prepareReader(line, 1);
        const auto image = randomBytes(480, 9);
        RecordingProgress progress;
        FlashProgress = &progress;
        // Each frame is 42 bytes: 9 header bytes, the 32 data bytes and a final sum byte, and its
        // byte 3 holds that length.
        QCOMPARE(FLASH_WRITE(UART_DEVID, 480, 0, 0, 480, 32, 14, image.data()), 480);
        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(15));
        for (size_t k = 0; k < 15; ++k) {
            QCOMPARE(frames[k].size(), size_t(42));
            const int address = int(k) * 32;
            QCOMPARE(hexOf(Frame(frames[k].begin(), frames[k].begin() + 9)),
                     hexOf({1, 1, 255, 42, 0, 14, uint8_t(address & 255), uint8_t(address >> 8), 32}));
            QVERIFY(std::equal(image.begin() + address, image.begin() + address + 32, frames[k].begin() + 9));
        }
        // Unlike a read, a write reports an extra "pos 0" for its progress base before the first
        // repaint.
        QStringList expected = {"pos 0", "max 480", "pos 0", "repaint"};
        for (int k = 1; k <= 15; ++k)
            expected << QString("pos %1").arg(32 * k) << "repaint";
        QCOMPARE(progress.calls, expected);
        // The reader keeps the blocks aside until the write is completed.
        QCOMPARE(line->flash(), before);

        // The completion frame ends with 25, the low byte of 1+1+255+10+0+14 = 281 (0x119).
        QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 7, 14, 0));
        QCOMPARE(hexOf(line->receivedFrames().back()), hexOf({1, 1, 255, 10, 0, 14, 0, 0, 0, 25}));
        const auto after = line->flash();
        QVERIFY(std::equal(image.begin(), image.end(), after.begin()));
    }

    void writeAtLevelTwoIsDecipheredByTheReader()
    {
        SimLine line;
        prepareReader(line, 2);
        auto image = randomBytes(480, 11);
        const auto plain = image;
        for (int k = 0; k < 15; ++k)
            ENCRYPTHKX(KLIC.data(), image.data() + 32 * k, 8, 32, 96);
        QCOMPARE(FLASH_WRITE(UART_DEVID, 480, 0, 0, 480, 32, 14, image.data()), 480);
        QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 1, 14, 0));
        const auto after = line->flash();
        QVERIFY(std::equal(plain.begin(), plain.end(), after.begin()));
    }

    void partialLastBlockAndProgressBase()
    {
        SimLine line;
        prepareReader(line, 1);
        const auto bytes = randomBytes(100, 3);
        RecordingProgress progress;
        FlashProgress = &progress;
        // 100 bytes at 200 go as blocks at 200, 232, 264 and 296; the last holds 100 − 96 = 4
        // bytes, making a 9 + 4 + 1 = 14 byte frame, and 296 = 0x128 gives low 40 and high 1.
        QCOMPARE(FLASH_WRITE(UART_DEVID, 100, 200, 50, 1000, 32, 14, bytes.data()), 100);
        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(4));
        QCOMPARE(frames[3].size(), size_t(14));
        QCOMPARE(frames[3][8], uint8_t(4));
        QCOMPARE(frames[3][6], uint8_t(296 & 255));
        QCOMPARE(frames[3][7], uint8_t(1));
        // Progress is offset by the base of 50: 50 + 32 = 82 after the first block and 50 + 100 =
        // 150 at the end.
        QCOMPARE(progress.calls.mid(0, 5), QStringList({"pos 0", "max 1000", "pos 50", "repaint", "pos 82"}));
        QCOMPARE(progress.calls.at(progress.calls.size() - 2), QString("pos 150"));
    }

    void stopDuringWrite()
    {
        SimLine line;
        prepareReader(line, 1);
        const auto image = randomBytes(480, 4);
        RecordingProgress progress;
        // Stopping after two blocks makes the write return the 64 bytes it sent.
        progress.stopAfter = 4; // "pos 0", "pos 0" (the base), then blocks 0 and 1
        FlashProgress = &progress;
        QCOMPARE(FLASH_WRITE(UART_DEVID, 480, 0, 0, 480, 32, 14, image.data()), 64);
        QCOMPARE(line->receivedCount(), size_t(2));
    }

    void completionRetriesWithItsCounter()
    {
        SimLine line;
        prepareReader(line, 1);
        line->dropAnswers(1);
        // With one answer dropped, the completion is sent twice; the try counter in byte 4 goes
        // from 0 to 1, and the sum byte follows, 25 to 26.
        QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 1, 14, 0));
        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(2));
        QCOMPARE(hexOf(frames[0]), hexOf({1, 1, 255, 10, 0, 14, 0, 0, 0, 25}));
        QCOMPARE(hexOf(frames[1]), hexOf({1, 1, 255, 10, 1, 14, 0, 0, 0, 26}));
    }

    // An answer left over on the line from before is no answer to a block: the input is discarded before
    // each block's first try (and before the completion), so a block whose request is lost is tried again.
    void staleAnswerIsNotTakenForABlock_data()
    {
        QTest::addColumn<bool>("completion");
        QTest::newRow("block") << false;
        QTest::newRow("completion") << true;
    }
    void staleAnswerIsNotTakenForABlock()
    {
        QFETCH(bool, completion);
        SimLine line;
        const auto before = prepareReader(line, 1);
        const auto image = randomBytes(32, 5);
        if (completion)
            QCOMPARE(FLASH_WRITE(UART_DEVID, 32, 0, 0, 32, 32, 14, image.data()), 32);
        // The stale answer is made to sit in the input first, and then the next request is lost;
        // only discarding the input before the first try makes the code wait, retry, and so store
        // the image.
        const std::string stale = ReaderSim::lineText(ReaderSim::makeFrame(7, {0, 14, 0, 0}));
        line->sendText(stale);
        QVERIFY(line->waitUntilQuiet(std::chrono::seconds(1)));
        QTest::qWait(20);
        line->loseRequests(1);
        if (completion) {
            QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 1, 14, 0));
        } else {
            QCOMPARE(FLASH_WRITE(UART_DEVID, 32, 0, 0, 32, 32, 14, image.data()), 32);
            QVERIFY(FLASH_COMPLETE(255, UART_DEVID, 1, 14, 0));
        }
        const auto after = line->flash();
        QVERIFY(std::equal(image.begin(), image.end(), after.begin()));
        // Flash past the first 32 bytes must remain the reader's original content.
        QVERIFY(std::equal(before.begin() + 32, before.end(), after.begin() + 32));
    }

    void noProgressWindowMeansNoStop()
    {
        SimLine line;
        const auto image = prepareReader(line, 1);
        // With no progress window there is nothing to report a stop, so the read runs to the end.
        FlashProgress = nullptr;
        TPOLE data{};
        QVERIFY(FLASH_READ(255, UART_DEVID, 480, 0, 32, data.data()));
        QVERIFY(std::equal(image.begin(), image.end(), data.begin()));
    }
};

QTEST_GUILESS_MAIN(FlashTest)
#include "tst_flash.moc"
