/*
 * Breaks a list of layout items into horizontal runs and reports the height they need or moves
 * them into place. One routine, place(), does the breaking for both measuring and positioning, so
 * the height answered for a width agrees with the runs laid out at that width. Items that report
 * themselves empty take no room in a run and add no gap. The layout owns its items until takeAt()
 * hands one back to the caller.
 */
#include "kit/layout/flow_layout.h"

#include <QStyle>
#include <QWidget>

#include "kit/theme/display_scale.h"

namespace velora {

FlowLayout::FlowLayout(QWidget* parent, qreal hSpacing, qreal vSpacing)
    : QLayout(parent), m_h(hSpacing), m_v(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // QLayout leaves its items to the subclass. takeAt(0) returns null once the list is empty,
    // which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::setSpacings(qreal horizontal, qreal vertical) {
    m_h = horizontal;
    m_v = vertical;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// Runs the full placement with apply off, so nothing moves. The zero height of the rectangle does
// not matter, because runs are broken by width alone.
int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

// The widest and the tallest item minimum, not a sum, since at worst each item gets a run of its
// own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One run holding everything.
    int w = 0;
    int h = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The gap is added only from the second shown item on: widths 40 and 30 with a gap of 10
        // give 80.
        w += hint.width() + (shown++ > 0 ? dpi(m_h) : 0);
        h = std::max(h, hint.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::runCountFor(int width) const {
    int runs = 0;
    place(QRect(0, 0, width, 0), false, &runs);
    return runs;
}

int FlowLayout::place(const QRect& rect, bool apply, int* runsOut) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int hs = dpi(m_h);
    const int vs = dpi(m_v);
    const Qt::LayoutDirection dir =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    struct Run {
        QList<QPair<QLayoutItem*, QSize>> items;
        int height = 0;
    };
    QList<Run> runs;
    Run current;
    int used = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        QSize hint = item->sizeHint();
        // An item wider than the area is cut to it, and the floor of 1 keeps the limit positive
        // when margins use up the whole width.
        hint.setWidth(std::min(hint.width(), std::max(area.width(), 1)));
        const int need = current.items.isEmpty() ? hint.width() : used + hs + hint.width();
        // A run is closed only when it already holds something, so an oversized item cannot leave
        // an empty run. In a width of 100 with a gap of 10, widths 40 and 40 use 90; a third of 30
        // would need 130 and opens the second run.
        if (!current.items.isEmpty() && need > area.width()) {
            runs.append(current);
            current = Run();
            used = 0;
        }
        used = current.items.isEmpty() ? hint.width() : used + hs + hint.width();
        current.items.append({item, hint});
        current.height = std::max(current.height, hint.height());
    }
    // The loop stores a run only when the next one starts, so the last is added here.
    if (!current.items.isEmpty()) {
        runs.append(current);
    }
    int y = area.top();
    for (int r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        int x = 0;
        for (const auto& [item, hint] : run.items) {
            if (apply) {
                const QRect logical(area.left() + x, y + (run.height - hint.height()) / 2,
                                    hint.width(), hint.height());
                // Positions are computed left to right and mirrored within the area only here, so
                // the run breaking does not depend on direction.
                item->setGeometry(QStyle::visualRect(dir, area, logical));
            }
            x += hint.width() + hs;
        }
        // No gap follows the last run: two runs of 20 with a gap of 8 give 48.
        y += run.height + (r + 1 < runs.size() ? vs : 0);
    }
    if (runsOut) {
        *runsOut = static_cast<int>(runs.size());
    }
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}

}  // namespace velora
