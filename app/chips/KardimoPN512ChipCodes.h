#pragma once
// What the main window's chip pages share besides the protocol's numbers (link/protocol.h): the waits of
// the chip work and the items of the chip type.

#include "app/reader/Timings.h"

namespace chipcodes {

using timings::AnswerWaitMs;
using timings::ChipWindowMs;

// Items of the chip page's chip type.
constexpr int MifareItem = 0;
constexpr int DesfireItem = 1;

} // namespace chipcodes
