// Requests whose answers name no request: the replies the reader may still send (owed replies), the short
// command, the chip command's start and its bounded cancel, and the data frames (link/hardware.h says the
// rules).
#include "link/hardware.h"
#include "link/hardware_checks.h"
#include "link/hardware_internal.h"
#include "link/protocol.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

using namespace hardware_internal;
using protocol::CancelChipCommand;
using protocol::ChipAnswer;
using protocol::DataFrameType;
using protocol::StartChipCommand;

namespace {

// How long a short command's acknowledgement is awaited before it goes again.
constexpr uint32_t ACK_MS = SHORT_COMMAND_ACK_MS;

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

struct OwedReply
{
    ReplyContent content;
    Clock::time_point until;
};

// The chip command last armed on the reader, from the moment a start went out until its answer was taken
// or a cancel was acknowledged: what the reader may still hold.
struct ArmedCommand
{
    int32_t address;
    int32_t code;
    int32_t sends;
};

// The replies the reader may still send.
std::vector<OwedReply> owedReplies;
std::optional<ArmedCommand> armedCommand;
// A cancel the reader never acknowledged: the command it cancels may still be armed on the reader.
std::optional<int32_t> pendingCancel; // the reader's address
bool cancelRunning = false;

// ---- Owed replies ----

ReplyContent contentOf(const TPOLE &frame)
{
    if (frame[0] == DataFrameType)
        return {frame[0], frame[6], frame[7]};
    return {frame[0], frame[5], frame[6]};
}

ReplyContent chipAnswerContent(int32_t code)
{
    return {DataFrameType, ChipAnswer, uint8_t(code)};
}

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

// ---- Short commands ----

void retryPendingCancel();

// The short command frame [3, address, 255, 8, b1, b1, b2, checksum] in a packet.
TPOLE shortCommandPacket(int32_t address, int32_t b1, int32_t b2)
{
    TPOLE packet{};
    packet[4] = protocol::ShortCommandType;
    packet[5] = uint8_t(address);
    packet[6] = protocol::PcAddress;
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
    return {protocol::AcknowledgementType, sent[0], sent[sent[3] - 1]};
}

} // namespace

void hardware_internal::discardStaleInput()
{
    CLEARFTBUFFERS();
}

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
    for (int32_t tries = 0; tries < COMMAND_TRIES && !result.acknowledged && !linkStopped(); ++tries) {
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

// ---- The chip command: its start and its cancel ----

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

TShortCommandResult armChipCommand(int32_t address, int32_t code)
{
    CLEARFTERROR();
    if (!FTREADY())
        return {};
    // An answer of an earlier command with this code that may still come would be taken for this one's.
    const ReplyContent answer = chipAnswerContent(code);
    const TShortCommandResult result = sendShortCommandOnceSettled(address, StartChipCommand, code, &answer);
    // The reader keeps one command waiting for a chip: a new start takes the place of the one before.
    if (result.sends > 0)
        armedCommand = ArmedCommand{address, code, result.sends};
    return result;
}

namespace {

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
    const TPOLE packet = shortCommandPacket(address, CancelChipCommand, 0);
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
    while (FTREADY() && !LINELOST() && !linkStopped() && !done() && Clock::now() < deadline) {
        if (!sendPacket(packet))
            break;
        ++cancelSends;
        bool acknowledged = false;
        auto ackWaitEnd = std::min(deadline, Clock::now() + std::chrono::milliseconds(ACK_MS));
        readFramesUntil(ackWaitEnd, [&](const TPOLE &frame) {
            if (contentOf(frame) == ack)
                acknowledged = true;
            else if (frame[0] == protocol::BusyType) // the reader asks for more time, which the budget may give
                ackWaitEnd =
                    std::min(deadline, std::max(ackWaitEnd, Clock::now() + std::chrono::milliseconds(frame[5])));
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
    return frame[0] == DataFrameType && frame[6] == ChipAnswer && settleOwed(frame);
}

void forgetOwedReplies()
{
    owedReplies.clear();
    pendingCancel.reset();
    armedCommand.reset();
}

// ---- Data frames ----

TDataAck sendDataFrame(const TPOLE &packet, uint8_t command, uint8_t expectedSum, uint32_t waitMs, TPOLE &answer)
{
    retryPendingCancel();
    const ReplyContent ack{protocol::ShortCommandType, command, expectedSum};
    const int32_t owedBefore = owedCount(ack);
    int32_t sends = 0;
    int32_t matching = 0;
    TDataAck result = TDataAck::NoAnswer;
    discardStaleInput();
    // One send and one wait; only while the acknowledgements seen could all be owed ones does the block go
    // again (the reader keeps the last block of a kind and offset, so a repeat changes nothing).
    for (int32_t tries = 0; tries < COMMAND_TRIES && !linkStopped(); ++tries) {
        if (sendPacket(packet))
            ++sends;
        const bool got = waitFor(
            waitMs,
            [&](const TPOLE &frame) {
                if (frame[0] != protocol::ShortCommandType) {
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
