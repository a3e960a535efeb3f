#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace velora {

// How a cell's text looks: plain sans, a figure (mono 13 bold, to the right,
// for amounts, quantities and counts) or a muted secondary fact (mono 12 bold,
// for dates and document numbers).
enum class PageCellLook { plain, number, muted };

// The roles a page table reads from its model. Row roles are read from the
// row's first column.
namespace page_table_role {
inline constexpr int look = Qt::UserRole + 401;      // PageCellLook as int
inline constexpr int selected = Qt::UserRole + 402;  // bool
inline constexpr int rowColor = Qt::UserRole + 403;  // QColor
}  // namespace page_table_role

struct PageTableCell {
    PageTableCell(QString text_ = {}, PageCellLook look_ = PageCellLook::plain,
                  std::optional<QColor> color_ = std::nullopt, QString toolTip_ = {})
        : text(std::move(text_)),
          look(look_),
          color(std::move(color_)),
          toolTip(std::move(toolTip_)) {}
    QString text;
    PageCellLook look = PageCellLook::plain;
    std::optional<QColor> color;
    // Shown when the pointer rests on this cell.
    QString toolTip;
};

// A plain table of cells for the pages' lists: rows replaced whole, one row
// marked selected. Any model with the same roles serves the view as well.
class PageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PageTableModel(int columnCount, QObject* parent = nullptr);

    void setRows(QList<QList<PageTableCell>> rows);
    void setSelectedRow(std::optional<int> row);
    std::optional<int> selectedRow() const { return m_selected; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int m_columns;
    QList<QList<PageTableCell>> m_rows;
    std::optional<int> m_selected;
};

}  // namespace velora
