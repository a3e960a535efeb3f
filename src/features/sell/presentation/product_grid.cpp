/*
 * Shows the catalogue as scrolling tiles or as a single column of rows, without a widget per
 * product. The model holds the items and the ids in the bill, the view works out every rectangle
 * itself, and the delegate hands one item at a time to product_card::paint. Painting, hit testing,
 * hover texts and scrolling share the geometry of itemRect and lineStride, so a change to one of
 * these shows in all of them. Mouse clicks and the confirm keys both end in tap, which calls the
 * page's handler. New content keeps the keyboard position by product id, since row numbers do not
 * survive a model reset.
 */
#include "features/sell/presentation/product_grid.h"

#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velora {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

// Separates a change of the bill from a change of the list. The same items with another bill only
// need a repaint, so the current index survives, while other items reset the model and drop the id
// lookup.
void ProductGridModel::setContent(const CatalogueList& items, const QSet<QString>& inBill) {
    if (items == m_items) {
        if (inBill != m_inBill) {
            m_inBill = inBill;
            // An empty list has no first or last index to name in the signal.
            if (!m_items.isEmpty())
                emit dataChanged(index(0), index(int(m_items.size()) - 1));
        }
        return;
    }
    beginResetModel();
    m_items = items;
    m_inBill = inBill;
    // The lookup belongs to the old list and must go with it, else rowOf would give rows of
    // products that have moved or gone.
    m_rows.clear();
    endResetModel();
}

// Builds the id lookup on the first question after a reset, so a list nobody asks about costs
// nothing. An unknown id gives -1, and of two items with the same id the later row wins.
int ProductGridModel::rowOf(const QString& productId) const {
    if (m_rows.isEmpty() && !m_items.isEmpty()) {
        m_rows.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_rows.insert(m_items[i].id, int(i));
    }
    return m_rows.value(productId, -1);
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invalid root index, so an item reports no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const auto& item = m_items[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return item.name;
        case kIdRole:
            return item.id;
        default:
            return {};
    }
}

// The delegate reads the item and its bill flag straight from the model, but takes hover, press,
// lift and date from m_paint. The view therefore has to call setPaint before each item, or the
// item is drawn with the state of the one before.
void ProductCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = qobject_cast<const ProductGridModel*>(index.model());
    if (!model)
        return;
    const int row = index.row();
    ProductCardState state;
    state.inBill = model->inBill(row);
    state.hovered = m_paint.hovered;
    state.pressed = m_paint.pressed;
    state.lift = m_paint.lift;
    product_card::paint(*painter, QRectF(option.rect), model->itemAt(row), m_paint.form,
                        m_paint.metrics, state, m_paint.today, option.direction);
}

// Gives back the size it was offered, as the view's own geometry decides how large an item is.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return option.rect.size();
}

ProductGridView::ProductGridView(QWidget* parent) : QAbstractItemView(parent) {
    setObjectName(QStringLiteral("productGrid"));
    m_model = new ProductGridModel(this);
    m_delegate = new ProductCardDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Nothing is ever selected here: the current index alone serves as the keyboard position.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hover and badge texts
    // would not follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_lift.setStartValue(0.0);
    m_lift.setEndValue(1.0);
    m_lift.setDuration(150);
    // Each step of the lift repaints the viewport, and paintEvent reads the current value for the
    // hovered tile.
    connect(&m_lift, &QVariantAnimation::valueChanged, viewport(),
            [this] { viewport()->update(); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { tap(index.row()); });
}

// The current product's id is read before the model changes, because the reset clears the current
// index. If the product is still listed, its new row becomes current again; otherwise there is no
// current item.
void ProductGridView::setContent(const CatalogueList& items, const QSet<QString>& inBill) {
    QString current;
    if (currentIndex().isValid())
        current = m_model->itemAt(currentIndex().row()).id;
    // Compared before the model takes the new list, as afterwards the two would always be equal.
    const bool reset = !(items == m_model->items());
    m_model->setContent(items, inBill);
    if (reset) {
        if (!current.isEmpty()) {
            const int row = m_model->rowOf(current);
            if (row >= 0)
                selectionModel()->setCurrentIndex(m_model->index(row),
                                                  QItemSelectionModel::NoUpdate);
        }
        // Another number of items changes the content height, and with it the scroll range.
        updateGeometries();
    }
    viewport()->update();
}

void ProductGridView::setShape(bool grid, ProductCardForm rowForm,
                               const ProductGridMetrics& metrics, const QMarginsF& padding) {
    if (grid == m_grid && rowForm == m_rowForm && metrics == m_metrics && padding == m_padding)
        return;
    m_grid = grid;
    m_rowForm = rowForm;
    m_metrics = metrics;
    m_padding = padding;
    // The range must fit the new shape before scrollTo runs, since the scroll bar cuts its value
    // to the range it has at that moment.
    updateGeometries();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    viewport()->update();
}

MinExtentGridDelegate ProductGridView::grid() const {
    return {dp(m_metrics.minTileWidth), dp(m_metrics.tileHeight), dp(m_metrics.gap),
            dp(m_metrics.gap)};
}

ProductCardMetrics ProductGridView::cardMetrics() const {
    // The order of the values must match the fields of ProductCardMetrics. They are passed on
    // unscaled, unlike the sizes in grid().
    return {m_metrics.pictureHeight, m_metrics.nameFontSize, m_metrics.nameBoxHeight};
}

qreal ProductGridView::contentWidth() const {
    // A viewport narrower than its padding gives 0 instead of a negative width.
    return std::max<qreal>(0, viewport()->width() - dp(m_padding.left()) - dp(m_padding.right()));
}

int ProductGridView::columns() const {
    return m_grid ? grid().geometryFor(contentWidth()).columns : 1;
}

// The height of the items without the padding, which updateGeometries adds. In the list form the
// gaps lie only between rows: three desktop rows take 3 * 74 = 222 plus two gaps, before scaling.
qreal ProductGridView::contentHeight() const {
    const int count = m_model->rowCount();
    if (m_grid)
        return grid().contentHeight(count, contentWidth());
    if (count == 0)
        return 0;
    const qreal row = dp(m_rowForm == ProductCardForm::phoneRow ? product_card::kPhoneRowHeight
                                                                : product_card::kRowHeight);
    return count * row + (count - 1) * dp(sell_page_view::kListRowGap);
}

// The distance from the top of one line to the top of the next, gap included. The grid's value is
// held at 1 or more because paintEvent, indexAt and moveCursor divide by it.
qreal ProductGridView::lineStride() const {
    if (m_grid)
        return std::max<qreal>(1, grid().geometryFor(contentWidth()).rowStride);
    return dp(m_rowForm == ProductCardForm::phoneRow ? product_card::kPhoneRowHeight
                                                     : product_card::kRowHeight) +
           dp(sell_page_view::kListRowGap);
}

// The rectangle in viewport coordinates: the padding moves it in and the scroll offset moves it
// up, so an item scrolled past the top has a negative y. The grid form also takes the layout
// direction, so columns follow it.
QRectF ProductGridView::itemRect(int row) const {
    const QPointF origin(dp(m_padding.left()), dp(m_padding.top()) - verticalOffset());
    if (m_grid)
        return grid().tileRect(row, contentWidth(), layoutDirection()).translated(origin);
    const qreal height = dp(m_rowForm == ProductCardForm::phoneRow ? product_card::kPhoneRowHeight
                                                                   : product_card::kRowHeight);
    const qreal stride = height + dp(sell_page_view::kListRowGap);
    return QRectF(0, row * stride, contentWidth(), height).translated(origin);
}

QRect ProductGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return {};
    return itemRect(index.row()).toAlignedRect();
}

int ProductGridView::verticalOffset() const {
    return verticalScrollBar()->value();
}

QModelIndex ProductGridView::indexAt(const QPoint& point) const {
    const int count = m_model->rowCount();
    if (count == 0)
        return {};
    const qreal stride = lineStride();
    const qreal y = point.y() + verticalOffset() - dp(m_padding.top());
    if (y < 0 || stride <= 0)
        return {};
    const int line = int(std::floor(y / stride));
    const int cols = columns();
    for (int c = 0; c < cols; ++c) {
        const int row = line * cols + c;
        // The last line may be only partly filled.
        if (row >= count)
            break;
        if (itemRect(row).contains(QPointF(point)))
            return m_model->index(row);
    }
    return {};
}

// Scrolls only as far as needed and ignores the hint, leaving half the padding free at the edge.
// With a viewport of 600, a bottom at 650 and a scaled bottom padding of 20, the bar moves by 650
// - 600 + 10 = 60. An item already in full view moves nothing.
void ProductGridView::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid())
        return;
    const QRectF r = itemRect(index.row());
    const int h = viewport()->height();
    auto* bar = verticalScrollBar();
    if (r.top() < 0)
        bar->setValue(bar->value() + int(std::floor(r.top() - dp(m_padding.top()) / 2)));
    else if (r.bottom() > h)
        bar->setValue(bar->value() + int(std::ceil(r.bottom() - h + dp(m_padding.bottom()) / 2)));
}

QModelIndex ProductGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = m_model->rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current item, whichever key was pressed starts at the first one.
    if (!current.isValid())
        return m_model->index(0);
    const int row = current.row();
    const int cols = columns();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A page is the number of whole lines that fit, at least one, times the columns: a height of
    // 600 with a stride of 250 and 4 columns moves by 8 items.
    const int perPage = std::max(1, int(viewport()->height() / lineStride())) * cols;
    int next = row;
    switch (action) {
        case MoveLeft:
            // Rows are numbered in reading order, so in a right-to-left layout the item to the
            // left is the next one.
            next = rtl ? row + 1 : row - 1;
            break;
        case MoveRight:
            next = rtl ? row - 1 : row + 1;
            break;
        case MoveNext:
            next = row + 1;
            break;
        case MovePrevious:
            next = row - 1;
            break;
        case MoveUp:
            next = row - cols;
            break;
        case MoveDown:
            next = row + cols;
            break;
        case MoveHome:
            next = 0;
            break;
        case MoveEnd:
            next = count - 1;
            break;
        case MovePageUp:
            next = row - perPage;
            break;
        case MovePageDown:
            next = row + perPage;
            break;
    }
    // Paging past an end stops at the first or last item, while a single step stays put. With 10
    // items in 4 columns, down from row 7 would be 11 and stays at 7, but page down goes to 9.
    if (next < 0 || next >= count) {
        if (action == MovePageUp)
            next = 0;
        else if (action == MovePageDown)
            next = count - 1;
        else
            next = row;
    }
    return m_model->index(next);
}

void ProductGridView::updateGeometries() {
    const qreal total = contentHeight() + dp(m_padding.top()) + dp(m_padding.bottom());
    auto* bar = verticalScrollBar();
    // Rounded up so that the last part of a pixel can be reached; content that fits the viewport
    // gives the range 0 to 0. A total of 1000.4 in a height of 600 scrolls up to 401.
    bar->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(dp(48)));
    QAbstractItemView::updateGeometries();
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void ProductGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const QRect area = event->rect();
    const int cols = columns();
    const qreal stride = lineStride();
    const qreal top = area.top() + verticalOffset() - dp(m_padding.top());
    const qreal bottom = area.bottom() + verticalOffset() - dp(m_padding.top());
    // One line of tiles more on either side: a lifted tile and its shadow
    // reach over the gap.
    const int firstLine = std::max(0, int(std::floor(top / stride)) - 1);
    const int lastLine = int(std::floor(bottom / stride)) + 1;
    const int first = firstLine * cols;
    const int last = std::min(count - 1, (lastLine + 1) * cols - 1);
    // Read once per paint, so all tiles judge expiry by the same day.
    const QDate today = m_today ? m_today() : QDate::currentDate();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.direction = layoutDirection();
    // The hover is kept as an id and looked up here, so it stays with its product when the list
    // changes. A product no longer listed gives -1, which matches no row.
    const int hovered = m_hoveredId.isEmpty() ? -1 : m_model->rowOf(m_hoveredId);
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        const QRectF r = itemRect(row);
        // The margin of 24 keeps tiles whose shadow or focus ring reaches into the area although
        // their own rectangle does not.
        if (!r.adjusted(-dp(24), -dp(24), dp(24), dp(24)).intersects(QRectF(area)))
            continue;
        ProductCardDelegate::Paint paint;
        paint.form = form();
        paint.metrics = cardMetrics();
        paint.today = today;
        paint.hovered = row == hovered;
        paint.pressed = row == m_pressedRow;
        paint.lift = row == hovered ? m_lift.currentValue().toReal() : 0;
        m_delegate->setPaint(paint);
        option.rect = r.toAlignedRect();
        m_delegate->paint(&painter, option, m_model->index(row));
        // The focus ring is drawn 3 outside the tile, after it, and only while the view has the
        // keyboard. The painter is restored so that its pen and hints do not carry over to the
        // next tile.
        if (hasFocus() && current.isValid() && current.row() == row) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(T::brand, dp(2)));
            painter.setBrush(Qt::NoBrush);
            const qreal radius = dp(product_card::kRadius + 2);
            painter.drawRoundedRect(r.adjusted(-dp(3), -dp(3), dp(3), dp(3)), radius, radius);
            painter.restore();
        }
    }
}

// Moving within one product changes nothing, so the lift is not started over with every mouse
// move. A new product starts the lift from 0, and the one left behind drops to 0 at once, as
// paintEvent lifts only the hovered row.
void ProductGridView::setHovered(int row) {
    const QString id = row >= 0 ? m_model->itemAt(row).id : QString();
    if (id == m_hoveredId)
        return;
    m_hoveredId = id;
    m_lift.stop();
    if (!id.isEmpty())
        m_lift.start();
    viewport()->update();
}

// Passes the same rectangle, form and metrics as painting does, so the text belongs to the badge
// seen under the pointer.
QString ProductGridView::tipAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    const QDate today = m_today ? m_today() : QDate::currentDate();
    return product_card::tipAt(itemRect(index.row()), m_model->itemAt(index.row()), form(),
                               cardMetrics(), today, layoutDirection(), QPointF(point));
}

void ProductGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    setHovered(index.isValid() ? index.row() : -1);
    const QString tip = tipAt(pos);
    if (viewport()->toolTip() != tip)
        viewport()->setToolTip(tip);
    viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractItemView::mouseMoveEvent(event);
}

// Only marks the pressed tile. The tap itself comes from the clicked signal, which the base class
// emits on release, so both mouse handlers must pass the event on.
void ProductGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedRow = index.isValid() ? index.row() : -1;
    viewport()->update();
    QAbstractItemView::mousePressEvent(event);
}

void ProductGridView::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class handles the release, because that can emit clicked and the tap
    // may replace the list.
    m_pressedRow = -1;
    viewport()->update();
    QAbstractItemView::mouseReleaseEvent(event);
}

bool ProductGridView::viewportEvent(QEvent* event) {
    // No move event follows once the pointer has left, so without this the last tile would stay
    // lifted.
    if (event->type() == QEvent::Leave) {
        setHovered(-1);
        m_pressedRow = -1;
    }
    return QAbstractItemView::viewportEvent(event);
}

void ProductGridView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Without a current item the key goes on to the base class.
            if (currentIndex().isValid()) {
                tap(currentIndex().row());
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QAbstractItemView::keyPressEvent(event);
}

// The common end of mouse and keyboard. A row outside the list, or no handler, does nothing.
void ProductGridView::tap(int row) {
    if (row < 0 || row >= m_model->rowCount() || !m_onTap)
        return;
    // The item is copied: the tap may replace the list under it.
    const CatalogueItem item = m_model->itemAt(row);
    // Set before the handler runs, while the row still fits the list. The arrow keys then go on
    // from the tapped product, and setContent can carry it over into a new list.
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    m_onTap(item);
}

}  // namespace velora
