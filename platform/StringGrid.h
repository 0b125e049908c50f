#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidget>

// A grid of text cells addressed as Cells(column, row) with row 0 the title row (shown as the grid's
// header) and RowCount counting it. A check-box column holds the texts "1" (checked), "0" (unchecked)
// or "" (never set, drawn unchecked) and draws them as check boxes that the user toggles with a click
// or the space bar.
class StringGrid : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList columnTitles READ columnTitles WRITE setColumnTitles)
    Q_PROPERTY(QString columnWidthList READ columnWidthList WRITE setColumnWidthList)
    Q_PROPERTY(int checkBoxColumn READ checkBoxColumn WRITE setCheckBoxColumn)
    Q_PROPERTY(int gridRowCount READ RowCount WRITE setGridRowCount)

public:
    static constexpr const char *CheckedValue = "1";
    static constexpr const char *UncheckedValue = "0";

    explicit StringGrid(QWidget *parent = nullptr);

    QString Cells(int column, int row) const;
    void SetCells(int column, int row, const QString &text);

    // Rows including the title row.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int rows);
    int ColCount() const { return columnCount(); }
    void setGridRowCount(int rows) { SetRowCount(rows); }

    QStringList columnTitles() const;
    void setColumnTitles(const QStringList &titles);
    QString columnWidthList() const { return FColumnWidths; }
    void setColumnWidthList(const QString &widths);
    int checkBoxColumn() const { return FCheckBoxColumn; }
    void setCheckBoxColumn(int column);

    // The geometry of a cell in viewport coordinates (for clicks in tests).
    QRect cellRect(int column, int row) const;

signals:
    // The user finished changing a cell: a text edit was committed or a check box toggled.
    void EditingDone(int column, int row);

private:
    QTableWidgetItem *makeItem(int column) const;
    void applyColumnWidths();
    void itemChangedByUser(QTableWidgetItem *item);

    int FCheckBoxColumn = -1;
    QString FColumnWidths;
    bool FUpdating = false;
};
