#pragma once

#include "controls/ControlsExport.h"

#include <QColor>
#include <cstdint>

// Colours of the desktop toolkit the controls were designed for are 32-bit values $00BBGGRR.
// These helpers let constants be written as they are documented and convert both ways.
namespace lcl {

constexpr uint32_t clBlack = 0x000000;
constexpr uint32_t clWhite = 0xFFFFFF;
constexpr uint32_t clRed = 0x0000FF;
constexpr uint32_t clLime = 0x00FF00;
constexpr uint32_t clBlue = 0xFF0000;
constexpr uint32_t clYellow = 0x00FFFF;
constexpr uint32_t clGreen = 0x008000;
constexpr uint32_t clMaroon = 0x000080;
constexpr uint32_t clNavy = 0x800000;
constexpr uint32_t clOlive = 0x008080;
constexpr uint32_t clPurple = 0x800080;
constexpr uint32_t clTeal = 0x808000;
constexpr uint32_t clGray = 0x808080;
constexpr uint32_t clSilver = 0xC0C0C0;
constexpr uint32_t clFuchsia = 0xFF00FF;
constexpr uint32_t clAqua = 0xFFFF00;

// $00BBGGRR -> QColor (the top byte is ignored).
KARDIMO_CONTROLS_EXPORT QColor toQColor(uint32_t value);
// QColor -> $00BBGGRR.
KARDIMO_CONTROLS_EXPORT uint32_t fromQColor(const QColor &color);

// The inverted colour used for text backgrounds: for mid-range colours each channel moves by 160
// towards the far end, otherwise each channel is complemented. Works on the raw bytes.
KARDIMO_CONTROLS_EXPORT uint32_t invertColor(uint32_t value);

} // namespace lcl
