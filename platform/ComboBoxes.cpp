/*
 * Ties an editable combo box's item index to its text.
 */
#include "platform/ComboBoxes.h"

#include <QComboBox>

namespace platform {

int comboItemIndex(const QComboBox *combo)
{
    return combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void setComboItemIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index);
    // With the text emptied, comboItemIndex also gives -1 unless some item's own text is empty.
    if (index < 0 && combo->isEditable())
        combo->setEditText(QString());
}

} // namespace platform
