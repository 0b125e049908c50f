#pragma once
// The program's timings in one place: what the user is promised, and the waits and polls that keep the
// promise. The code and its checks read them from here.

#include "link/hardware.h"

#include <cstdint>

namespace timings {

// "Stop" and closing a window end the operation within this time, whatever the reader does: the tick
// that sees the stop comes within one poll, and the cancel it sends is bounded by its budget.
constexpr int32_t StopPromiseMs = 2000;

// How often a pending chip command (the main window, the card wizard, the chip list) polls for its answer.
constexpr int32_t ChipPollMs = 200;
// One wait for an answer frame within a poll's tick.
constexpr uint32_t AnswerWaitMs = 100;
// How long a data block's acknowledgement is awaited.
constexpr uint32_t LoadAckMs = 200;
// The time window of a chip command; the progress window's gauge runs over it.
constexpr int32_t ChipWindowMs = 10000;
// How often the card wizard asks the reader for the last chip's type while "Nevím" is chosen.
constexpr int32_t ChipTypeDetectionMs = 1000;
// How often the main window looks for adapters plugged in or pulled out.
constexpr int32_t DeviceListMs = 1000;

// The cancel of a chip command the program stops waiting for, bounded whatever the reader does.
constexpr int32_t CancelBudgetMs = CHIP_CANCEL_BUDGET_MS;

// The windows repaint during every wait of the link, the cancel's included: they never stand still
// longer than this. The waits run the GUI hook at least every GuiServiceMs.
constexpr int32_t LongestStillMs = 500;
constexpr int32_t GuiServiceMs = GUI_SERVICE_MS;
static_assert(GuiServiceMs < LongestStillMs, "the waits must serve the windows often enough");

static_assert(ChipPollMs + CancelBudgetMs < StopPromiseMs, "a stop must end within its promise");

} // namespace timings
