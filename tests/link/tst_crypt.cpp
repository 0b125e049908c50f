// The HKX cipher: byte helpers, known answers worked out from the algorithm, round trips and the odd case.

#include "link/crypt.h"

#include <QtTest>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

QByteArray hex(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex(' ').toUpper();
}

void setTable(uint8_t (*entry)(int))
{
    for (int k = 0; k < 256; ++k)
        CODETABLE[size_t(k)] = entry(k);
}

uint8_t identity(int k)
{
    return uint8_t(k);
}
uint8_t affine(int k)
{
    return uint8_t(167 * k + 13);
} // a permutation of 0..255
uint8_t zero(int)
{
    return 0;
}

Bytes encrypted(Bytes key, Bytes data, int32_t steps)
{
    const Bytes keyBefore = key;
    ENCRYPTHKX(key.data(), data.data(), int32_t(key.size()), int32_t(data.size()), steps);
    if (key != keyBefore)
        qFatal("the key changed");
    return data;
}

Bytes decrypted(Bytes key, Bytes data, int32_t steps)
{
    DECRYPTHKX(key.data(), data.data(), int32_t(key.size()), int32_t(data.size()), steps);
    return data;
}

Bytes sequence(size_t count, int factor)
{
    Bytes bytes(count);
    for (size_t k = 0; k < count; ++k)
        bytes[k] = uint8_t(k * size_t(factor));
    return bytes;
}

const Bytes KEY8 = {0xFE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

} // namespace

class CryptTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CODETABLE.fill(0); }

    void byteHelpers()
    {
        QCOMPARE(ROLBYTE(0x81, 1), uint8_t(0x03));
        QCOMPARE(ROLBYTE(0x81, 9), uint8_t(0x03)); // counts modulo 8
        QCOMPARE(ROLBYTE(0x81, 8), uint8_t(0x81));
        QCOMPARE(ROLBYTE(0x12, 4), uint8_t(0x21));
        QCOMPARE(RORBYTE(0x03, 1), uint8_t(0x81));
        QCOMPARE(RORBYTE(0x01, 15), uint8_t(0x02));
        QCOMPARE(SWAPBITS(0x01, 0, 7), uint8_t(0x80));
        QCOMPARE(SWAPBITS(0x81, 0, 7), uint8_t(0x81));
        QCOMPARE(SWAPBITS(0x04, 2, 2), uint8_t(0x04));
        QCOMPARE(SWAPBITS(0x04, 10, 3), uint8_t(0x08)); // bit 10 is bit 2
        for (uint32_t n = 0; n < 16; ++n)
            QCOMPARE(RORBYTE(ROLBYTE(0xA7, n), n), uint8_t(0xA7));
    }

    void zeroStepsChangeNothing()
    {
        setTable(affine);
        QCOMPARE(encrypted(KEY8, sequence(16, 1), 0), sequence(16, 1));
        QCOMPARE(decrypted(KEY8, sequence(16, 1), 0), sequence(16, 1));
    }

    void firstStepTouchesOnlyByteZero()
    {
        setTable(affine);
        const Bytes data = sequence(16, 5);
        const Bytes one = encrypted(KEY8, data, 1);
        Bytes expected = data;
        expected[0] = CODETABLE[KEY8[0]] ^ CODETABLE[CODETABLE[0]] ^ data[0];
        QCOMPARE(hex(one), hex(expected));
        // The second step mixes byte 1 with the feedback CT[1] and transforms byte 0.
        const Bytes two = encrypted(KEY8, data, 2);
        QCOMPARE(two[1], uint8_t(CODETABLE[KEY8[1]] ^ CODETABLE[CODETABLE[1]] ^ data[1]));
        QVERIFY(std::equal(two.begin() + 2, two.end(), data.begin() + 2));
    }

    // Known answers. The first is traced by hand (identity table, key 01 02, data 10 20 30, 3 steps):
    //   step 0: c = K[0] = 01, x = CT[01] ^ CT[CT[0]=00] ^ 10 = 11; D[0] = 11; first step: b = CT[1] = 01.
    //   step 1: c = K[1] = 02, x = 02 ^ CT[01] ^ 20 = 23; D[1] = 23; e = D[0] = 11, x & 15 = 3:
    //           b = e ^ a = 11 ^ 1 = 10; D[0] = 10.
    //   step 2: c = K[0] = 01, x = 01 ^ CT[10] ^ 30 = 21; D[2] = 21; e = D[1] = 23, x & 15 = 1:
    //           b = e ^ CT[21] = 02; D[1] = 02.
    // The others were worked out with an independent transcription of the algorithm; the 32-byte one
    // meets all sixteen operations, operation 8 among them with key bytes FE and FF (table end read as 0).
    void knownAnswers_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QByteArray>("cipher");
        auto bytes = [](const Bytes &b) {
            return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
        };
        QTest::newRow("hand, one pass") << 0 << QByteArray("\x01\x02") << QByteArray("\x10\x20\x30") << 3
                                        << QByteArray("10 02 21");
        QTest::newRow("hand, two passes")
            << 0 << QByteArray("\x01\x02") << QByteArray("\x10\x20\x30") << 6 << QByteArray("51 50 11");
        QTest::newRow("16 bytes, 48 steps") << 1 << bytes(KEY8) << bytes(sequence(16, 1)) << 48
                                            << QByteArray("02 11 A5 9C 59 78 D3 9A 1C BF 5F FE 63 17 D8 F1");
        QTest::newRow("32 bytes, 96 steps")
            << 1 << bytes(KEY8) << bytes(sequence(32, 3)) << 96
            << QByteArray("37 0C 34 EA EE E1 74 56 32 F0 BF 3A 35 D1 1B 52 58 18 73 DF A6 D8 56 B1 4B BC 5A FC 4B "
                          "2D 1D 97");
        QTest::newRow("zero table") << 2 << bytes(KEY8) << bytes(sequence(16, 1)) << 48
                                    << QByteArray("00 0D 10 0B 20 47 C0 0E 20 09 09 03 0C 0C 0E 0F");
    }
    void knownAnswers()
    {
        QFETCH(int, table);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(int, steps);
        QFETCH(QByteArray, cipher);
        setTable(table == 0 ? identity : table == 1 ? affine : zero);
        const Bytes k(key.begin(), key.end());
        const Bytes p(plain.begin(), plain.end());
        const Bytes c = encrypted(k, p, steps);
        QCOMPARE(hex(c), cipher);
        QCOMPARE(hex(decrypted(k, c, steps)), hex(p));
    }

    void roundTrips_data()
    {
        QTest::addColumn<int>("length");
        for (int length : {16, 24, 32, 48})
            QTest::addRow("%d bytes", length) << length;
    }
    void roundTrips()
    {
        QFETCH(int, length);
        std::mt19937 random(uint32_t(length) * 7919u);
        auto byte = [&] { return uint8_t(random() & 255); };
        for (int round = 0; round < 200; ++round) {
            for (uint8_t &entry : CODETABLE)
                entry = byte();
            Bytes key(8);
            Bytes data(static_cast<size_t>(length));
            for (uint8_t &b : key)
                b = byte();
            for (uint8_t &b : data)
                b = byte();
            const Bytes cipher = encrypted(key, data, 3 * length);
            QCOMPARE(hex(decrypted(key, cipher, 3 * length)), hex(data));
        }
    }

    // Fifteen bytes: the middle byte (7) is its own mirror. Here a step at position 7 meets operation 4,
    // so the two bytes change places and decryption cannot restore the block.
    void oddLengthMiddleByte()
    {
        setTable(affine);
        const Bytes key = {0x21, 0xA9, 0x9A, 0x01, 0xAD, 0x21, 0x9E, 0xB5};
        const Bytes plain = {0x9C, 0xF6, 0xA1, 0x5E, 0xF6, 0xF1, 0x5A, 0x1D, 0x83, 0x0B, 0xB7, 0xCE, 0x09, 0xD6, 0xBB};
        const Bytes cipher = encrypted(key, plain, 45);
        QCOMPARE(hex(cipher), QByteArray("0C B9 8A 41 6C 8C 4B 73 03 7A 86 10 4A E7 D1"));
        QCOMPARE(hex(decrypted(key, cipher, 45)), QByteArray("DC 33 D5 A1 BB 0D 89 86 83 4A B7 CE 09 D6 BB"));
    }

    void callerTableVariantsMatch()
    {
        std::array<uint8_t, 256> own{};
        for (int k = 0; k < 256; ++k)
            own[size_t(k)] = affine(k);
        Bytes data = sequence(32, 3);
        encryptHkx(own, KEY8.data(), data.data(), 8, 32, 96);
        QCOMPARE(hex(data).left(11), QByteArray("37 0C 34 EA"));
        QCOMPARE(CODETABLE[5], uint8_t(0)); // the global table is not involved
        decryptHkx(own, KEY8.data(), data.data(), 8, 32, 96);
        QCOMPARE(data, sequence(32, 3));
    }

    void globalsStartZero()
    {
        for (uint8_t b : KLIC)
            QCOMPARE(b, uint8_t(0));
    }
};

QTEST_GUILESS_MAIN(CryptTest)
#include "tst_crypt.moc"
