/*
 * Holds the table's cells and one selected row, and answers the view's role queries from them.
 * Rows are replaced as a whole through a model reset, while a change of selection is reported
 * through dataChanged for the rows concerned.
 */
#include "kit/page/page_table_model.h"

namespace velora {

PageTableModel::PageTableModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columnCount) {}

void PageTableModel::setRows(QList<QList<PageTableCell>> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    // The selection is a position and stays on the same number across new rows. With row 2
    // selected, a new list of two rows clears it.
    if (m_selected && *m_selected >= m_rows.size()) {
        m_selected.reset();
    }
    endResetModel();
}

void PageTableModel::setSelectedRow(std::optional<int> row) {
    const std::optional<int> old = m_selected;
    m_selected = row;
    // The old row has to lose its mark and the new one to gain it. The range check skips an unset
    // or out-of-range row, for which there is no index to report.
    for (const std::optional<int>& r : {old, row}) {
        if (r && *r >= 0 && *r < m_rows.size()) {
            emit dataChanged(index(*r, 0), index(*r, m_columns - 1), {page_table_role::selected});
        }
    }
}

int PageTableModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children, so a valid parent gives 0, as a flat table model must.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PageTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant PageTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    if (role == page_table_role::selected) {
        // Answered before the cell lookup, so a row with no cells still reports its selection. An
        // unset selection equals no row.
        return m_selected == index.row();
    }
    const QList<PageTableCell>& row = m_rows[index.row()];
    // A row may hold fewer cells than the model has columns; the rest read as blank.
    if (index.column() >= row.size()) {
        return {};
    }
    const PageTableCell& cell = row[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            return cell.text;
        case page_table_role::look:
            return static_cast<int>(cell.look);
        case Qt::ForegroundRole:
            return cell.color ? QVariant(*cell.color) : QVariant();
        case Qt::ToolTipRole:
            return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
        default:
            return {};
    }
}

}  // namespace velora
