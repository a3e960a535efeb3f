/*
 * Stacks its items in one column, each as wide as the space inside the margins and as tall as it
 * asks for at that width. Size answers are computed on first request and kept until invalidate()
 * drops them all, so each change to the item list has to call it. Measuring and placing share
 * heightOf(), which keeps the reported height in line with the rows laid out. Empty items are
 * skipped throughout, along with their spacing.
 */
#include "kit/layout/row_stack_layout.h"

#include <QWidget>

#include <algorithm>

namespace velora {

namespace {

// The most widths whose total height is remembered at once.
constexpr int kRowStackWidths = 4;

// The column's size from one size of each shown item: the widest width and
// the heights stacked with the spacing between them, inside the margins.
QSize stackSize(const QList<QLayoutItem*>& items, int spacing, const QMargins& m,
                QSize (QLayoutItem::*size)() const) {
    int width = 0;
    int height = 0;
    bool first = true;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        const QSize s = (item->*size)();
        width = std::max(width, s.width());
        // Spacing goes before each shown item but the first: heights 20 and 30 with a spacing of 6
        // give 56.
        height += s.height() + (first ? 0 : spacing);
        first = false;
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

}  // namespace

RowStackLayout::RowStackLayout(QWidget* parent) : QLayout(parent) {}

RowStackLayout::~RowStackLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void RowStackLayout::insertWidget(int index, QWidget* widget) {
    // Makes the widget a child of the layout's parent widget; creating the item alone would not do
    // that.
    addChildWidget(widget);
    // The widget's own item: its geometry changes forget its cached sizes.
    auto* item = new QWidgetItemV2(widget);
    // An index outside the list, such as -1, appends.
    if (index < 0 || index > m_items.size())
        index = static_cast<int>(m_items.size());
    m_items.insert(index, item);
    invalidate();
}

void RowStackLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* RowStackLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* RowStackLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    // The cached sizes still count the removed item, so they must go before the next query.
    invalidate();
    return item;
}

void RowStackLayout::invalidate() {
    m_heights.clear();
    m_hfw.reset();
    m_hint.reset();
    m_minimum.reset();
    QLayout::invalidate();
}

bool RowStackLayout::hasHeightForWidth() const {
    if (!m_hfw) {
        // The answer is kept as an optional, so a stored false is not worked out again.
        m_hfw = std::any_of(m_items.begin(), m_items.end(), [](QLayoutItem* item) {
            return !item->isEmpty() && item->hasHeightForWidth();
        });
    }
    return *m_hfw;
}

int RowStackLayout::heightOf(QLayoutItem* item, int width) {
    const int h =
        item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // The item's own limits win over what it asks for: a hint of 20 with a minimum of 32 gives 32.
    return std::clamp(h, item->minimumSize().height(), item->maximumSize().height());
}

int RowStackLayout::stackHeight(int width) const {
    // The key is the width inside the margins, and the list is short enough to search in order.
    for (const auto& [w, h] : m_heights)
        if (w == width)
            return h;
    int total = 0;
    bool first = true;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        total += heightOf(item, width) + (first ? 0 : spacing());
        first = false;
    }
    // Makes room by dropping the entry added first, even if it was used recently.
    if (m_heights.size() >= kRowStackWidths)
        m_heights.removeFirst();
    m_heights.append({width, total});
    return total;
}

int RowStackLayout::heightForWidth(int width) const {
    // A negative result tells Qt that the height does not depend on the width, so the size hint
    // applies.
    if (!hasHeightForWidth())
        return -1;
    const QMargins m = contentsMargins();
    return stackHeight(std::max(0, width - m.left() - m.right())) + m.top() + m.bottom();
}

QSize RowStackLayout::sizeHint() const {
    if (!m_hint)
        m_hint = stackSize(m_items, spacing(), contentsMargins(), &QLayoutItem::sizeHint);
    return *m_hint;
}

QSize RowStackLayout::minimumSize() const {
    if (!m_minimum)
        m_minimum = stackSize(m_items, spacing(), contentsMargins(), &QLayoutItem::minimumSize);
    return *m_minimum;
}

void RowStackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    int y = inner.top();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QRect place(inner.left(), y, inner.width(), heightOf(item, inner.width()));
        // A row that neither moved nor changed is left as it stands.
        if (item->geometry() != place)
            item->setGeometry(place);
        // The spacing added after the last row has no effect, since nothing is placed below it.
        y += place.height() + spacing();
    }
}

}  // namespace velora
