/*
 * Tests RadioGroup, which shows one radio button per item given to setItems and keeps the selected
 * one in itemIndex, with -1 meaning none. The tests fix when the clicked signal fires: when
 * setItemIndex or a mouse click changes the index, but not when the index stays the same or the
 * group's signals are blocked. An index outside -1 to the last item throws std::out_of_range and
 * leaves the selection unchanged. New items keep the old index only while it still fits.
 */
#include "platform/RadioGroup.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

class TestRadioGroup : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutSelection()
    {
        RadioGroup group;
        group.setItems({QStringLiteral("Text"), QStringLiteral("Hex")});
        QCOMPARE(group.itemIndex(), -1);
        QVERIFY(!group.button(0)->isChecked());
        QVERIFY(!group.button(1)->isChecked());
        QCOMPARE(group.button(1)->text(), QStringLiteral("Hex"));
    }

    void indexSetInCodeChecksItsButtonAndFiresClicked()
    {
        RadioGroup group;
        group.setItems({QStringLiteral("Text"), QStringLiteral("Hex")});
        QSignalSpy clicked(&group, &RadioGroup::clicked);
        group.setItemIndex(1);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(group.button(1)->isChecked());
        QVERIFY(!group.button(0)->isChecked());
        group.setItemIndex(1); // no change, no event
        QCOMPARE(clicked.count(), 1);
        // Setting -1 clears the check mark and counts as a change.
        group.setItemIndex(-1);
        QCOMPARE(clicked.count(), 2);
        QVERIFY(!group.button(1)->isChecked());
    }

    void userClickChangesIndexOnce()
    {
        RadioGroup group;
        group.setItems({QStringLiteral("Text"), QStringLiteral("Hex")});
        group.setItemIndex(0);
        // The group is shown so the mouse click reaches a visible button.
        group.show();
        QSignalSpy clicked(&group, &RadioGroup::clicked);
        QTest::mouseClick(group.button(1), Qt::LeftButton);
        QCOMPARE(group.itemIndex(), 1);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!group.button(0)->isChecked());
        // Clicking the selected button keeps it selected and changes nothing.
        QTest::mouseClick(group.button(1), Qt::LeftButton);
        QCOMPARE(group.itemIndex(), 1);
        QVERIFY(group.button(1)->isChecked());
        QCOMPARE(clicked.count(), 1);
    }

    void blockedSignalsSetTheIndexSilently()
    {
        RadioGroup group;
        group.setItems({QStringLiteral("Text"), QStringLiteral("Hex")});
        QSignalSpy clicked(&group, &RadioGroup::clicked);
        {
            // The blocker silences the group's signals until the end of this scope, so the index
            // changes without a clicked event.
            const QSignalBlocker blocker(&group);
            group.setItemIndex(1);
        }
        QCOMPARE(group.itemIndex(), 1);
        QCOMPARE(clicked.count(), 0);
    }

    void indexOutsideTheItemsIsRefused()
    {
        RadioGroup group;
        group.setItems({QStringLiteral("Text"), QStringLiteral("Hex")});
        group.setItemIndex(0);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, group.setItemIndex(2));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, group.setItemIndex(-2));
        QCOMPARE(group.itemIndex(), 0);
    }

    void newItemsKeepAValidIndex()
    {
        RadioGroup group;
        group.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        group.setItemIndex(2);
        // Two items cannot hold index 2, so the selection is cleared; an index that still fits is
        // kept and its new button is checked.
        group.setItems({QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(group.itemIndex(), -1);
        group.setItemIndex(1);
        group.setItems({QStringLiteral("p"), QStringLiteral("q")});
        QCOMPARE(group.itemIndex(), 1);
        QVERIFY(group.button(1)->isChecked());
    }
};

QTEST_MAIN(TestRadioGroup)
#include "tst_radiogroup.moc"
