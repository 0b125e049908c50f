/*
 * Checks KardimoPN512Image::ToRecord and FromRecord, which convert between a 1024-byte
 * configuration image and a TKardimoPN512 record. Images built from fixed seeds show that reading
 * and then writing returns every byte before FieldsEnd except the device ID. They also show that
 * FromRecord leaves the device ID byte and every byte from FieldsEnd on untouched. The other cases
 * pin the byte order of the multi-byte fields and how text fields are cut and padded with zeros.
 */
#include "app/configuration/KardimoPN512Record.h"

#include <QRandomGenerator>
#include <QtTest>
#include <array>

namespace {

using Image = std::array<uint8_t, 1024>;

// A random image whose text fields end in zeros, as the program writes them.
Image randomImage(quint32 seed)
{
    // A seeded generator makes each data row build the same image on every run.
    QRandomGenerator random(seed);
    Image image{};
    // Only the first Size bytes get random values; the rest keep the zeros from the value
    // initialisation above.
    for (int i = 0; i < KardimoPN512Image::Size; ++i)
        image[size_t(i)] = uint8_t(random.bounded(256));
    auto text = [&](int offset, int size) {
        // The length runs from 0 to size inclusive, so both an empty field and a full one with no
        // closing zero can occur.
        const int length = int(random.bounded(size + 1));
        for (int i = 0; i < size; ++i)
            image[size_t(offset + i)] = i < length ? uint8_t(1 + random.bounded(255)) : 0;
    };
    text(KardimoPN512Image::PasswordOffset, KardimoPN512Image::PasswordSize);
    text(KardimoPN512Image::DescriptionOffset, KardimoPN512Image::DescriptionSize);
    return image;
}

} // namespace

class TestConfigImage : public QObject
{
    Q_OBJECT

private slots:
    // Eight rows, seeds 1 to 8, each a different random image.
    void imageAndRecordMirrorEachOther_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }

    void imageAndRecordMirrorEachOther()
    {
        QFETCH(quint32, seed);
        const Image image = randomImage(seed);
        TKardimoPN512 record;
        // ToRecord hands back the device ID as its result, read from byte 256 as an unsigned byte,
        // so it lies in 0 to 255.
        const int32_t deviceId = KardimoPN512Image::ToRecord(image.data(), record);
        QCOMPARE(deviceId, int32_t(image[256]));

        Image written;
        // 0xA5 marks every byte that FromRecord leaves alone.
        written.fill(0xA5);
        KardimoPN512Image::FromRecord(record, written.data());
        // The device ID travels through the return value, not the record, so its byte is left out
        // here and checked on its own below.
        for (int i = 0; i < KardimoPN512Image::FieldsEnd; ++i)
            if (i != KardimoPN512Image::DeviceIdOffset)
                QCOMPARE(written[size_t(i)], image[size_t(i)]);
        // Neither the device ID nor the bytes behind the fields are written.
        QCOMPARE(written[256], uint8_t(0xA5));
        for (int i = KardimoPN512Image::FieldsEnd; i < 1024; ++i)
            QCOMPARE(written[size_t(i)], uint8_t(0xA5));
    }

    void multiByteFields()
    {
        Image image{};
        image[260] = 0x34; // relay time, little-endian
        image[261] = 0x12;
        image[318] = 0x01; // application number, big-endian
        image[319] = 0x02;
        image[320] = 0x03;
        image[390] = 0xFF; // user number, little-endian
        image[391] = 0xFF;
        image[273] = 0xFF; // byte order is signed
        // Device entries come in ID and command pairs from byte 440: device 8's command sits at
        // 440 + 2 × 7 + 1 = 455.
        image[440] = 7;    // device 1
        image[441] = 9;    // command of device 1
        image[455] = 4;    // command of device 8
        TKardimoPN512 record;
        KardimoPN512Image::ToRecord(image.data(), record);
        // Bytes 0x34, 0x12 read low byte first give 0x1234, and 01 02 03 read high byte first give
        // 0x010203.
        QCOMPARE(record.CasRele, 0x1234);
        QCOMPARE(record.DesfireAppID, 0x010203);
        // 0xFF 0xFF reads as 65535, so O_Cislo is taken unsigned, while Usporadani turns 0xFF into
        // -1.
        QCOMPARE(record.O_Cislo, 65535);
        QCOMPARE(record.Usporadani[0], int8_t(-1));
        QCOMPARE(record.ZarizeniID[0], uint8_t(7));
        QCOMPARE(record.ZarizeniPrikaz[0], uint8_t(9));
        QCOMPARE(record.ZarizeniPrikaz[7], uint8_t(4));
    }

    void textFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("readBack");
        // Offset 392 with size 16 is the password field and offset 408 with size 32 is the
        // description, as textFields selects them.
        QTest::newRow("short password") << QByteArray("abc") << 392 << 16 << QByteArray("abc");
        QTest::newRow("16-byte password, no zero")
            << QByteArray("0123456789ABCDEF") << 392 << 16 << QByteArray("0123456789ABCDEF");
        QTest::newRow("long password is cut")
            << QByteArray("0123456789ABCDEFGHIJ") << 392 << 16 << QByteArray("0123456789ABCDEF");
        QTest::newRow("32-byte description") << QByteArray(32, 'd') << 408 << 32 << QByteArray(32, 'd');
        QTest::newRow("long description is cut") << QByteArray(40, 'd') << 408 << 32 << QByteArray(32, 'd');
        QTest::newRow("empty") << QByteArray() << 408 << 32 << QByteArray();
    }

    void textFields()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(QByteArray, readBack);
        TKardimoPN512 record;
        (offset == 392 ? record.Heslo : record.Popis) = text;
        Image image;
        // 0xEE shows whether FromRecord pads the rest of a field with zeros.
        image.fill(0xEE);
        KardimoPN512Image::FromRecord(record, image.data());
        for (int i = 0; i < size; ++i)
            QCOMPARE(image[size_t(offset + i)], i < readBack.size() ? uint8_t(readBack[i]) : uint8_t(0));
        TKardimoPN512 back;
        KardimoPN512Image::ToRecord(image.data(), back);
        // A field filled to its full size has no closing zero, so ToRecord must stop at the
        // field's size to read it back.
        QCOMPARE(offset == 392 ? back.Heslo : back.Popis, readBack);
    }
};

QTEST_MAIN(TestConfigImage)
#include "tst_config_image.moc"
