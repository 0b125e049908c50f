// The data blocks loaded into the reader (LOADDEVICEDATA).

#include "ChipTestSupport.h"

#include "link/crypt.h"


namespace {

using platform::MsgDlgType;

template <size_t N>
Bytes bytesOf(const std::array<uint8_t, N> &a, size_t from = 0, size_t count = N)
{
    return Bytes(a.begin() + long(from), a.begin() + long(from + count));
}

} // namespace

class TestChipData : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChipWindowFixture> f;
    TKardimoPN512Form *form() const { return KardimoPN512Form; }
    Ui::TKardimoPN512Form *ui() const { return f->ui(); }

    // The reader acknowledges every data block as if it held these plain bytes.
    void acknowledgeLoadsOf(const Bytes &plain, int n)
    {
        const uint8_t sum = uint8_t(ReaderSim::checksum(plain.data(), plain.size()) + n);
        f->sim->setResponder([sum](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame[0] != 4 || frame[6] != 45)
                return std::nullopt;
            return std::vector<Frame>{ReaderSim::makeFrame(3, {45, 45, sum})};
        });
    }
    // A code table of the program's and the reader's that makes the keys count.
    void useCodeTable()
    {
        ReaderSim::CodeTable table;
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = uint8_t(i * 7 + 13);
        std::copy(table.begin(), table.end(), CODETABLE.begin());
        f->sim->setCodeTable(table);
    }

private slots:
    void init()
    {
        f = std::make_unique<ChipWindowFixture>();
        QVERIFY(f->started);
    }
    void cleanup()
    {
        f.reset();
        CODETABLE.fill(0);
    }

    // ---- Data blocks ----

    void plainLoadFrame()
    {
        form()->UrovenPristupu = 1;
        Bytes data(24);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i + 1);
        acknowledgeLoadsOf(data, 24);
        QVERIFY(form()->LOADDEVICEDATA(1, 5, 0, data.data(), 24));
        const auto frames = f->sim->receivedFrames();
        QCOMPARE(frames.size(), size_t(1));
        const Frame &frame = frames[0];
        QCOMPARE(frame.size(), size_t(35));
        QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{4, 1, 255, 35, 0, 28, 45, 5, 0, 0}));
        QCOMPARE(Bytes(frame.begin() + 10, frame.begin() + 34), data);
        QVERIFY(f->boxes().isEmpty());
    }

    void secondRecordHalfAtOffset32()
    {
        form()->UrovenPristupu = 1;
        Bytes data(32, 0);
        std::fill(data.begin(), data.begin() + 16, 0x42);
        acknowledgeLoadsOf(data, 32);
        QVERIFY(form()->LOADDEVICEDATA(1, 3, 32, data.data(), 32));
        const Frame frame = f->sim->receivedFrames().at(0);
        QCOMPARE(frame.size(), size_t(43));
        QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{4, 1, 255, 43, 0, 36, 45, 3, 0, 32}));
    }

    void encipheredLoadFrame()
    {
        useCodeTable();
        form()->UrovenPristupu = 2;
        for (size_t i = 0; i < 8; ++i)
            KLIC[i] = uint8_t(0xC0 + i);
        Bytes data(24);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(3 * i + 7);
        acknowledgeLoadsOf(data, 24);
        QVERIFY(form()->LOADDEVICEDATA(1, 1, 0, data.data(), 24));
        const Frame frame = f->sim->receivedFrames().at(0);
        QCOMPARE(frame.size(), size_t(43));
        QCOMPARE(Bytes(frame.begin(), frame.begin() + 10), (Bytes{4, 1, 255, 43, 0, 36, 45, 1, 2, 0}));
        Bytes salt(frame.begin() + 34, frame.begin() + 42);
        for (uint8_t b : salt)
            QVERIFY(b < 255);
        Bytes sent(frame.begin() + 10, frame.begin() + 34);
        QVERIFY(sent != data);
        // Enciphered with the login key first, then with the salt: undone in the reverse order.
        Bytes wrongOrder = sent;
        DECRYPTHKX(KLIC.data(), wrongOrder.data(), 8, 24, 72);
        DECRYPTHKX(salt.data(), wrongOrder.data(), 8, 24, 72);
        QVERIFY(wrongOrder != data);
        DECRYPTHKX(salt.data(), sent.data(), 8, 24, 72);
        DECRYPTHKX(KLIC.data(), sent.data(), 8, 24, 72);
        QCOMPARE(sent, data);
    }

    void saltBytesAreBelow255()
    {
        // A source of nothing but 0xFF bytes and zeros: every salt byte stays within 0..254.
        platform::setRandomBytesSource([n = 0](uint8_t *bytes, size_t count) mutable {
            for (size_t i = 0; i < count; ++i)
                bytes[i] = (n++ % 3) == 0 ? 0 : 0xFF;
        });
        form()->UrovenPristupu = 2;
        const Bytes data = {1, 2, 3};
        acknowledgeLoadsOf(data, 3);
        QVERIFY(form()->LOADDEVICEDATA(1, 6, 0, data.data(), 3));
        const Frame frame = f->sim->receivedFrames().at(0);
        QCOMPARE(frame.size(), size_t(22));
        for (size_t i = 13; i < 21; ++i)
            QVERIFY(frame[i] < 255);
    }

    void acknowledgementChecks_data()
    {
        QTest::addColumn<int>("mode"); // 0 none, 1 wrong code, 2 wrong checksum, 3 right
        QTest::addColumn<QString>("message");
        QTest::newRow("no acknowledgement") << 0 << QStringLiteral("Zařízení nepotvrdilo zápis pro 6");
        QTest::newRow("wrong code") << 1 << QStringLiteral("Zařízení odpovědělo chybně:44 mělo být:45");
        QTest::newRow("wrong checksum") << 2 << QStringLiteral("Chyba kontrolního součtu (je 8 má být 9)");
        QTest::newRow("sum plus length") << 3 << QString();
    }
    void acknowledgementChecks()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        f->sim->setResponder([mode](const Frame &frame) -> std::optional<std::vector<Frame>> {
            if (frame[0] != 4 || frame[6] != 45)
                return std::nullopt;
            if (mode == 0)
                return std::vector<Frame>{};
            if (mode == 1)
                return std::vector<Frame>{ReaderSim::makeFrame(3, {45, 44, 9})};
            return std::vector<Frame>{ReaderSim::makeFrame(3, {45, 45, uint8_t(mode == 2 ? 8 : 9)})};
        });
        form()->UrovenPristupu = 1;
        const Bytes data = {1, 2, 3};
        QCOMPARE(form()->LOADDEVICEDATA(1, 6, 0, data.data(), 3), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(f->boxes().isEmpty());
            return;
        }
        QCOMPARE(f->boxes().size(), 1);
        QCOMPARE(f->boxes()[0].text, message);
        QCOMPARE(f->boxes()[0].type, MsgDlgType::Error);
        QCOMPARE(f->boxes()[0].buttons, platform::MsgDlgButtons(platform::mbAbort));
    }
};

QTEST_MAIN(TestChipData)
#include "tst_chip_data.moc"
