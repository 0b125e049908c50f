// The simulated reader's configuration mode, factory configuration, login challenge and verdict.

#include "SimLine.h"

#include "link/crypt.h"
#include "link/login.h"

#include <random>

namespace {

using Frame = ReaderSim::Frame;

// Builds the table from an mt19937 seeded with seed, so the same seed always gives the same table;
// a test can hand reader and host one table, or give each a table from its own seed.
ReaderSim::CodeTable randomTable(uint32_t seed)
{
    std::mt19937 random(seed);
    return randomCodeTable(random);
}

// Sends short command 3 with argument 0 and waits up to 200 for a message with code 4. The frame
// is cut to the length held in byte 3, so a 16 in byte 3 gives the 16-byte frame the tests expect.
// An unacknowledged command or a missing answer gives an empty Frame.
Frame challenge()
{
    TPOLE frame{};
    if (!VYSLIBYTE(UART_DEVID, 3, 0) || !WAITFORMESSAGE(4, UART_DEVID, 200, frame))
        return {};
    return Frame(frame.begin(), frame.begin() + frame[3]);
}

} // namespace

class LoginTest : public QObject
{
    Q_OBJECT

private slots:
    // CODETABLE is shared by every test function and otherCodeTableIsRefused assigns it directly,
    // so it is zeroed after each one; factoryConfiguration counts on the host holding the zero
    // table.
    void cleanup() { CODETABLE.fill(0); }

    void challengeIsFreshEachTime()
    {
        SimLine line;
        const Frame first = challenge();
        const Frame second = challenge();
        QCOMPARE(first.size(), size_t(16));
        // Bytes 7..14 of the frame carry the eight challenge bytes, which fixedChallenge checks
        // directly.
        QCOMPARE(first[6], uint8_t(3));
        QVERIFY(first != second);
    }

    void fixedChallenge()
    {
        SimLine line;
        line->setFixedChallenge(std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8});
        const Frame first = challenge();
        QCOMPARE(hexOf(Frame(first.begin() + 7, first.begin() + 15)), QByteArray("01 02 03 04 05 06 07 08"));
        // While a fixed challenge is set, every request returns the same frame; setting nullopt
        // brings back fresh ones.
        QCOMPARE(challenge(), first);
        line->setFixedChallenge(std::nullopt);
        QVERIFY(challenge() != first);
    }

    // A seed gives every run the same challenges, each one new.
    void seededChallenges()
    {
        // Two separate simulators, both seeded with 7, must produce identical sequences.
        std::vector<Frame> runs[2];
        for (std::vector<Frame> &run : runs) {
            SimLine line;
            line->setRandomSeed(7);
            run = {challenge(), challenge()};
        }
        QCOMPARE(runs[0], runs[1]);
        QVERIFY(runs[0][0] != runs[0][1]);
    }

    void verdict_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("granted");
        // The level column is what the reader is set to grant; granted is what logIn and
        // grantedLevel must report, 0 for a refusal. "prefix only" shows that a shorter password
        // is refused. "20 sent, 16 count" shows that only the first 16 bytes take part, so GHIJ
        // after byte 16 changes nothing.
        QTest::newRow("right, level 1") << QByteArray("abc") << QByteArray("abc") << 1 << 1;
        QTest::newRow("right, level 2") << QByteArray("abc") << QByteArray("abc") << 2 << 2;
        QTest::newRow("wrong") << QByteArray("abc") << QByteArray("abd") << 1 << 0;
        QTest::newRow("prefix only") << QByteArray("abc") << QByteArray("ab") << 1 << 0;
        QTest::newRow("empty") << QByteArray() << QByteArray() << 1 << 1;
        QTest::newRow("empty sent") << QByteArray("x") << QByteArray() << 1 << 0;
        QTest::newRow("16 bytes") << QByteArray("0123456789ABCDEF") << QByteArray("0123456789ABCDEF") << 1 << 1;
        QTest::newRow("20 sent, 16 count")
            << QByteArray("0123456789ABCDEF") << QByteArray("0123456789ABCDEFGHIJ") << 1 << 1;
        QTest::newRow("UTF-8") << QByteArray("heslíčko") << QByteArray("heslíčko") << 2 << 2;
    }
    void verdict()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, sent);
        QFETCH(int, level);
        QFETCH(int, granted);
        SimLine line;
        // Reader and host get the same seed-7 table, so only the password decides the verdict.
        line.useCodeTable(randomTable(7));
        line->setPassword(stored.toStdString());
        line->setAccessLevel(uint8_t(level));
        QCOMPARE(logIn(sent.toStdString()), granted);
        QCOMPARE(int(line->grantedLevel()), granted);
        // The exchange: short command (3, 0), then the 24-byte login frame.
        const auto frames = line->receivedFrames();
        QCOMPARE(frames.size(), size_t(2));
        QCOMPARE(frames[1].size(), size_t(24));
        // Fixed header bytes of the login frame the reader received; any change to how logIn
        // builds that frame shows up here.
        QCOMPARE(frames[1][0], uint8_t(4));
        QCOMPARE(frames[1][5], uint8_t(17));
        QCOMPARE(frames[1][6], uint8_t(5));
    }

    void otherCodeTableIsRefused()
    {
        SimLine line;
        // The reader holds the seed-1 table and the host the seed-2 table. The password "abc" is
        // right, yet logIn returns 0.
        line->setCodeTable(randomTable(1));
        line->setPassword("abc");
        CODETABLE = randomTable(2);
        QCOMPARE(logIn("abc"), 0);
    }

    void loginNeedsAFreshChallenge()
    {
        SimLine line;
        // No challenge asked for.
        sendLoginBlock(UART_DEVID, {});
        TPOLE verdict{};
        QVERIFY(WAITFORMESSAGE(3, UART_DEVID, 200, verdict));
        QVERIFY(verdict[5] != 5);

        // A challenge serves one login only.
        const Frame key = challenge();
        QVERIFY(!key.empty());
        // The eight challenge bytes become KLIC, the key the block is encrypted under.
        std::copy(key.begin() + 7, key.begin() + 15, KLIC.begin());
        TLoginBlock block{};
        ENCRYPTHKX(KLIC.data(), block.data(), 8, 16, 160);
        sendLoginBlock(UART_DEVID, block);
        QVERIFY(WAITFORMESSAGE(3, UART_DEVID, 200, verdict));
        QCOMPARE(verdict[5], uint8_t(5));
        QCOMPARE(verdict[6], uint8_t(1));
        // The same block is sent again with no new challenge, and it is refused.
        sendLoginBlock(UART_DEVID, block);
        QVERIFY(WAITFORMESSAGE(3, UART_DEVID, 200, verdict));
        QVERIFY(verdict[5] != 5);
    }

    void configurationModeNeedsTheGuardBytes()
    {
        SimLine line;
        TPOLE packet{};
        packet[4] = 1;
        packet[5] = 1;
        packet[6] = 255;
        packet[9] = 1;
        // XOR with 1 flips the low bit, so this byte never equals the first guard byte, whatever
        // that byte's value.
        packet[10] = uint8_t(CONFIG_GUARD_BYTES[0] ^ 1);
        packet[11] = CONFIG_GUARD_BYTES[1];
        PREPARESTDPAKET(packet.data(), 7, 9);
        ZAPISFTPOLE(packet);
        TPOLE answer{};
        // A packet with a wrong guard byte gets no code-7 answer within 200 and leaves the reader
        // outside configuration mode.
        QVERIFY(!WAITFORCODE(7, UART_DEVID, 200, true, answer));
        QVERIFY(!line->inConfigurationMode());
        QCOMPARE(INITCONFIG(UART_DEVID), 0);
        QVERIFY(line->inConfigurationMode());
    }

    void factoryConfiguration()
    {
        SimLine line;
        line->setCodeTable(randomTable(3));
        line->setPassword("tajne");
        QCOMPARE(INITCONFIG(UART_DEVID), 0);
        // DEFAULTCONFIG is sent only after INITCONFIG has entered configuration mode.
        QCOMPARE(DEFAULTCONFIG(UART_DEVID), 0);
        QCOMPARE(line->flash(), ReaderSim::factoryFlash());
        // The table and the password are gone: an empty password under the zero table gets in.
        QCOMPARE(logIn(""), 1);
    }
};

QTEST_GUILESS_MAIN(LoginTest)
#include "tst_login.moc"
