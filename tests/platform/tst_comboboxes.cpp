/*
 * Checks the helpers that map an editable combo box's text to an item index and back: the index is
 * that of the item whose text matches exactly, case included, else -1. Setting -1 empties the edit
 * text, which then reads back as -1.
 */
#include "platform/ComboBoxes.h"

#include <QComboBox>
#include <QTest>

using namespace platform;

class TestComboBoxes : public QObject
{
    Q_OBJECT

private slots:
    void itemIndexFollowsTheText()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("DES"), QStringLiteral("3DES"), QStringLiteral("AES")});
        combo.setCurrentIndex(1);
        QCOMPARE(comboItemIndex(&combo), 1);
        // Typing another item's text selects that item; any other text selects none.
        combo.setEditText(QStringLiteral("AES"));
        QCOMPARE(comboItemIndex(&combo), 2);
        combo.setEditText(QStringLiteral("aes"));
        QCOMPARE(comboItemIndex(&combo), -1);
        // Text that looks like a number is not taken as an index.
        combo.setEditText(QStringLiteral("7"));
        QCOMPARE(comboItemIndex(&combo), -1);
    }

    void settingTheIndex()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("Text"), QStringLiteral("Hex")});
        setComboItemIndex(&combo, 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Hex"));
        setComboItemIndex(&combo, -1);
        QCOMPARE(combo.currentText(), QString());
        QCOMPARE(comboItemIndex(&combo), -1);
    }
};

QTEST_MAIN(TestComboBoxes)
#include "tst_comboboxes.moc"
