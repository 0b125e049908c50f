#pragma once
// The device link: the serial line to the reader, the Venkor bus frames that cross it, the reader's
// commands and the FLASH transfer. Plain C++ over the system's serial calls; nothing here knows of windows.
//
// Every frame crosses the line as "Message:" followed by the frame's bytes in upper-case hexadecimal.
// A bus frame is: message type, destination, source (255 = the PC), length L (whole frame), payload,
// checksum (low byte of the sum of the bytes before it). The protocol's numbers (message types, commands,
// answer codes) are named in link/protocol.h.
//
// The four sections from "Serial line and bus frame" on are one source file each (named in their headings),
// which also defines the port state and the seams it uses; hardware_internal.h is what those files share,
// hardware_line.h what the platform's line files (hardware_posix.cpp, hardware_win32.cpp) give them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// ---- Types and port state ------------------------------------------------------------------------------

// One packet: an outer header of four bytes (1, frame length + 4, 5, packet type; never sent) followed by
// the bus frame from index 4. A received frame is stored from index 0.
using TPOLE = std::array<uint8_t, 1024>;
using PPOLE = uint8_t *;

// The open serial port: a file descriptor on Linux, the port's handle on Windows; NO_PORT when none is open.
#ifdef _WIN32
using TPortHandle = intptr_t;
constexpr TPortHandle NO_PORT = 0;
#else
using TPortHandle = int32_t;
constexpr TPortHandle NO_PORT = -1;
#endif
extern TPortHandle SERIALUSB;
// The text of the last failed write; empty when the last command wrote everything.
extern std::string FTERROR;
// The reader's bus address: every command of the program goes there.
constexpr int32_t UART_DEVID = 1;

// The two guard bytes the reader requires in the enter-configuration-mode frame.
constexpr std::array<uint8_t, 2> CONFIG_GUARD_BYTES = {0x4B, 0xA5};

// ---- Seams towards the program -------------------------------------------------------------------------

// Called by the waits while nothing has arrived and after each busy frame, and by every wait (the
// cancel's included) at least every GUI_SERVICE_MS, so the GUI stays alive. Default: does nothing.
extern std::function<void()> ProcessMessagesHook;
constexpr int32_t GUI_SERVICE_MS = 100;
// Called once when the open port is found hung up (see LINELOST), so the windows can show that the
// reader is no longer connected. Default: does nothing.
extern std::function<void()> LineLostHook;
// Asked before every frame goes out: false keeps the frame back and the send fails ("Not inside a reader
// operation"). The program talks to the reader only inside one of its operations, so that no window can
// talk to it on its own; a frame that no operation holds is never sent. Default (empty): every frame goes.
extern std::function<bool()> MayTalkHook;
// Message boxes raised inside the link (the device probe). Error = error box with one Abort button,
// Information = information box with one OK button. Default: does nothing.
enum class TLinkMessageType { Error, Information };
extern std::function<void(TLinkMessageType type, const std::string &text)> MessageBoxHook;
// The progress window as the FLASH transfers see it; the app's progress window implements it (it picks
// Gauge2 when that is visible, otherwise Gauge1, at each call). Null: no progress, never stops early.
class TFlashProgress
{
public:
    virtual ~TFlashProgress() = default;
    virtual void SetMaxValue(int32_t value) = 0;
    virtual void SetProgress(int32_t value) = 0;
    virtual void Repaint() = 0;
    virtual bool Visible() const = 0; // false: the user pressed "Stop"
};
extern TFlashProgress *FlashProgress;
// "Stop" hides the progress window. While a TStopScope lives, the progress window found hidden is the
// user's stop of what runs: from then on every wait ends at once with nothing and no frame is sent, until
// the outermost scope ends. An operation that shows the progress window from its first request to its end
// holds a scope for that run, and every FLASH transfer holds one for its own. Outside a scope a hidden
// window stops nothing: a wait of an operation that shows none, or that looks for its "Stop" itself (a chip
// command), runs on.
class TStopScope
{
public:
    TStopScope();
    ~TStopScope();
    TStopScope(const TStopScope &) = delete;
    TStopScope &operator=(const TStopScope &) = delete;
};
// Inside a scope: a wait or a send has found the progress window hidden. Every wait looks once more as it
// ends, also when its frame has come, so that a stop that came with the awaited answer is known; a window
// the program hides itself after its last request is no stop. False outside a scope.
bool userStopped();

// ---- Serial line and bus frame (hardware_frame.cpp) ----------------------------------------------------

// Discards everything in the port's receive and transmit queues.
void CLEARFTBUFFERS();
// Closes the port; SERIALUSB becomes NO_PORT.
void CLOSEFTDI();
void CLEARFTERROR();
// A port is open and the last write went through.
bool FTREADY();
// A port is open (the two names serve different callers and give the same answer).
bool FTASSIGNED();
bool UARTCONFIGURED();
// The open port has hung up (the adapter was pulled out, the other end of the line has gone): a lost
// line. Reads on it and the waits end at once with nothing, until the port is closed (CLOSEFTDI) and a
// port is opened again.
bool LINELOST();
// While set, every wait ends at once and no frame is sent: a window is closed while a handler talks to the
// reader, and the handler is to end at its next step. The program clears it once the handler has ended.
void setLinkStopped(bool stopped);
bool linkStopped();

// Fills the outer header, frame byte 3 (the length) and the checksum of a packet whose frame bytes 0..2
// and payload the caller has set.
void PREPARESTDPAKET(PPOLE packet, int32_t packetType, int32_t frameLength);
// Sends the frame at index 4 (its length is frame byte 3) as line text in one write; sets FTERROR when
// the port takes fewer characters than asked.
void ZAPISFTPOLE(TPOLE packet);
// The value 0..255 of two upper-case hexadecimal digits (high nibble first); -1 for anything else.
int32_t HEXTOBYTE(char high, char low);
// Reads up to count characters within timeoutMs (below 1: 1 ms); returns timeoutMs minus the
// milliseconds that passed (negative when the read overran). A short read leaves the rest of the buffer.
int32_t READFTTIMED(char *buffer, int32_t count, int32_t timeoutMs);
// The line primitive under READFTTIMED: the number of characters read within timeoutMs.
int32_t READFTRAW(char *buffer, int32_t count, int32_t timeoutMs);
// Reads one frame into frame (from index 0) within 200 ms: 5 for a complete, well-formed frame whose
// checksum holds, -1 otherwise. Noise and damaged frames are skipped: the read resynchronises at the next
// "Message:" it holds. A whole frame that is not hexadecimal or whose checksum fails still leaves its
// bytes (255 for a pair that is no number) in frame when nothing better follows.
int32_t READMESSAGE(TPOLE &frame);

// The waits run the GUI hook while nothing arrives and after every busy frame. A busy frame (type 10)
// asking for more time than is left restarts the wait with that time, but no wait lasts beyond 10 s
// (or its own time when longer), so a stuck reader gives the normal no-answer result. Inside a TStopScope a
// wait also ends, with nothing, once the user has stopped (userStopped).
// Waits for a frame of the given type (0: any type but busy, 10) and copies it into buffer.
bool WAITFORMESSAGE(uint32_t type, uint32_t address, uint32_t timeoutMs, TPOLE &buffer);
// Waits for a configuration answer (type 7) whose byte 5 is code and copies it into buffer.
bool WAITFORCODE(uint32_t code, uint32_t address, uint32_t timeoutMs, bool flag, TPOLE &buffer);
// Waits for the acknowledgement (type 2) of the frame just sent (sentFrame points at its byte 0).
bool WAITFORACK(int32_t timeoutMs, const uint8_t *sentFrame);

// ---- Reader commands (hardware_commands.cpp) -----------------------------------------------------------

// Results of the integer commands.
constexpr int32_t LINK_DONE = 0;
constexpr int32_t LINK_PORT_NOT_READY = -1;
constexpr int32_t LINK_NO_ANSWER = -2;
constexpr int32_t LINK_NO_VERSION = -4;

// The reader's device type on the bus.
constexpr int32_t KARDIMO_PN512_DEVICE_TYPE = 57;
constexpr int32_t DEVICE_TYPE_COUNT = 62;
// Type identifiers and the names shown to the user, by bus device-type code.
extern const std::array<std::string, DEVICE_TYPE_COUNT> DEVTYPEPOLE;
extern const std::array<std::string, DEVICE_TYPE_COUNT> NAZVYZARIZENIPOLE;

// Enter configuration mode, leave it, restore the factory configuration: 0, -1 or -2.
int32_t INITCONFIG(int32_t address);
int32_t STOPCONFIG(int32_t address);
int32_t DEFAULTCONFIG(int32_t address);
// The device type (0..65535) or -2.
int32_t GETDEVTYPE(int32_t address);
// 0 (the three numbers written), -2 or -4 (the reader has no version).
int32_t GETVERSION(int32_t address, int32_t &first, int32_t &second, int32_t &third);
// Probes a bus device and tells the user what was found (MessageBoxHook); true when it has the expected
// type and a version.
bool VENKORDEVICEEXISTS(int32_t address, int32_t expectedType, const std::string &name);
// The name of a device type; outside the table its code as four upper-case hexadecimal digits.
std::string NAZEVZARIZENI(int32_t deviceType);
// Sends the short command (b1, b2) and waits for its acknowledgement; up to 5 tries.
bool VYSLIBYTE(int32_t address, int32_t b1, int32_t b2);

// ---- Requests whose answers name no request (hardware_replies.cpp) -------------------------------------
//
// The reader's acknowledgements and chip answers do not say which request they belong to: a short
// command's acknowledgement carries the checksum of the command, a data load's the sum of its data, a chip
// answer the code of the chip command. A frame that comes too late for its own request would be taken for
// the next request with the same content. So:
//  - input left on the line is discarded before every short command and every data load;
//  - every reply the reader may still send (a try that went unacknowledged, a chip command that was
//    cancelled or sent more than once) is remembered for LATE_REPLY_MS as owed;
//  - a reply equal to an owed one proves nothing: a data load is taken as acknowledged only once it has
//    received more such acknowledgements than were owed (it is sent again to get one more); a chip
//    command is not started, nor cancelled, while an acknowledgement of the same short command or an
//    answer with its code is owed (it waits until that has come or can no longer come);
//  - an owed reply that arrives while something else is awaited is dropped and no longer owed.
// VYSLIBYTE itself takes the first acknowledgement of its content, as before.

// How long the reader may still send a reply after its request (or, for a chip answer, after the chip
// command was cancelled); a reply later than that counts as lost.
constexpr int32_t LATE_REPLY_MS = 2000;

// How a short command went: acknowledged or not, and how often it was sent. A chip command sent more than
// once may have been carried out more than once.
struct TShortCommandResult
{
    bool acknowledged = false;
    int32_t sends = 0;
};
// VYSLIBYTE with the number of sends.
TShortCommandResult sendShortCommand(int32_t address, int32_t b1, int32_t b2);

// Short command 44: arms chip command code on the reader (it runs as soon as a chip is on the reader).
// First waits until no answer with the same code is owed.
TShortCommandResult armChipCommand(int32_t address, int32_t code);
// Short command 46: disarms the chip command code that the program stops waiting for (time window over,
// Stop, window closed, an error, a new command) and makes sure the reader took it, within budgetMs
// whatever the reader does. It reads everything that arrives meanwhile and discards nothing: an answer of
// the command itself (the chip was put on just before) is its outcome, copied into answer when given;
// after the reader has acknowledged the cancel, such an answer is still awaited CHIP_CANCEL_GRACE_MS
// (within the budget). The answers still to come (sends: how often the command was armed, 0 when its
// answer was taken) are owed from then on. A cancel the reader never acknowledged is noted: the next short
// command or data load first sends the cancel again (until the reader takes it, or owed replies are
// forgotten).
constexpr int32_t CHIP_CANCEL_BUDGET_MS = 1200;
// How long a short command's acknowledgement (the cancel's included) is awaited before it goes again.
constexpr uint32_t SHORT_COMMAND_ACK_MS = 100;
constexpr int32_t CHIP_CANCEL_GRACE_MS = 400;
// How long the cancel that goes again before the next request may take.
constexpr int32_t PENDING_CANCEL_RETRY_MS = 500;
struct TChipCancel
{
    bool confirmed = false; // the reader acknowledged the cancel
    bool answered = false;  // the command's answer arrived meanwhile
};
TChipCancel cancelChipCommand(int32_t address, int32_t code, int32_t sends, TPOLE *answer = nullptr,
                              int32_t budgetMs = CHIP_CANCEL_BUDGET_MS);
// A cancel the reader has not acknowledged yet is noted, to go again before the next request.
bool cancelPending();
// A chip command the program started may still be armed on the reader: a start went out (acknowledged or
// not) and neither its answer was taken (chipAnswerTaken) nor a cancel acknowledged since.
bool chipCommandMayBeArmed();
// The code of the chip command that may still be armed; 0 when none may be, or when only a cancel that
// went unconfirmed after its command ended is left.
int32_t armedChipCommandCode();
// Cancels that command (cancelChipCommand with its address, code and sends, within budgetMs), whichever
// window started it: the port is about to close or the program ends. Sends nothing, and gives a confirmed
// cancel, when no command may be armed.
TChipCancel disarmChipCommand(int32_t budgetMs = CHIP_CANCEL_BUDGET_MS);
// The answer to chip command code has been taken after the command was sent sends times: the answers of
// the other runs are owed.
void chipAnswerTaken(int32_t code, int32_t sends);
// Whether frame is a chip answer ([4, ..., 44, code, ...]) that is owed; such an answer is stale: it is
// no longer owed once seen, and the caller drops it.
bool isStaleChipAnswer(const TPOLE &frame);

// A data frame that the reader acknowledges with a type-3 frame [3, .., 45, sum]: discards stale input,
// sends it and waits waitMs for an acknowledgement with the expected sum; sends it again while the
// acknowledgements seen could all be owed ones (at most 5 sends). An acknowledgement with another sum that
// is owed is passed over. The last frame received is in answer.
enum class TDataAck { Acknowledged, NoAnswer, WrongCode, WrongSum };
TDataAck sendDataFrame(const TPOLE &packet, uint8_t command, uint8_t expectedSum, uint32_t waitMs, TPOLE &answer);

// ---- FLASH transfer (hardware_flash.cpp) ---------------------------------------------------------------

// The FLASH transfers stop when the user hides the progress window ("Stop"), each holding a TStopScope:
// between blocks, and within a block too, for every wait of theirs ends as soon as the window is hidden,
// whatever the reader sends (busy frames, silence, an answer late or in pieces), and no try goes out after it.
//
// Reads size bytes of the reader's FLASH from start in blocks into data; each block up to 5 tries. An
// answer is the block's only when it carries the block's address and all its bytes; any other costs a try.
// False when a block went unanswered (data untouched) or the progress window was hidden (data holds the
// blocks read so far and zeros behind them).
bool FLASH_READ(int32_t sourceAddress, int32_t busAddress, int32_t size, int32_t start, int32_t blockSize, void *data);
// Writes size bytes from data to the FLASH from start in blocks; returns the bytes the reader
// acknowledged (size when complete). The gauge runs from progressBase within progressMaximum. The
// reader's write answer does not name the block: input left on the line is discarded before each block's
// first try (also in FLASH_READ and FLASH_COMPLETE), yet an answer that comes later still counts, so only
// reading the image back proves a write. The reader takes the blocks only with the completion.
int32_t FLASH_WRITE(int32_t busAddress, int32_t size, int32_t start, int32_t progressBase, int32_t progressMaximum,
                    int32_t blockSize, int32_t answerCode, const void *data);
// Closes a write, so that the reader takes the image; up to 5 tries. The device ID is handed to the answer
// wait, which does not use it. Once the progress window is hidden it sends nothing (false): after "Stop"
// nothing is committed. Stopped after a try went out, the reader may have taken the image.
bool FLASH_COMPLETE(int32_t sourceAddress, int32_t busAddress, int32_t deviceId, int32_t answerCode, int32_t start);
