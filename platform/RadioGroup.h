#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

// A group box of radio buttons, one per item, of which at most one is selected. ItemIndex is the
// selected item (-1 none). clicked() fires whenever the index changes, by the user or in code; code
// that must not run the handler blocks the group's signals while it sets the index.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit RadioGroup(QWidget *parent = nullptr);

    QStringList items() const { return FItems; }
    void setItems(const QStringList &items);

    int columns() const { return FColumns; }
    void setColumns(int columns);

    int itemIndex() const { return FItemIndex; }
    // An index outside -1 .. items - 1 is refused with std::out_of_range (the toolkit's index error), whose
    // text names the group.
    void setItemIndex(int index);

    // The radio button of item i (for clicks in tests and for focus).
    QRadioButton *button(int index) const;

signals:
    void clicked();

private:
    void rebuild();
    void applyIndex();
    void buttonToggled(int id, bool checked);

    QStringList FItems;
    int FColumns = 1;
    int FItemIndex = -1;
    QButtonGroup *FGroup;
    QGridLayout *FLayout;
    QList<QRadioButton *> FButtons;
};
