/*
 * Paints one row of the materials list straight from the model's CatalogueItem and MovementTotals,
 * not from data() texts. The paint method fills the ground, the divider and the focus frame, then
 * cuts the row into rectangles and hands each to a helper: cells of the table columns on wide
 * layouts, stacked blocks on a phone. Horizontal positions are mostly counted from the start edge
 * and turned into real rectangles by one mirroring function, so one set of sums serves both
 * directions. The phone flag sets the row height as well as the arrangement, so the view must lay
 * its items out again after the flag changes.
 */
#include "features/catalogue/presentation/materials_delegate.h"

#include <QPainter>

#include "domain/catalogue/form_catalogue.h"
#include "domain/common/iqd.h"
#include "features/catalogue/presentation/materials_model.h"
#include "kit/catalogue/catalogue_look.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/storage_badge.h"
#include "kit/icon/ic.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// These sizes are logical and go through dp() where they are used, so any new sum with them must
// be scaled too.
constexpr qreal kMaterialsDelegatePadH = 16;
constexpr qreal kTile = 38;
constexpr qreal kGlyph = 28;

TextStyle nameStyle() {
    return AppText::sans(14.5).withWeight(700);
}
TextStyle subStyle() {
    return AppText::sans(12).withColor(T::muted);
}
TextStyle numberStyle(const QColor& color = T::ink) {
    return AppText::mono(13).withColor(color);
}
TextStyle captionStyle() {
    return AppText::sans(11.5).withColor(T::muted);
}

// Shapes one line no wider than the given width. The default direction suits the Arabic captions
// and form lines; product names and figures pass Qt::LeftToRight themselves, so that digits and
// units keep their order in a right-to-left row.
ShapedText shapeLine(const QString& text, const TextStyle& style, qreal width,
                     Qt::LayoutDirection direction = Qt::RightToLeft) {
    return ShapedText::shape(text, style,
                             {.width = width, .singleLine = true, .direction = direction});
}

// A rect `logical` in a row laid out from its right edge in right to left.
QRectF placed(const QRectF& row, qreal fromStart, qreal width, Qt::LayoutDirection dir) {
    // Only the horizontal place is worked out here; top and height come from the rect passed in,
    // so callers centre it vertically first. In a row from 0 to 400, a start of 48 and a width of
    // 100 give a left edge of 252 right to left (400 - 48 - 100) and of 48 left to right.
    if (dir == Qt::RightToLeft)
        return {row.right() - fromStart - width, row.top(), width, row.height()};
    return {row.left() + fromStart, row.top(), width, row.height()};
}

struct Badge {
    QString text;
    QColor ink;
    QColor fill;
};

// The two flags are independent, so the list holds none, one or both badges, with the prescription
// badge first. The name cell measures and paints them from this same list.
QList<Badge> dispenseBadges(const CatalogueItem& item) {
    QList<Badge> out;
    if (item.requiresPrescription)
        out.append({QStringLiteral("وصفة"), T::orange, T::orangeSoft});
    if (item.isControlled)
        out.append({QStringLiteral("مراقَبة"), T::dangerDeep, T::dangerSoft});
    return out;
}

QString formLine(const CatalogueItem& item) {
    QString line = dosage_form::catalogue().entryOf(item.dosageForm).label();
    // A strength that is missing or only spaces adds nothing, so the line doesn't end in a lone
    // separator.
    if (item.strength && !item.strength->trimmed().isEmpty())
        line += QStringLiteral(" · ") + *item.strength;
    return line;
}

// The name cell: the glyph tile, the name with its badges, the form line and
// the notes line.
void paintNameCell(QPainter& p, const QRectF& cell, const CatalogueItem& item,
                   Qt::LayoutDirection dir) {
    const qreal tile = dp(kTile);
    // The rect is already centred on the cell when it goes in, and placed() then moves it to the
    // start edge.
    const QRectF tileRect =
        placed(QRectF(cell.left(), cell.center().y() - tile / 2, cell.width(), tile), 0, tile, dir);
    p.setPen(Qt::NoPen);
    p.setBrush(T::brandSoft);
    p.drawRoundedRect(tileRect, dp(10), dp(10));
    const qreal g = dp(kGlyph);
    FormGlyph::paint(p, QRectF(tileRect.center().x() - g / 2, tileRect.center().y() - g / 2, g, g),
                     item.dosageForm, T::brand);

    // Text begins after the 38 tile and a gap of 10, so 48 from the start edge. All three lines
    // share this start.
    const qreal textStart = tile + dp(10);
    // Held at zero, since a cell narrower than the tile and its gap would otherwise give a
    // negative width to shape and place with.
    const qreal textWidth = std::max<qreal>(0, cell.width() - textStart);
    const QString notes = item.notes.value_or(QString()).trimmed();
    const auto sub = shapeLine(formLine(item), subStyle(), textWidth);
    // The notes line gives up 16 for its pencil icon: 12 for the icon and 4 of gap. The same 16 is
    // added to its start when it is drawn below, so the two must change together.
    const auto noteText = shapeLine(notes, subStyle(), textWidth - dp(16));

    // Badges after the name.
    QList<Badge> badges = dispenseBadges(item);
    // The badges are measured before the name is shaped, because the name gets only the room they
    // leave. Each pill counts its own width plus a gap of 4, with the text size of 10.5 that the
    // painting loop also uses; a different size there would break the sum.
    qreal badgesWidth = 0;
    for (const Badge& b : badges)
        badgesWidth += catalogue_look::pillSize(b.text, 10.5).width() + dp(4);
    const bool cold = StorageBadge::shows(item.storage);
    if (cold)
        badgesWidth += dp(20 + 4);
    // The name keeps at least 40 however much the badges take. With 200 for text and 70 of badges
    // it gets 130; with 180 of badges it gets 40, not 20.
    const qreal nameRoom = std::max<qreal>(dp(40), textWidth - badgesWidth);
    // The name is laid out left to right whatever the row's direction. Its measured width, not the
    // room it was given, decides where the badges start, so they follow a short name closely.
    const auto name = shapeLine(item.name, nameStyle(), nameRoom, Qt::LeftToRight);
    const qreal nameWidth = std::min(name.width(), nameRoom);

    // The lines are centred as one block, and the notes line counts only when there are notes.
    // With heights of 20, 16 and 16 the block is 52 high and starts 26 above the cell's centre;
    // without notes it is 36 high and starts 18 above.
    const qreal lines = name.height() + sub.height() + (notes.isEmpty() ? 0 : noteText.height());
    qreal y = cell.center().y() - lines / 2;
    const QRectF nameRect =
        placed(QRectF(cell.left(), y, cell.width(), name.height()), textStart, nameWidth, dir);
    name.draw(p, nameRect, Qt::AlignRight | Qt::AlignAbsolute);
    // A running distance from the start edge: each badge is placed at it and then moves it on by
    // its own width and a gap of 4. The cold badge comes first and moves it by 24, the same 20 + 4
    // counted in the width sum.
    qreal at = textStart + nameWidth + dp(6);
    if (cold) {
        const QRectF b =
            placed(QRectF(cell.left(), nameRect.center().y() - dp(10), cell.width(), dp(20)), at,
                   dp(20), dir);
        p.setPen(Qt::NoPen);
        p.setBrush(T::brandSoft);
        p.drawRoundedRect(b, dp(6), dp(6));
        Ic::paint(p, b.adjusted(dp(4), dp(4), -dp(4), -dp(4)), PosIcon::drop, T::brandDeep);
        at += dp(24);
    }
    for (const Badge& badge : badges) {
        const QSizeF s = catalogue_look::pillSize(badge.text, 10.5);
        const QRectF b = placed(
            QRectF(cell.left(), nameRect.center().y() - s.height() / 2, cell.width(), s.height()),
            at, s.width(), dir);
        catalogue_look::paintPill(p, b, badge.text, badge.ink, badge.fill, 10.5);
        at += s.width() + dp(4);
    }
    y += name.height();
    sub.draw(p,
             placed(QRectF(cell.left(), y, cell.width(), sub.height()), textStart, textWidth, dir),
             Qt::AlignLeading);
    y += sub.height();
    if (!notes.isEmpty()) {
        const qreal icon = dp(12);
        const QRectF iconRect =
            placed(QRectF(cell.left(), y + (noteText.height() - icon) / 2, cell.width(), icon),
                   textStart, icon, dir);
        Ic::paint(p, iconRect, PosIcon::edit, T::muted);
        noteText.draw(p,
                      placed(QRectF(cell.left(), y, cell.width(), noteText.height()),
                             textStart + dp(16), textWidth - dp(16), dir),
                      Qt::AlignLeading);
    }
}

// Figures are pinned to the right edge in either direction: without AlignAbsolute, Qt would mirror
// the alignment in a right-to-left layout.
void paintNumber(QPainter& p, const QRectF& cell, const QString& text, const QColor& color) {
    const auto shaped = shapeLine(text, numberStyle(color), cell.width(), Qt::LeftToRight);
    shaped.draw(p, cell, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void paintQty(QPainter& p, const QRectF& cell, const CatalogueItem& item, bool bar) {
    const QString text = item.pack().formatShort(item.qtyOnHand);
    // Without a positive low-stock level there is no scale for the bar, and the fraction below
    // would divide by zero, so the number is painted alone.
    if (!bar || item.lowStockUnits <= 0) {
        paintNumber(p, cell, text, T::ink);
        return;
    }
    const auto shaped = shapeLine(text, numberStyle(), cell.width(), Qt::LeftToRight);
    // Number, gap of 4 and bar of 5 are centred together as one block.
    const qreal h = shaped.height() + dp(4 + 5);
    const qreal top = cell.center().y() - h / 2;
    shaped.draw(p, QRectF(cell.left(), top, cell.width(), shaped.height()),
                Qt::AlignRight | Qt::AlignAbsolute);
    const qreal barWidth = std::min(cell.width(), dp(64));
    const QRectF track(cell.right() - barWidth, top + shaped.height() + dp(4), barWidth, dp(5));
    p.setPen(Qt::NoPen);
    p.setBrush(T::soft);
    p.drawRoundedRect(track, dp(2.5), dp(2.5));
    // The bar is full at twice the low-stock level, so the level itself sits at the middle. With a
    // level of 10, 5 units fill a quarter, 10 fill half, and 20 or more fill it all. A negative
    // quantity is held at zero and draws no fill.
    const qreal fraction = std::clamp(
        static_cast<qreal>(item.qtyOnHand) / static_cast<qreal>(2 * item.lowStockUnits), 0.0, 1.0);
    if (fraction > 0) {
        // Filled from the start edge (the right).
        QRectF fill = track;
        // Moving only the left edge keeps the fill against the right end of the track. For a 64
        // wide track and a fraction of 0.25 the fill is the last 16.
        fill.setLeft(track.right() - track.width() * fraction);
        p.setBrush(catalogue_look::levelLook(item.stockLevel).ink);
        p.drawRoundedRect(fill, dp(2.5), dp(2.5));
    }
}

void paintStatus(QPainter& p, const QRectF& cell, const CatalogueItem& item,
                 Qt::LayoutDirection dir) {
    const auto look = catalogue_look::levelLook(item.stockLevel);
    const QString label = stock_level::label(item.stockLevel);
    const QSizeF s = catalogue_look::pillSize(label, 11.5, true);
    // The pill is as wide as its label needs but never wider than the cell.
    const QRectF r =
        placed(QRectF(cell.left(), cell.center().y() - s.height() / 2, cell.width(), s.height()), 0,
               std::min(s.width(), cell.width()), dir);
    // The direction is set on the painter for this pill only; restoring it keeps the setting from
    // reaching the cells painted afterwards.
    p.save();
    p.setLayoutDirection(dir);
    catalogue_look::paintPill(p, r, label, look.ink, look.fill, 11.5, true);
    p.restore();
}

void paintRecent(QPainter& p, const QRectF& cell, const MovementTotals& totals,
                 Qt::LayoutDirection dir) {
    // The dash stands for no movement either way. If only one side moved, both are shown, so 0 in
    // and 12 out reads as a zero beside the up arrow and 12 beside the down arrow.
    if (totals.inUnits == 0 && totals.outUnits == 0) {
        shapeLine(QStringLiteral("—"), numberStyle(T::muted), cell.width())
            .draw(p, cell, Qt::AlignLeading | Qt::AlignVCenter);
        return;
    }
    qreal at = 0;
    const qreal icon = dp(13);
    // Both pairs run along one distance from the start edge: icon 13, gap 2, the figure, then 8
    // before the next pair. The incoming pair therefore stands nearest the start.
    for (const auto& [arrow, color, amount] :
         {std::tuple{PosIcon::arrowUp, T::green, totals.inUnits},
          std::tuple{PosIcon::arrowDown, T::orange, totals.outUnits}}) {
        const QRectF iconRect = placed(
            QRectF(cell.left(), cell.center().y() - icon / 2, cell.width(), icon), at, icon, dir);
        Ic::paint(p, iconRect, arrow, color, 2.2);
        at += icon + dp(2);
        const auto text =
            shapeLine(Iqd::format(amount), numberStyle(color), cell.width(), Qt::LeftToRight);
        const QRectF textRect = placed(cell, at, text.width(), dir);
        text.draw(p, textRect, Qt::AlignCenter);
        at += text.width() + dp(8);
    }
}

}  // namespace

MaterialsDelegate::MaterialsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

PageTableColumns MaterialsDelegate::columns() {
    // The order must match MaterialsModel::Column, because painting picks its cells by those enum
    // values. The first entry is the glyph column with no title and no share of its own; the glyph
    // is drawn inside the name cell instead.
    return {PageTableColumn(0, QString(), 0),
            PageTableColumn(5, QStringLiteral("المادة")),
            PageTableColumn(3, QStringLiteral("الكمية")),
            PageTableColumn(3, QStringLiteral("الحالة")),
            PageTableColumn(3, QStringLiteral("سعر الوحدة")),
            PageTableColumn(3, QStringLiteral("القيمة")),
            PageTableColumn(3, QStringLiteral("آخر ٣٠ يوماً"))};
}

// Every row has the same height in a given mode, which the page relies on when it turns uniform
// item sizes on.
int MaterialsDelegate::rowHeight() const {
    return dpi(m_phone ? 150 : 74);
}

QSize MaterialsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Before the view has given the option a width, 600 stands in for it.
    return {option.rect.width() > 0 ? option.rect.width() : dpi(600), rowHeight()};
}

void MaterialsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The model must be a MaterialsModel itself. Behind a proxy the cast gives null and the row
    // stays unpainted. The row check also covers an index past the current rows, since itemAt
    // doesn't check its bounds.
    const auto* model = qobject_cast<const MaterialsModel*>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const CatalogueItem& item = model->itemAt(index.row());
    const MovementTotals recent = model->recentOf(item.id);
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Qt::LayoutDirection dir = option.direction;
    const QRectF row = QRectF(option.rect);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool current = (option.state & QStyle::State_HasFocus) != 0;
    p.fillRect(row, hovered ? Roles::rowHover : T::white);
    // The divider is the top edge of each row but the first, so none stands above the list.
    if (index.row() > 0) {
        p.fillRect(QRectF(row.left(), row.top(), row.width(), dp(1)), T::soft);
    }
    if (current) {
        p.setPen(QPen(T::brand, dp(1.5)));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(row.adjusted(dp(2), dp(2), -dp(2), -dp(2)), dp(8), dp(8));
    }
    const QRectF inner =
        row.adjusted(dp(kMaterialsDelegatePadH), dp(8), -dp(kMaterialsDelegatePadH), -dp(8));
    if (!m_phone) {
        const PageTableColumns cols = columns();
        QList<int> all;
        for (int i = 0; i < cols.size(); ++i)
            all.append(i);
        // Five gaps of 12 separate the six titled columns, and they are taken off before the
        // widths are shared out. The loop below adds no gap after the empty glyph column; what it
        // adds after the last column moves nothing.
        const QList<qreal> widths = page_table::cellWidths(cols, all, inner.width() - dp(12) * 5);
        qreal at = 0;
        QList<QRectF> cells;
        for (int i = 0; i < cols.size(); ++i) {
            cells.append(placed(inner, at, widths[i], dir));
            at += widths[i] + (i > 0 ? dp(12) : 0);
        }
        paintNameCell(p, cells[MaterialsModel::name], item, dir);
        paintQty(p, cells[MaterialsModel::qty], item, true);
        paintStatus(p, cells[MaterialsModel::status], item, dir);
        paintNumber(p, cells[MaterialsModel::price], Iqd::format(item.defaultPriceIqd), T::ink);
        paintNumber(p, cells[MaterialsModel::value], Iqd::format(stockValueOf(item)), T::brand);
        paintRecent(p, cells[MaterialsModel::recent], recent, dir);
    } else {
        // Phone: the name block, then two captioned lines of figures.
        const qreal head = dp(52);
        paintNameCell(p, QRectF(inner.left(), inner.top(), inner.width(), head), item, dir);
        // The phone row is 150 high. The padding of 8 above and below leaves 134, the name block
        // takes 52, and the remaining 82 is split into three lines of about 27.
        const qreal lineH = (inner.height() - head) / 3;
        const qreal half = inner.width() / 2;
        // Draws a caption at the start of its half line and returns the room left after it, so
        // each call is passed directly as the cell of a value painter. In a half of 164 the box is
        // 156 wide; a caption of 50 then leaves 98 for the value.
        const auto captioned = [&](int line, int col, const QString& caption) {
            const QRectF box = placed(
                QRectF(inner.left(), inner.top() + head + line * lineH, inner.width(), lineH),
                col * half, half - dp(8), dir);
            const auto cap = shapeLine(caption, captionStyle(), box.width() / 2);
            cap.draw(p, box, Qt::AlignLeading | Qt::AlignVCenter);
            return placed(box, cap.width() + dp(8), box.width() - cap.width() - dp(8), dir);
        };
        // The quantity is a bare number here; the level bar of paintQty is drawn only in the wide
        // row.
        paintNumber(p, captioned(0, 0, QStringLiteral("الكمية")),
                    item.pack().formatShort(item.qtyOnHand), T::ink);
        paintStatus(p, captioned(0, 1, QStringLiteral("الحالة")), item, dir);
        paintNumber(p, captioned(1, 0, QStringLiteral("سعر الوحدة")),
                    Iqd::format(item.defaultPriceIqd), T::ink);
        paintNumber(p, captioned(1, 1, QStringLiteral("القيمة")), Iqd::format(stockValueOf(item)),
                    T::brand);
        paintRecent(p, captioned(2, 0, QStringLiteral("آخر ٣٠ يوماً")), recent, dir);
    }
    p.restore();
}

}  // namespace velora
