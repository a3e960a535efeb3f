/*
 * Scrolls a header block and the widget stack under it as one surface with a single bar. Changes
 * of the bar, the size, the lead, the model or the stack's page lead to relayout(), which measures
 * the content, sets the bar's range and splits its value: the first m_extent pixels lift the lead
 * and body, the rest goes to the table view's own hidden bar. Scrolling that starts inside the
 * view returns through onListScrolled() as a bar value. m_inLayout and m_syncing stop the two
 * directions from triggering each other without end.
 */
#include "features/catalogue/presentation/materials_sliver.h"
#include "kit/layout/paint_direction.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

#include <algorithm>

#include "kit/page/page_table.h"
#include "kit/page/page_table_head.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

int heightIn(const QWidget* widget, int width) {
    if (!widget)
        return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

}  // namespace

MaterialsSliver::MaterialsSliver(QStackedWidget* body, PageTable* table, QWidget* parent)
    : QWidget(parent), m_body(body), m_table(table) {
    setObjectName(QStringLiteral("materialsSliver"));
    m_body->setParent(this);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("materialsScroll"));
    m_bar->setFocusPolicy(Qt::NoFocus);
    connect(m_bar, &QScrollBar::valueChanged, this, [this] { relayout(); });

    PageTableView* view = m_table->view();
    // Hiding the view's bar leaves its range and value in use; relayout() scrolls the rows through
    // it.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->installEventFilter(this);
    m_body->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { onListScrolled(value); });
    // A range settled after our layout (a pending item layout) takes the
    // offset that belongs to it.
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { relayout(); });
    // The selection model and model are read once, here, so the view must already have its model
    // when the sliver is built.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { keepInSight(current); });
    if (auto* model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { relayout(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { relayout(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { relayout(); });
    }
    connect(m_body, &QStackedWidget::currentChanged, this, [this] { relayout(); });
    // A field of the lead that takes the focus (Tab) is brought back in sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_lead && m_lead->isAncestorOf(now))
            keepWidgetInSight(now);
    });
}

// The widget's position was measured with the lead lifted by at most m_extent, so the way back up
// starts from that bound. With m_extent 200, the bar at 500 and a top of -150, the target is 50;
// starting from 500 would give 350 and leave the lead out of sight.
void MaterialsSliver::keepWidgetInSight(QWidget* widget) {
    const int top = widget->mapTo(this, QPoint()).y();
    const int bottom = top + widget->height();
    // The lead shows only while the rows are at their top.
    if (top < 0)
        m_bar->setValue(std::min(m_bar->value(), m_extent) + top);
    else if (bottom > height())
        m_bar->setValue(m_bar->value() + bottom - height());
}

void MaterialsSliver::setLead(QWidget* lead) {
    if (m_lead == lead)
        return;
    if (m_lead)
        m_lead->removeEventFilter(this);
    m_lead = lead;
    if (lead) {
        lead->setParent(this);
        lead->installEventFilter(this);
        lead->show();
    }
    // Reparenting puts the new lead above its siblings, so the bar is raised over it again.
    m_bar->raise();
    relayout();
}

void MaterialsSliver::setPadding(QMargins padding) {
    m_padding = padding;
    relayout();
}

void MaterialsSliver::setGap(int gap) {
    m_gap = gap;
    relayout();
}

int MaterialsSliver::offset() const {
    return m_bar->value();
}

void MaterialsSliver::setOffset(int offset) {
    m_bar->setValue(offset);
}

int MaterialsSliver::leadExtent() const {
    return m_extent;
}

bool MaterialsSliver::showsTable() const {
    return m_body->currentWidget() == m_table;
}

int MaterialsSliver::leadHeight(int width) const {
    return m_lead ? heightIn(m_lead, width) : 0;
}

int MaterialsSliver::bodyContentHeight(int width) const {
    // A plain widget without a layout has a size hint of -1, hence the clamp to zero.
    if (!showsTable())
        return std::max(heightIn(m_body->currentWidget(), width), 0);
    const PageTableView* view = m_table->view();
    const int rows = view->model() ? view->model()->rowCount() : 0;
    // Row 0 stands for the height of all rows, which keeps the cost independent of the row count
    // but requires rows of equal height.
    const int rowHeight = rows > 0 ? std::max(view->sizeHintForRow(0), 1) : 0;
    const int head = m_table->head()->isHidden() ? 0 : m_table->head()->sizeHint().height();
    return head + rows * rowHeight;
}

void MaterialsSliver::relayout() {
    // setRange() can clamp the value and emit valueChanged, which calls back here. The nested call
    // returns at once, and the offset is read after the range is set, so it is the clamped one.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int w = width();
    const int h = height();
    const int inner = std::max(0, w - m_padding.left() - m_padding.right());
    const int lead = leadHeight(inner);
    m_extent = m_padding.top() + lead + (lead > 0 ? m_gap : 0);
    const int content = bodyContentHeight(inner);
    const int total = m_extent + content + m_padding.bottom();
    m_bar->setRange(0, std::max(0, total - h));
    m_bar->setPageStep(std::max(1, h));
    m_bar->setSingleStep(dpi(40));
    const int offset = m_bar->value();
    // With m_extent 200, content 1000, bottom padding 20 and a height of 600, the bar ends at 620.
    // There the lift is 200 and the view gets 420, just what its 580 pixel body needs to reach the
    // last row. The view must therefore scroll by pixels.
    const int lift = std::min(offset, m_extent);
    if (m_lead)
        m_lead->setGeometry(m_padding.left(), m_padding.top() - lift, inner, lead);
    const bool table = showsTable();
    // The table is at most one screen high: past the lead, the view scrolls.
    const int bodyHeight = table ? std::min(content, std::max(0, h - m_padding.bottom())) : content;
    m_body->setGeometry(m_padding.left(), m_extent - lift, inner, bodyHeight);
    if (table) {
        // With its bar's signals blocked the view is not told to scroll, so the viewport is
        // repainted explicitly below.
        const QSignalBlocker block(m_table->view()->verticalScrollBar());
        m_syncing = true;
        m_table->view()->verticalScrollBar()->setValue(offset - lift);
        m_syncing = false;
        m_table->view()->viewport()->update();
    }
    const int barWidth = m_bar->sizeHint().width();
    // The scroll bar along the end edge.
    m_bar->setGeometry(int(PaintDirection(this).atEnd(QRectF(0, 0, w, h), barWidth).left()), 0,
                       barWidth, h);
    m_bar->setVisible(m_bar->maximum() > 0);
    m_bar->raise();
    m_inLayout = false;
}

void MaterialsSliver::onListScrolled(int value) {
    if (m_syncing || m_inLayout)
        return;
    // The view scrolled itself (the keyboard): the lead is gone while it is
    // scrolled at all.
    const int offset = value > 0 ? m_extent + value : std::min(m_bar->value(), m_extent);
    // An unchanged bar value emits nothing, so the layout is run directly to put the view back in
    // step.
    if (offset != m_bar->value())
        m_bar->setValue(offset);
    else
        relayout();
}

void MaterialsSliver::keepInSight(const QModelIndex& index) {
    if (!index.isValid() || !showsTable())
        return;
    PageTableView* view = m_table->view();
    const QRect row = view->visualRect(index);
    const int top = view->viewport()->mapTo(this, row.topLeft()).y();
    const int bottom = top + row.height();
    const int room = height() - m_padding.bottom();
    int offset = m_bar->value();
    if (bottom > room)
        offset += bottom - room;
    else if (top < 0)
        offset += top;
    m_bar->setValue(offset);
}

void MaterialsSliver::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MaterialsSliver::wheelEvent(QWheelEvent* event) {
    QCoreApplication::sendEvent(m_bar, event);
    event->accept();
}

bool MaterialsSliver::eventFilter(QObject* watched, QEvent* event) {
    // Swallowing the wheel here keeps the view from scrolling its rows before the lead has gone.
    if (event->type() == QEvent::Wheel && watched == m_table->view()->viewport()) {
        QCoreApplication::sendEvent(m_bar, event);
        return true;
    }
    // The filter sees these events before their target does; queuing the layout lets the target
    // handle them before it is measured.
    if ((watched == m_lead || watched == m_body) &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ShowToParent ||
         event->type() == QEvent::HideToParent))
        QMetaObject::invokeMethod(
            this, [this] { relayout(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

}  // namespace velora
