#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velora {

// One column of a page table, in display order. A caption may be empty (icon,
// avatar and action columns).
struct PageTableColumn {
    PageTableColumn(int flex_ = 1, QString caption_ = {},
                    std::optional<qreal> width_ = std::nullopt)
        : flex(flex_), caption(std::move(caption_)), width(width_) {}
    int flex = 1;
    QString caption;
    // Exactly this wide (logical pixels) instead of a share of the free width.
    std::optional<qreal> width;
    bool operator==(const PageTableColumn&) const = default;
};

using PageTableColumns = QList<PageTableColumn>;

// What the stacked phone form of a row shows, line by line.
struct PageTableStackPlan {
    QList<int> leading;
    // One captioned line each, in column order.
    QList<int> captioned;
    QList<int> footer;
    bool operator==(const PageTableStackPlan&) const = default;
};

namespace page_table {

// The widths of the cells `indices` of `columns` sharing `width`: fixed
// columns take their width, the others share what is left by flex.
QList<qreal> cellWidths(const PageTableColumns& columns, const QList<int>& indices, qreal width);

// The indices 0 up to and including the first column with a caption; all of
// them when no column has one.
QList<int> defaultLeading(const PageTableColumns& columns);

// The stacked form: `leading` (else the default) on the first line, then every
// other captioned column that is not in the footer, then the footer. Columns
// in neither set with an empty caption are not shown.
PageTableStackPlan stackPlan(const PageTableColumns& columns,
                             const std::optional<QList<int>>& leading, const QList<int>& footer);

}  // namespace page_table

}  // namespace velora
