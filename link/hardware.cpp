#include "link/hardware.h"
#include "link/hardware_checks.h"
#include "link/hardware_line.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

TPortHandle SERIALUSB = NO_PORT;
std::string FTERROR;
std::function<void()> ProcessMessagesHook = [] {};
std::function<bool()> MayTalkHook;
std::function<void()> LineLostHook = [] {};
std::function<void(TLinkMessageType, const std::string &)> MessageBoxHook = [](auto, const auto &) {};
TFlashProgress *FlashProgress = nullptr;

namespace {

// The port that hung up; NO_PORT while the open port (if any) is sound.
TPortHandle lostPort = NO_PORT;
bool stoppedLink = false;
// Waits running the GUI hook, and the frames sent meanwhile.
int32_t hookDepth = 0;
int32_t framesInsideAWait = 0;
// Frames kept back because no operation of the program held them (MayTalkHook).
int32_t framesKeptBack = 0;
// The stop scopes that live, and whether the user's stop has been found within them.
int32_t stopScopes = 0;
bool stopFound = false;

// Inside a stop scope: whether the user has stopped what runs, the progress window found hidden now or
// before.
bool lookForStop()
{
    if (stopScopes > 0 && !stopFound && FlashProgress && !FlashProgress->Visible())
        stopFound = true;
    return stopFound;
}

// ZAPISFTPOLE that tells whether the whole frame went out: only a frame that did is counted as sent, and
// only its reply is owed (a stopped link or a failed write sends nothing the reader could answer).
bool sendPacket(const TPOLE &packet);

} // namespace

bool LINELOST()
{
    return SERIALUSB != NO_PORT && SERIALUSB == lostPort;
}

void setLinkStopped(bool stopped)
{
    stoppedLink = stopped;
}

bool linkStopped()
{
    return stoppedLink;
}

int32_t framesSentInsideAWait()
{
    return framesInsideAWait;
}

int32_t framesKeptBackOutsideAnOperation()
{
    return framesKeptBack;
}

TStopScope::TStopScope()
{
    if (stopScopes++ == 0)
        stopFound = false;
}

TStopScope::~TStopScope()
{
    if (--stopScopes == 0)
        stopFound = false;
}

bool userStopped()
{
    return stopFound;
}

namespace hardware_line {

void portHungUp()
{
    if (SERIALUSB == NO_PORT || LINELOST())
        return;
    lostPort = SERIALUSB;
    if (LineLostHook)
        LineLostHook();
}

void portClosed()
{
    lostPort = NO_PORT;
}

} // namespace hardware_line

namespace {

constexpr char MESSAGE_PREFIX[] = "Message:";
constexpr int32_t PREFIX_LENGTH = 8;
constexpr int32_t MESSAGE_TIMEOUT_MS = 200;
constexpr uint8_t BUSY_TYPE = 10;

using Clock = std::chrono::steady_clock;

// Whole milliseconds since start, rounded to the nearest. Waits measure on the monotonic clock so that
// midnight or a change of the system time never cuts one short.
int64_t elapsedMs(Clock::time_point start)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    return (us + 500) / 1000;
}

uint8_t checksumOf(const uint8_t *bytes, int32_t count)
{
    uint32_t sum = 0;
    for (int32_t k = 0; k < count; ++k)
        sum += bytes[k];
    return uint8_t(sum);
}

// READFTTIMED that also tells how many characters arrived.
int32_t readTimedCounted(char *buffer, int32_t count, int32_t timeoutMs, int32_t &received)
{
    const auto start = Clock::now();
    if (timeoutMs < 1)
        timeoutMs = 1;
    received = hardware_line::readTimed(buffer, count, timeoutMs);
    return int32_t(timeoutMs - elapsedMs(start));
}

Clock::time_point lastServed = Clock::now();

void notifyIdle()
{
    lastServed = Clock::now();
    if (!ProcessMessagesHook)
        return;
    ++hookDepth;
    ProcessMessagesHook();
    --hookDepth;
    lastServed = Clock::now();
}

// A wait begins: the windows were served just before (the wait runs from their event loop).
void waitBegins()
{
    lastServed = Clock::now();
}

// The GUI hook, when it last ran (or the wait began) GUI_SERVICE_MS ago or longer: a wait that reads
// frames without a break (a stream of frames, a frame read that takes its whole time) still lets the
// windows repaint.
void serveGuiWhenDue()
{
    if (Clock::now() - lastServed >= std::chrono::milliseconds(GUI_SERVICE_MS))
        notifyIdle();
}

// One frame read within timeoutMs (READMESSAGE's read). With serveGui, the read is made in slices of at
// most GUI_SERVICE_MS, and the GUI hook runs between them when due; a frame begun in one slice is completed
// in the next.
int32_t readMessageWithin(TPOLE &frame, int32_t timeoutMs, bool serveGui = false);

// However often busy frames extend a wait, it ends this long after it began (a reader stuck in busy
// frames gives the same result as one that does not answer).
constexpr int64_t LONGEST_WAIT_MS = 10000;

// The one loop behind the three waits. accept decides whether a complete frame is the awaited one. Inside
// a stop scope the wait also ends, with nothing, once the user has stopped; that is looked for after every
// pass, so it ends within one frame read, and once more with the awaited frame, for the caller to know.
template <typename Accept> bool waitFor(uint32_t timeoutMs, Accept accept, TPOLE *copyTo)
{
    const auto begun = Clock::now();
    waitBegins();
    const int64_t longest = std::max<int64_t>(timeoutMs, LONGEST_WAIT_MS);
    auto start = begun;
    int64_t limit = timeoutMs;
    TPOLE frame{};
    // A line that has hung up brings nothing more: the wait ends at once.
    while (!LINELOST() && !stoppedLink && !lookForStop() && elapsedMs(start) < limit &&
           elapsedMs(begun) < longest) {
        frame.fill(0); // bytes a short frame does not carry never come from an earlier one
        const int32_t result = readMessageWithin(frame, MESSAGE_TIMEOUT_MS, true);
        if (result == 5 && accept(frame)) {
            lookForStop();
            if (copyTo)
                std::memcpy(copyTo->data(), frame.data(), frame[3]);
            return true;
        }
        if (result == 5 && frame[0] == BUSY_TYPE) {
            if (limit - elapsedMs(start) < frame[5]) {
                start = Clock::now();
                limit = frame[5];
            }
            notifyIdle(); // a busy reader must not freeze the window
        } else if (result != 5) {
            notifyIdle();
        } else {
            serveGuiWhenDue();
        }
        // A complete frame that is neither awaited nor busy is dropped.
        hardware_line::pauseBetweenWaitPasses();
    }
    lookForStop();
    return false;
}

} // namespace

void CLEARFTERROR()
{
    FTERROR.clear();
}

bool FTASSIGNED()
{
    return SERIALUSB != NO_PORT;
}

bool UARTCONFIGURED()
{
    return FTASSIGNED();
}

bool FTREADY()
{
    return FTASSIGNED() && FTERROR.empty();
}

void PREPARESTDPAKET(PPOLE packet, int32_t packetType, int32_t frameLength)
{
    packet[0] = 1;
    packet[1] = uint8_t(frameLength + 4);
    packet[2] = 5;
    packet[3] = uint8_t(packetType);
    packet[7] = uint8_t(frameLength);
    packet[frameLength + 3] = checksumOf(packet + 4, frameLength - 1);
}

void ZAPISFTPOLE(TPOLE packet)
{
    sendPacket(packet);
}

namespace {

bool sendPacket(const TPOLE &packet)
{
    if (stoppedLink) {
        FTERROR = "The link is stopped";
        return false;
    }
    if (lookForStop()) {
        FTERROR = "Stopped by the user";
        return false;
    }
    if (MayTalkHook && !MayTalkHook()) {
        ++framesKeptBack;
        FTERROR = "Not inside a reader operation";
        return false;
    }
    if (hookDepth > 0)
        ++framesInsideAWait;
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const int32_t length = packet[7];
    char text[PREFIX_LENGTH + 2 * 256];
    std::memcpy(text, MESSAGE_PREFIX, PREFIX_LENGTH);
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t byte = packet[4 + k];
        text[PREFIX_LENGTH + 2 * k] = DIGITS[byte >> 4];
        text[PREFIX_LENGTH + 2 * k + 1] = DIGITS[byte & 15];
    }
    // Another program that opened the terminal may have changed its line since the last frame.
    hardware_line::keepReaderLine();
    return hardware_line::writeText(text, size_t(PREFIX_LENGTH + 2 * length));
}

} // namespace

int32_t HEXTOBYTE(char high, char low)
{
    auto nibble = [](char c) -> int32_t {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const int32_t h = nibble(high);
    const int32_t l = nibble(low);
    if (h < 0 || l < 0)
        return -1;
    return h * 16 + l;
}

int32_t READFTTIMED(char *buffer, int32_t count, int32_t timeoutMs)
{
    int32_t received = 0;
    return readTimedCounted(buffer, count, timeoutMs, received);
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The characters one frame read holds, from the first that may still begin a frame.
class HeldText
{
public:
    char *end() { return text_ + held_; }
    int32_t size() const { return held_; }
    int32_t room() const { return int32_t(sizeof text_) - held_; }
    const char *data() const { return text_; }
    void grew(int32_t count) { held_ += count; }
    void drop(int32_t count)
    {
        held_ -= count;
        std::memmove(text_, text_ + count, size_t(held_));
    }
    // Drops everything before the first "Message:"; without one, keeps only the longest tail that can still
    // grow into one.
    void alignOnPrefix()
    {
        for (int32_t at = 0; at < held_; ++at) {
            const int32_t compared = std::min(PREFIX_LENGTH, held_ - at);
            if (std::memcmp(text_ + at, MESSAGE_PREFIX, size_t(compared)) == 0) {
                drop(at);
                return;
            }
        }
        held_ = 0;
    }

private:
    // A whole frame (8 + 2 x 255 characters) and the start of the next one.
    char text_[PREFIX_LENGTH + 2 * 255 + PREFIX_LENGTH + 8];
    int32_t held_ = 0;
};

} // namespace

// One read takes the first complete, well-formed frame whose checksum holds within its 200 ms. Text that is
// no such frame (noise, a cut-off or damaged frame) is skipped: the read looks for the next "Message:" in
// what it already holds and goes on from there, so a good frame right behind noise is taken. Reads ask for
// no more characters than the frame in hand needs, so the line keeps what follows a good frame (noise that
// looks like the start of a long frame can make a read take characters of the frames behind it).
namespace {

int32_t readMessageWithin(TPOLE &frame, int32_t timeoutMs, bool serveGui)
{
    constexpr int32_t HEADER_CHARS = PREFIX_LENGTH + 8; // the prefix and frame bytes 0..3
    // A read that comes up short has used up the time (or the line has gone): what it brought is still
    // looked at, then the read ends. While reads deliver all they ask for, a few more may follow past the
    // time (the rest of a frame that began to arrive just in time).
    constexpr int32_t READS_PAST_THE_TIME = 3;
    const auto start = Clock::now();
    HeldText text;
    int32_t readsPastTheTime = 0;
    bool timeUsedUp = false;
    for (;;) {
        int32_t needed = 0;
        while (needed == 0) {
            text.alignOnPrefix();
            if (text.size() < HEADER_CHARS) {
                needed = HEADER_CHARS - text.size();
                break;
            }
            const char *chars = text.data();
            const int32_t length = HEXTOBYTE(chars[HEADER_CHARS - 2], chars[HEADER_CHARS - 1]);
            const int32_t total = PREFIX_LENGTH + 2 * length;
            const int32_t checked = std::min(text.size(), length < 5 ? HEADER_CHARS : total);
            const bool digits = std::all_of(chars + PREFIX_LENGTH, chars + checked, isHexDigit);
            if (length < 5 || !digits) {
                if (length >= 5 && text.size() >= total) {
                    // A whole frame with a pair that is no number: its bytes still reach the caller.
                    for (int32_t k = 0; k < length; ++k) {
                        const int32_t value = HEXTOBYTE(chars[PREFIX_LENGTH + 2 * k], chars[PREFIX_LENGTH + 2 * k + 1]);
                        frame[size_t(k)] = uint8_t(value < 0 ? 255 : value);
                    }
                }
                text.drop(1); // resynchronise at the next "Message:"
                continue;
            }
            if (text.size() < total) {
                needed = total - text.size();
                break;
            }
            uint8_t bytes[256];
            for (int32_t k = 0; k < length; ++k)
                bytes[k] = uint8_t(HEXTOBYTE(chars[PREFIX_LENGTH + 2 * k], chars[PREFIX_LENGTH + 2 * k + 1]));
            std::memcpy(frame.data(), bytes, size_t(length));
            if (bytes[length - 1] == checksumOf(bytes, length - 1))
                return 5;
            text.drop(1);
        }
        const int64_t left = timeoutMs - elapsedMs(start);
        if (timeUsedUp || (left <= 0 && ++readsPastTheTime > READS_PAST_THE_TIME))
            return -1;
        if (serveGui)
            serveGuiWhenDue();
        const int64_t stillLeft = timeoutMs - elapsedMs(start);
        const bool lastSlice = !serveGui || stillLeft <= GUI_SERVICE_MS;
        const int32_t slice = int32_t(lastSlice ? stillLeft : GUI_SERVICE_MS);
        int32_t received = 0;
        readTimedCounted(text.end(), std::min(needed, text.room()), slice, received);
        text.grew(received);
        timeUsedUp = received < needed && lastSlice;
    }
}

} // namespace

int32_t READMESSAGE(TPOLE &frame)
{
    return readMessageWithin(frame, MESSAGE_TIMEOUT_MS);
}

bool WAITFORMESSAGE(uint32_t type, uint32_t /*address*/, uint32_t timeoutMs, TPOLE &buffer)
{
    return waitFor(
        timeoutMs, [type](const TPOLE &frame) { return frame[0] == type || (type == 0 && frame[0] != BUSY_TYPE); },
        &buffer);
}

namespace {

// A configuration answer (type 7) with the answer code.
bool isAnswerWithCode(const TPOLE &frame, uint32_t code)
{
    return frame[0] == 7 && frame[5] == code;
}

} // namespace

bool WAITFORCODE(uint32_t code, uint32_t /*address*/, uint32_t timeoutMs, bool /*flag*/, TPOLE &buffer)
{
    return waitFor(
        timeoutMs, [code](const TPOLE &frame) { return isAnswerWithCode(frame, code); }, &buffer);
}

bool WAITFORACK(int32_t timeoutMs, const uint8_t *sentFrame)
{
    const uint8_t sentType = sentFrame[0];
    const uint8_t sentChecksum = sentFrame[sentFrame[3] - 1];
    return waitFor(
        uint32_t(timeoutMs < 0 ? 0 : timeoutMs),
        [=](const TPOLE &frame) { return frame[0] == 2 && frame[5] == sentType && frame[6] == sentChecksum; }, nullptr);
}

// ---- Reader commands -----------------------------------------------------------------------------------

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

constexpr int32_t COMMAND_TRIES = 5;
constexpr uint32_t CONFIG_ANSWER_MS = 200;
constexpr uint32_t ACK_MS = SHORT_COMMAND_ACK_MS;

std::string hex4(int32_t value)
{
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
    TPOLE packet{};
    packet[4] = 1;
    packet[5] = uint8_t(address);
    packet[6] = 255;
    packet[8] = 0;
    packet[9] = command;
    int32_t at = 10;
    for (uint8_t argument : arguments)
        packet[at++] = argument;
    PREPARESTDPAKET(packet.data(), 7, at - 4 + 1);
    return packet;
}

// Sends a configuration request up to 5 times until the reader answers with code 7.
int32_t configurationCommand(int32_t address, uint8_t command, std::initializer_list<uint8_t> arguments = {})
{
    CLEARFTERROR();
    if (!FTREADY())
        return LINK_PORT_NOT_READY;
    const TPOLE packet = configurationRequest(address, command, arguments);
    TPOLE answer{};
    for (int32_t attempt = 0; attempt < COMMAND_TRIES; ++attempt) {
        ZAPISFTPOLE(packet);
        if (WAITFORCODE(7, uint32_t(address), CONFIG_ANSWER_MS, true, answer))
            return LINK_DONE;
    }
    return LINK_NO_ANSWER;
}

void tellUser(TLinkMessageType type, const std::string &text)
{
    if (MessageBoxHook)
        MessageBoxHook(type, text);
}

} // namespace

int32_t INITCONFIG(int32_t address)
{
    return configurationCommand(address, 1, {CONFIG_GUARD_BYTES[0], CONFIG_GUARD_BYTES[1]});
}

int32_t STOPCONFIG(int32_t address)
{
    return configurationCommand(address, 2);
}

int32_t DEFAULTCONFIG(int32_t address)
{
    return configurationCommand(address, 46);
}

int32_t GETDEVTYPE(int32_t address)
{
    CLEARFTERROR();
    const TPOLE packet = configurationRequest(address, 9);
    ZAPISFTPOLE(packet);
    TPOLE answer{};
    if (WAITFORCODE(10, uint32_t(address), CONFIG_ANSWER_MS, true, answer))
        return answer[6] + 256 * answer[7];
    return LINK_NO_ANSWER;
}

int32_t GETVERSION(int32_t address, int32_t &first, int32_t &second, int32_t &third)
{
    CLEARFTERROR();
    const TPOLE packet = configurationRequest(address, 20);
    ZAPISFTPOLE(packet);
    TPOLE answer{};
    for (;;) {
        if (!WAITFORMESSAGE(7, uint32_t(address), CONFIG_ANSWER_MS, answer))
            return LINK_NO_ANSWER;
        if (answer[5] == 0)
            return LINK_NO_VERSION;
        if (answer[5] == 21) {
            first = answer[9];
            second = answer[8];
            third = answer[7] + 2000;
            return LINK_DONE;
        }
        // Any other answer only restarts the wait.
    }
}

bool VENKORDEVICEEXISTS(int32_t address, int32_t expectedType, const std::string &name)
{
    const std::string noAnswer = "Zařízení s číslem " + std::to_string(address) + " neodpovídá";
    const TPOLE packet = configurationRequest(address, 9);
    TPOLE answer{};
    bool answered = false;
    for (int32_t attempt = 0; attempt < COMMAND_TRIES && !answered; ++attempt) {
        ZAPISFTPOLE(packet);
        answered = WAITFORCODE(10, uint32_t(address), CONFIG_ANSWER_MS, true, answer);
    }
    if (!answered) {
        tellUser(TLinkMessageType::Error, noAnswer);
        return false;
    }
    const int32_t type = answer[6] + 256 * answer[7];
    if (type != expectedType) {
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
        tellUser(TLinkMessageType::Information, "Zařízení typu " + name + ",\r\nNepodporuje verze nebo chyba");
        return false;
    default:
        tellUser(TLinkMessageType::Error, noAnswer);
        return false;
    }
}

std::string NAZEVZARIZENI(int32_t deviceType)
{
    if (deviceType >= 0 && deviceType < DEVICE_TYPE_COUNT)
        return NAZVYZARIZENIPOLE[size_t(deviceType)];
    return hex4(deviceType);
}

bool VYSLIBYTE(int32_t address, int32_t b1, int32_t b2)
{
    return sendShortCommand(address, b1, b2).acknowledged;
}

// ---- Requests whose answers name no request ------------------------------------------------------------

namespace {

// What tells two replies apart: the frame type and two bytes (acknowledgements: bytes 5 and 6, the sent
// frame's type and checksum or the load command and the data sum; chip answers: bytes 6 and 7, 44 and the
// chip command's code).
struct ReplyContent
{
    uint8_t type;
    uint8_t first;
    uint8_t second;
    bool operator==(const ReplyContent &) const = default;
};

constexpr uint8_t CHIP_ANSWER_TYPE = 4;
constexpr uint8_t CHIP_ANSWER = 44;
constexpr uint8_t START_CHIP_COMMAND = 44;
constexpr uint8_t CANCEL_CHIP_COMMAND = 46;

ReplyContent contentOf(const TPOLE &frame)
{
    if (frame[0] == CHIP_ANSWER_TYPE)
        return {frame[0], frame[6], frame[7]};
    return {frame[0], frame[5], frame[6]};
}

ReplyContent chipAnswerContent(int32_t code)
{
    return {CHIP_ANSWER_TYPE, CHIP_ANSWER, uint8_t(code)};
}

struct OwedReply
{
    ReplyContent content;
    Clock::time_point until;
};
std::vector<OwedReply> owedReplies;

void dropExpiredReplies()
{
    const auto now = Clock::now();
    std::erase_if(owedReplies, [now](const OwedReply &owed) { return owed.until <= now; });
}

int32_t owedCount(const ReplyContent &content)
{
    dropExpiredReplies();
    return int32_t(std::count_if(owedReplies.begin(), owedReplies.end(),
                                 [&](const OwedReply &owed) { return owed.content == content; }));
}

// count more replies with this content may come from now on; each can come for LATE_REPLY_MS.
void owe(const ReplyContent &content, int32_t count)
{
    const auto until = Clock::now() + std::chrono::milliseconds(LATE_REPLY_MS);
    for (int32_t k = 0; k < count; ++k)
        owedReplies.push_back({content, until});
}

// A frame that is not the one awaited: when it is an owed reply, it is owed no more.
bool settleOwed(const TPOLE &frame)
{
    dropExpiredReplies();
    const ReplyContent content = contentOf(frame);
    const auto found = std::find_if(owedReplies.begin(), owedReplies.end(),
                                    [&](const OwedReply &owed) { return owed.content == content; });
    if (found == owedReplies.end())
        return false;
    owedReplies.erase(found);
    return true;
}

// After a request sent `sends` times that received `matching` replies of its content (at most one a
// send): the replies still to come are the owed ones (any of the matching ones may have been one of
// them, so none is settled) and one for each send that received none.
void settleAfterRequest(const ReplyContent &content, int32_t sends, int32_t matching)
{
    owe(content, std::max(0, sends - matching));
}

// Reads and drops frames (owed ones are settled) until done() holds or the time is up.
template <typename Done> void dropFramesUntil(int64_t timeoutMs, Done done)
{
    if (done() || timeoutMs <= 0)
        return;
    waitFor(
        uint32_t(timeoutMs),
        [&](const TPOLE &frame) {
            settleOwed(frame);
            return done();
        },
        nullptr);
}

void retryPendingCancel();

// Before a request: whatever is still on the line would be taken for the request's answer.
void discardStaleInput()
{
    CLEARFTBUFFERS();
}

// The short command frame [3, address, 255, 8, b1, b1, b2, checksum] in a packet.
TPOLE shortCommandPacket(int32_t address, int32_t b1, int32_t b2)
{
    TPOLE packet{};
    packet[4] = 3;
    packet[5] = uint8_t(address);
    packet[6] = 255;
    packet[8] = uint8_t(b1);
    packet[9] = uint8_t(b1);
    packet[10] = uint8_t(b2);
    PREPARESTDPAKET(packet.data(), 2, 8);
    return packet;
}

// Its acknowledgement: [2, .., .., .., .., the sent frame's type, the sent frame's checksum].
ReplyContent acknowledgementOf(const TPOLE &packet)
{
    const uint8_t *sent = packet.data() + 4;
    return {2, sent[0], sent[sent[3] - 1]};
}

} // namespace

TShortCommandResult sendShortCommand(int32_t address, int32_t b1, int32_t b2)
{
    TShortCommandResult result;
    CLEARFTERROR();
    if (!FTREADY())
        return result;
    retryPendingCancel();
    const TPOLE packet = shortCommandPacket(address, b1, b2);
    const ReplyContent ack = acknowledgementOf(packet);
    discardStaleInput();
    // A stopped link sends nothing: no try is counted that never went out.
    for (int32_t tries = 0; tries < COMMAND_TRIES && !result.acknowledged && !stoppedLink; ++tries) {
        if (sendPacket(packet))
            ++result.sends;
        result.acknowledged = waitFor(
            ACK_MS,
            [&](const TPOLE &frame) {
                if (contentOf(frame) == ack)
                    return true;
                settleOwed(frame);
                return false;
            },
            nullptr);
    }
    settleAfterRequest(ack, result.sends, result.acknowledged ? 1 : 0);
    return result;
}

namespace {

// A short command whose acknowledgement must be its own: sent only once no acknowledgement of the same
// command is owed any more (it has come, or it can no longer come).
TShortCommandResult sendShortCommandOnceSettled(int32_t address, int32_t b1, int32_t b2,
                                                const ReplyContent *alsoSettled = nullptr)
{
    const ReplyContent ack = acknowledgementOf(shortCommandPacket(address, b1, b2));
    dropFramesUntil(LATE_REPLY_MS,
                    [&] { return owedCount(ack) == 0 && (!alsoSettled || owedCount(*alsoSettled) == 0); });
    return sendShortCommand(address, b1, b2);
}

} // namespace

namespace {

// The chip command last armed on the reader, from the moment a start went out until its answer was taken
// or a cancel was acknowledged: what the reader may still hold.
struct ArmedCommand
{
    int32_t address;
    int32_t code;
    int32_t sends;
};
std::optional<ArmedCommand> armedCommand;

} // namespace

TShortCommandResult armChipCommand(int32_t address, int32_t code)
{
    CLEARFTERROR();
    if (!FTREADY())
        return {};
    // An answer of an earlier command with this code that may still come would be taken for this one's.
    const ReplyContent answer = chipAnswerContent(code);
    const TShortCommandResult result = sendShortCommandOnceSettled(address, START_CHIP_COMMAND, code, &answer);
    // The reader keeps one command waiting for a chip: a new start takes the place of the one before.
    if (result.sends > 0)
        armedCommand = ArmedCommand{address, code, result.sends};
    return result;
}

namespace {

// A cancel the reader never acknowledged: the command it cancels may still be armed on the reader.
std::optional<int32_t> pendingCancel; // the reader's address
bool cancelRunning = false;

// Frames read within the time left, each handed to seen(), until seen() returns true or the time is up.
// The GUI hook runs meanwhile as in every wait, so the windows repaint; the program refuses the user's
// input and every other operation while the cancel's operation runs.
template <typename Seen> bool readFramesUntil(const Clock::time_point &deadline, Seen seen)
{
    TPOLE frame{};
    while (!LINELOST()) {
        serveGuiWhenDue();
        // Rounded up: the wait lasts until the deadline, not a part of a millisecond short of it (a caller
        // that sends again after each wait would otherwise send without waiting in its last millisecond).
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        frame.fill(0);
        if (readMessageWithin(frame, int32_t(std::min<int64_t>(left, MESSAGE_TIMEOUT_MS)), true) == 5 && seen(frame))
            return true;
    }
    return false;
}

TChipCancel cancelWithin(int32_t address, int32_t code, int32_t sends, TPOLE *answer, int32_t budgetMs)
{
    TChipCancel result;
    waitBegins();
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, budgetMs));
    const TPOLE packet = shortCommandPacket(address, CANCEL_CHIP_COMMAND, 0);
    const ReplyContent ack = acknowledgementOf(packet);
    const ReplyContent commandAnswer = chipAnswerContent(code);

    // Every frame on the line is read, never discarded: the cancelled command's answer may be among them
    // (the chip was put on just before the cancel), and then it is the command's outcome.
    const auto take = [&](const TPOLE &frame) {
        if (sends > 0 && !result.answered && contentOf(frame) == commandAnswer) {
            result.answered = true;
            if (answer)
                std::memcpy(answer->data(), frame.data(), frame[3]);
            return;
        }
        settleOwed(frame);
    };

    CLEARFTERROR();
    // An acknowledgement of an earlier cancel may still come, and looks like this one's: the cancel goes
    // again until more acknowledgements have come than were owed (the reader acknowledges every cancel).
    const int32_t owedBefore = owedCount(ack);
    int32_t cancelSends = 0;
    int32_t matching = 0;
    // Once the command has answered it is no longer armed, unless it went more than once (a later start may
    // have armed it again).
    const auto done = [&] { return result.confirmed || (result.answered && sends <= 1); };
    // A stopped link sends nothing, and a cancel that did not go out is neither sent nor owed.
    while (FTREADY() && !LINELOST() && !stoppedLink && !done() && Clock::now() < deadline) {
        if (!sendPacket(packet))
            break;
        ++cancelSends;
        bool acknowledged = false;
        auto ackWaitEnd = std::min(deadline, Clock::now() + std::chrono::milliseconds(ACK_MS));
        readFramesUntil(ackWaitEnd, [&](const TPOLE &frame) {
            if (contentOf(frame) == ack)
                acknowledged = true;
            else if (frame[0] == BUSY_TYPE) // the reader asks for more time, which the budget may give
                ackWaitEnd = std::min(deadline, std::max(ackWaitEnd, Clock::now() + std::chrono::milliseconds(frame[5])));
            else
                take(frame);
            return acknowledged || done();
        });
        if (acknowledged && ++matching > owedBefore)
            result.confirmed = true;
    }
    settleAfterRequest(ack, cancelSends, matching);

    // A chip that was put on just before the cancel may have its answer still on the way.
    if (result.confirmed && sends > 0 && !result.answered) {
        const auto graceEnd = std::min(deadline, Clock::now() + std::chrono::milliseconds(CHIP_CANCEL_GRACE_MS));
        readFramesUntil(graceEnd, [&](const TPOLE &frame) {
            take(frame);
            return result.answered;
        });
    }
    // The other runs of a command sent more than once may still answer, as may the command itself when
    // its answer did not come.
    if (code != 0)
        owe(commandAnswer, std::max(0, sends - (result.answered ? 1 : 0)));
    return result;
}

// Before the next request after a cancel that the reader did not acknowledge, the cancel goes again.
void retryPendingCancel()
{
    if (!pendingCancel || cancelRunning)
        return;
    cancelRunning = true;
    // Whatever the cancelled command still answers is owed already and passed over.
    const TChipCancel retried = cancelWithin(*pendingCancel, 0, 0, nullptr, PENDING_CANCEL_RETRY_MS);
    if (retried.confirmed) {
        pendingCancel.reset();
        armedCommand.reset();
    }
    cancelRunning = false;
}

} // namespace

TChipCancel cancelChipCommand(int32_t address, int32_t code, int32_t sends, TPOLE *answer, int32_t budgetMs)
{
    cancelRunning = true;
    TChipCancel result = cancelWithin(address, code, sends, answer, budgetMs);
    cancelRunning = false;
    const bool disarmed = result.confirmed || (result.answered && sends <= 1);
    if (disarmed)
        armedCommand.reset();
    if (result.confirmed)
        pendingCancel.reset();
    else if (FTASSIGNED() && !LINELOST() && !disarmed)
        pendingCancel = address;
    return result;
}

bool chipCommandMayBeArmed()
{
    return armedCommand.has_value() || pendingCancel.has_value();
}

int32_t armedChipCommandCode()
{
    return armedCommand ? armedCommand->code : 0;
}

TChipCancel disarmChipCommand(int32_t budgetMs)
{
    if (armedCommand)
        return cancelChipCommand(armedCommand->address, armedCommand->code, armedCommand->sends, nullptr, budgetMs);
    if (pendingCancel)
        return cancelChipCommand(*pendingCancel, 0, 0, nullptr, budgetMs);
    return {true, false};
}

bool cancelPending()
{
    return pendingCancel.has_value();
}

void chipAnswerTaken(int32_t code, int32_t sends)
{
    owe(chipAnswerContent(code), std::max(0, sends - 1));
    if (armedCommand && armedCommand->code == code)
        armedCommand.reset();
}

bool isStaleChipAnswer(const TPOLE &frame)
{
    return frame[0] == CHIP_ANSWER_TYPE && frame[6] == CHIP_ANSWER && settleOwed(frame);
}

void forgetOwedReplies()
{
    owedReplies.clear();
    pendingCancel.reset();
    armedCommand.reset();
}

TDataAck sendDataFrame(const TPOLE &packet, uint8_t command, uint8_t expectedSum, uint32_t waitMs, TPOLE &answer)
{
    retryPendingCancel();
    const ReplyContent ack{3, command, expectedSum};
    const int32_t owedBefore = owedCount(ack);
    int32_t sends = 0;
    int32_t matching = 0;
    TDataAck result = TDataAck::NoAnswer;
    discardStaleInput();
    // One send and one wait; only while the acknowledgements seen could all be owed ones does the block go
    // again (the reader keeps the last block of a kind and offset, so a repeat changes nothing).
    for (int32_t tries = 0; tries < COMMAND_TRIES && !stoppedLink; ++tries) {
        if (sendPacket(packet))
            ++sends;
        const bool got = waitFor(
            waitMs,
            [&](const TPOLE &frame) {
                if (frame[0] != 3) {
                    settleOwed(frame);
                    return false;
                }
                // Another load's acknowledgement that was owed is stale; any other type-3 frame is the
                // reader's answer to this load.
                return contentOf(frame) == ack || !settleOwed(frame);
            },
            &answer);
        if (!got) {
            result = TDataAck::NoAnswer;
            break;
        }
        if (answer[5] != command) {
            result = TDataAck::WrongCode;
            break;
        }
        if (answer[6] != expectedSum) {
            result = TDataAck::WrongSum;
            break;
        }
        if (++matching > owedBefore) {
            result = TDataAck::Acknowledged;
            break;
        }
    }
    settleAfterRequest(ack, sends, matching);
    return result;
}

// ---- FLASH transfer ------------------------------------------------------------------------------------

namespace {

constexpr uint32_t FLASH_READ_ANSWER_MS = 200;
constexpr uint32_t FLASH_WRITE_ANSWER_MS = 330;
constexpr uint8_t FLASH_READ_CODE = 15;
constexpr uint8_t FLASH_WRITE_COMMAND = 14;

void gaugeMaximum(int32_t value)
{
    if (FlashProgress)
        FlashProgress->SetMaxValue(value);
}

void gaugeProgress(int32_t value)
{
    if (FlashProgress)
        FlashProgress->SetProgress(value);
}

void gaugeRepaint()
{
    if (FlashProgress)
        FlashProgress->Repaint();
}

// "Stop" is also looked for between blocks: the GUI first handles what is pending (a click on the progress
// window's button hides it), for a reader that answers every block at once never lets a wait run idle.
bool stopRequested()
{
    notifyIdle();
    return lookForStop();
}

// One try's wait for a FLASH answer with the code. Inside the transfer's stop scope it ends, with nothing,
// as soon as the user has stopped the transfer, however long the reader keeps it waiting (busy frames,
// silence, an answer in pieces).
bool waitForFlashAnswer(uint32_t code, uint32_t timeoutMs, TPOLE &answer)
{
    return waitFor(timeoutMs, [code](const TPOLE &frame) { return isAnswerWithCode(frame, code); }, &answer);
}

// A read answer is the block's only when it carries the whole block: the block's address, and a length that
// holds all its bytes (frame bytes 9 .. 9 + block size - 1, then the checksum). Any other answer is a bad
// one and costs a try.
bool answersTheBlock(const TPOLE &answer, const TPOLE &request, int32_t blockSize)
{
    return answer[3] == blockSize + 10 && answer[6] == request[10] && answer[7] == request[11];
}

// Frame bytes 0..8 of a FLASH request: [1, bus address, source, -, counter, command, address low,
// address high, count].
void flashRequest(TPOLE &packet, int32_t busAddress, int32_t sourceAddress, uint8_t counter, uint8_t command,
                  int32_t address, uint8_t count)
{
    packet[4] = 1;
    packet[5] = uint8_t(busAddress);
    packet[6] = uint8_t(sourceAddress);
    packet[8] = counter;
    packet[9] = command;
    packet[10] = uint8_t(address);
    packet[11] = uint8_t(address / 256);
    packet[12] = count;
}

} // namespace

bool FLASH_READ(int32_t sourceAddress, int32_t busAddress, int32_t size, int32_t start, int32_t blockSize, void *data)
{
    const TStopScope stopScope;
    CLEARFTERROR();
    gaugeProgress(0);
    gaugeMaximum(size);
    gaugeRepaint();

    std::vector<uint8_t> buffer(size_t((size / blockSize + 1) * blockSize), 0);
    const int32_t lastBlock = (size - 1) / blockSize;
    for (int32_t k = 0; k <= lastBlock; ++k) {
        const int32_t address = start + k * blockSize;
        TPOLE packet{};
        flashRequest(packet, busAddress, sourceAddress, uint8_t(k), FLASH_READ_CODE, address, uint8_t(blockSize));
        PREPARESTDPAKET(packet.data(), 7, 10);
        TPOLE answer{};
        bool read = false;
        discardStaleInput();
        for (int32_t attempt = 0; attempt < COMMAND_TRIES && !read && !lookForStop(); ++attempt) {
            ZAPISFTPOLE(packet);
            read = waitForFlashAnswer(FLASH_READ_CODE, FLASH_READ_ANSWER_MS, answer) &&
                   answersTheBlock(answer, packet, blockSize);
        }
        if (!read) {
            // Stopped within the block: the blocks read so far, zeros behind them.
            if (lookForStop())
                std::memcpy(data, buffer.data(), size_t(size));
            return false;
        }
        std::memcpy(buffer.data() + k * blockSize, answer.data() + 9, size_t(blockSize));
        gaugeProgress((k + 1) * blockSize);
        gaugeRepaint();
        if (stopRequested()) {
            std::memcpy(data, buffer.data(), size_t(size));
            return false;
        }
    }
    std::memcpy(data, buffer.data(), size_t(size));
    return true;
}

int32_t FLASH_WRITE(int32_t busAddress, int32_t size, int32_t start, int32_t progressBase, int32_t progressMaximum,
                    int32_t blockSize, int32_t answerCode, const void *data)
{
    const TStopScope stopScope;
    CLEARFTERROR();
    gaugeProgress(0);
    gaugeMaximum(progressMaximum);
    gaugeProgress(progressBase);
    gaugeRepaint();

    const auto *bytes = static_cast<const uint8_t *>(data);
    int32_t done = 0;
    const int32_t lastBlock = (size - 1) / blockSize;
    for (int32_t k = 0; k <= lastBlock; ++k) {
        const int32_t count = std::min(blockSize, size - k * blockSize);
        TPOLE packet{};
        flashRequest(packet, busAddress, 255, 0, FLASH_WRITE_COMMAND, start + k * blockSize, uint8_t(count));
        std::memcpy(packet.data() + 13, bytes + k * blockSize, size_t(count));
        PREPARESTDPAKET(packet.data(), 0, count + 10);
        TPOLE answer{};
        bool written = false;
        discardStaleInput();
        for (int32_t attempt = 0; attempt < COMMAND_TRIES && !written && !lookForStop(); ++attempt) {
            ZAPISFTPOLE(packet);
            written = waitForFlashAnswer(uint32_t(answerCode), FLASH_WRITE_ANSWER_MS, answer);
        }
        if (!written)
            return done;
        done += count;
        gaugeProgress(done + progressBase);
        gaugeRepaint();
        if (stopRequested())
            return done;
    }
    return done;
}

bool FLASH_COMPLETE(int32_t sourceAddress, int32_t busAddress, int32_t /*deviceId*/, int32_t answerCode, int32_t start)
{
    const TStopScope stopScope;
    CLEARFTERROR();
    TPOLE packet{};
    packet[0] = 1;
    packet[1] = 14;
    packet[2] = 5;
    packet[3] = 0;
    flashRequest(packet, busAddress, sourceAddress, 0, FLASH_WRITE_COMMAND, start, 0);
    packet[7] = 10;
    TPOLE answer{};
    discardStaleInput();
    // After "Stop" the reader is not asked to take the image.
    for (uint8_t attempt = 0; attempt < COMMAND_TRIES && !lookForStop(); ++attempt) {
        packet[8] = attempt;
        packet[13] = checksumOf(packet.data() + 4, 9);
        ZAPISFTPOLE(packet);
        if (waitForFlashAnswer(uint32_t(answerCode), FLASH_WRITE_ANSWER_MS, answer))
            return true;
    }
    return false;
}
