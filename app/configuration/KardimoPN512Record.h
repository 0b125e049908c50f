#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// The reader's configuration as the configurator holds it, and its 480-byte FLASH image.
//
// Integer fields keep whatever the image held (one byte unless noted); the check of the controls decides the
// ranges that reach the reader. Heslo and Popis hold the bytes of their UTF-8 text as they stand in the
// image (a cut at the field's size may split a character).
struct TKardimoPN512
{
    std::array<uint8_t, 256> CodeTable{};
    int32_t Oznamovat = 0;
    int32_t TypOznameni = 0;
    int32_t ZpravaZJednotky = 0;
    int32_t CasRele = 0; // tenths of a second, two bytes
    int32_t PristupZamku = 0;
    int32_t Hlasitost = 0;
    int32_t AutoBeep = 0;
    int32_t ZmenaDelky = 0;
    int32_t Nahrada = 0;
    int32_t Sifrovani = 0;
    int32_t SifrovaneOtevreni = 0;
    int32_t DefaultLED = 0;
    int32_t sndAutoOpen = 0;
    int32_t sndOpen = 0;
    int32_t sndDenied = 0;
    std::array<int8_t, 8> Usporadani{};
    std::array<uint8_t, 4> Priznaky{};
    std::array<uint8_t, 16> ZpravaOtevreni{};
    std::array<uint8_t, 16> ZpravaZavreni{};
    int32_t CardAddress = 0;
    int32_t DesfireAppID = 0; // three bytes, big-endian in the image
    int32_t DesfireFileNo = 0;
    int32_t AuthenticationScheme = 0;
    int32_t AuthenticationKey = 0;
    int32_t KeyNo = 0;
    int32_t DelkaDat = 0;
    std::array<uint8_t, 24> CardKey{};
    std::array<uint8_t, 24> PevnaCast{};
    std::array<uint8_t, 15> Povoleni{}; // permission n (1..120): bit (n-1) mod 8 of byte (n-1) div 8
    uint8_t Rezerva = 0;
    int32_t O_Cislo = 0;                     // two bytes
    QByteArray Heslo;                        // at most 16 bytes in the image
    QByteArray Popis;                        // at most 32 bytes in the image
    std::array<uint8_t, 8> ZarizeniID{};     // device k = 1..8 at index k-1
    std::array<uint8_t, 8> ZarizeniPrikaz{}; // device k = 1..8 at index k-1
    int32_t OpenByteID = 0;
    int32_t OpenByteValue = 0;
    std::array<uint8_t, 3> ZmenaLED{};

    bool operator==(const TKardimoPN512 &) const = default;
};
using PKardimoPN512 = TKardimoPN512 *;

namespace KardimoPN512Image {

constexpr int Size = 480;
constexpr int BlockSize = 32;
constexpr int DeviceIdOffset = 256;
constexpr int PasswordOffset = 392;
constexpr int PasswordSize = 16;
constexpr int DescriptionOffset = 408;
constexpr int DescriptionSize = 32;
constexpr int FlagsOffset = 281;
constexpr int ReserveOffset = 389;
constexpr int FieldsEnd = 461; // bytes 461..479 carry no field

// How many of the first size bytes of a UTF-8 text hold whole characters: size, or less when byte size
// continues a character that starts before it.
qsizetype WholeCharacters(const QByteArray &text, qsizetype size);

// Fills every field of the record from the image; returns the device ID (image byte 256).
int32_t ToRecord(const uint8_t *image, TKardimoPN512 &record);
// Writes image bytes 0..255 and 257..460 from the record; byte 256 and bytes 461..479 are not touched.
void FromRecord(const TKardimoPN512 &record, uint8_t *image);

} // namespace KardimoPN512Image
