#pragma once
// What the link's parts share. The link is one file per section of hardware.h: hardware_frame.cpp (serial
// line and bus frame: the port's state, sending and reading frames, the waits), hardware_commands.cpp
// (reader commands), hardware_replies.cpp (requests whose answers name no request: owed replies, the chip
// command's start and cancel, data frames) and hardware_flash.cpp (FLASH transfer). The routines below are
// the frame layer's, which the other parts build on, and the discarding of stale input before a request.

#include "link/hardware.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace hardware_internal {

using Clock = std::chrono::steady_clock;

// How long one frame read takes at most (READMESSAGE).
constexpr int32_t MESSAGE_TIMEOUT_MS = 200;
// How often a command is sent before it counts as unanswered.
constexpr int32_t COMMAND_TRIES = 5;

// The low byte of the sum of count bytes: a frame's checksum.
uint8_t checksumOf(const uint8_t *bytes, int32_t count);

// ZAPISFTPOLE that tells whether the whole frame went out: only a frame that did is counted as sent, and
// only its reply is owed (a stopped link or a failed write sends nothing the reader could answer).
bool sendPacket(const TPOLE &packet);

// One frame read within timeoutMs (READMESSAGE's read). With serveGui, the read is made in slices of at
// most GUI_SERVICE_MS, and the GUI hook runs between them when due; a frame begun in one slice is completed
// in the next.
int32_t readMessageWithin(TPOLE &frame, int32_t timeoutMs, bool serveGui = false);

// The GUI hook, at once.
void notifyIdle();
// A wait begins: the windows were served just before (the wait runs from their event loop).
void waitBegins();
// The GUI hook, when it last ran (or the wait began) GUI_SERVICE_MS ago or longer: a wait that reads
// frames without a break (a stream of frames, a frame read that takes its whole time) still lets the
// windows repaint.
void serveGuiWhenDue();

// Whether a complete frame is the one a wait awaits.
using FrameTest = std::function<bool(const TPOLE &frame)>;
// The one loop behind the waits (WAITFORMESSAGE, WAITFORCODE, WAITFORACK and those of the other parts).
// accept decides whether a complete frame is the awaited one; that frame is copied into copyTo when given.
// Inside a stop scope the wait also ends, with nothing, once the user has stopped; that is looked for after
// every pass, so it ends within one frame read, and once more with the awaited frame, for the caller to
// know (userStopped).
bool waitFor(uint32_t timeoutMs, const FrameTest &accept, TPOLE *copyTo);

// Inside a stop scope: whether the user has stopped what runs, the progress window found hidden now or
// before. Outside one: false.
bool lookForStop();

// A configuration answer (type 7) with the answer code.
bool isAnswerWithCode(const TPOLE &frame, uint32_t code);

// Before a request: whatever is still on the line would be taken for the request's answer.
void discardStaleInput();

} // namespace hardware_internal
