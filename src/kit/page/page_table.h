#pragma once

#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/layout/pos_layout.h"
#include "kit/page/page_table_delegate.h"

class QAbstractItemModel;
class QScrollArea;

namespace velora {

class LayoutWatch;
class PageTableHead;

struct PageTableOptions {
    // On a phone the head takes no space.
    bool hideHeadOnPhone = false;
    // On a phone the rows turn into stacked cards (captions from the columns).
    bool stackOnPhone = true;
    // When set (and the rows do not stack), the table keeps this width on a
    // phone and scrolls sideways.
    std::optional<qreal> phoneMinWidth;
    // The colour around the card's rounded corners (the page's background).
    QColor outerColor = T::page;
    // The table is as tall as its head and rows and never scrolls by itself
    // (a short table inside a scrolling page).
    bool fitRows = false;
};

// The list of a page table: one item view whose items are the model's rows,
// all painted by one PageTableDelegate. Keyboard: arrows move the current
// row (drawn with a brand ring while the list has the focus), Enter or Return
// taps it. A cell may carry an action of its own (a switch): a click on it,
// or Space on the current row, runs that instead of the row's tap. The
// pointer resting on a cell shows the cell's tool tip.
class PageTableView : public QListView {
    Q_OBJECT
public:
    // Answers whether the cell took the tap (else the row's tap runs).
    using CellTap = std::function<bool(int row, int column)>;

    PageTableView(PageTableDelegate* delegate, QWidget* parent = nullptr);
    PageTableDelegate* rowDelegate() const { return m_delegate; }
    void setOnRowTap(std::function<void(int)> onTap);
    // `spaceColumn`: the cell that Space taps on the current row.
    void setOnCellTap(CellTap onTap, std::optional<int> spaceColumn = std::nullopt);
    // The row under the pointer, if any.
    std::optional<int> hoveredRow() const;
    // The column of the cell at `point` (viewport coordinates), if any.
    std::optional<int> columnAt(const QPoint& point) const;
    // Where the cell stands in the viewport.
    QRect cellRect(int row, int column) const;
    // The tool tip of the cell at `point` (viewport coordinates), or empty.
    QString toolTipAt(const QPoint& point) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    PageTableDelegate* m_delegate;
    std::function<void(int)> m_onTap;
    CellTap m_onCellTap;
    std::optional<int> m_spaceColumn;
    std::optional<int> m_hovered;
    QPoint m_pressedAt;
};

// A page table in its card: the head, then the rows in a scrolling view, a
// 1 px #E5ECF1 border of radius 16 painted in front of both. Follows the
// layout in scope: on a phone the rows stack when the table allows it, the
// head hides when asked, or the table keeps its minimum width and scrolls
// sideways.
class PageTable : public QWidget {
    Q_OBJECT
public:
    PageTable(PageTableLook look, QAbstractItemModel* model, PageTableOptions options = {},
              QWidget* parent = nullptr);

    PageTableView* view() const { return m_view; }
    PageTableHead* head() const { return m_head; }
    PageTableDelegate* rowDelegate() const { return m_delegate; }
    QScrollArea* sideways() const { return m_sideways; }
    bool isStacked() const { return m_delegate->isStacked(); }
    void setOnRowTap(std::function<void(int)> onTap) { m_view->setOnRowTap(std::move(onTap)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(const PosLayout& layout);
    void fitHeight();

    PageTableOptions m_options;
    PageTableDelegate* m_delegate;
    PageTableHead* m_head;
    PageTableView* m_view;
    QScrollArea* m_sideways;
    QWidget* m_inner;
    QWidget* m_frame;
    LayoutWatch* m_watch;
};

}  // namespace velora
