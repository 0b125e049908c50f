// Reader commands: the commands that fit in one request frame (configuration mode, factory configuration,
// device type and version, the device probe) and the short command with its acknowledgement; the tables
// of the bus's device types.
#include "link/hardware.h"
#include "link/hardware_internal.h"
#include "link/protocol.h"

#include <initializer_list>

// The default is a callable that does nothing, so the link can raise message boxes before the
// program installs its own; tellUser still checks for an empty function, since the program may
// assign one.
std::function<void(TLinkMessageType, const std::string &)> MessageBoxHook = [](auto, const auto &) {};

using namespace hardware_internal;

namespace {

// How long a configuration answer is awaited before the request goes again.
constexpr uint32_t CONFIG_ANSWER_MS = 200;

} // namespace

// Indexed by the bus device-type code, so the order is the code: entry 57 is the PN512 reader's
// identifier, matching KARDIMO_PN512_DEVICE_TYPE. A std::array needs exactly DEVICE_TYPE_COUNT
// initialisers or fewer; a shorter list would leave empty strings at the end. Entries must stay
// aligned one for one with NAZVYZARIZENIPOLE.
const std::array<std::string, DEVICE_TYPE_COUNT> DEVTYPEPOLE = {"0",
                                                                "dtSpinac1",
                                                                "dtSpinac2",
                                                                "dtSpinac4",
                                                                "dtSpinac8",
                                                                "dtStmivac",
                                                                "dtZaluzie",
                                                                "dtTlacitko2",
                                                                "dtTlacitko4",
                                                                "dtTlacitko6",
                                                                "dtCtecka125",
                                                                "dtCteckaMifare",
                                                                "dtKlavesnice",
                                                                "dtDisplej",
                                                                "dtDisplejLCD",
                                                                "dtPanelDvere",
                                                                "dtPanelDvereVideo",
                                                                "dtZvonek",
                                                                "dtRegulator",
                                                                "dtRegulatorPodlaha",
                                                                "dtTermostat",
                                                                "dtTeplomer",
                                                                "dtVlhkomer",
                                                                "dtDetektorPohybu",
                                                                "dtDetektorKoure",
                                                                "dtDetektorPlynu",
                                                                "dtDetektorVody",
                                                                "dtDetektorOken",
                                                                "dtSiren",
                                                                "dtZamek",
                                                                "dtElektromer",
                                                                "dtVodomer",
                                                                "dtPlynomer",
                                                                "dtRozhraniRS232",
                                                                "dtRozhraniRS485",
                                                                "dtRozhraniUSB",
                                                                "dtRozhraniEthernet",
                                                                "dtRozhraniGSM",
                                                                "dtRozhraniWiegand",
                                                                "dtRozhraniDALI",
                                                                "dtVstupy8",
                                                                "dtVstupy16",
                                                                "dtVystupy8",
                                                                "dtVystupy16",
                                                                "dtAnalogVstupy",
                                                                "dtAnalogVystupy",
                                                                "dtMeteostanice",
                                                                "dtCasovac",
                                                                "dtHodiny",
                                                                "dtZdroj",
                                                                "dtOpakovac",
                                                                "dtKoncentrator",
                                                                "dtCtecka13",
                                                                "dtCteckaBluetooth",
                                                                "dtCteckaIButton",
                                                                "dtCteckaOtisku",
                                                                "dtKardimo125",
                                                                "dtKardimoPN512",
                                                                "dtKardimoPanel",
                                                                "dtDochazka",
                                                                "dtParkovani",
                                                                "dtServis"};

// The user-facing names, indexed by the same device-type code as DEVTYPEPOLE and in the same
// order. NAZEVZARIZENI reads this table, while the wrong-type message of VENKORDEVICEEXISTS shows
// the identifier table instead.
const std::array<std::string, DEVICE_TYPE_COUNT> NAZVYZARIZENIPOLE = {"Neznámý",
                                                                      "Spínač 1×",
                                                                      "Spínač 2×",
                                                                      "Spínač 4×",
                                                                      "Spínač 8×",
                                                                      "Stmívač",
                                                                      "Žaluzie",
                                                                      "Tlačítko 2×",
                                                                      "Tlačítko 4×",
                                                                      "Tlačítko 6×",
                                                                      "Čtečka 125 kHz",
                                                                      "Čtečka MIFARE",
                                                                      "Klávesnice",
                                                                      "Displej",
                                                                      "Displej LCD",
                                                                      "Dveřní panel",
                                                                      "Dveřní panel s videem",
                                                                      "Zvonek",
                                                                      "Regulátor",
                                                                      "Regulátor podlahy",
                                                                      "Termostat",
                                                                      "Teploměr",
                                                                      "Vlhkoměr",
                                                                      "Detektor pohybu",
                                                                      "Detektor kouře",
                                                                      "Detektor plynu",
                                                                      "Detektor vody",
                                                                      "Detektor oken",
                                                                      "Siréna",
                                                                      "Zámek",
                                                                      "Elektroměr",
                                                                      "Vodoměr",
                                                                      "Plynoměr",
                                                                      "Rozhraní RS232",
                                                                      "Rozhraní RS485",
                                                                      "Rozhraní USB",
                                                                      "Rozhraní Ethernet",
                                                                      "Rozhraní GSM",
                                                                      "Rozhraní Wiegand",
                                                                      "Rozhraní DALI",
                                                                      "Vstupy 8×",
                                                                      "Vstupy 16×",
                                                                      "Výstupy 8×",
                                                                      "Výstupy 16×",
                                                                      "Analogové vstupy",
                                                                      "Analogové výstupy",
                                                                      "Meteostanice",
                                                                      "Časovač",
                                                                      "Hodiny",
                                                                      "Zdroj",
                                                                      "Opakovač",
                                                                      "Koncentrátor",
                                                                      "Čtečka 13,56 MHz",
                                                                      "Čtečka Bluetooth",
                                                                      "Čtečka iButton",
                                                                      "Čtečka otisků",
                                                                      "Kardimo 125",
                                                                      "Kardimo PN512",
                                                                      "Kardimo panel",
                                                                      "Docházkový terminál",
                                                                      "Parkovací terminál",
                                                                      "Servisní modul"};

namespace {

// Builds upper-case hexadecimal from the lowest nibble upward, padding with zeros to at least four
// digits. Longer values keep every digit: 300 (0x12C) gives "012C", 70000 gives "11170". A
// negative value is taken as its 32-bit pattern, so -2 gives "FFFFFFFE".
std::string hex4(int32_t value)
{
    // Indexed by a nibble 0..15, so the mask below can never run past the table.
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    uint32_t v = uint32_t(value);
    std::string text;
    do {
        text.insert(text.begin(), DIGITS[v & 15]);
        v >>= 4;
    } while (v != 0 || text.size() < 4);
    return text;
}

// A configuration request [1, address, 255, L, 0, command, arguments..., checksum] in a packet.
TPOLE configurationRequest(int32_t address, uint8_t command, std::initializer_list<uint8_t> arguments = {})
{
    // Zero-initialised so that bytes the caller does not set hold no leftovers. Frame bytes start
    // at packet index 4; index 7 (the length) and the checksum are left for PREPARESTDPAKET.
    TPOLE packet{};
    packet[4] = protocol::ConfigurationRequestType;
    // Only the low byte of the address goes on the bus; addresses above 255 wrap.
    packet[5] = uint8_t(address);
    packet[6] = protocol::PcAddress;
    packet[8] = 0;
    packet[9] = command;
    int32_t at = 10;
    for (uint8_t argument : arguments)
        packet[at++] = argument;
    // The frame length counts packet indices 4..at-1 plus the checksum byte. With no arguments at
    // = 10, giving 7 bytes; with the two guard bytes at = 12, giving 9. PREPARESTDPAKET must run
    // after the arguments are in, because the checksum covers them.
    PREPARESTDPAKET(packet.data(), 7, at - 4 + 1);
    return packet;
}

// Sends a configuration request up to 5 times until the reader answers with code 7.
int32_t configurationCommand(int32_t address, uint8_t command, std::initializer_list<uint8_t> arguments = {})
{
    // FTERROR is cleared first, so a write that failed in an earlier command does not make FTREADY
    // refuse. Only a port that is not open returns LINK_PORT_NOT_READY here.
    CLEARFTERROR();
    if (!FTREADY())
        return LINK_PORT_NOT_READY;
    // Built once; every try sends the identical frame.
    const TPOLE packet = configurationRequest(address, command, arguments);
    TPOLE answer{};
    // Each try waits CONFIG_ANSWER_MS (200 ms) for the done answer, so a silent reader costs about
    // 5 × 200 ms, plus any time the busy frames add to a wait. A write that takes fewer characters
    // is not checked here; its try simply runs out.
    for (int32_t attempt = 0; attempt < COMMAND_TRIES; ++attempt) {
        ZAPISFTPOLE(packet);
        if (WAITFORCODE(protocol::DoneAnswer, uint32_t(address), CONFIG_ANSWER_MS, true, answer))
            return LINK_DONE;
    }
    return LINK_NO_ANSWER;
}

// Calling an empty std::function throws std::bad_function_call, so an empty hook is skipped
// instead.
void tellUser(TLinkMessageType type, const std::string &text)
{
    if (MessageBoxHook)
        MessageBoxHook(type, text);
}

} // namespace

int32_t INITCONFIG(int32_t address)
{
    // The enter-configuration request carries the two guard bytes after the command, making a
    // 9-byte frame.
    return configurationCommand(address, protocol::EnterConfigurationCommand,
                                {CONFIG_GUARD_BYTES[0], CONFIG_GUARD_BYTES[1]});
}

int32_t STOPCONFIG(int32_t address)
{
    // No arguments: a 7-byte frame, retried like INITCONFIG.
    return configurationCommand(address, protocol::LeaveConfigurationCommand);
}

int32_t DEFAULTCONFIG(int32_t address)
{
    return configurationCommand(address, protocol::FactoryConfigurationCommand);
}

// Unlike configurationCommand, this neither checks FTREADY nor retries: it sends once. Every
// failure, whether the port, the write or the reader, comes back as LINK_NO_ANSWER.
int32_t GETDEVTYPE(int32_t address)
{
    CLEARFTERROR();
    const TPOLE packet = configurationRequest(address, protocol::DeviceTypeCommand);
    ZAPISFTPOLE(packet);
    TPOLE answer{};
    if (WAITFORCODE(protocol::DeviceTypeAnswer, uint32_t(address), CONFIG_ANSWER_MS, true, answer))
        return answer[6] + 256 * answer[7];
    return LINK_NO_ANSWER;
}

// Sends the request once. It then waits on type-7 answers of any code rather than on one code,
// because either the no-version or the version answer may come.
int32_t GETVERSION(int32_t address, int32_t &first, int32_t &second, int32_t &third)
{
    CLEARFTERROR();
    const TPOLE packet = configurationRequest(address, protocol::VersionCommand);
    ZAPISFTPOLE(packet);
    TPOLE answer{};
    // A type-7 answer with any other code starts a fresh CONFIG_ANSWER_MS wait without resending.
    // The loop ends only with one of the two expected codes or with a wait in which nothing of
    // that type arrives.
    for (;;) {
        if (!WAITFORMESSAGE(protocol::ConfigurationAnswerType, uint32_t(address), CONFIG_ANSWER_MS, answer))
            return LINK_NO_ANSWER;
        if (answer[5] == protocol::NoVersionAnswer)
            return LINK_NO_VERSION;
        if (answer[5] == protocol::VersionAnswer) {
            // The numbers are read from bytes 9, 8 and 7, in that order. For example, bytes 7..9 =
            // 5, 3, 1 give first 1, second 3 and third 2005. The out parameters are written only
            // here and keep the caller's values on -2 or -4.
            first = answer[9];
            second = answer[8];
            third = answer[7] + 2000;
            return LINK_DONE;
        }
        // Any other answer only restarts the wait.
    }
}

// Sends the type request itself with up to COMMAND_TRIES sends, where GETDEVTYPE sends only once;
// GETVERSION then runs its single send. Neither FTERROR is cleared nor FTREADY checked here.
bool VENKORDEVICEEXISTS(int32_t address, int32_t expectedType, const std::string &name)
{
    // One text serves both silent cases: no type answer, and no version answer after the type
    // matched.
    const std::string noAnswer = "Zařízení s číslem " + std::to_string(address) + " neodpovídá";
    const TPOLE packet = configurationRequest(address, protocol::DeviceTypeCommand);
    TPOLE answer{};
    bool answered = false;
    // The loop stops at the first try that brings the type answer.
    for (int32_t attempt = 0; attempt < COMMAND_TRIES && !answered; ++attempt) {
        ZAPISFTPOLE(packet);
        answered = WAITFORCODE(protocol::DeviceTypeAnswer, uint32_t(address), CONFIG_ANSWER_MS, true, answer);
    }
    if (!answered) {
        tellUser(TLinkMessageType::Error, noAnswer);
        return false;
    }
    // Built from two bytes, so the type is never negative. That is why only the upper bound is
    // checked before indexing DEVTYPEPOLE.
    const int32_t type = answer[6] + 256 * answer[7];
    if (type != expectedType) {
        // A known code shows its identifier, such as "dtKardimoPN512". An unknown one shows hex4,
        // for example 300 gives "012C".
        tellUser(TLinkMessageType::Error, "Zařízení není typ " + name + ". DType=" +
                                              (type < DEVICE_TYPE_COUNT ? DEVTYPEPOLE[size_t(type)] : hex4(type)));
        return false;
    }
    int32_t first = 0, second = 0, third = 0;
    switch (GETVERSION(address, first, second, third)) {
    case LINK_DONE:
        tellUser(TLinkMessageType::Information, "Zařízení typu " + name + "\r\n" + "Verze: " + std::to_string(first) +
                                                    "." + std::to_string(second) + "." + std::to_string(third));
        return true;
    case LINK_NO_VERSION:
        // A reader without a version is reported with an information box, yet the probe still
        // fails; true comes only with a version.
        tellUser(TLinkMessageType::Information, "Zařízení typu " + name + ",\r\nNepodporuje verze nebo chyba");
        return false;
    // GETVERSION returns only LINK_DONE, LINK_NO_VERSION or LINK_NO_ANSWER, so this is the silent
    // reader.
    default:
        tellUser(TLinkMessageType::Error, noAnswer);
        return false;
    }
}

std::string NAZEVZARIZENI(int32_t deviceType)
{
    // Both bounds are checked, because a caller may pass any integer. A negative value falls to
    // hex4 and shows eight digits, so -2 gives "FFFFFFFE".
    if (deviceType >= 0 && deviceType < DEVICE_TYPE_COUNT)
        return NAZVYZARIZENIPOLE[size_t(deviceType)];
    return hex4(deviceType);
}

bool VYSLIBYTE(int32_t address, int32_t b1, int32_t b2)
{
    // Drops the send count. A caller that must know whether a chip command may have run more than
    // once uses sendShortCommand instead.
    return sendShortCommand(address, b1, b2).acknowledged;
}
