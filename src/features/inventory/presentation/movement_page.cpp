/*
 * Builds a page that lists products beside the stock movements of one chosen product, with
 * figures, a two-series bar chart and a ledger whose rows can open their invoice. Control runs in
 * a loop: the search, the tabs and a chosen row call the view holder, and its changed signal leads
 * back to show(), which compares the new view with the previous one and rebuilds the heavier parts
 * when they differ. One set of title, search and list widgets serves both layouts, and showForm()
 * moves it between the side panel and the phone's header and floating panel. The list and the
 * ledger are painted by delegates that read row structs directly, so those structs and the table's
 * cells have to be replaced together. The constructor builds every widget first and calls show()
 * last, because show() touches nearly all of them.
 */
#include "features/inventory/presentation/movement_page.h"

#include "features/inventory/presentation/movement_invoice_dialog.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/chart/grouped_bar_chart.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_body.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_head.h"
#include "kit/page/page_table_model.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_line_cache.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

// These sizes are unscaled and go through dpi() where they are used. The row height serves both
// the list delegate's size hint and the height sum in placeFloating(), so both follow a change
// made here.
constexpr int kMovementRowHeight = 60;
constexpr int kMovementSideWidth = 300;
constexpr int kMovementFloatingMax = 360;

// The values are column positions: the table's column headings, the cells built in showDetail()
// and the cell painters all rely on this order, and the model is created with a matching count of
// 7.
enum MovementColumn {
    movementColType,
    movementColDate,
    movementColQty,
    movementColParty,
    movementColWarehouse,
    movementColDoc,
    movementColBalance
};

// The width is rounded down, so a cell 103.7 wide shapes its text for 103 and the line is not laid
// out wider than the room it has.
ShapedText movementShape(const QString& text, const TextStyle& style, qreal width,
                         Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    options.width = std::floor(width);
    options.singleLine = true;
    options.direction = direction;
    return ShapedText::shape(text, style, options);
}

// The side is worked out here from the direction, and AlignAbsolute keeps Qt from mirroring left
// and right a second time in a right-to-left layout.
Qt::Alignment movementStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

PosIcon movementIcon(MovementGlyph glyph) {
    switch (glyph) {
        case MovementGlyph::arrowDown:
            return PosIcon::arrowDown;
        case MovementGlyph::arrowUp:
            return PosIcon::arrowUp;
        case MovementGlyph::box:
            return PosIcon::box;
        case MovementGlyph::clock:
            return PosIcon::clock;
    }
    // Reached when no case matches the value; box serves as the fallback.
    return PosIcon::box;
}

// An icon at the start of `cell`, then a text after it, both centred on the
// cell's height; `shape(width)` gives the text shaped for its room.
template <class Shape>
void movementIconText(QPainter& p, const QRectF& cell, PosIcon icon, const QColor& iconColor,
                      Qt::LayoutDirection direction, Shape&& shape) {
    // Icon side and gap are also counted in the size hint of MovementExportLink, so a change here
    // has to be made there too.
    const qreal side = dp(15);
    const qreal gap = dp(6);
    const bool rtl = direction == Qt::RightToLeft;
    const QRectF iconBox(rtl ? cell.right() - side : cell.left(), cell.center().y() - side / 2,
                         side, side);
    Ic::paint(p, iconBox, icon, iconColor);
    // The text gets what the icon and the gap leave: at a scale of 1, a cell 100 wide gives 100 -
    // 15 - 6 = 79, taken from the left edge in a right-to-left layout and from after the icon
    // otherwise.
    const QRectF rest =
        rtl ? QRectF(cell.left(), cell.top(), cell.width() - side - gap, cell.height())
            : QRectF(cell.left() + side + gap, cell.top(), cell.width() - side - gap,
                     cell.height());
    // The const reference accepts both kinds of callback: one that returns a kept line by
    // reference, and one that returns a fresh ShapedText by value, whose life the reference
    // extends to the end of this function.
    const ShapedText& shaped = shape(rest.width());
    shaped.draw(
        p,
        QRectF(rest.left(), rest.center().y() - shaped.height() / 2, rest.width(), shaped.height()),
        movementStart(direction));
}

}  // namespace

// The product list: one painted row per product, the shown one highlighted.
class MovementListModel : public QAbstractListModel {
public:
    // Lets a caller read a product's key through the model interface; the painting does not use
    // it.
    static constexpr int kKeyRole = Qt::UserRole + 1;

    explicit MovementListModel(QObject* parent) : QAbstractListModel(parent) {}

    // A full reset drops the view's current index, while m_shownId stays, so the highlight returns
    // by itself if the shown product is in the new list.
    void setItems(const QList<MovementListItem>& items) {
        beginResetModel();
        m_items = items;
        endResetModel();
    }
    // Repaints at most two rows, the one losing the highlight and the one gaining it. Both are
    // looked up in the present list, and either may be -1, for example on the first call or when
    // the search has filtered the product out.
    void setShown(const QString& id) {
        if (id == m_shownId)
            return;
        const int before = rowOf(m_shownId);
        m_shownId = id;
        const int after = rowOf(id);
        for (const int row : {before, after}) {
            if (row >= 0)
                emit dataChanged(index(row), index(row));
        }
    }
    // The pointer leads into m_items and holds only until the next setItems(); a row out of range
    // gives null, which callers have to check.
    const MovementListItem* itemAt(int row) const {
        return row >= 0 && row < m_items.size() ? &m_items[row] : nullptr;
    }
    // A linear search by id that returns the first match, or -1 when the product is not in the
    // list.
    int rowOf(const QString& id) const {
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items[i].id == id)
                return i;
        }
        return -1;
    }
    bool isShown(int row) const {
        const MovementListItem* item = itemAt(row);
        return item && item->id == m_shownId;
    }
    // A list has no children, so a valid parent reports zero rows, as Qt's item models require.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_items.size());
    }
    // An invalid index has row -1, for which itemAt() gives null, so it ends in an empty QVariant
    // like a role not served here.
    QVariant data(const QModelIndex& index, int role) const override {
        const MovementListItem* item = itemAt(index.row());
        if (!item)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return item->name;
        if (role == kKeyRole)
            return item->key;
        return {};
    }

private:
    QList<MovementListItem> m_items;
    // May name a product that is not among m_items; isShown() is then false for every row.
    QString m_shownId;
};

// Paints a row straight from the model's item instead of asking data() for each part. The view is
// its parent and so owns it.
class MovementListDelegate : public QStyledItemDelegate {
public:
    MovementListDelegate(MovementListModel* model, QListView* view)
        : QStyledItemDelegate(view), m_model(model), m_view(view) {}

    // The height has to stay the one that placeFloating() multiplies by the number of products,
    // otherwise the phone's panel would cut rows off or leave a gap.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {dpi(200), dpi(kMovementRowHeight)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const MovementListItem* item = m_model->itemAt(index.row());
        if (!item)
            return;
        QPainter& p = *painter;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const auto dir = m_view->layoutDirection();
        const bool rtl = dir == Qt::RightToLeft;
        // The painted shape is inset within the row's rectangle, which leaves visible gaps between
        // neighbours while clicks still count over the full row.
        const QRectF row = QRectF(option.rect).adjusted(dp(4), dp(2), -dp(4), -dp(2));
        const bool shown = m_model->isShown(index.row());
        const bool hovered = option.state & QStyle::State_MouseOver;
        // The shown product keeps its accent fill under the pointer; the hover colour applies to
        // the other rows.
        if (shown || hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(shown ? Roles::accent.soft : Roles::rowHover);
            p.drawRoundedRect(row, dp(10), dp(10));
        }
        // The ring marks the keyboard's current row, which can differ from the shown product until
        // Enter is pressed. It is inset by 0.75, half of the 1.5 pen, so the stroke stays inside
        // the row's shape.
        if (m_view->hasFocus() && m_view->currentIndex() == index) {
            p.setPen(QPen(Roles::accent.base, dp(1.5)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(row.adjusted(dp(0.75), dp(0.75), -dp(0.75), -dp(0.75)), dp(10),
                              dp(10));
        }
        const QRectF inner = row.adjusted(dp(10), 0, -dp(10), 0);
        const qreal side = dp(36);
        const QRectF tile(rtl ? inner.right() - side : inner.left(), inner.center().y() - side / 2,
                          side, side);
        p.setPen(Qt::NoPen);
        // The tile changes colour on the shown row so that it still stands out against the accent
        // fill behind it.
        p.setBrush(shown ? Roles::surface.base : Roles::surface.soft);
        p.drawRoundedRect(tile, dp(9), dp(9));
        FormGlyph::paint(p, tile.adjusted(dp(8), dp(8), -dp(8), -dp(8)), item->form,
                         shown ? Roles::accent.base : Roles::ink.strong);

        // Copies: each later line's shaping may move the kept ones.
        const ShapedText net = m_shaped.line(item->net,
                                             AppText::mono(13).withWeight(800).withColor(
                                                 item->netOut ? Roles::warn.base : Roles::ok.base),
                                             inner.width() / 3, Qt::LeftToRight);
        // The net figure was shaped for at most a third of the inner width, but only the width it
        // really takes is reserved, so a short figure leaves more room for the name.
        const qreal netWidth = net.width();
        const QRectF netBox(rtl ? inner.left() : inner.right() - netWidth,
                            inner.center().y() - net.height() / 2, netWidth, net.height());
        net.draw(p, netBox, Qt::AlignCenter);

        const qreal gap = dp(10);
        // What remains between tile and figure, less a gap on each side. At a scale of 1, a row
        // 272 wide has an inner width of 264 - 20 = 244; a figure 80 wide then leaves 244 - 36 -
        // 10 - 80 - 10 = 108 for the texts.
        const qreal textWidth = inner.width() - side - gap - netWidth - gap;
        // The box starts after whatever stands on its left: the figure in a right-to-left layout,
        // the product's tile otherwise.
        const QRectF text(rtl ? netBox.right() + gap : tile.right() + gap, inner.top(), textWidth,
                          inner.height());
        const ShapedText name =
            m_shaped.line(item->name, AppText::sans(13).withWeight(700).withColor(Roles::ink.base),
                          text.width(), dir);
        // A reference is enough here, because no other line is shaped before this one is drawn.
        const ShapedText& detail = m_shaped.line(
            item->detail, AppText::sans(11).withColor(Roles::ink.soft), text.width(), dir);
        // Name and detail are centred as one block: the top is half their joint height above the
        // middle, and the detail follows directly under the name.
        qreal top = text.center().y() - (name.height() + detail.height()) / 2;
        name.draw(p, QRectF(text.left(), top, text.width(), name.height()), movementStart(dir));
        top += name.height();
        detail.draw(p, QRectF(text.left(), top, text.width(), detail.height()), movementStart(dir));
        p.restore();
    }

private:
    // Borrowed pointers: the delegate neither creates nor deletes the model or the view.
    MovementListModel* m_model;
    QListView* m_view;
    // The rows' texts, shaped once: a product switch repaints the list with
    // the same names, details and figures.
    mutable ShapedLineCache m_shaped;
};

// The list of products: arrows move the current row, Enter or Return
// chooses it, a click chooses the row under it.
class MovementListView : public QListView {
public:
    MovementListView(MovementListModel* model, QWidget* parent = nullptr) : QListView(parent) {
        setModel(model);
        setItemDelegate(new MovementListDelegate(model, this));
        setFrameShape(QFrame::NoFrame);
        // With uniform sizes the view can measure one row and use it for all, which holds because
        // sizeHint() ignores the index.
        setUniformItemSizes(true);
        setMouseTracking(true);
        // Selection is turned off because the highlight belongs to the product the page shows,
        // which the model tracks by id, not to what was last clicked in the view.
        setSelectionMode(QAbstractItemView::NoSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Hover on the viewport and mouse tracking give the delegate its State_MouseOver without a
        // button being pressed.
        viewport()->setAttribute(Qt::WA_Hover);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Receives a row number, which is valid only for the list as it stands at the call. It may be
    // left empty; both callers check it first.
    std::function<void(int)> onChoose;

    void keyPressEvent(QKeyEvent* event) override {
        // Enter is taken only when there is a current row; otherwise the key goes on to
        // QListView's own handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            currentIndex().isValid()) {
            if (onChoose)
                onChoose(currentIndex().row());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
    // Moves the current row by `step` (the phone's search drives it).
    void step(int by) {
        const int rows = model()->rowCount();
        if (rows == 0)
            return;
        // Without a current row, a step down starts at the first row and a step up at the last.
        // The clamp below stops at the ends: with 5 rows and the current one at 4, a step of 1
        // asks for 5 and stays at 4.
        const int at =
            currentIndex().isValid() ? currentIndex().row() + by : (by > 0 ? 0 : rows - 1);
        const QModelIndex next = model()->index(std::clamp(at, 0, rows - 1), 0);
        setCurrentIndex(next);
        scrollTo(next);
        viewport()->update();
    }

protected:
    // The choice is made on release, for the row under the pointer at that moment. A release over
    // empty space or of another button is left to the base class.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && event->button() == Qt::LeftButton && onChoose) {
            setCurrentIndex(at);
            onChoose(at.row());
            event->accept();
            return;
        }
        QListView::mouseReleaseEvent(event);
    }
    // Gives the list a current row on entry, so that the ring has a row to show on and Enter has
    // something to choose.
    void focusInEvent(QFocusEvent* event) override {
        if (!currentIndex().isValid() && model()->rowCount() > 0)
            setCurrentIndex(model()->index(0, 0));
        QListView::focusInEvent(event);
        viewport()->update();
    }
    // The ring is drawn only while the view has the focus, so losing the focus needs a repaint to
    // remove it, just as gaining it needs one to draw it.
    void focusOutEvent(QFocusEvent* event) override {
        QListView::focusOutEvent(event);
        viewport()->update();
    }
};

namespace {

// "تصدير الكل" with the download icon, shaded while hovered.
class MovementExportLink : public HoverButton {
public:
    explicit MovementExportLink(std::function<void()> onTap, QWidget* parent = nullptr)
        : HoverButton(std::move(onTap), parent) {
        setObjectName(QStringLiteral("movementExport"));
        setTip(QStringLiteral("تصدير حركة المواد"));
        // The painter reads the direction, the label and the colours at paint time, so nothing of
        // them is kept in the button.
        setPainter([this](QPainter& p, const QRectF& r, const Look& look) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            if (look.hovered) {
                p.setPen(Qt::NoPen);
                p.setBrush(Roles::accent.soft);
                p.drawRoundedRect(r, dp(8), dp(8));
            }
            p.restore();
            const auto dir = layoutDirection();
            // The text is shaped afresh at each paint and returned by value; movementIconText()
            // keeps it alive until it is drawn.
            movementIconText(p, r.adjusted(dp(8), 0, -dp(8), 0), PosIcon::download,
                             Roles::accent.base, dir, [this, dir](qreal width) {
                                 return movementShape(label(), labelStyle(), width, dir);
                             });
        });
    }
    QSize sizeHint() const override {
        // The extra width is the icon at 15, the gap at 6, the inner margins at 8 on each side and
        // 4 to spare, 41 in all before scaling. Rounding up below keeps the label from losing a
        // fraction of a pixel.
        const qreal w = ShapedText::naturalWidth(label(), labelStyle()) + dp(15 + 6 + 16 + 4);
        return {static_cast<int>(std::ceil(w)), dpi(30)};
    }

private:
    static QString label() { return QStringLiteral("تصدير الكل"); }
    static TextStyle labelStyle() {
        return AppText::sans(12.5).withWeight(700).withColor(Roles::accent.base);
    }
};

// Takes `widget` out of the layout it stands in and appends it to `to`.
void movementMoveInto(QBoxLayout* to, QWidget* widget, int stretch) {
    // A widget that has not been placed yet has no parent, so on its first move there is nothing
    // to take it out of.
    if (QWidget* parent = widget->parentWidget()) {
        if (QLayout* from = parent->layout())
            from->removeWidget(widget);
    }
    // Adding to the layout also hands the widget to that layout's parent widget. It goes to the
    // end, so the order of the calls decides the order on screen, even when the widget returns to
    // the layout it was in.
    to->addWidget(widget, stretch);
}

// The block has no parent yet; the layout it is added to gives it one.
TextBlock* movementText(const QString& text, const TextStyle& style, const char* name) {
    auto* block = new TextBlock(text, style);
    block->setObjectName(QString::fromLatin1(name));
    return block;
}

}  // namespace

MovementPage::MovementPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("movementPage"));
    // The holder is a child of the page and so lives as long as it does; the callbacks below can
    // use m_holder without a check.
    m_holder = new MovementPageViewHolder(container, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The empty catalogue: only the hero and the loading pane or the block.
    auto* emptyBody = new PageBody;
    emptyBody->setObjectName(QStringLiteral("movementEmptyPage"));
    auto* hero = new PageHero(QStringLiteral("حركة المادة"), PosIcon::flow);
    hero->setObjectName(QStringLiteral("movementHero"));
    emptyBody->addSection(hero);
    auto* emptyBox = new QWidget;
    m_emptyBody = new QVBoxLayout(emptyBox);
    m_emptyBody->setContentsMargins(0, 0, 0, 0);
    emptyBody->addSection(emptyBox);
    m_emptyPage = emptyBody;
    outer->addWidget(m_emptyPage);

    // Stands next to the empty page in the same outer layout; show() makes one of the two visible
    // and hides the other.
    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("movementMain"));
    m_mainRow = new QBoxLayout(QBoxLayout::LeftToRight, m_main);
    m_mainRow->setContentsMargins(0, 0, 0, 0);
    m_mainRow->setSpacing(0);
    outer->addWidget(m_main);

    // The title row, the search and the list move between the side panel
    // (wide) and the header with its floating list (phone).
    m_titleRow = new QWidget;
    m_titleRow->setObjectName(QStringLiteral("movementTitleRow"));
    auto* titleLine = new QHBoxLayout(m_titleRow);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(dpi(8));
    titleLine->addWidget(new Ic(PosIcon::flow, 20, Roles::accent.base));
    titleLine->addWidget(
        movementText(QStringLiteral("حركة المادة"),
                     AppText::sans(17).withWeight(800).withColor(Roles::ink.base), "movementTitle"),
        1);
    // The dialog is opened from the page and not from the link, which is why the callback captures
    // the page.
    titleLine->addWidget(new MovementExportLink([this] {
        showReportExportModal(this, m_container, ReportKind::stockMovement,
                              QStringLiteral("تصدير حركة المواد"));
    }));

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("movementSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث عن مادة أو امسح الباركود"));
    // The filter lets the arrow keys and Enter typed in the search drive the list, and tells the
    // page when the search gains or loses the focus.
    m_search->edit()->installEventFilter(this);

    m_listBox = new QWidget;
    m_listBox->setObjectName(QStringLiteral("movementListBox"));
    m_listColumn = new QVBoxLayout(m_listBox);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    m_listModel = new MovementListModel(this);
    m_list = new MovementListView(m_listModel);
    m_list->setObjectName(QStringLiteral("movementList"));
    m_list->setAccessibleName(QStringLiteral("المواد"));
    m_list->onChoose = [this](int row) { chooseFromList(row); };
    // The list's stretch of 1 gives it the spare height while it is visible. When it is hidden,
    // the spacer added at the end takes up the slack below the notice.
    m_listColumn->addWidget(m_list, 1);
    m_listEmpty = new PageEmpty(PosIcon::search, QStringLiteral("لا توجد نتائج"),
                                QStringLiteral("جرّب تعديل البحث"));
    m_listEmpty->setObjectName(QStringLiteral("movementListEmpty"));
    m_listColumn->addWidget(m_listEmpty);
    m_listColumn->addStretch(0);

    // Created without a parent; joining the main row further down gives it one. showForm() fills
    // it, so here it gets only its width and an empty column.
    m_side = new FramedBox(Roles::surface.base, Roles::surface.strong, 0);
    m_side->setObjectName(QStringLiteral("movementSide"));
    m_side->setFixedWidth(dpi(kMovementSideWidth));
    m_sideColumn = new QVBoxLayout(m_side);
    m_sideColumn->setContentsMargins(dpMargins(14, 16, 14, 8));
    m_sideColumn->setSpacing(dpi(12));

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("movementHeader"));
    m_headerColumn = new QVBoxLayout(m_header);
    m_headerColumn->setContentsMargins(dpMargins(16, 12, 16, 8));
    m_headerColumn->setSpacing(dpi(10));

    // A direct child of the page that is in no layout, so it can lie over the detail. Nothing
    // positions it but placeFloating().
    m_floating = new FramedBox(Roles::surface.base, Roles::surface.strong, 14, this);
    m_floating->setObjectName(QStringLiteral("movementFloating"));
    m_floatingColumn = new QVBoxLayout(m_floating);
    m_floatingColumn->setContentsMargins(dpMargins(6, 6, 6, 6));
    m_floating->hide();

    // The detail of the shown product.
    m_detail = new PageBody;
    m_detail->setObjectName(QStringLiteral("movementDetail"));
    // Lets eventFilter() notice a press on the detail and take the focus out of the search.
    m_detail->installEventFilter(this);

    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("movementProductHeader"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, dpi(14));
    headRow->setSpacing(dpi(14));
    m_glyphTile = new FramedBox(Roles::accent.soft, Roles::none(), 16);
    auto* tileLayout = new QVBoxLayout(m_glyphTile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    // The form given here is only a start value; showDetail() sets the product's own.
    m_glyph = new FormGlyph(DosageForm::tablet, 30, Roles::accent.base);
    tileLayout->addWidget(m_glyph, 0, Qt::AlignCenter);
    headRow->addWidget(m_glyphTile, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(dpi(4));
    m_name = movementText(QString(), AppText::sans(19).withWeight(800).withColor(Roles::ink.base),
                          "movementProductName");
    // A long product name wraps to a second line at most, which bounds the height of the header.
    m_name->setMaxLines(2);
    m_headerLine = movementText(QString(), AppText::sans(12.5).withColor(Roles::ink.soft),
                                "movementProductLine");
    // The equal stretches above and below keep the two lines centred beside the tile, whether the
    // name takes one line or two.
    names->addStretch(1);
    names->addWidget(m_name);
    names->addWidget(m_headerLine);
    names->addStretch(1);
    headRow->addLayout(names, 1);
    m_detail->addSection(head);

    auto* stats = new QWidget;
    // Holds the grid of cards, which showStats() empties and fills again; the box around it stays
    // in place so the section keeps its position.
    m_stats = new QVBoxLayout(stats);
    m_stats->setContentsMargins(0, 0, 0, 0);
    m_detail->addSection(stats);

    // The tabs carry each granularity as an int, and the callback casts it back to the enum.
    // show() sends the holder's value the other way, so the tabs follow the state.
    m_tabs = new PageTabs(
        static_cast<int>(ChartGranularity::day),
        {{static_cast<int>(ChartGranularity::day), QStringLiteral("يومي")},
         {static_cast<int>(ChartGranularity::week), QStringLiteral("أسبوعي")}},
        [this](const QVariant& v) {
            m_holder->setGranularity(static_cast<ChartGranularity>(v.toInt()));
        },
        Tone::accent);
    m_tabs->setObjectName(QStringLiteral("movementGranularity"));
    PageCardOptions chartOptions;
    chartOptions.title = QStringLiteral("الحركة عبر الزمن");
    chartOptions.icon = PosIcon::flow;
    chartOptions.trailing = m_tabs;
    chartOptions.margin = QMargins(0, 0, 0, 16);
    auto* chartCard = new PageCard(chartOptions);
    chartCard->setObjectName(QStringLiteral("movementChartCard"));
    auto* chartInner = new QWidget;
    auto* chartColumn = new QVBoxLayout(chartInner);
    chartColumn->setContentsMargins(dpMargins(16, 4, 16, 14));
    chartColumn->setSpacing(dpi(10));
    // The order matters: showDetail() gives each bucket its values as incoming, then outgoing, and
    // the chart matches them to the series by position. The legend takes the same list, so its
    // colours agree with the bars.
    const QList<ChartSeries> series = {ChartSeries{QStringLiteral("شراء (وارد)"), Roles::ok.base},
                                       ChartSeries{QStringLiteral("بيع (صادر)"), Roles::warn.base}};
    GroupedBarChart::Data data;
    data.series = series;
    data.emptyText = QStringLiteral("لا توجد بيانات لعرضها");
    data.height = 130;
    data.minGroupWidth = 34;
    data.barWidth = 12;
    // These settings are given once. Later updates copy the chart's data and replace only the
    // buckets, so series, sizes and the empty text carry over.
    m_chart = new GroupedBarChart(data);
    m_chart->setObjectName(QStringLiteral("movementChart"));
    chartColumn->addWidget(m_chart);
    m_legend = new ChartLegend(series);
    m_legend->setObjectName(QStringLiteral("movementLegend"));
    chartColumn->addWidget(m_legend);
    chartCard->addChild(chartInner);
    m_detail->addSection(chartCard);

    PageCardOptions ledgerOptions;
    ledgerOptions.title = QStringLiteral("سجل الحركات (0)");
    ledgerOptions.icon = PosIcon::list;
    m_ledgerCard = new PageCard(ledgerOptions);
    m_ledgerCard->setObjectName(QStringLiteral("movementLedger"));
    m_ledgerEmpty = new PageEmpty(PosIcon::flow, QStringLiteral("لا توجد حركات"),
                                  QStringLiteral("لم يُسجَّل شراء أو بيع لهذه المادة"));
    m_ledgerEmpty->setObjectName(QStringLiteral("movementLedgerEmpty"));
    m_ledgerCard->addChild(m_ledgerEmpty);
    // The 7 has to equal the number of entries in MovementColumn and the number of cells that
    // showDetail() puts in a row.
    m_rows = new PageTableModel(7, this);
    PageTableLook look;
    // Listed in the order of MovementColumn, because the painters below are registered by those
    // positions.
    look.columns = {PageTableColumn(3, QStringLiteral("النوع")),
                    PageTableColumn(3, QStringLiteral("تاريخ القائمة")),
                    PageTableColumn(2, QStringLiteral("الكمية")),
                    PageTableColumn(5, QStringLiteral("المذخر / الزبون")),
                    PageTableColumn(4, QStringLiteral("المخزن")),
                    PageTableColumn(3, QStringLiteral("رقم القائمة")),
                    PageTableColumn(2, QStringLiteral("الرصيد"))};
    look.leading = QList<int>{movementColType, movementColDoc};
    look.leadLineHeight = 40;
    PageTableOptions tableOptions;
    tableOptions.hideHeadOnPhone = true;
    tableOptions.fitRows = true;
    m_table = new PageTable(look, m_rows, tableOptions);
    m_table->setObjectName(QStringLiteral("movementTable"));
    m_table->view()->setObjectName(QStringLiteral("movementRows"));
    m_table->view()->setAccessibleName(QStringLiteral("سجل الحركات"));
    // Every row reports its tap; openRow() drops those that have no invoice.
    m_table->setOnRowTap([this](int row) { openRow(row); });
    m_ledgerCard->addChild(m_table);
    m_note = movementText(QString(), AppText::sans(12).withColor(Roles::quiet.base),
                          "movementLedgerNote");
    auto* noteBox = new QWidget;
    auto* noteColumn = new QVBoxLayout(noteBox);
    noteColumn->setContentsMargins(dpMargins(18, 10, 18, 12));
    noteColumn->addWidget(m_note);
    // The box is kept as well as the text, so that an empty note hides its padding too.
    m_noteBox = noteBox;
    m_ledgerCard->addChild(noteBox);
    m_detail->addSection(m_ledgerCard);

    PageTableDelegate* delegate = m_table->rowDelegate();
    // The painters shape their texts through the table's own store: one
    // product's ledger and the next share most of their texts (types, dates,
    // places, papers), so a new ledger and each repaint shape only what they
    // have not met.
    const PageTableDelegate* shapes = delegate;
    // The painters look their row up in m_shownRows, not in the model's cells. The null result
    // covers the moment in showDetail() when the two are not yet the same length. The lambda is
    // copied into each painter.
    const auto row = [this](const QModelIndex& i) -> const MovementRowView* {
        return i.row() >= 0 && i.row() < m_shownRows.size() ? &m_shownRows[i.row()] : nullptr;
    };
    delegate->setCellPainter(movementColType, [this, row, shapes](QPainter& p, const QRectF& cell,
                                                                  const QModelIndex& i) {
        const MovementRowView* r = row(i);
        if (!r)
            return;
        const auto dir = layoutDirection();
        const bool rtl = dir == Qt::RightToLeft;
        // One role colours the whole cell, green or warning by direction of movement: its base for
        // the arrow, its strong tone for the text and its soft tone for the pill.
        const ColourRole& role = r->in ? Roles::ok : Roles::warn;
        const qreal side = dp(15);
        Ic::paint(p,
                  QRectF(rtl ? cell.right() - side : cell.left(), cell.center().y() - side / 2,
                         side, side),
                  r->in ? PosIcon::arrowDown : PosIcon::arrowUp, role.base);
        // The limit leaves room for the icon, the gap and the pill's padding. At a scale of 1, a
        // cell 120 wide allows a label of 120 - 15 - 24 = 81; the pill is then 97 wide, starts at
        // 21 and ends at 118, inside the cell.
        const ShapedText& label =
            shapes->shapedLine(r->type, AppText::sans(11.5).withWeight(700).withColor(role.strong),
                               cell.width() - side - dp(24), dir);
        const qreal w = label.width() + dp(16);
        const qreal h = label.height() + dp(6);
        const qreal x = rtl ? cell.right() - side - dp(6) - w : cell.left() + side + dp(6);
        const QRectF pill(x, cell.center().y() - h / 2, w, h);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(role.soft);
        // A radius of half the height makes the ends of the pill fully round.
        p.drawRoundedRect(pill, h / 2, h / 2);
        p.restore();
        label.draw(p, pill, Qt::AlignCenter);
    });
    // Makes the painter for either figure column; the flag is copied into the returned painter, so
    // the two are independent of each other.
    const auto ltrCell = [this, row, shapes](bool balance) {
        return [this, row, shapes, balance](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const MovementRowView* r = row(i);
            if (!r)
                return;
            const QString& text = balance ? r->balance : r->qty;
            const QColor ink =
                balance ? Roles::accent.base : (r->in ? Roles::ok.strong : Roles::warn.strong);
            // Figures are shaped left to right in either layout, so signs and digits keep their
            // order, while movementStart() still puts them at the side where the page's rows
            // begin.
            const ShapedText& shaped =
                shapes->shapedLine(text, AppText::mono(13).withWeight(800).withColor(ink),
                                   cell.width(), Qt::LeftToRight);
            shaped.draw(p,
                        QRectF(cell.left(), cell.center().y() - shaped.height() / 2, cell.width(),
                               shaped.height()),
                        movementStart(layoutDirection()));
        };
    };
    delegate->setCellPainter(movementColQty, ltrCell(false));
    delegate->setCellPainter(movementColBalance, ltrCell(true));
    // Dates are handled like the figures: shaped left to right, then placed at the start side of
    // the page's own direction.
    delegate->setCellPainter(movementColDate, [this, row, shapes](QPainter& p, const QRectF& cell,
                                                                  const QModelIndex& i) {
        const MovementRowView* r = row(i);
        if (!r)
            return;
        const ShapedText& shaped = shapes->shapedLine(
            r->date, AppText::mono(12).withWeight(700).withColor(Roles::ink.soft), cell.width(),
            Qt::LeftToRight);
        shaped.draw(p,
                    QRectF(cell.left(), cell.center().y() - shaped.height() / 2, cell.width(),
                           shaped.height()),
                    movementStart(layoutDirection()));
    });
    delegate->setCellPainter(movementColParty, [this, row, shapes](QPainter& p, const QRectF& cell,
                                                                   const QModelIndex& i) {
        if (const MovementRowView* r = row(i)) {
            const auto dir = layoutDirection();
            // The truck stands for an incoming row and the person for an outgoing one. The
            // callback states its reference return type because a lambda would otherwise return a
            // copy of the kept line.
            movementIconText(p, cell, r->in ? PosIcon::truck : PosIcon::user, Roles::quiet.base,
                             dir, [&](qreal width) -> const ShapedText& {
                                 return shapes->shapedLine(
                                     r->party, AppText::sans(12.5).withColor(Roles::ink.base),
                                     width, dir);
                             });
        }
    });
    delegate->setCellPainter(movementColWarehouse, [this, row, shapes](QPainter& p,
                                                                       const QRectF& cell,
                                                                       const QModelIndex& i) {
        if (const MovementRowView* r = row(i)) {
            const auto dir = layoutDirection();
            movementIconText(p, cell, PosIcon::building, Roles::quiet.base, dir,
                             [&](qreal width) -> const ShapedText& {
                                 return shapes->shapedLine(
                                     r->warehouse, AppText::sans(12.5).withColor(Roles::ink.base),
                                     width, dir);
                             });
        }
    });
    // The paper's number takes the accent colour only when the row has an invoice, the same
    // condition under which openRow() reacts to a tap.
    delegate->setCellPainter(movementColDoc, [this, row, shapes](QPainter& p, const QRectF& cell,
                                                                 const QModelIndex& i) {
        const MovementRowView* r = row(i);
        if (!r)
            return;
        const auto dir = layoutDirection();
        // A copy: the second line's shaping may move the kept ones.
        const ShapedText number =
            shapes->shapedLine(r->docNo,
                               AppText::mono(12).withWeight(700).withColor(
                                   r->invoiceId ? Roles::accent.base : Roles::ink.soft),
                               cell.width(), Qt::LeftToRight);
        // Without a part text the number is centred alone and the cell is finished; otherwise the
        // two lines below share the height.
        if (r->docPart.isEmpty()) {
            number.draw(p,
                        QRectF(cell.left(), cell.center().y() - number.height() / 2, cell.width(),
                               number.height()),
                        movementStart(dir));
            return;
        }
        const ShapedText& part = shapes->shapedLine(
            r->docPart, AppText::sans(10.5).withColor(Roles::quiet.base), cell.width(), dir);
        // The two lines are centred as a block: in a cell whose middle is at 30, heights of 16 and
        // 13 put the top at 30 - 14.5 = 15.5 and the second line at 31.5.
        qreal top = cell.center().y() - (number.height() + part.height()) / 2;
        number.draw(p, QRectF(cell.left(), top, cell.width(), number.height()), movementStart(dir));
        top += number.height();
        part.draw(p, QRectF(cell.left(), top, cell.width(), part.height()), movementStart(dir));
    });

    // Side panel and header both stay in this row for good. showForm() shows one of them and turns
    // the row's direction, so switching layouts does not rebuild it.
    m_mainRow->addWidget(m_side);
    m_mainRow->addWidget(m_header);
    m_mainRow->addWidget(m_detail, 1);

    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    // Dropping the focus comes first: placeFloating() opens the panel only while the search has
    // it, so after a scan that selects a product the panel closes.
    connect(m_holder, &MovementPageViewHolder::scanSelected, this, [this] {
        m_search->edit()->clearFocus();
        placeFloating();
    });
    // A scan that leaves several products to pick from needs the list in view, and on the phone
    // the list is open only while the search has the focus.
    connect(m_holder, &MovementPageViewHolder::scanListed, this, [this] {
        if (m_phone)
            m_search->edit()->setFocus(Qt::OtherFocusReason);
        placeFloating();
    });
    // The layout is settled before showForm() uses it, and show() comes last because it fills
    // widgets built above and ends by placing the floating panel.
    m_phone = PosLayout::resolve(this).isPhone();
    showForm();
    show(m_holder->state());
    // No focus proxy: a page that hands its focus to the search would stand
    // in the Tab chain after its own parts and send Tab back to the search
    // before the ledger is reached. The search takes the focus on entry.
}

bool MovementPage::floatingShown() const {
    return m_floating->isVisible();
}

bool MovementPage::event(QEvent* event) {
    // The nearest scope depends on the page's ancestors, so it is looked up again when the parent
    // changes and when the page is shown. This runs before the focus decision below, since it may
    // change m_phone.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    // The search takes the focus on entry; on a phone that would lay the
    // list over the detail at once, so there it waits for a tap.
    if (event->type() == QEvent::Show && !m_phone)
        m_search->edit()->setFocus(Qt::OtherFocusReason);
    return QWidget::event(event);
}

void MovementPage::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    if (scope != m_scope) {
        // The old scope is disconnected before the new one is followed, otherwise both could
        // switch the layout.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope) {
            connect(scope, &PosLayoutScope::changed, this, [this](const PosLayout& layout) {
                // The scope reports other layout changes too; the widgets are moved only when the
                // phone state really flips.
                if (layout.isPhone() != m_phone) {
                    m_phone = layout.isPhone();
                    showForm();
                }
            });
        }
    }
    // The signal reports only later changes, so the present layout is checked directly once the
    // scope is settled.
    const bool phone = PosLayout::resolve(this).isPhone();
    if (phone != m_phone || !m_formShown) {
        m_phone = phone;
        showForm();
    }
}

void MovementPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width can cross the phone limit with a resize, so the layout is resolved here as well.
    const bool phone = PosLayout::resolve(this).isPhone();
    if (phone != m_phone) {
        m_phone = phone;
        showForm();
    }
    // No layout manages the floating panel, so its geometry has to be worked out again after each
    // resize.
    placeFloating();
}

// Moves the title row, the search and the list into the side panel (wide)
// or into the header and the floating panel (phone).
void MovementPage::showForm() {
    m_formShown = true;
    // Title, search and list are appended in that order, which gives their order from top to
    // bottom. On the phone only the first two go into this column.
    QVBoxLayout* top = m_phone ? m_headerColumn : m_sideColumn;
    movementMoveInto(top, m_titleRow, 0);
    movementMoveInto(top, m_search, 0);
    if (m_phone) {
        movementMoveInto(m_floatingColumn, m_listBox, 1);
        // On the phone the list must not take the focus: a tap on it would otherwise take it from
        // the search, which closes the panel before the tap is finished.
        m_list->setFocusPolicy(Qt::NoFocus);
    } else {
        movementMoveInto(m_sideColumn, m_listBox, 1);
        m_list->setFocusPolicy(Qt::StrongFocus);
    }
    // The same row runs downwards on the phone, with the header above the detail, and sideways on
    // a wide screen, with the panel beside it.
    m_mainRow->setDirection(m_phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_side->setVisible(!m_phone);
    m_header->setVisible(m_phone);
    // Changing a widget's parent hides it, so the list box is shown again after its move.
    m_listBox->show();
    placeFloating();
}

void MovementPage::placeFloating() {
    // The panel is open only on the phone, with a catalogue that is not empty and the focus in the
    // search. m_shown is still unset when the constructor calls showForm(), which is why it is
    // tested before use.
    const bool open =
        m_phone && m_shown && !m_shown->catalogueEmpty && m_search->edit()->hasFocus();
    if (!open) {
        m_floating->hide();
        return;
    }
    // The panel is a child of the page, so the detail's corner is translated into the page's
    // coordinates first.
    const QRect detail(m_detail->mapTo(this, QPoint(0, 0)), m_detail->size());
    // Height of all rows, or of the notice when nothing matches. At a scale of 1, 3 products need
    // 180 + 12 = 192, the 12 being the panel's margins above and below; 7 would need 432 and are
    // cut to 360, where the list scrolls.
    const int listHeight = m_shown->list.isEmpty()
                               ? m_listEmpty->sizeHint().height()
                               : static_cast<int>(m_shown->list.size()) * dpi(kMovementRowHeight);
    const int height = std::min(dpi(kMovementFloatingMax), listHeight + dpi(12));
    // The width is kept from going below zero when the detail is narrower than the two side gaps.
    m_floating->setGeometry(detail.left() + dpi(12), detail.top() + dpi(4),
                            std::max(0, detail.width() - dpi(24)), height);
    m_floating->show();
    // Raised on each opening so that it lies above its sibling, the main area.
    m_floating->raise();
}

bool MovementPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search->edit()) {
        // The panel follows the focus of the search: this is what opens it on a tap and closes it
        // when the focus goes elsewhere.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            placeFloating();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Both keys are consumed in either layout, so they do not reach the line edit. On a
            // wide screen Up has no effect.
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                if (m_phone) {
                    // On the phone the focus stays in the search, since losing it would close the
                    // panel; the list's current row is moved from here instead.
                    m_list->step(key->key() == Qt::Key_Down ? 1 : -1);
                } else if (key->key() == Qt::Key_Down && m_listModel->rowCount() > 0) {
                    // On a wide screen the focus moves into the list, whose focusInEvent() picks
                    // the first row if none is current; from there the list handles its own keys.
                    m_list->setFocus(Qt::TabFocusReason);
                }
                return true;
            }
            // Stands in for the list's own Enter handling, which is out of reach on the phone
            // because the list never gets the focus by tapping. Without a current row the key goes
            // on to the line edit.
            if (m_phone && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                m_list->currentIndex().isValid()) {
                chooseFromList(m_list->currentIndex().row());
                return true;
            }
        }
    } else if (watched == m_detail && event->type() == QEvent::MouseButtonPress) {
        // A tap on the detail takes the focus from the search (and closes the
        // phone's floating list).
        if (m_search->edit()->hasFocus())
            m_search->edit()->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void MovementPage::chooseFromList(int row) {
    const MovementListItem* item = m_listModel->itemAt(row);
    if (!item)
        return;
    // The id is copied before the search is cleared, because clearing it can make the holder
    // replace the list, and item would then point into freed data.
    const QString id = item->id;
    if (m_phone) {
        // The floating list: the search is cleared and lets go of the focus.
        m_search->edit()->clear();
        m_search->edit()->clearFocus();
    }
    // Selecting goes through the holder; the highlight and the detail change when its new state
    // arrives in show().
    m_holder->select(id);
    placeFloating();
}

// Called for any tapped row. Rows out of range or without an invoice are ignored, so the optional
// is known to hold a value when it is read below.
void MovementPage::openRow(int row) {
    if (row < 0 || row >= m_shownRows.size() || !m_shownRows[row].invoiceId)
        return;
    showMovementInvoiceModal(this, m_container, *m_shownRows[row].invoiceId);
}

void MovementPage::show(const MovementView& view) {
    // A copy of the last view, taken before m_shown is overwritten. The comparisons below and the
    // pointer handed to showDetail() refer to it, so it has to live until the end of this method.
    const std::optional<MovementView> before = m_shown;
    m_shown = view;
    const bool empty = view.catalogueEmpty;
    // The loading pane or the notice is built anew only when one of the two flags changes, so a
    // pane already on screen is left alone through other updates.
    if (!before || before->catalogueEmpty != empty || before->loading != view.loading) {
        clearLayout(m_emptyBody);
        if (empty) {
            if (view.loading) {
                m_emptyBody->addWidget(new LoadingPane);
            } else {
                auto* block = new PageEmpty(PosIcon::box, QStringLiteral("لا توجد مواد"),
                                            QStringLiteral("أضف مواد ليظهر سجل حركتها هنا"));
                block->setObjectName(QStringLiteral("movementEmpty"));
                m_emptyBody->addWidget(block);
            }
        }
        m_emptyPage->setVisible(empty);
        m_main->setVisible(!empty);
        // The catalogue arrived after the page was shown.
        if (before && before->catalogueEmpty && !empty && !m_phone && isVisible())
            m_search->edit()->setFocus(Qt::OtherFocusReason);
    }
    // The text is written back only when it differs, because setText() moves the cursor to the end
    // and would disturb someone typing in the middle.
    if (m_search->edit()->text() != m_holder->input().search)
        m_search->edit()->setText(m_holder->input().search);
    if (!before || before->list != view.list)
        showList(view);
    // Comes after showList(), so that the rows to repaint are looked up in the new list.
    m_listModel->setShown(view.shownId);
    if (view.detail) {
        // Null when the last view had no detail; showDetail() then compares nothing and fills
        // every section.
        const MovementDetailView* was = before && before->detail ? &*before->detail : nullptr;
        if (!was || *was != *view.detail)
            showDetail(*view.detail, was);
    }
    if (!before || before->granularity != view.granularity)
        m_tabs->setValue(static_cast<int>(view.granularity));
    // The number of matches and the empty state both affect the panel, so it is placed again after
    // every update.
    placeFloating();
}

// List and notice take turns: exactly one of them is left visible.
void MovementPage::showList(const MovementView& view) {
    m_listModel->setItems(view.list);
    const bool none = view.list.isEmpty();
    m_list->setVisible(!none);
    m_listEmpty->setVisible(none);
}

void MovementPage::showStats(const QList<MovementStat>& stats) {
    clearLayout(m_stats);
    // Object names are given by position, so they assume the stats arrive in this order; a card
    // beyond the fourth stays unnamed and does not read past the array.
    static const char* const names[] = {"movementStatIn", "movementStatOut", "movementStatOnHand",
                                        "movementStatLast"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        StatCardOptions options;
        options.label = stats[i].label;
        options.value = stats[i].value;
        options.icon = movementIcon(stats[i].glyph);
        options.tone = stats[i].tone;
        auto* card = new StatCard(options);
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("movementStats"));
    m_stats->addWidget(grid);
}

// The figures, the chart and the ledger each have their own comparison, so a change of granularity
// that alters only the buckets leaves the cards and the table as they are. The plain texts are
// simply set each time.
void MovementPage::showDetail(const MovementDetailView& d, const MovementDetailView* before) {
    m_glyph->setForm(d.form);
    const int side = dpi(m_phone ? 52 : 64);
    m_glyphTile->setFixedSize(side, side);
    m_name->setText(d.name);
    m_headerLine->setText(d.headerLine);
    if (!before || before->stats != d.stats)
        showStats(d.stats);
    if (!before || before->buckets != d.buckets) {
        // Starts from the chart's present data to keep its series and sizes, then replaces the
        // buckets.
        GroupedBarChart::Data data = m_chart->data();
        data.buckets.clear();
        for (const MovementBucket& b : d.buckets)
            data.buckets.append(ChartBucket{b.label, {b.in, b.out}, std::nullopt, std::nullopt});
        m_chart->setData(data);
    }
    if (m_ledgerCard->titleBar())
        m_ledgerCard->titleBar()->setTitle(d.ledgerTitle);
    if (!before || before->rows != d.rows) {
        // Set before the model gets its cells, because the painters and openRow() read this list:
        // once the model announces the new rows, the data behind them is already there.
        m_shownRows = d.rows;
        QList<QList<PageTableCell>> cells;
        cells.reserve(d.rows.size());
        for (const MovementRowView& r : d.rows) {
            // Painted cells keep their texts for the stacked form's captions
            // and for what a screen reader reads.
            cells.append({PageTableCell(r.type), PageTableCell(r.date, PageCellLook::muted),
                          PageTableCell(r.qty, PageCellLook::number), PageTableCell(r.party),
                          PageTableCell(r.warehouse), PageTableCell(r.docNo, PageCellLook::muted),
                          PageTableCell(r.balance, PageCellLook::number)});
        }
        m_rows->setRows(std::move(cells));
    }
    // The notice and the table swap places depending on whether there are rows, so an empty ledger
    // shows no column headings.
    const bool none = d.rows.isEmpty();
    m_ledgerEmpty->setVisible(none);
    m_table->setVisible(!none);
    m_note->setText(d.note);
    m_noteBox->setVisible(!d.note.isEmpty());
}

}  // namespace velora
