/*
 * Checks StringGrid's two ways of addressing cells. Cells, SetCells and RowCount take the column
 * first, then the row, and count the title row as row 0. The inherited table calls (item,
 * rowCount, setCurrentCell) take the row first and count data rows from 0. The check-box column
 * must toggle between "1" and "0" on a click or Space and emit EditingDone with column and row.
 * SetCells must emit nothing, and setColumnWidthList must set widths from a comma-separated list.
 */
#include "platform/StringGrid.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

class TestStringGrid : public QObject
{
    Q_OBJECT

    static void setUp(StringGrid &grid)
    {
        // Column 1 becomes the check-box column. RowCount 121 means the title row plus 120 data
        // rows, and the resize gives cells a geometry for the click test.
        grid.setColumnTitles({QStringLiteral("Jméno"), QStringLiteral("Povolit")});
        grid.setCheckBoxColumn(1);
        grid.SetRowCount(121);
        grid.resize(420, 300);
    }

private slots:
    void rowZeroIsTheTitleRow()
    {
        StringGrid grid;
        setUp(grid);
        QCOMPARE(grid.RowCount(), 121);
        // The two counts differ by the title row: 121 from RowCount, 120 from the table's own
        // rowCount.
        QCOMPARE(grid.rowCount(), 120);
        QCOMPARE(grid.ColCount(), 2);
        QCOMPARE(grid.Cells(0, 0), QStringLiteral("Jméno"));
        QCOMPARE(grid.Cells(1, 0), QStringLiteral("Povolit"));
        QCOMPARE(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Povolit"));
        QCOMPARE(grid.Cells(0, 120), QString());
    }

    void cellsAreAddressedColumnThenRow()
    {
        StringGrid grid;
        setUp(grid);
        grid.SetCells(0, 1, QStringLiteral("Vstup"));
        grid.SetCells(1, 120, QStringLiteral("1"));
        QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("Vstup"));
        // Cells(1, 120) is table item (119, 1): the order is swapped and one is taken off the row.
        QCOMPARE(grid.item(119, 1)->text(), QStringLiteral("1"));
        QCOMPARE(grid.Cells(1, 120), QStringLiteral("1"));
        // Column 2 and row 121 are each one past the last valid index.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.Cells(2, 1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, grid.Cells(0, 121));
    }

    void rowCountShrinksAndGrows()
    {
        StringGrid grid;
        setUp(grid);
        grid.SetCells(0, 3, QStringLiteral("x"));
        // Shrinking to 1 keeps only the title row. The rows that come back at 4 are empty, so the
        // "x" at row 3 is gone.
        grid.SetRowCount(1);
        QCOMPARE(grid.RowCount(), 1);
        grid.SetRowCount(4);
        QCOMPARE(grid.Cells(0, 3), QString());
        QCOMPARE(grid.Cells(1, 3), QString());
    }

    void checkBoxCellToggledByClickAndSpace()
    {
        StringGrid grid;
        setUp(grid);
        grid.show();
        // Clicks at cellRect positions only reach the cell once the window is shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy done(&grid, &StringGrid::EditingDone);

        // A cell never set reads "" and turns checked on the first click.
        const QRect cell = grid.cellRect(1, 2);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(grid.Cells(1, 2), QStringLiteral("1"));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(grid.Cells(1, 2), QStringLiteral("0"));
        QCOMPARE(done.count(), 2);
        // The signal carries the column, then the row, in Cells addressing.
        QCOMPARE(done.at(0).at(0).toInt(), 1);
        QCOMPARE(done.at(0).at(1).toInt(), 2);

        // Table row 0, column 1 is Cells(1, 1) in the grid's own addressing.
        grid.setCurrentCell(0, 1);
        QTest::keyClick(grid.viewport(), Qt::Key_Space);
        QCOMPARE(grid.Cells(1, 1), QStringLiteral("1"));
        // The check-box column is never edited as text.
        QVERIFY(!(grid.item(0, 1)->flags() & Qt::ItemIsEditable));
    }

    void changesMadeInCodeAreNoEdits()
    {
        StringGrid grid;
        setUp(grid);
        QSignalSpy done(&grid, &StringGrid::EditingDone);
        grid.SetCells(0, 5, QStringLiteral("Název"));
        grid.SetCells(1, 5, QStringLiteral("1"));
        QCOMPARE(done.count(), 0);
        // A committed text edit is one.
        grid.item(4, 0)->setText(QStringLiteral("Nový"));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), 0);
        QCOMPARE(done.at(0).at(1).toInt(), 5);
    }

    void columnWidthsFromTheList()
    {
        StringGrid grid;
        setUp(grid);
        grid.setColumnWidthList(QStringLiteral("316,60"));
        QCOMPARE(grid.columnWidth(0), 316);
        QCOMPARE(grid.columnWidth(1), 60);
    }
};

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
