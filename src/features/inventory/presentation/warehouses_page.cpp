/*
 * Shows the warehouses as tiles with totals above them, and the selected warehouse's largest
 * batches, details and last moves in cards below. Data flows one way: the holder signals a change,
 * show() compares the new view with the one it drew last, and each section is rebuilt or refreshed
 * just where its part differs. Taps go back to the holder or open a form or a confirmation, and
 * their effect returns as a new view. The card methods compare against the detail drawn before, so
 * that record is replaced after all of them have run. Layout changes take a separate path, through
 * resizes and the layout scope, and rearrange the widgets without new data.
 */
#include "features/inventory/presentation/warehouses_page.h"

#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "features/inventory/presentation/warehouse_form.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/note.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

const QString kWarehousesAddLabel = QStringLiteral("مخزن جديد");

// Text and bar colour for a tone. `plain` leaves the switch and takes the ink at the end, as would
// a value outside the enum; muted is the softer ink.
QColor warehousesTone(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return Roles::ok.base;
        case Tone::accent:
            return Roles::accent.base;
        case Tone::warn:
            return Roles::warn.base;
        case Tone::danger:
            return Roles::danger.base;
        case Tone::muted:
            return Roles::ink.soft;
        case Tone::plain:
            break;
    }
    return Roles::ink.base;
}

// The kind's accent: main the primary, a branch teal, a cold room steel blue.
ColourRole warehouseKindRole(WarehouseKind kind) {
    switch (kind) {
        case WarehouseKind::main:
            return Roles::accent;
        case WarehouseKind::branch:
            return Roles::ok;
        case WarehouseKind::cold:
            return Roles::info;
    }
    // Reached just by a value outside the enum, since each kind returns above; the function still
    // has to give a colour.
    return Roles::accent;
}

// Turns the view's own glyph names into kit icons, so the view data needs no kit type. The
// building also serves as the fallback after the switch.
PosIcon warehousesIcon(WarehouseGlyph glyph) {
    switch (glyph) {
        case WarehouseGlyph::building:
            return PosIcon::building;
        case WarehouseGlyph::box:
            return PosIcon::box;
        case WarehouseGlyph::wallet:
            return PosIcon::wallet;
        case WarehouseGlyph::alert:
            return PosIcon::alert;
    }
    return PosIcon::building;
}

// Shapes text for one paint pass. The width is rounded down, so 150.7 gives 150 and a line is not
// laid out wider than its box. With `lines` at 1 the text is kept on a single line; a higher
// number lets it wrap up to that many.
ShapedText warehousesShape(const QString& text, const TextStyle& style, qreal width,
                           Qt::LayoutDirection direction, int lines = 1) {
    ShapedTextOptions options;
    options.width = std::floor(width);
    options.singleLine = lines == 1;
    options.maxLines = lines;
    options.direction = direction;
    return ShapedText::shape(text, style, options);
}

// The side where reading starts. Qt::AlignAbsolute marks left and right as final, so Qt's own
// mirroring does not turn the side round a second time in a right-to-left page.
Qt::Alignment warehousesStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// The block is made without a parent, so the caller has to hand it to a layout or card that takes
// it. The object name is optional and read as Latin-1.
TextBlock* warehousesText(const QString& text, const TextStyle& style, const char* name = nullptr) {
    auto* block = new TextBlock(text, style);
    if (name)
        block->setObjectName(QString::fromLatin1(name));
    return block;
}

// The cell order must match the column list in showBatches(): name, batch, expiry, quantity.
// Columns 0 and 2 are drawn there by painters that read m_batchRows, so these cells and that list
// have to be updated together.
QList<QList<PageTableCell>> warehouseBatchCells(const QList<WarehouseBatchRowView>& batches) {
    QList<QList<PageTableCell>> rows;
    for (const WarehouseBatchRowView& r : batches) {
        rows.append({PageTableCell(r.name), PageTableCell(r.batch, PageCellLook::muted),
                     PageTableCell(r.expiry, PageCellLook::muted),
                     PageTableCell(r.qty, PageCellLook::number)});
    }
    return rows;
}

// A card that another takes the place of: hidden at once, its names
// cleared (a lookup by name finds only the new one), deleted once control
// returns to the event loop.
void warehousesRetire(QWidget* old) {
    old->hide();
    old->setObjectName(QString());
    // findChildren() searches the whole subtree, so names on nested labels and buttons are cleared
    // as well as those of direct children.
    for (QObject* child : old->findChildren<QObject*>())
        child->setObjectName(QString());
    // A tap on a button inside the card can lead to this replacement while that button's handler
    // is still running. Deleting later lets the handler return before its widget goes.
    old->deleteLater();
}

}  // namespace

// One warehouse as a tile: the kind's icon tile and pill, the name, the
// location, the fill with its bar, and the units and products under a rule.
class WarehouseTile : public HoverButton {
public:
    WarehouseTile(WarehouseTileView tile, std::function<void()> onTap)
        : HoverButton(std::move(onTap)), m_tile(std::move(tile)) {
        // The key doubles as the object name, and setTiles() uses it to tell whether a tile still
        // stands for the same warehouse.
        setObjectName(m_tile.key);
        setAccessibleName(m_tile.name);
        setPainter(
            [this](QPainter& p, const QRectF& r, const Look& look) { paintTile(p, r, look); });
    }
    const WarehouseTileView& tile() const { return m_tile; }
    // The same warehouse with other figures or selection: painted again.
    void setTile(const WarehouseTileView& tile) {
        // Equal values leave the tile alone, so a change to one warehouse does not repaint the
        // others.
        if (tile == m_tile)
            return;
        // The object name needs no change here: setTiles() calls this only after finding that the
        // keys match.
        m_tile = tile;
        setAccessibleName(m_tile.name);
        update();
    }
    // One fixed height for all tiles. heightForWidth() and place() both build on it, so the space
    // asked for and the space used agree.
    static int tileHeight() { return dpi(222); }

private:
    // Lays the upper part downwards with a running `y` and the two figures upwards from the bottom
    // edge. The figures of neighbouring tiles therefore line up even when one has no location or
    // no fill. The height is fixed, so anything added to the upper part has to fit above the rule.
    void paintTile(QPainter& p, const QRectF& r, const Look& look) {
        const auto dir = layoutDirection();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = m_tile.selected ? dp(2) : dp(1);
        p.setPen(QPen(m_tile.selected ? Roles::accent.base
                                      : (look.hovered ? Roles::accent.soft : Roles::surface.strong),
                      border));
        p.setBrush(Roles::surface.base);
        // A stroke is centred on its path, so the rectangle is pulled in by half the border. A 2dp
        // border moves in by 1dp and stays wholly inside the tile instead of being cut at the
        // edge.
        p.drawRoundedRect(r.adjusted(border / 2, border / 2, -border / 2, -border / 2), dp(16),
                          dp(16));
        const QRectF in = r.adjusted(dp(16), dp(14), -dp(16), -dp(14));
        const ColourRole kind = warehouseKindRole(m_tile.kind);
        const qreal side = dp(38);
        // Painting is not mirrored by the layout direction, so each horizontal position in this
        // method is chosen by hand for right-to-left.
        const qreal iconX = dir == Qt::RightToLeft ? in.right() - side : in.left();
        const QRectF iconTile(iconX, in.top(), side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(kind.soft);
        p.drawRoundedRect(iconTile, dp(11), dp(11));
        // Colour and icon come from different facts: the kind gives the colour, the cooled flag
        // gives the drop. A cooled main store shows a drop in the main colour.
        Ic::paint(p, iconTile.adjusted(dp(9), dp(9), -dp(9), -dp(9)),
                  m_tile.cooled ? PosIcon::drop : PosIcon::building, kind.base);
        // The kind's pill at the far end.
        const ShapedText pill = warehousesShape(
            m_tile.kindLabel, AppText::sans(11).withWeight(800).withColor(kind.strong), in.width(),
            dir);
        // The extra 16 and 6 are the padding of both sides together, and the text is drawn 8 and 3
        // in from each edge below. Change them as pairs, or the text no longer fits its pill.
        const qreal pw = pill.width() + dp(16);
        const qreal ph = pill.height() + dp(6);
        const qreal px = dir == Qt::RightToLeft ? in.left() : in.right() - pw;
        // Centred on the icon tile's height: with a side of 38 and a pill 20 high, the pill starts
        // 9 below the top.
        const QRectF pillBox(px, in.top() + (side - ph) / 2, pw, ph);
        p.setBrush(kind.soft);
        p.drawRoundedRect(pillBox, ph / 2, ph / 2);
        pill.draw(p, pillBox.adjusted(dp(8), dp(3), -dp(8), -dp(3)), Qt::AlignHCenter);

        qreal y = in.top() + side + dp(10);
        const ShapedText name = warehousesShape(
            m_tile.name, AppText::sans(15).withWeight(800).withColor(Roles::ink.base), in.width(),
            dir);
        name.draw(p, QRectF(in.left(), y, in.width(), name.height()), warehousesStart(dir));
        y += name.height() + dp(2);
        // Without a location no space is kept, and the fill moves up. A long location may take two
        // lines.
        if (!m_tile.location.isEmpty()) {
            const ShapedText location =
                warehousesShape(m_tile.location, AppText::sans(11.5).withColor(Roles::ink.soft),
                                in.width(), dir, 2);
            location.draw(p, QRectF(in.left(), y, in.width(), location.height()),
                          warehousesStart(dir));
            y += location.height();
        }
        y += dp(8);
        // The fill is optional. A warehouse without one gets neither label nor bar, which differs
        // from a fill of 0, where the empty track is still drawn.
        if (m_tile.fill) {
            const ShapedText label =
                warehousesShape(QStringLiteral("الامتلاء"),
                                AppText::sans(11).withColor(Roles::ink.soft), in.width() / 2, dir);
            // Shaped left to right so that digits and signs keep their order in a right-to-left
            // page. It shares the bar's tone, so number and bar change colour together.
            const ShapedText figure = warehousesShape(
                m_tile.fillText,
                AppText::mono(11.5).withWeight(800).withColor(warehousesTone(m_tile.barTone)),
                in.width() / 2, Qt::LeftToRight);
            label.draw(p, QRectF(in.left(), y, in.width(), label.height()), warehousesStart(dir));
            // The opposite side to warehousesStart(), again absolute, so label and figure share
            // one row from its two ends.
            const Qt::Alignment end =
                (dir == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
            figure.draw(p, QRectF(in.left(), y, in.width(), label.height()), end);
            y += label.height() + dp(4);
            const qreal h = dp(6);
            const QRectF track(in.left(), y, in.width(), h);
            p.setBrush(Roles::surface.soft);
            p.drawRoundedRect(track, h / 2, h / 2);
            // The clamp keeps the bar inside its track: 120 draws as 100, and a negative value as
            // nothing. On a track 200 wide, 45 gives 90. The figure above is drawn as the view
            // supplies it, without this limit.
            const qreal w = in.width() * std::clamp(*m_tile.fill, 0, 100) / 100.0;
            const QRectF fill = dir == Qt::RightToLeft ? QRectF(in.right() - w, y, w, h)
                                                       : QRectF(in.left(), y, w, h);
            p.setBrush(warehousesTone(m_tile.barTone));
            p.drawRoundedRect(fill, h / 2, h / 2);
        }
        // The two small figures under a rule, at the bottom.
        const qreal bottom = in.bottom() - dp(36);
        // The rule sits 8dp above the figures, within the space between them and the upper part.
        p.setPen(QPen(Roles::surface.strong, dp(1)));
        p.drawLine(QPointF(in.left(), bottom - dp(8)), QPointF(in.right(), bottom - dp(8)));
        p.setPen(Qt::NoPen);
        const qreal half = in.width() / 2;
        // The rectangles have no height because the lambda reads just their left and top and takes
        // heights from the shaped text. In a right-to-left page the first figure goes in the right
        // half.
        const QRectF first = dir == Qt::RightToLeft ? QRectF(in.left() + half, bottom, half, 0)
                                                    : QRectF(in.left(), bottom, half, 0);
        const QRectF second = dir == Qt::RightToLeft ? QRectF(in.left(), bottom, half, 0)
                                                     : QRectF(in.left() + half, bottom, half, 0);
        // Draws a caption with its value underneath. The value is shaped left to right but placed
        // at the page's reading start, so it lines up with its caption.
        auto figure = [&](const QRectF& at, const QString& label, const QString& value) {
            const ShapedText c =
                warehousesShape(label, AppText::sans(10.5).withColor(Roles::ink.soft), half, dir);
            const ShapedText v =
                warehousesShape(value, AppText::mono(13).withWeight(800).withColor(Roles::ink.base),
                                half, Qt::LeftToRight);
            c.draw(p, QRectF(at.left(), at.top(), half, c.height()), warehousesStart(dir));
            v.draw(p, QRectF(at.left(), at.top() + c.height(), half, v.height()),
                   warehousesStart(dir));
        };
        figure(first, QStringLiteral("الوحدات"), m_tile.units);
        figure(second, QStringLiteral("عدد المواد"), m_tile.products);
        p.restore();
    }

    WarehouseTileView m_tile;
};

WarehouseTileGrid::WarehouseTileGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("warehouseTiles"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Anything but a phone counts as wide here, while the page's cards need the desktop layout to
// stand side by side. The cast is there because resolve() takes a non-const widget.
bool WarehouseTileGrid::wide() const {
    return !PosLayout::resolve(const_cast<WarehouseTileGrid*>(this)).isPhone();
}

// Either refreshes the present tiles or replaces them all. Refreshed tiles keep the callback they
// were made with, so a different `onSelect` takes effect just when the set or order of warehouses
// changes.
void WarehouseTileGrid::setTiles(const QList<WarehouseTileView>& tiles,
                                 std::function<void(QString)> onSelect) {
    // The same warehouses in the same order (a selection, new figures): the
    // tiles stay and paint their new values.
    const bool same = tiles.size() == m_tiles.size() &&
                      std::equal(tiles.cbegin(), tiles.cend(), m_tiles.cbegin(),
                                 [](const WarehouseTileView& view, const WarehouseTile* tile) {
                                     // Only the key is compared. Differing figures or selection
                                     // still count as a match and are passed on through setTile().
                                     // The size check before this matters, because std::equal
                                     // reads as many tiles as there are views.
                                     return view.key == tile->tile().key;
                                 });
    if (same) {
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tiles[i]->setTile(tiles[i]);
        return;
    }
    // The focused tile's key has to be read before the tiles are deleted. The new tile with that
    // key then takes the focus, so keyboard users keep their place when a warehouse is added or
    // the order changes.
    QWidget* focused = focusWidget();
    QString focusedKey;
    for (WarehouseTile* t : m_tiles) {
        if (t == focused || t->hasFocus())
            focusedKey = t->tile().key;
    }
    // The tiles go at once, which leaves the list full of dangling pointers until it is cleared on
    // the next line.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const WarehouseTileView& view : tiles) {
        // The callback captures its own copy of the id, since `view` refers to the caller's list,
        // which need not live as long as the tile.
        const QString id = view.id;
        auto* tile = new WarehouseTile(view, [onSelect, id] { onSelect(id); });
        tile->setParent(this);
        // Brings the tile's key presses to eventFilter(), where the arrow keys move between tiles.
        tile->installEventFilter(this);
        // Qt leaves a child hidden when it is added to a parent that is already visible, so each
        // new tile is shown explicitly.
        tile->show();
        m_tiles.append(tile);
        if (view.key == focusedKey)
            tile->setFocus(Qt::OtherFocusReason);
    }
    // Chains the tiles in list order, so Tab goes through them in the order they are read.
    for (int i = 1; i < m_tiles.size(); ++i)
        QWidget::setTabOrder(m_tiles[i - 1], m_tiles[i]);
    // The grid's own width may be unchanged, in which case no resize event would come to position
    // the new tiles. updateGeometry() then tells the parent layout that the number of rows may
    // differ.
    place();
    updateGeometry();
}

// The height that place() will fill at this width; both must take columns and gaps from the same
// figures. With 7 tiles in 3 columns, (7 + 3 - 1) / 3 gives 3 rows, and 3 * 222 + 2 * 12 gives 690
// at a scale of 1.
int WarehouseTileGrid::heightForWidth(int width) const {
    if (m_tiles.isEmpty())
        return 0;
    // tileGrid() works in unscaled units, so the pixel width is divided by dp(1) on the way in,
    // and place() multiplies the tile width by it on the way out.
    const auto grid = warehouses_view::tileGrid(width / dp(1), wide());
    const int rows = (static_cast<int>(m_tiles.size()) + grid.columns - 1) / grid.columns;
    return rows * WarehouseTile::tileHeight() + (rows - 1) * dpi(12);
}

QSize WarehouseTileGrid::sizeHint() const {
    // A width of 0 gives no basis for counting columns, so the hint assumes 600 units then.
    return QSize(dpi(600), heightForWidth(width() > 0 ? width() : dpi(600)));
}

// For a change of layout class without a resize: the column count may change although the width
// did not.
void WarehouseTileGrid::followLayout() {
    updateGeometry();
    place();
}

void WarehouseTileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Positions the tiles by index, row by row. In 3 columns, index 5 falls in row 1, column 2.
void WarehouseTileGrid::place() {
    if (m_tiles.isEmpty())
        return;
    const auto grid = warehouses_view::tileGrid(width() / dp(1), wide());
    const qreal w = grid.width * dp(1);
    const int h = WarehouseTile::tileHeight();
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / grid.columns;
        const int col = i % grid.columns;
        // One step is a tile and its 12 gap. With a width of 624 and tiles of 200, column 1 starts
        // at 212. Right to left, column 0 lands at 624 - 0 - 200 = 424.
        const qreal start = col * (w + dp(12));
        // Reading order: from the right in a right-to-left page.
        const qreal x = layoutDirection() == Qt::RightToLeft ? width() - start - w : start;
        m_tiles[i]->setGeometry(QRect(static_cast<int>(std::round(x)), row * (h + dpi(12)),
                                      static_cast<int>(std::round(w)), h));
    }
}

// Moves the focus between tiles with the arrow keys. Other keys and other events go on to the tile
// itself.
bool WarehouseTileGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The cast just gives the pointer the list's type for the comparison. A watched object
        // that is not one of the tiles yields -1 and falls through to the base class.
        const int at = static_cast<int>(m_tiles.indexOf(static_cast<WarehouseTile*>(watched)));
        if (at >= 0) {
            const auto grid = warehouses_view::tileGrid(width() / dp(1), wide());
            int next = at;
            // Left and right follow the screen: in a right-to-left page the
            // next tile lies to the left.
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            switch (key->key()) {
                case Qt::Key_Left:
                    next = rtl ? at + 1 : at - 1;
                    break;
                case Qt::Key_Right:
                    next = rtl ? at - 1 : at + 1;
                    break;
                case Qt::Key_Down:
                    // One row down is one column count further in the list, so the count must come
                    // from the current width, as place() has it. Left and right simply step
                    // through the list and so pass from the end of one row to the next.
                    next = at + grid.columns;
                    break;
                case Qt::Key_Up:
                    next = at - grid.columns;
                    break;
                default:
                    return false;
            }
            // There is no wrapping. From index 4 of 7 tiles in 3 columns, Down gives 7, which is
            // out of range, and the focus stays.
            if (next >= 0 && next < m_tiles.size())
                m_tiles[next]->setFocus(Qt::TabFocusReason);
            // An arrow key is consumed even when the focus cannot move, so it does not act on
            // anything around the grid.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the fixed frame of the page once. Later updates replace the contents of these boxes, not
// the boxes, so the sections keep their order.
WarehousesPage::WarehousesPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("warehousesPage"));
    m_holder = new WarehousesPageViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);
    // Adds an empty box to the body and stores its layout in the given member. The order of the
    // calls below is the order of the sections on the page. An empty box has no margins or spacing
    // and so leaves no gap.
    auto holderOf = [body](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        body->addSection(box);
    };
    holderOf(m_hero);
    holderOf(m_refusal);
    holderOf(m_empty);
    holderOf(m_stats);
    m_grid = new WarehouseTileGrid;
    body->addSection(m_grid);

    m_cards = new QWidget;
    // The direction here is a starting value; applySplit() turns it when the layout calls for
    // columns.
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, m_cards);
    m_split->setContentsMargins(0, dpi(16), 0, 0);
    m_split->setSpacing(dpi(16));
    auto* batchesBox = new QWidget;
    m_batches = new QVBoxLayout(batchesBox);
    m_batches->setContentsMargins(0, 0, 0, 0);
    auto* sideBox = new QWidget;
    sideBox->setObjectName(QStringLiteral("warehouseSide"));
    m_side = new QVBoxLayout(sideBox);
    m_side->setContentsMargins(0, 0, 0, 0);
    m_side->setSpacing(dpi(16));
    // The batches take the spare width through their stretch of 1, while the side column keeps the
    // width applySplit() gives it.
    m_split->addWidget(batchesBox, 1);
    m_split->addWidget(sideBox, 0);
    body->addSection(m_cards);

    // The signal reports later changes, so the current state is drawn by a direct call afterwards.
    // Both need all the section layouts above to exist already.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

void WarehousesPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_N && event->modifiers() == Qt::ControlModifier) {
        // `m_shown` holds the rights last drawn. Without the right to manage, the shortcut opens
        // nothing, but it is still accepted and does not travel on to a parent.
        if (m_shown && m_shown->canManage)
            openForm(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WarehousesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followLayout();
}

// The page can meet another layout scope when it is moved to a new parent or shown, so both events
// look for it again.
bool WarehousesPage::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    return QWidget::event(event);
}

// The scope resizes the page before it takes its own new layout: the cards
// follow the scope's change, not the page's resize alone.
void WarehousesPage::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    // Connects once per scope. Connecting again on each show would run the handler several times
    // for one change, and the old scope must be cut off before the new one takes its place.
    if (scope != m_scope) {
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope)
            connect(scope, &PosLayoutScope::changed, this, [this] {
                // The grid is told separately, because its column count can change even when the
                // cards stay as they are.
                m_grid->followLayout();
                followLayout();
            });
    }
    // Runs even when the scope is the same, since the layout may have changed while the page was
    // hidden.
    followLayout();
}

void WarehousesPage::followLayout() {
    const bool wide = PosLayout::resolve(this).isDesktop();
    // Resizes arrive often, so the split is touched just when the desktop state flips.
    if (wide != m_wideCards) {
        m_wideCards = wide;
        applySplit();
    }
}

// Draws what differs from the view shown before. On the first call there is no earlier view, and
// every section is built.
void WarehousesPage::show(const WarehousesView& view) {
    // A copy, because the next line overwrites `m_shown` and the comparisons below need the old
    // values.
    const std::optional<WarehousesView> before = m_shown;
    m_shown = view;
    if (!before || before->canManage != view.canManage)
        showHero(view.canManage);
    if (!before || before->refusal != view.refusal)
        showRefusal(view.refusal);
    if (!before || before->empty != view.empty) {
        // Clears in both cases: the message goes when the first warehouse appears and is made anew
        // when none is left.
        clearLayout(m_empty);
        if (view.empty) {
            auto* empty = new PageEmpty(
                PosIcon::building, QStringLiteral("لا توجد مخازن"),
                QStringLiteral("يُنشأ المخزن الرئيسي تلقائياً عند إنشاء الصيدلية — أو أضف واحداً"));
            empty->setObjectName(QStringLiteral("warehousesEmpty"));
            m_empty->addWidget(empty);
        }
    }
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    // A tap just tells the holder. The new selection comes back as a changed view, and setTiles()
    // then paints it on the tiles already there.
    if (!before || before->tiles != view.tiles)
        m_grid->setTiles(view.tiles, [this](const QString& id) { m_holder->select(id); });
    m_grid->setVisible(!view.empty);
    m_cards->setVisible(!view.empty);
    // Rights and the busy state count along with the detail, because they decide which actions the
    // card's buttons carry.
    if (!before || before->detail != view.detail || before->canManage != view.canManage ||
        before->busy != view.busy) {
        // Brought up to date first, since showDetail() starts by applying the split from it.
        m_wideCards = PosLayout::resolve(this).isDesktop();
        showDetail(view);
    }
}

void WarehousesPage::showHero(bool canManage) {
    clearLayout(m_hero);
    PageButtonOptions add;
    add.label = kWarehousesAddLabel;
    add.icon = PosIcon::plus;
    // Without the right to manage, the button stays in the hero but has no action.
    if (canManage)
        add.onTap = [this] { openForm(false); };
    auto* hero = new PageHero(QStringLiteral("المخازن"), PosIcon::building, {add});
    hero->setObjectName(QStringLiteral("warehousesHero"));
    auto name = [hero] {
        for (PageButton* b : hero->buttons()) {
            b->setObjectName(QStringLiteral("warehousesAdd"));
            b->setToolTip(QStringLiteral("Ctrl+N"));
        }
    };
    name();
    // A rebuilt hero has new buttons, so the same naming has to run again on them. The lambda
    // captures the hero alone and needs nothing from this call's scope.
    afterEachHeroRebuild(hero, name);
    m_hero->addWidget(hero);
}

void WarehousesPage::showRefusal(const std::optional<QString>& refusal) {
    clearLayout(m_refusal);
    if (!refusal)
        return;
    // Hiding goes through the holder. The note disappears when the view comes back without a
    // refusal, so the page keeps no state of its own for it.
    auto* hide = new PageIconButton(
        PosIcon::close, [this] { m_holder->hideRefusal(); }, QStringLiteral("إخفاء"));
    hide->setObjectName(QStringLiteral("warehousesRefusalHide"));
    Note::Parts parts;
    parts.icon = PosIcon::alert;
    parts.after = hide;
    parts.inset = QMargins(0, 0, 0, 16);
    parts.name = QStringLiteral("warehousesRefusal");
    m_refusal->addWidget(new Note(*refusal, st::errorNote, parts));
}

void WarehousesPage::showStats(const QList<WarehouseStat>& stats) {
    clearLayout(m_stats);
    if (stats.isEmpty())
        return;
    // Names go by position, so the first four entries of `stats` must keep this order. A fifth
    // card would be shown without a name, as the check on `i` guards the array.
    static const char* const names[] = {"warehousesStatCount", "warehousesStatUnits",
                                        "warehousesStatValue", "warehousesStatFill"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        StatCardOptions options;
        options.label = stats[i].label;
        // Isolated as left to right, so that a number with signs or separators is not reordered by
        // the Arabic text around it.
        options.value = isolate(stats[i].value, {.leftToRight = true});
        options.unit = stats[i].unit;
        options.icon = warehousesIcon(stats[i].glyph);
        options.tone = stats[i].tone;
        auto* card = new StatCard(options);
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("warehousesStats"));
    // The wrapper carries the gap below the cards. It goes when the cards go, so a page without
    // figures has no empty strip.
    auto* wrap = new QWidget;
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, dpi(16));
    column->addWidget(grid);
    m_stats->addWidget(wrap);
}

// Puts the cards side by side or stacks them, from `m_wideCards`. Qt mirrors LeftToRight in a
// right-to-left page, so the batches stand at the reading start either way.
void WarehousesPage::applySplit() {
    QWidget* side = m_side->parentWidget();
    if (m_wideCards) {
        m_split->setDirection(QBoxLayout::LeftToRight);
        side->setFixedWidth(dpi(340));
    } else {
        m_split->setDirection(QBoxLayout::TopToBottom);
        // setFixedWidth() sets both the minimum and the maximum, so both have to be released;
        // otherwise the stacked side column would stay 340 wide.
        side->setMinimumWidth(0);
        side->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Puts a card in its column. With an old card the new one takes over its place, and `at` is not
// used; `at` counts just for the first insertion.
void WarehousesPage::placeCard(QVBoxLayout* column, QWidget* old, QWidget* card, int at) {
    if (old) {
        // replaceWidget() hands back the old layout item, which the caller owns, hence the delete.
        // The old widget itself is not deleted by it and is retired separately.
        delete column->replaceWidget(old, card);
        warehousesRetire(old);
    } else {
        column->insertWidget(at, card);
    }
}

// Brings the three cards up to date, or removes them when no warehouse is selected. Each of the
// three methods decides for itself whether its card can stay.
void WarehousesPage::showDetail(const WarehousesView& view) {
    applySplit();
    if (!view.detail) {
        clearLayout(m_batches);
        clearLayout(m_side);
        // With the cards cleared, their pointers must go too, or the next detail would update
        // widgets that no longer exist. The table model, value blocks and move rows need no reset,
        // because they are read only after a check on their card.
        m_detailShown.reset();
        m_batchesCard = nullptr;
        m_detailsCard = nullptr;
        m_movesCard = nullptr;
        m_detailsButtons.reset();
        return;
    }
    // A missing batches card means both columns are empty. The stretches go in first, and the
    // cards are then inserted at 0 and 1, which pushes the stretches below them.
    if (!m_batchesCard) {
        // The columns' stretches, under the cards.
        m_batches->addStretch(1);
        m_side->addStretch(1);
    }
    // The details come before the moves: on a first build the details card goes in at 0, and the
    // moves card at 1 then falls between it and the stretch.
    showBatches(*view.detail);
    showDetails(view);
    showMoves(*view.detail);
    // Set last, because the three calls above compare the new detail with this one to decide
    // between updating and rebuilding.
    m_detailShown = view.detail;
}

// The card stays as long as the list and the note each remain empty or remain filled, since that
// decides which widgets it contains. Going from 5 batches to 3 just refreshes the table; going
// from 3 to none builds a new card with the empty message.
void WarehousesPage::showBatches(const WarehouseDetailView& d) {
    const WarehouseDetailView* was = m_detailShown ? &*m_detailShown : nullptr;
    const bool same = m_batchesCard && was && was->batches.isEmpty() == d.batches.isEmpty() &&
                      was->batchesNote.isEmpty() == d.batchesNote.isEmpty();
    if (same) {
        m_batchesCard->titleBar()->setTitle(d.batchesTitle);
        m_batchesTotal->setText(d.batchesTotal);
        // There is no note block when the list is empty, even if the view has a note, so the
        // pointer is checked.
        if (m_batchesNote)
            m_batchesNote->setText(d.batchesNote);
        // The shared list is changed in place because the cell painters hold the same one. It is
        // filled before the model, so a repaint that follows setRows() already finds the new rows.
        if (m_batchesModel && was->batches != d.batches) {
            *m_batchRows = d.batches;
            m_batchesModel->setRows(warehouseBatchCells(d.batches));
        }
        return;
    }
    // These point into the card about to be replaced. An empty list creates neither, so without
    // the reset they would outlast their widgets.
    m_batchesModel = nullptr;
    m_batchesNote = nullptr;
    // The largest batches.
    PageCardOptions batchesOptions;
    batchesOptions.title = d.batchesTitle;
    batchesOptions.icon = PosIcon::box;
    m_batchesTotal =
        warehousesText(d.batchesTotal, AppText::sans(12).withWeight(700).withColor(Roles::ink.soft),
                       "warehouseBatchesTotal");
    batchesOptions.trailing = m_batchesTotal;
    auto* batches = new PageCard(batchesOptions);
    batches->setObjectName(QStringLiteral("warehouseBatches"));
    if (d.batches.isEmpty()) {
        auto* empty = new PageEmpty(PosIcon::box, QStringLiteral("لا توجد كميات"),
                                    QStringLiteral("هذا المخزن فارغ"));
        empty->setObjectName(QStringLiteral("warehouseBatchesEmpty"));
        batches->addChild(empty);
    } else {
        // Owned by the card, so the model goes when the card is deleted. Its 4 columns match the
        // cells of warehouseBatchCells() and the column list below.
        auto* model = new PageTableModel(4, batches);
        m_batchesModel = model;
        model->setRows(warehouseBatchCells(d.batches));
        PageTableLook look;
        look.columns = {PageTableColumn(5, QStringLiteral("المادة")),
                        PageTableColumn(3, QStringLiteral("الدفعة")),
                        PageTableColumn(3, QStringLiteral("الانتهاء")),
                        PageTableColumn(2, QStringLiteral("الكمية"))};
        look.leading = QList<int>{0};
        look.leadLineHeight = 40;
        PageTableOptions options;
        options.fitRows = true;
        options.hideHeadOnPhone = true;
        auto* table = new PageTable(look, model, options);
        table->setObjectName(QStringLiteral("warehouseBatchesTable"));
        // A fresh list for each new card. The old card lives until the event loop runs again, and
        // its painters keep the old list, so the two cannot mix.
        m_batchRows = std::make_shared<QList<WarehouseBatchRowView>>(d.batches);
        const std::shared_ptr<const QList<WarehouseBatchRowView>> rowsShown = m_batchRows;
        table->rowDelegate()->setCellPainter(
            0, [table, rowsShown](QPainter& p, const QRectF& cell, const QModelIndex& i) {
                // The index comes from the model and the data from the shared list, so a row the
                // list does not have is left blank instead of being read.
                if (i.row() < 0 || i.row() >= rowsShown->size())
                    return;
                const WarehouseBatchRowView& r = (*rowsShown)[i.row()];
                const auto dir = table->layoutDirection();
                const qreal side = dp(28);
                const qreal x = dir == Qt::RightToLeft ? cell.right() - side : cell.left();
                const QRectF tile(x, cell.center().y() - side / 2, side, side);
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Roles::accent.soft);
                p.drawRoundedRect(tile, dp(8), dp(8));
                p.restore();
                FormGlyph::paint(p, tile.adjusted(dp(6), dp(6), -dp(6), -dp(6)), r.form,
                                 Roles::accent.base);
                // The tile and the space beside it, 28 + 10 = 38, come off the text's width on the
                // side where reading starts.
                const qreal gap = side + dp(10);
                const QRectF text =
                    dir == Qt::RightToLeft
                        ? QRectF(cell.left(), cell.top(), cell.width() - gap, cell.height())
                        : QRectF(cell.left() + gap, cell.top(), cell.width() - gap, cell.height());
                const ShapedText name = warehousesShape(
                    r.name, AppText::sans(13).withWeight(700).withColor(Roles::ink.base),
                    text.width(), dir);
                const ShapedText form = warehousesShape(
                    r.formLabel, AppText::sans(11).withColor(Roles::ink.soft), text.width(), dir);
                // Centres name and form as one block: heights of 18 and 14 around a centre at 30
                // put the top at 14.
                qreal top = text.center().y() - (name.height() + form.height()) / 2;
                name.draw(p, QRectF(text.left(), top, text.width(), name.height()),
                          warehousesStart(dir));
                top += name.height();
                form.draw(p, QRectF(text.left(), top, text.width(), form.height()),
                          warehousesStart(dir));
            });
        // The expiry gets its own painter so that its characters run left to right while the text
        // still lines up at the page's reading start.
        table->rowDelegate()->setCellPainter(
            2, [table, rowsShown](QPainter& p, const QRectF& cell, const QModelIndex& i) {
                if (i.row() < 0 || i.row() >= rowsShown->size())
                    return;
                const ShapedText text =
                    warehousesShape((*rowsShown)[i.row()].expiry,
                                    AppText::mono(12).withWeight(700).withColor(Roles::ink.strong),
                                    cell.width(), Qt::LeftToRight);
                text.draw(p,
                          QRectF(cell.left(), cell.center().y() - text.height() / 2, cell.width(),
                                 text.height()),
                          warehousesStart(table->layoutDirection()));
            });
        batches->addChild(table);
        if (!d.batchesNote.isEmpty()) {
            auto* note = warehousesText(d.batchesNote, AppText::sans(12).withColor(Roles::ink.soft),
                                        "warehouseBatchesNote");
            note->setContentsMargins(dpMargins(16, 8, 16, 12));
            batches->addChild(note);
            m_batchesNote = note;
        }
    }
    // placeCard() needs the old card, so the member is set to the new one afterwards.
    placeCard(m_batches, m_batchesCard, batches, 0);
    m_batchesCard = batches;
}

// Needs a set `view.detail`, which showDetail() has checked. The card stays when the line labels
// and the buttons' conditions are unchanged; then just the values and their colours are set.
void WarehousesPage::showDetails(const WarehousesView& view) {
    const WarehouseDetailView& d = *view.detail;
    const WarehouseDetailView* was = m_detailShown ? &*m_detailShown : nullptr;
    // The two facts that decide the buttons' actions. A change in either builds the card again,
    // since the actions are set when the buttons are made.
    const std::pair<bool, bool> shape{view.canManage, view.busy};
    bool same =
        m_detailsCard && was && m_detailsButtons == shape && was->lines.size() == d.lines.size();
    // Reads the old lines by the new index, which holds because `same` already implies an earlier
    // detail with equally many lines. The loop ends at the first label that differs.
    for (int i = 0; same && i < d.lines.size(); ++i)
        same = was->lines[i].label == d.lines[i].label;
    if (same) {
        for (int i = 0; i < d.lines.size(); ++i) {
            // The blocks were appended in line order when the card was built, so one index fits
            // both lists.
            TextBlock* value = m_detailValues[i];
            value->setText(d.lines[i].value);
            if (was->lines[i].tone != d.lines[i].tone)
                value->setStyle(value->style().withColor(warehousesTone(d.lines[i].tone)));
        }
        return;
    }
    // The blocks belong to the outgoing card, so the list starts empty before new ones are added.
    m_detailValues.clear();
    m_detailsButtons = shape;
    PageCardOptions detailsOptions;
    detailsOptions.title = QStringLiteral("تفاصيل المخزن");
    detailsOptions.icon = PosIcon::settings;
    auto* details = new PageCard(detailsOptions);
    details->setObjectName(QStringLiteral("warehouseDetails"));
    auto* inner = new QWidget;
    auto* lines = new QVBoxLayout(inner);
    lines->setContentsMargins(dpMargins(16, 4, 16, 16));
    lines->setSpacing(dpi(10));
    for (const WarehouseDetailLine& line : d.lines) {
        auto* row = new QHBoxLayout;
        row->addWidget(warehousesText(
            line.label, AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft)));
        row->addStretch(1);
        auto* value = warehousesText(
            line.value, AppText::sans(13).withWeight(800).withColor(warehousesTone(line.tone)),
            "warehouseDetailValue");
        // All value blocks share one object name; this property tells which line each belongs to.
        value->setProperty("detailLabel", line.label);
        m_detailValues.append(value);
        row->addWidget(value);
        lines->addLayout(row);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(dpi(8));
    PageButtonOptions edit;
    edit.label = QStringLiteral("تعديل");
    edit.icon = PosIcon::edit;
    edit.kind = Tone::plain;
    edit.expand = true;
    if (view.canManage)
        edit.onTap = [this] { openForm(true); };
    auto* editButton = new PageButton(edit);
    editButton->setObjectName(QStringLiteral("warehouseEdit"));
    PageButtonOptions stop;
    stop.label = QStringLiteral("إيقاف");
    stop.icon = PosIcon::trash;
    stop.kind = Tone::plain;
    stop.expand = true;
    // Stopping is withheld while the holder is busy, so a second request cannot start from this
    // button. Editing depends on the rights alone and stays available.
    if (view.canManage && !view.busy)
        stop.onTap = [this] { startDeactivation(); };
    auto* stopButton = new PageButton(stop);
    stopButton->setObjectName(QStringLiteral("warehouseDeactivate"));
    buttons->addWidget(editButton, 1);
    buttons->addWidget(stopButton, 1);
    lines->addLayout(buttons);
    details->addChild(inner);
    placeCard(m_side, m_detailsCard, details, 0);
    m_detailsCard = details;
}

// Writes one move into the row at `at`, for new rows and for reused ones. The row must already be
// in `m_moveRows`.
void WarehousesPage::fillMove(int at, const WarehouseMoveView& m) {
    MoveRow& row = m_moveRows[at];
    const ColourRole role = m.in ? Roles::ok : Roles::warn;
    PagePillOptions pillOptions;
    pillOptions.label = m.label;
    pillOptions.color = role.strong;
    pillOptions.background = role.soft;
    // The pill is replaced when its label or colour differs, and made when the row has none yet.
    // The background needs no check of its own, as it comes from the same role as the colour.
    if (!row.pill || row.pill->options().label != m.label ||
        row.pill->options().color != pillOptions.color) {
        auto* pill = new PagePill(pillOptions);
        pill->setObjectName(QStringLiteral("warehouseMoveType"));
        if (row.pill) {
            // The layout item and the old pill are separate objects, and both are deleted here.
            // The new pill keeps the place at the start of the row.
            delete row.row->replaceWidget(row.pill, pill);
            delete row.pill;
        } else {
            row.row->insertWidget(0, pill);
        }
        row.pill = pill;
    }
    row.name->setText(m.name);
    row.qty->setText(m.qty);
    // The quantity is created without a colour, so the first fill sets it; later it changes when
    // the row turns from incoming to outgoing or back.
    if (row.qty->style().color != role.strong)
        row.qty->setStyle(row.qty->style().withColor(role.strong));
}

void WarehousesPage::showMoves(const WarehouseDetailView& d) {
    const WarehouseDetailView* was = m_detailShown ? &*m_detailShown : nullptr;
    // An equal count means the rows can be reused whatever the moves are. With none before and
    // none now, the loop does nothing and the empty message stays.
    if (m_movesCard && was && was->moves.size() == d.moves.size()) {
        for (int i = 0; i < d.moves.size(); ++i)
            fillMove(i, d.moves[i]);
        return;
    }
    // The row layouts and labels belong to the card being replaced, so the records of them are
    // dropped before new ones are made.
    m_moveRows.clear();
    PageCardOptions movesOptions;
    movesOptions.title = QStringLiteral("آخر الحركات");
    movesOptions.icon = PosIcon::flow;
    auto* moves = new PageCard(movesOptions);
    moves->setObjectName(QStringLiteral("warehouseMoves"));
    if (d.moves.isEmpty()) {
        auto* empty = new PageEmpty(PosIcon::flow, QStringLiteral("لا توجد حركات"),
                                    QStringLiteral("لم يُسجَّل دخول أو خروج بعد"));
        empty->setObjectName(QStringLiteral("warehouseMovesEmpty"));
        moves->addChild(empty);
    } else {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(dpMargins(16, 4, 16, 14));
        column->setSpacing(dpi(10));
        for (int i = 0; i < d.moves.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->setSpacing(dpi(8));
            auto* name = warehousesText(
                QString(), AppText::sans(12.5).withWeight(600).withColor(Roles::ink.base));
            name->setSingleLine(true);
            row->addWidget(name, 1);
            auto* qty =
                warehousesText(QString(), AppText::mono(13).withWeight(800), "warehouseMoveQty");
            qty->setLtr(true);
            qty->setSingleLine(true);
            row->addWidget(qty);
            column->addLayout(row);
            // The row is recorded before it is filled, because fillMove() looks it up by index.
            // Its null pill makes fillMove() create one at the start of the row.
            m_moveRows.append({row, nullptr, name, qty});
            fillMove(i, d.moves[i]);
        }
        moves->addChild(list);
    }
    placeCard(m_side, m_movesCard, moves, 1);
    m_movesCard = moves;
}

// Opens the form for a new warehouse, or for the selected one with `edit`.
void WarehousesPage::openForm(bool edit) {
    std::optional<WarehouseSummary> initial;
    if (edit) {
        // Asked of the holder at the moment of the tap rather than taken from the drawn view. If
        // nothing is selected by then, no form opens, since an empty `initial` would mean a new
        // warehouse.
        initial = m_holder->selectedSummary();
        if (!initial)
            return;
    }
    // The live summaries bring the change; the form's answer is not needed.
    showWarehouseForm(this, m_container, initial);
}

// Hands the holder a function that asks for confirmation and lets the work run on without waiting.
// The holder supplies the wording, and the page supplies the dialog.
void WarehousesPage::startDeactivation() {
    // The question may be asked after the page has gone. QPointer turns null then, where a plain
    // `this` would dangle.
    QPointer<WarehousesPage> self(this);
    runUnawaited(
        m_holder->deactivate([self](WarehouseConfirm confirm) -> QCoro::Task<std::optional<bool>> {
            // The outer lambda is not a coroutine; it passes on a task made elsewhere. For a page
            // that is gone, the small inner coroutine makes a task holding no answer. It captures
            // nothing, so it does not matter that the lambda object is gone straight after the
            // call.
            if (!self)
                return []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; }();
            PosConfirmOptions options;
            options.subtitle = confirm.subtitle;
            options.consequence = confirm.consequence;
            options.tone = confirm.tone;
            // Returning the dialog's task directly means that no capture of this lambda has to
            // survive a suspension here.
            return showPosConfirm(self, confirm.message, confirm.confirmLabel, confirm.title,
                                  options);
        }));
}

}  // namespace velora
