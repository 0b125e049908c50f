#pragma once
// The codes of the chip work shared by the main window's chip pages.

#include "Timings.h"

#include <cstdint>

namespace chipcodes {

// Chip-command codes (the parameter of short command 44).
constexpr int32_t ChipIdentify = 1;
constexpr int32_t ChipChangeCardKey = 51;
constexpr int32_t ChipChangeCardKeySimple = 52;
constexpr int32_t ChipReadName = 176;
constexpr int32_t ChipReadRecord = 187;
constexpr int32_t ChipCreateRecord = 202;
constexpr int32_t ChipDeleteApplication = 218;
constexpr int32_t ChipDeleteFile = 223;
constexpr int32_t ChipChangeRecord = 225;
constexpr int32_t ChipChangeName = 226;
constexpr int32_t ChipFormat = 252;

// Short commands and frame codes of the chip work.
constexpr uint32_t ChipAnswerFrame = 4; // the frame type of chip answers and name frames
constexpr int32_t StartChipCommand = 44;
constexpr int32_t CancelChipCommand = 46;
constexpr uint8_t LoadDataBlock = 45;
constexpr uint8_t ChipAnswer = 44;
constexpr uint8_t NameFrame = 1;

using timings::AnswerWaitMs;
using timings::ChipWindowMs;

// Items of the chip page's chip type.
constexpr int MifareItem = 0;
constexpr int DesfireItem = 1;

} // namespace chipcodes
