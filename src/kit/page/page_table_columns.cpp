/*
 * Turns column descriptions into cell widths and into the plan of a stacked row. The functions
 * exchange column indices, not columns, so one column list serves a wide line, a leading line and
 * a footer alike.
 */
#include "kit/page/page_table_columns.h"

#include <algorithm>

namespace velora::page_table {

QList<qreal> cellWidths(const PageTableColumns& columns, const QList<int>& indices, qreal width) {
    qreal fixed = 0;
    int flex = 0;
    for (int i : indices) {
        const PageTableColumn& c = columns.at(i);
        if (c.width) {
            fixed += *c.width;
        } else {
            flex += std::max(0, c.flex);
        }
    }
    // Fixed widths are not shrunk: when they exceed `width`, free is 0 and the flex columns get
    // nothing.
    const qreal free = std::max<qreal>(0, width - fixed);
    QList<qreal> out;
    out.reserve(indices.size());
    for (int i : indices) {
        const PageTableColumn& c = columns.at(i);
        // Width 400 with one column fixed at 100 and flexes 1 and 2 leaves 300 free, shared as 100
        // and 200. The flex test guards the division.
        out.append(c.width ? *c.width : (flex > 0 ? free * std::max(0, c.flex) / flex : 0));
    }
    return out;
}

QList<int> defaultLeading(const PageTableColumns& columns) {
    QList<int> out;
    for (int i = 0; i < columns.size(); ++i) {
        out.append(i);
        if (!columns[i].caption.isEmpty()) {
            return out;
        }
    }
    return out;
}

PageTableStackPlan stackPlan(const PageTableColumns& columns,
                             const std::optional<QList<int>>& leading, const QList<int>& footer) {
    PageTableStackPlan plan;
    // A given but empty list is kept, and then the stacked form has no leading line.
    plan.leading = leading.value_or(defaultLeading(columns));
    plan.footer = footer;
    for (int i = 0; i < columns.size(); ++i) {
        if (plan.leading.contains(i) || plan.footer.contains(i) || columns[i].caption.isEmpty()) {
            continue;
        }
        plan.captioned.append(i);
    }
    return plan;
}

}  // namespace velora::page_table
