#pragma once
// The chip record as the chip commands send it: 64 bytes that the main window and the card wizard fill in
// the same ways (the fixed part in bytes 0..23, the permissions from byte 24, the limits from byte 39).

#include "platform/MessageDialogs.h"
#include "platform/StringGrid.h"

#include <cstddef>
#include <cstdint>

namespace chiprecord {

// The permission grid has at most this many rows below its title row.
constexpr int PermissionRows = 120;

// One bit a permission, from bit 0 of the first byte: set where the grid's row is ticked. A grid longer
// than PermissionRows is a programmer's error; it is said, and the rows from there on are left out.
inline void putPermissions(const StringGrid &grid, uint8_t *bits)
{
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (r > PermissionRows) {
            platform::MessageDlg(QStringLiteral("Chyba programátora"), QStringLiteral("nevhodná délka masky"),
                                 platform::MsgDlgType::Warning, platform::mbOK);
            break;
        }
        if (grid.Cells(1, r) == QLatin1String(StringGrid::CheckedValue))
            bits[size_t((r - 1) / 8)] |= uint8_t(1u << ((r - 1) % 8));
    }
}

// When and to whom the record opens: the weekday mask, the hours from and to, the user numbers from and to.
struct Limits
{
    uint8_t weekdays = 0;
    int32_t fromHour = 0;
    int32_t fromMinute = 0;
    int32_t toHour = 0;
    int32_t toMinute = 0;
    int32_t rangeFrom = 0;
    int32_t rangeTo = 0;
};

// The limits in bytes 39..47 of the record, the user numbers least significant byte first.
inline void putLimits(const Limits &limits, uint8_t *record)
{
    record[39] = limits.weekdays;
    record[40] = uint8_t(limits.fromHour);
    record[41] = uint8_t(limits.fromMinute);
    record[42] = uint8_t(limits.toHour);
    record[43] = uint8_t(limits.toMinute);
    record[44] = uint8_t(limits.rangeFrom);
    record[45] = uint8_t(limits.rangeFrom >> 8);
    record[46] = uint8_t(limits.rangeTo);
    record[47] = uint8_t(limits.rangeTo >> 8);
}

} // namespace chiprecord
