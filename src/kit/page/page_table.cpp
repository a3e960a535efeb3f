/*
 * Shows a model's rows as a card with a head, a list view and a frame painted over both. PageTable
 * builds the parts around one shared delegate, and follow() switches them between the wide and the
 * phone form when the layout changes, ending in fitHeight() for tables as tall as their rows.
 * PageTableView turns clicks and keys into cell or row taps; it asks the delegate for the cell
 * rectangles, because a list view by itself knows only whole rows.
 */
#include "kit/page/page_table.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "kit/page/layout_watch_p.h"
#include "kit/page/page_paint_p.h"
#include "kit/page/page_table_head.h"

namespace velora {

namespace {

constexpr qreal kPageTableRadius = 16;

// The card's outline in front of head and rows, with the page's colour
// outside its rounded corners (the head and the rows are square).
class TableFrame : public QWidget {
public:
    TableFrame(QColor outer, QWidget* parent) : QWidget(parent), m_outer(std::move(outer)) {
        // The frame covers the whole table, so without this it would take the clicks and hovers
        // meant for the rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("pageTableFrame"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the 1 px line on whole pixels, from 0 to 1 at the left edge,
        // and keeps it inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath card;
        card.addRoundedRect(box, dp(kPageTableRadius), dp(kPageTableRadius));
        QPainterPath all;
        all.addRect(QRectF(rect()));
        // Fills what lies between the widget's square corners and the rounded card, hiding the
        // corners of the head and the rows.
        painter.fillPath(all.subtracted(card), m_outer);
        painter.setPen(QPen(T::line, 1));
        painter.drawPath(card);
    }

private:
    QColor m_outer;
};

}  // namespace

PageTableView::PageTableView(PageTableDelegate* delegate, QWidget* parent)
    : QListView(parent), m_delegate(delegate) {
    setObjectName(QStringLiteral("pageTableView"));
    setItemDelegate(delegate);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Move events then arrive with no button held, which mouseMoveEvent() needs to follow the
    // hovered row.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) {
            return;
        }
        if (m_onCellTap) {
            // The signal names only the row, so the column comes from where the button was
            // pressed. A press outside the cells has no column and goes straight to the row's tap.
            if (const auto column = columnAt(m_pressedAt)) {
                // Called through a copy, so that a handler that sets another tap does not destroy
                // the function it is running in. The row's tap below does the same.
                auto onCellTap = m_onCellTap;
                if (onCellTap(index.row(), *column)) {
                    return;
                }
            }
        }
        if (m_onTap) {
            auto onTap = m_onTap;
            onTap(index.row());
        }
    });
}

void PageTableView::setOnCellTap(CellTap onTap, std::optional<int> spaceColumn) {
    m_onCellTap = std::move(onTap);
    m_spaceColumn = spaceColumn;
}

std::optional<int> PageTableView::columnAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return std::nullopt;
    }
    // The rectangles depend on the layout direction, so a column number means the same cell in a
    // right to left table. The first match wins: a point on an edge shared by cells 1 and 2 gives
    // 1.
    const QList<QRectF> cells = m_delegate->cellRects(QRectF(visualRect(index)), layoutDirection());
    for (int i = 0; i < cells.size(); ++i) {
        if (!cells[i].isEmpty() && cells[i].contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

QRect PageTableView::cellRect(int row, int column) const {
    if (!model() || row < 0 || row >= model()->rowCount()) {
        return {};
    }
    const QList<QRectF> cells =
        m_delegate->cellRects(QRectF(visualRect(model()->index(row, 0))), layoutDirection());
    // Rounds outwards to whole pixels, so a cell from 10.4 to 50.2 becomes 10 to 51. A missing
    // model, row or column gives an empty rectangle.
    return column >= 0 && column < cells.size() ? cells[column].toAlignedRect() : QRect();
}

void PageTableView::mousePressEvent(QMouseEvent* event) {
    // Kept for the clicked handler, which runs on release.
    m_pressedAt = event->position().toPoint();
    QListView::mousePressEvent(event);
}

QString PageTableView::toolTipAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    const auto column = columnAt(point);
    // The list's index stands in its own model column; the sibling at the cell's column carries
    // that cell's tip.
    return index.isValid() && column
               ? index.siblingAtColumn(*column).data(Qt::ToolTipRole).toString()
               : QString();
}

bool PageTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            const QModelIndex index = indexAt(help->pos());
            // A tip that is not empty means toolTipAt() found both a row and a column, so the
            // optional has a value here. With the cell's rectangle given, Qt hides the tip once
            // the pointer leaves the cell.
            QToolTip::showText(help->globalPos(), tip, viewport(),
                               cellRect(index.row(), *columnAt(help->pos())));
        }
        // Handled here, so the item view does not go on to its own tool tip handling.
        return true;
    }
    return QListView::viewportEvent(event);
}

void PageTableView::setOnRowTap(std::function<void(int)> onTap) {
    m_onTap = std::move(onTap);
    // The hand shows only while rows can be tapped; an empty function brings the arrow back.
    viewport()->setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

std::optional<int> PageTableView::hoveredRow() const {
    return m_hovered;
}

void PageTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && m_onCellTap && m_spaceColumn && currentIndex().isValid()) {
        auto onCellTap = m_onCellTap;
        // The answer is not used: a cell that declines Space does not pass it on to the row's tap,
        // unlike a click.
        onCellTap(currentIndex().row(), *m_spaceColumn);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onTap &&
        currentIndex().isValid()) {
        auto onTap = m_onTap;
        onTap(currentIndex().row());
        return;
    }
    // Other keys, such as the arrows that move the current row, stay with the list view, as do
    // Space and Enter when no tap is set or no row is current.
    QListView::keyPressEvent(event);
}

void PageTableView::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    m_hovered = index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
    QListView::mouseMoveEvent(event);
}

void PageTableView::leaveEvent(QEvent* event) {
    // No move event comes from outside the view, so without this hoveredRow() would keep naming
    // the last row.
    m_hovered.reset();
    QListView::leaveEvent(event);
}

PageTable::PageTable(PageTableLook look, QAbstractItemModel* model, PageTableOptions options,
                     QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("pageTable"));
    m_delegate = new PageTableDelegate(std::move(look), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_sideways = new QScrollArea(this);
    m_sideways->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    m_sideways->setObjectName(QStringLiteral("pageTableScroll"));
    m_sideways->setFrameShape(QFrame::NoFrame);
    m_sideways->setWidgetResizable(true);
    m_sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_inner = new QWidget;
    auto* column = new QVBoxLayout(m_inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The look was moved into the delegate above, so the columns are read back from there.
    m_head = new PageTableHead(m_delegate->tableLook().columns, m_inner);
    column->addWidget(m_head);
    m_view = new PageTableView(m_delegate, m_inner);
    m_view->setModel(model);
    column->addWidget(m_view, 1);
    m_sideways->setWidget(m_inner);
    // setWidget turns the content's background filling on; the colour under
    // the scroll view shows through instead.
    m_inner->setAutoFillBackground(false);
    m_sideways->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_sideways);
    // Not part of the layout, since it has to lie over the head and the rows; resizeEvent() gives
    // it its size.
    m_frame = new TableFrame(m_options.outerColor, this);
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { follow(layout); });
    if (m_options.fitRows) {
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // These signals can change the number of rows, the part of the height that comes from the
        // model. They arrive after the change, so rowCount() is already the new one.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { fitHeight(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fitHeight(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { fitHeight(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { fitHeight(); });
    }
    // Applies the present layout once, now that the head, the view and the inner widget that
    // follow() works on exist.
    follow(m_watch->layout());
}

void PageTable::fitHeight() {
    if (!m_options.fitRows) {
        return;
    }
    const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
    // Five rows of 48 under a head of 40 make a view 240 high and a table 280 high; no model
    // counts as no rows.
    const int body = rows * m_delegate->rowHeight();
    m_view->setFixedHeight(body);
    // isVisibleTo() tells whether the head would show along with the table, so the sum is also
    // right before the table is first shown.
    const int head = m_head->isVisibleTo(this) ? m_head->sizeHint().height() : 0;
    setFixedHeight(head + body);
}

void PageTable::follow(const PosLayout& layout) {
    const bool phone = layout.isPhone();
    const bool stacked = phone && m_options.stackOnPhone;
    if (stacked != m_delegate->isStacked()) {
        m_delegate->setStacked(stacked);
        // Uniform sizes cache the first row's height: drop it with the form.
        m_view->setUniformItemSizes(false);
        m_view->setUniformItemSizes(true);
        m_view->doItemsLayout();
    }
    m_head->setVisible(!(phone && m_options.hideHeadOnPhone));
    // Stacked cards fit the phone's width, so the minimum width counts only for rows that keep
    // their columns. At scale 1 a minimum of 640 in a viewport of 390 leaves 250 to scroll; in
    // other cases 0 lifts the limit again.
    const bool sideways = phone && !stacked && m_options.phoneMinWidth;
    m_inner->setMinimumWidth(sideways ? dpi(*m_options.phoneMinWidth) : 0);
    // Comes last, because the head may just have been shown or hidden and its height is part of
    // the sum.
    fitHeight();
}

void PageTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_frame->setGeometry(rect());
    m_frame->raise();
}

}  // namespace velora
