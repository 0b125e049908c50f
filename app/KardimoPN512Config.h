#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// The reader's configuration as the main window holds it; the 480-byte FLASH image mirrors it.
// "Integer" fields keep their value in a 32-bit signed integer; the image holds their low byte(s).
struct TKardimoPN512
{
    std::array<uint8_t, 256> CodeTable{};
    int32_t Oznamovat = 0;
    int32_t TypOznameni = 0;
    int32_t ZpravaZJednotky = 0;
    int32_t CasRele = 0; // tenths of a second
    int32_t PristupZamku = 0;
    int32_t Hlasitost = 0;
    int32_t AutoBeep = 0; // hundredths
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
    int32_t DesfireAppID = 0;
    int32_t DesfireFileNo = 0;
    int32_t AuthenticationScheme = 0;
    int32_t AuthenticationKey = 0;
    int32_t KeyNo = 0;
    int32_t DelkaDat = 0;
    std::array<uint8_t, 24> CardKey{};
    std::array<uint8_t, 24> PevnaCast{};
    std::array<uint8_t, 15> Povoleni{};
    uint8_t Rezerva = 0;
    int32_t O_Cislo = 0;
    // Text fields hold the UTF-8 bytes as the image stores them (a cut may split a character).
    QByteArray Heslo;
    QByteArray Popis;
    std::array<uint8_t, 8> ZarizeniID{};
    std::array<uint8_t, 8> ZarizeniPrikaz{};
    int32_t OpenByteID = 0;
    int32_t OpenByteValue = 0;
    std::array<uint8_t, 3> ZmenaLED{};

    bool operator==(const TKardimoPN512 &) const = default;
};
using PKardimoPN512 = TKardimoPN512 *;

// The 48-byte access record written to a chip.
using TZaznamCipu = std::array<uint8_t, 48>;
// The 15-byte chip-parameter block.
using TParametryCipu = std::array<uint8_t, 15>;
