#pragma once
// The field routines that the main window and the card wizard share. A bad value is reported in a box
// naming the field; where the focus goes then is the caller's choice.

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class RadioGroup;

namespace fields {

// A whole number in [Min, Max] from the edit into V.
bool readInteger(QLineEdit *edit, int32_t Min, int32_t Max, const QString &name, int32_t &V);
// The memo's key as bytes, read as text or as hexadecimal pairs by its Text/Hex group, into the Size
// bytes of destination (cleared first); with lengthFirst byte 0 holds the count of hexadecimal bytes + 1.
// A key of more than limit bytes (24, the most any key has, unless a chip type allows fewer) is refused.
bool readMemoKey(QPlainTextEdit *memo, RadioGroup *group, const QString &name, uint8_t *destination, bool lengthFirst,
                 int32_t Size, int32_t limit = 24);
// Converts the memo between text and hexadecimal pairs after its group changed.
void convertMemo(QPlainTextEdit *memo, RadioGroup *group);
// The number of bytes of the memo's key, read as its Text/Hex group says; nothing when it is no
// hexadecimal key.
std::optional<int32_t> memoKeyBytes(const QPlainTextEdit *memo, const RadioGroup *group);
// The memo's background: plain for a valid key, marked otherwise.
void markMemo(QPlainTextEdit *memo, bool valid);

} // namespace fields
