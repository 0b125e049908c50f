/*
 * Lets callers address the table with row 0 as the title row. Cells and SetCells send row 0 to the
 * horizontal header item and row r > 0 to table row r - 1, and RowCount is the table's row count
 * plus one. Every change made through the grid's own methods runs with FUpdating set. Because of
 * that, itemChanged is turned into EditingDone (row shifted back up by one) only for changes made
 * in the view, such as a committed edit or a check box toggled by the delegate. Items are created
 * for every cell by makeItem, so the check-box column's non-editable flags apply to new rows and
 * columns too.
 */
#include "platform/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <stdexcept>

namespace {

// Draws the cells of the check-box column as a centred check box and toggles them on a click.
class CheckBoxColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The standard item background and selection are drawn with the text removed. A style-sized
    // check box indicator is then centred in the cell. Any text other than CheckedValue, including
    // an empty one, is drawn unchecked.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

        QStyleOptionButton box;
        box.state = QStyle::State_Enabled;
        box.state |=
            index.data().toString() == QLatin1String(StringGrid::CheckedValue) ? QStyle::State_On : QStyle::State_Off;
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
        box.rect = QRect(QPoint(0, 0), indicator.size());
        box.rect.moveCenter(option.rect.center());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }

    // A left-button release inside the cell, or Space or Select, flips the value through the
    // model. That emits itemChanged and so EditingDone. Flipping turns anything but CheckedValue
    // into CheckedValue, so "" becomes "1". Returning false hands every other event to the view.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return true; // no editor for a check box
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            toggle = key->key() == Qt::Key_Space || key->key() == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        const bool checked = index.data().toString() == QLatin1String(StringGrid::CheckedValue);
        model->setData(index, QString::fromLatin1(checked ? StringGrid::UncheckedValue : StringGrid::CheckedValue));
        return true;
    }
};

} // namespace

StringGrid::StringGrid(QWidget *parent)
    : QTableWidget(parent)
{
    // Row numbers are hidden because grid rows are counted from the title row, not from the
    // table's own first row.
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QTableWidget::itemChanged, this, &StringGrid::itemChangedByUser);
}

QString StringGrid::Cells(int column, int row) const
{
    // RowCount includes the title row, so row 0 is valid even in a grid with no data rows;
    // anything else outside the grid throws std::out_of_range.
    if (column < 0 || column >= columnCount() || row < 0 || row >= RowCount())
        throw std::out_of_range("StringGrid cell out of range");
    if (row == 0) {
        const QTableWidgetItem *title = horizontalHeaderItem(column);
        return title ? title->text() : QString();
    }
    const QTableWidgetItem *cell = item(row - 1, column);
    return cell ? cell->text() : QString();
}

void StringGrid::SetCells(int column, int row, const QString &text)
{
    if (column < 0 || column >= columnCount() || row < 0 || row >= RowCount())
        throw std::out_of_range("StringGrid cell out of range");
    // FUpdating keeps this setText from being reported as a user edit. A missing item is made by
    // makeItem so that a check-box cell keeps its flags.
    FUpdating = true;
    if (row == 0) {
        QTableWidgetItem *title = horizontalHeaderItem(column);
        if (!title)
            setHorizontalHeaderItem(column, title = new QTableWidgetItem);
        title->setText(text);
    } else {
        QTableWidgetItem *cell = item(row - 1, column);
        if (!cell)
            setItem(row - 1, column, cell = makeItem(column));
        cell->setText(text);
    }
    FUpdating = false;
}

void StringGrid::SetRowCount(int rows)
{
    // The title row always counts, so anything below 1 means no data rows. For example,
    // SetRowCount(4) gives 3 table rows; rows added from the old count get items in every column,
    // and shrinking simply drops table rows.
    if (rows < 1)
        rows = 1;
    const int oldRows = rowCount();
    FUpdating = true;
    setRowCount(rows - 1);
    for (int r = oldRows; r < rows - 1; ++r) {
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, makeItem(c));
    }
    FUpdating = false;
}

QStringList StringGrid::columnTitles() const
{
    QStringList titles;
    for (int c = 0; c < columnCount(); ++c)
        titles << Cells(c, 0);
    return titles;
}

void StringGrid::setColumnTitles(const QStringList &titles)
{
    const int rows = RowCount();
    // Extra columns are dropped and new ones get their title here. The loop below gives existing
    // rows an item in each new column.
    setColumnCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        SetCells(c, 0, titles[c]);
    // Cells of new columns get their items.
    FUpdating = true;
    for (int r = 0; r < rows - 1; ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (!item(r, c))
                setItem(r, c, makeItem(c));
        }
    }
    FUpdating = false;
    applyColumnWidths();
    // Reapplied because a check-box column set while the grid had fewer columns was only stored.
    // For example, setCheckBoxColumn(2) on an empty grid does nothing visible until three titles
    // arrive here.
    setCheckBoxColumn(FCheckBoxColumn);
}

void StringGrid::setColumnWidthList(const QString &widths)
{
    FColumnWidths = widths;
    applyColumnWidths();
}

void StringGrid::setCheckBoxColumn(int column)
{
    // The previous column goes back to the default delegate before the new one is taken.
    if (FCheckBoxColumn >= 0 && FCheckBoxColumn < columnCount())
        setItemDelegateForColumn(FCheckBoxColumn, nullptr);
    FCheckBoxColumn = column;
    if (column < 0 || column >= columnCount())
        return;
    setItemDelegateForColumn(column, new CheckBoxColumnDelegate(this));
    FUpdating = true;
    // Existing cells of the column lose their editable flag so that double-click or typing opens
    // no text editor.
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem *cell = item(r, column))
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    FUpdating = false;
    if (QTableWidgetItem *title = horizontalHeaderItem(column))
        title->setTextAlignment(Qt::AlignCenter);
}

QRect StringGrid::cellRect(int column, int row) const
{
    // row is a grid row, so row 1 is the table's first row.
    return visualItemRect(item(row - 1, column));
}

QTableWidgetItem *StringGrid::makeItem(int column) const
{
    auto *cell = new QTableWidgetItem;
    if (column == FCheckBoxColumn)
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

void StringGrid::applyColumnWidths()
{
    // Empty entries are skipped and do not hold a column's place; widths beyond the column count
    // are ignored. For example, "80, 120,,60" gives columns 0, 1 and 2 the widths 80, 120 and 60.
    const QStringList widths = FColumnWidths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int c = 0; c < widths.size() && c < columnCount(); ++c)
        setColumnWidth(c, widths[c].trimmed().toInt());
}

void StringGrid::itemChangedByUser(QTableWidgetItem *changed)
{
    if (FUpdating || !changed)
        return;
    // The table's row is turned back into a grid row by adding the title row.
    emit EditingDone(changed->column(), changed->row() + 1);
}
