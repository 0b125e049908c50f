/*
 * Converts colours between $00BBGGRR values and QColor, and derives a contrasting colour from a
 * $00BBGGRR value.
 */
#include "controls/LclColor.h"

#include <cstdlib>

namespace lcl {

QColor toQColor(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

uint32_t fromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}

uint32_t invertColor(uint32_t value)
{
    int r = int(value & 0xFF);
    int g = int((value >> 8) & 0xFF);
    int b = int((value >> 16) & 0xFF);
    // The sum measures distance from mid-grey: black gives 384, so it is complemented to white,
    // while grey 128,128,128 gives 0 and each channel moves down 160, clamped to 0.
    if (std::abs(128 - r) + std::abs(128 - g) + std::abs(128 - b) < 320) {
        auto shift = [](int c) { return c < 128 ? (c + 160 > 255 ? 255 : c + 160) : (c - 160 < 0 ? 0 : c - 160); };
        r = shift(r);
        g = shift(g);
        b = shift(b);
    } else {
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
    }
    // Packs the channels back as $00BBGGRR, red in the low byte.
    return uint32_t(b) * 65536u + uint32_t(g) * 256u + uint32_t(r);
}

} // namespace lcl
