/*
 * Checks the random-byte source. The system generator should give bytes that vary. A source
 * installed with setRandomBytesSource replaces it until cleanup resets it. RandomBelow must stay
 * under its bound and draw again when a draw falls in the uneven tail.
 */
#include "platform/RandomBytes.h"

#include <QTest>
#include <array>
#include <set>

using namespace platform;

class TestRandomBytes : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test slot and installs an empty source, so a source set by one test never
    // reaches the next.
    void cleanup() { setRandomBytesSource({}); }

    void systemGeneratorFillsEveryByte()
    {
        // 64 bytes all equal from a real generator is practically impossible.
        std::array<uint8_t, 64> a{}, b{};
        RandomBytes(a.data(), a.size());
        RandomBytes(b.data(), b.size());
        QVERIFY(a != b);
        // More than 16 distinct values among 64 bytes rules out a generator that fills with a
        // short repeating pattern.
        QVERIFY(std::set<uint8_t>(a.begin(), a.end()).size() > 16);
    }

    void replacedSourceIsUsed()
    {
        setRandomBytesSource([](uint8_t *data, size_t count) {
            for (size_t i = 0; i < count; ++i)
                data[i] = uint8_t(i + 1);
        });
        std::array<uint8_t, 4> bytes{};
        RandomBytes(bytes.data(), bytes.size());
        QCOMPARE(bytes, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    }

    void boundedValuesStayBelowTheBound()
    {
        std::set<uint32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const uint32_t v = RandomBelow(255);
            QVERIFY(v < 255);
            seen.insert(v);
        }
        // 2000 draws over 255 possible values should reach more than 200 of them. This catches a
        // bound that cuts the range short.
        QVERIFY(seen.size() > 200);
        QCOMPARE(RandomBelow(1), 0u);
    }

    void boundedValueRejectsTheUnevenTail()
    {
        // The first draw lies in the tail that would favour small values and must be drawn again.
        int call = 0;
        // The source gives all 0xFF bytes on its first call and all zeros after. The result 0
        // together with two calls shows that the first draw was thrown away and exactly one more
        // was taken.
        setRandomBytesSource([&](uint8_t *data, size_t count) {
            for (size_t i = 0; i < count; ++i)
                data[i] = call == 0 ? 0xFF : 0x00;
            ++call;
        });
        QCOMPARE(RandomBelow(255), 0u);
        QCOMPARE(call, 2);
    }
};

QTEST_MAIN(TestRandomBytes)
#include "tst_randombytes.moc"
