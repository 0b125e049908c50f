/*
 * A group box that lays out one radio button per item in a grid filled column by column and keeps
 * a single selected index in FItemIndex. The Qt button group is not exclusive, so FItemIndex alone
 * decides the selection: applyIndex sets every button's check from it with the group's signals
 * blocked, and buttonToggled turns a user's click into an index change. setItems and setColumns
 * rebuild all buttons.
 */
#include "platform/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <stdexcept>

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , FGroup(new QButtonGroup(this))
    , FLayout(new QGridLayout(this))
{
    FLayout->setContentsMargins(6, 2, 6, 2);
    FLayout->setSpacing(0);
    // An exclusive group refuses to uncheck its checked button, so index -1 could not be shown
    // once a button had been checked.
    FGroup->setExclusive(false);
    connect(FGroup, &QButtonGroup::idToggled, this, &RadioGroup::buttonToggled);
}

void RadioGroup::setItems(const QStringList &items)
{
    FItems = items;
    // A selection beyond the new list falls back to -1 without emitting clicked().
    if (FItemIndex >= FItems.size())
        FItemIndex = -1;
    rebuild();
}

void RadioGroup::setColumns(int columns)
{
    FColumns = columns < 1 ? 1 : columns;
    rebuild();
}

void RadioGroup::setItemIndex(int index)
{
    if (index < -1 || index >= FItems.size())
        throw std::out_of_range(QStringLiteral("Skupina %1: index položky %2 je mimo rozsah -1 až %3")
                                    .arg(objectName())
                                    .arg(index)
                                    .arg(FItems.size() - 1)
                                    .toStdString());
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    applyIndex();
    emit clicked();
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < FButtons.size() ? FButtons[index] : nullptr;
}

void RadioGroup::rebuild()
{
    for (QRadioButton *old : std::as_const(FButtons)) {
        FGroup->removeButton(old);
        delete old;
    }
    FButtons.clear();
    // Rows per column, rounded up: 5 items in 2 columns give 3 rows, items 0-2 in column 0 and 3-4
    // in column 1.
    const int rows = (int(FItems.size()) + FColumns - 1) / FColumns;
    for (int i = 0; i < FItems.size(); ++i) {
        auto *radio = new QRadioButton(FItems[i], this);
        radio->setObjectName(objectName() + QStringLiteral("_item%1").arg(i));
        FGroup->addButton(radio, i);
        FLayout->addWidget(radio, rows ? i % rows : 0, rows ? i / rows : 0);
        FButtons << radio;
    }
    applyIndex();
}

void RadioGroup::applyIndex()
{
    // Checking buttons here must not come back into buttonToggled as if the user had clicked.
    const QSignalBlocker blocker(FGroup);
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons[i]->setChecked(i == FItemIndex);
}

void RadioGroup::buttonToggled(int id, bool checked)
{
    if (checked && id != FItemIndex) {
        FItemIndex = id;
        applyIndex();
        emit clicked();
    } else if (!checked && id == FItemIndex) {
        // A click on the selected button keeps it selected, as radio buttons do.
        applyIndex();
    }
}
