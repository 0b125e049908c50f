/*
 * Converts between the reader's 480-byte FLASH image and the TKardimoPN512 record in both
 * directions. ToRecord and FromRecord walk the same layout: one-byte integers through the
 * member-pointer table, fixed arrays copied whole at fixed offsets, multi-byte integers joined or
 * split byte by byte, and two zero-padded text fields. The device ID at byte 256 is returned by
 * ToRecord rather than kept in the record.
 */
#include "app/configuration/KardimoPN512Record.h"

#include <algorithm>
#include <cstring>

namespace KardimoPN512Image {

namespace {

// The one-byte integer fields at 257..272 apart from the two-byte relay time at 260.
struct ByteField
{
    int offset;
    // ToRecord widens the byte to int32; FromRecord keeps only the low 8 bits, so 300 is stored as
    // 44.
    int32_t TKardimoPN512::*field;
};

// One table drives both directions, so an entry added here is read and written alike.
constexpr ByteField byteFields[] = {
    {257, &TKardimoPN512::Oznamovat},
    {258, &TKardimoPN512::TypOznameni},
    {259, &TKardimoPN512::ZpravaZJednotky},
    {262, &TKardimoPN512::PristupZamku},
    {263, &TKardimoPN512::Hlasitost},
    {264, &TKardimoPN512::AutoBeep},
    {265, &TKardimoPN512::ZmenaDelky},
    {266, &TKardimoPN512::Nahrada},
    {267, &TKardimoPN512::Sifrovani},
    {268, &TKardimoPN512::SifrovaneOtevreni},
    {269, &TKardimoPN512::DefaultLED},
    {270, &TKardimoPN512::sndAutoOpen},
    {271, &TKardimoPN512::sndOpen},
    {272, &TKardimoPN512::sndDenied},
    {317, &TKardimoPN512::CardAddress},
    {321, &TKardimoPN512::DesfireFileNo},
    {322, &TKardimoPN512::AuthenticationScheme},
    {323, &TKardimoPN512::AuthenticationKey},
    {324, &TKardimoPN512::KeyNo},
    {325, &TKardimoPN512::DelkaDat},
    {456, &TKardimoPN512::OpenByteID},
    {457, &TKardimoPN512::OpenByteValue},
};

template <typename Array> void load(Array &array, const uint8_t *image, int offset)
{
    // The array's declared size fixes the field's span: Usporadani's 8 bytes fill 273..280, ending
    // just before FlagsOffset 281.
    std::memcpy(array.data(), image + offset, array.size());
}

template <typename Array> void store(const Array &array, uint8_t *image, int offset)
{
    std::memcpy(image + offset, array.data(), array.size());
}

// Bytes up to the first zero or the field's size, whichever comes first.
QByteArray loadText(const uint8_t *image, int offset, int size)
{
    const uint8_t *begin = image + offset;
    // With no zero inside the field, the whole field is the text: 16 nonzero password bytes give a
    // 16-byte text.
    const uint8_t *end = std::find(begin, begin + size, uint8_t(0));
    return QByteArray(reinterpret_cast<const char *>(begin), end - begin);
}

// The text's bytes, cut at the field's size, zero-padded.
void storeText(const QByteArray &text, uint8_t *image, int offset, int size)
{
    // Clearing first leaves no bytes of a longer earlier text; a text of exactly size bytes gets
    // no terminator, which loadText reads back whole.
    std::memset(image + offset, 0, size_t(size));
    std::memcpy(image + offset, text.constData(), size_t(std::min<qsizetype>(text.size(), size)));
}

} // namespace

qsizetype WholeCharacters(const QByteArray &text, qsizetype size)
{
    if (text.size() <= size)
        return text.size();
    // UTF-8 continuation bytes have the form 10xxxxxx.
    const auto continues = [&text](qsizetype i) { return (uint8_t(text[i]) & 0xC0) == 0x80; };
    qsizetype end = size;
    // Example: "aé" is 61 C3 A9; with size 2, byte 2 (A9) continues, so end drops to 1, where C3
    // starts a character, giving 1.
    while (end > 0 && continues(end))
        --end;
    return end;
}

int32_t ToRecord(const uint8_t *image, TKardimoPN512 &record)
{
    for (const ByteField &byte : byteFields)
        record.*byte.field = image[byte.offset];
    // Little-endian: bytes 0x2C and 0x01 give 300.
    record.CasRele = image[260] | (image[261] << 8);
    load(record.Usporadani, image, 273);
    load(record.Priznaky, image, FlagsOffset);
    load(record.ZpravaOtevreni, image, 285);
    load(record.ZpravaZavreni, image, 301);
    // Three bytes, high byte first: 01 02 03 gives 0x010203.
    record.DesfireAppID = (image[318] << 16) | (image[319] << 8) | image[320];
    load(record.CardKey, image, 326);
    load(record.PevnaCast, image, 350);
    load(record.Povoleni, image, 374);
    record.Rezerva = image[ReserveOffset];
    record.O_Cislo = image[390] | (image[391] << 8);
    record.Heslo = loadText(image, PasswordOffset, PasswordSize);
    record.Popis = loadText(image, DescriptionOffset, DescriptionSize);
    // Each device k has its ID and command side by side, so the pairs fill bytes 440..455.
    for (int k = 0; k < 8; ++k) {
        record.ZarizeniID[size_t(k)] = image[440 + 2 * k];
        record.ZarizeniPrikaz[size_t(k)] = image[441 + 2 * k];
    }
    load(record.ZmenaLED, image, 458);
    load(record.CodeTable, image, 0);
    return image[DeviceIdOffset];
}

void FromRecord(const TKardimoPN512 &record, uint8_t *image)
{
    for (const ByteField &byte : byteFields)
        image[byte.offset] = uint8_t(record.*byte.field);
    // Only the low 16 bits of CasRele reach the image.
    image[260] = uint8_t(record.CasRele);
    image[261] = uint8_t(record.CasRele >> 8);
    store(record.Usporadani, image, 273);
    store(record.Priznaky, image, FlagsOffset);
    store(record.ZpravaOtevreni, image, 285);
    store(record.ZpravaZavreni, image, 301);
    image[318] = uint8_t(record.DesfireAppID >> 16);
    image[319] = uint8_t(record.DesfireAppID >> 8);
    image[320] = uint8_t(record.DesfireAppID);
    store(record.CardKey, image, 326);
    store(record.PevnaCast, image, 350);
    store(record.Povoleni, image, 374);
    image[ReserveOffset] = record.Rezerva;
    image[390] = uint8_t(record.O_Cislo);
    image[391] = uint8_t(record.O_Cislo >> 8);
    storeText(record.Heslo, image, PasswordOffset, PasswordSize);
    storeText(record.Popis, image, DescriptionOffset, DescriptionSize);
    for (int k = 0; k < 8; ++k) {
        image[440 + 2 * k] = record.ZarizeniID[size_t(k)];
        image[441 + 2 * k] = record.ZarizeniPrikaz[size_t(k)];
    }
    store(record.ZmenaLED, image, 458);
    store(record.CodeTable, image, 0);
}

} // namespace KardimoPN512Image
