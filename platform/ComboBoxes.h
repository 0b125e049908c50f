#pragma once

class QComboBox;

// An editable combo box in the manner of the desktop toolkit the program was designed for: its item
// index is the index of the item whose text equals the box's text, else -1.
namespace platform {

int comboItemIndex(const QComboBox *combo);
// Selects item index (its text becomes the box's text); -1 selects none and empties the text.
void setComboItemIndex(QComboBox *combo, int index);

} // namespace platform
