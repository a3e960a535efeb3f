/*
 * Measures, lays out and paints whole table rows, wide or stacked. The stack plan is worked out
 * once at construction; rowHeight and cellRects then walk it in the same order with the same gaps,
 * so a change to one must be made in the other. Painting goes from the row's fill to the divider
 * or band, the captions, the cells at the rects from cellRects, and last the focus frame. A cell
 * is drawn by its column's own painter if there is one, else as shaped text from the shared cache.
 */
#include "kit/page/page_table_delegate.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

#include "kit/page/page_paint_p.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

constexpr qreal kTableDelegatePadH = 18;
constexpr qreal kPadWide = 12;
constexpr qreal kPadStacked = 14;
constexpr qreal kBand = 9;
constexpr qreal kCaptionBox = 86;
constexpr qreal kCaptionGap = 10;
constexpr qreal kCaptionPadV = 8;
constexpr qreal kFirstCaptionGap = 9;
constexpr qreal kFooterGap = 6;

const QColor& kTableDelegateHover = Roles::rowHover;

TextStyle tableDelegateCaptionStyle() {
    return AppText::sans(12).withWeight(600).withColor(T::muted);
}

}  // namespace

PageTableDelegate::PageTableDelegate(PageTableLook look, QObject* parent)
    : QStyledItemDelegate(parent), m_look(std::move(look)) {
    // Reads m_look, since `look` has been moved from. Nothing in this class changes m_look
    // afterwards, so the plan stays in step with it.
    m_plan = page_table::stackPlan(m_look.columns, m_look.leading, m_look.footer);
}

// Changes what rowHeight and cellRects answer from the next call on, but emits no sizeHintChanged.
void PageTableDelegate::setStacked(bool stacked) {
    m_stacked = stacked;
}

// A second painter for the same column replaces the first. It must be callable, as paintCell calls
// it unchecked.
void PageTableDelegate::setCellPainter(int column, CellPainter painter) {
    m_cellPainters.insert(column, std::move(painter));
}

TextStyle PageTableDelegate::styleOf(PageCellLook look) {
    switch (look) {
        case PageCellLook::number:
            return AppText::mono(13).withWeight(700);
        case PageCellLook::muted:
            return AppText::mono(12).withWeight(700).withColor(T::muted);
        case PageCellLook::plain:
            break;
    }
    // Reached by plain and also by a number outside the enum, which the cast in paintCell lets
    // through from a model.
    return AppText::sans(13);
}

std::optional<QColor> PageTableDelegate::hoverColor() const {
    if (m_look.hoverColor) {
        return m_look.hoverColor;
    }
    return m_look.clickable ? std::optional<QColor>(kTableDelegateHover) : std::nullopt;
}

QColor PageTableDelegate::fillFor(bool selected, bool hovered,
                                  const std::optional<QColor>& rowColor) const {
    // Selection wins over hover, hover over the row's own colour, and that over the table's. A
    // hovered row without a hover colour falls through to its usual fill.
    if (selected) {
        return m_look.selectedColor;
    }
    if (hovered && hoverColor()) {
        return *hoverColor();
    }
    return rowColor.value_or(m_look.color);
}

// Takes the tallest of the cell and caption styles, whatever the row holds, so the height does not
// depend on the data and needs no look at the model.
qreal PageTableDelegate::lineHeight() const {
    qreal h = 0;
    for (PageCellLook look : {PageCellLook::plain, PageCellLook::number, PageCellLook::muted}) {
        h = std::max(h, ShapedText::lineHeight(styleOf(look)));
    }
    return std::max(h, ShapedText::lineHeight(tableDelegateCaptionStyle()));
}

qreal PageTableDelegate::leadLine() const {
    const qreal line = lineHeight();
    // leadLineHeight can raise the line but not press it below the height of the text.
    return m_look.leadLineHeight ? std::max(line, dp(*m_look.leadLineHeight)) : line;
}

// At scale 1 with a text line of 18 and no leadLineHeight, a wide row is 24 + 18 = 42 high.
// Stacked with leading cells, two captioned lines and a footer it is 28 + 18 + 9 + 2 * (18 + 16) +
// 6 + 18 = 147.
int PageTableDelegate::rowHeight() const {
    const qreal line = lineHeight();
    if (!m_stacked) {
        return static_cast<int>(std::ceil(2 * dp(kPadWide) + leadLine()));
    }
    qreal h = 2 * dp(kPadStacked);
    bool above = false;
    if (!m_plan.leading.isEmpty()) {
        h += leadLine();
        above = true;
    }
    if (!m_plan.captioned.isEmpty()) {
        h += dp(kFirstCaptionGap) + m_plan.captioned.size() * (line + 2 * dp(kCaptionPadV));
        above = true;
    }
    if (!m_plan.footer.isEmpty()) {
        // The gap separates the footer from what stands above it, so a footer on its own goes
        // without.
        h += (above ? dp(kFooterGap) : 0) + line;
    }
    return static_cast<int>(std::ceil(h));
}

QSize PageTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : dpi(600), rowHeight()};
}

void PageTableDelegate::placeLine(const QList<int>& indices, const QRectF& line,
                                  Qt::LayoutDirection direction, QList<QRectF>& out) const {
    // Works on a copy because `line` is already in scaled pixels while the look keeps its fixed
    // widths unscaled. Flex shares need no scaling, as they come out of the line's width.
    QList<PageTableColumn> scaled = m_look.columns;
    for (PageTableColumn& c : scaled) {
        if (c.width) {
            c.width = dp(*c.width);
        }
    }
    const QList<qreal> widths = page_table::cellWidths(scaled, indices, line.width());
    qreal at = 0;
    for (int k = 0; k < indices.size(); ++k) {
        const qreal w = widths[k];
        // On a line from 0 to 300, widths 100 and 200 start at 0 and 100 from left to right, and
        // at 200 and 0 from right to left.
        const qreal x = direction == Qt::RightToLeft ? line.right() - at - w : line.left() + at;
        // `out` is indexed by column, not by place on the line, so the indices must be valid
        // columns.
        out[indices[k]] = QRectF(x, line.top(), w, line.height());
        at += w;
    }
}

QList<QRectF> PageTableDelegate::cellRects(const QRectF& rect,
                                           Qt::LayoutDirection direction) const {
    // Starts with an empty rect per column; columns the plan leaves out keep it, and paint skips
    // them.
    QList<QRectF> out(m_look.columns.size());
    const qreal line = lineHeight();
    if (!m_stacked) {
        QList<int> all;
        for (int i = 0; i < m_look.columns.size(); ++i) {
            all.append(i);
        }
        placeLine(all,
                  rect.adjusted(dp(kTableDelegatePadH), dp(kPadWide), -dp(kTableDelegatePadH),
                                -dp(kPadWide)),
                  direction, out);
        return out;
    }
    const QRectF inner = rect.adjusted(dp(kTableDelegatePadH), dp(kPadStacked),
                                       -dp(kTableDelegatePadH), -dp(kPadStacked));
    qreal y = inner.top();
    bool above = false;
    if (!m_plan.leading.isEmpty()) {
        placeLine(m_plan.leading, QRectF(inner.left(), y, inner.width(), leadLine()), direction,
                  out);
        y += leadLine();
        above = true;
    }
    if (!m_plan.captioned.isEmpty()) {
        y += dp(kFirstCaptionGap);
        const qreal cellStart = dp(kCaptionBox) + dp(kCaptionGap);
        for (int i : m_plan.captioned) {
            const qreal top = y + dp(kCaptionPadV);
            // On a row too narrow for the caption box the width stops at 0, which makes the rect
            // empty and leaves the cell unpainted.
            const qreal w = std::max<qreal>(0, inner.width() - cellStart);
            const qreal x = direction == Qt::RightToLeft ? inner.right() - cellStart - w
                                                         : inner.left() + cellStart;
            out[i] = QRectF(x, top, w, line);
            y += line + 2 * dp(kCaptionPadV);
        }
        above = true;
    }
    if (!m_plan.footer.isEmpty()) {
        y += above ? dp(kFooterGap) : 0;
        // Written last, so a column listed in both leading and footer ends up with its footer
        // rect.
        placeLine(m_plan.footer, QRectF(inner.left(), y, inner.width(), line), direction, out);
    }
    return out;
}

void PageTableDelegate::paintPart(QPainter& painter, QWidget& part, const QRectF& cell,
                                  Qt::LayoutDirection direction, qreal opacity) {
    // Style and direction can both change the size hint, so they are settled before it is read. A
    // part that is not on screen would not have been polished by being shown.
    part.ensurePolished();
    part.setLayoutDirection(direction);
    const QSize hint = part.sizeHint();
    // Rounds the cell's width down so the part does not reach past the cell by a fraction of a
    // pixel. The height is not limited.
    const QSize size(std::min(hint.width(), static_cast<int>(std::floor(cell.width()))),
                     hint.height());
    if (size.isEmpty()) {
        return;
    }
    if (part.size() != size) {
        part.resize(size);
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The stamp is sized in device pixels to stay sharp: a part of 41 by 20 at ratio 1.5 gets 62
    // by 30.
    QPixmap stamp(QSize(std::ceil(size.width() * ratio), std::ceil(size.height() * ratio)));
    stamp.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined contents, so it is filled before anything is rendered into it.
    stamp.fill(Roles::none());
    // Leaving out DrawWindowBackground keeps the part's window background out of the stamp.
    part.render(&stamp, QPoint(), QRegion(), QWidget::DrawChildren);
    const qreal x = direction == Qt::RightToLeft ? cell.right() - size.width() : cell.left();
    const qreal y = cell.center().y() - size.height() / 2.0;
    painter.save();
    // Multiplies into the painter's opacity, so a caller that is already fading keeps its effect.
    painter.setOpacity(painter.opacity() * opacity);
    // Centring can land on half a pixel, which would blur the stamp: a part 21 high in a cell 40
    // high starts at 9.5 and is moved to 10.
    painter.drawPixmap(QPointF(std::round(x), std::round(y)), stamp);
    painter.restore();
}

const ShapedText& PageTableDelegate::shaped(const QString& text, PageCellLook look,
                                            const std::optional<QColor>& color, qreal width,
                                            Qt::LayoutDirection direction) const {
    return m_shaped.line(text, color ? styleOf(look).withColor(*color) : styleOf(look), width,
                         direction);
}

void PageTableDelegate::paintCell(QPainter& painter, const QRectF& rect, const QModelIndex& cell,
                                  Qt::LayoutDirection direction) const {
    if (rect.width() <= 0) {
        return;
    }
    // Asked before the text, so a column with its own painter is painted even where the model has
    // no text for it.
    if (auto it = m_cellPainters.find(cell.column()); it != m_cellPainters.end()) {
        (*it)(painter, rect, cell);
        return;
    }
    const QString text = cell.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        return;
    }
    // A model that gives no look yields an invalid QVariant, which reads as 0 and so as plain.
    const auto look = static_cast<PageCellLook>(cell.data(page_table_role::look).toInt());
    const QVariant color = cell.data(Qt::ForegroundRole);
    const ShapedText& s = shaped(
        text, look, color.isValid() ? std::optional<QColor>(color.value<QColor>()) : std::nullopt,
        rect.width(), direction);
    const qreal h = s.height();
    const QRectF box(rect.left(), rect.center().y() - h / 2, rect.width(), h);
    // Figures stand at the right edge whatever the direction.
    const Qt::Alignment align =
        look == PageCellLook::number ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignLeading;
    s.draw(painter, box, align);
}

void PageTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QRectF rect = QRectF(option.rect);
    // Row roles come from column 0, so one answer covers the row whichever index the view passes.
    const QModelIndex first = index.siblingAtColumn(0);
    const bool selected = first.data(page_table_role::selected).toBool();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QVariant rowColor = first.data(page_table_role::rowColor);
    painter->fillRect(rect,
                      fillFor(selected, hovered,
                              rowColor.isValid() ? std::optional<QColor>(rowColor.value<QColor>())
                                                 : std::nullopt));
    // The first row has nothing above to be divided from. The band of 9 lies inside the stacked
    // top padding of 14, so rowHeight adds nothing for it.
    if (index.row() > 0) {
        if (m_stacked) {
            painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), dp(kBand)), T::page);
        } else {
            painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1),
                              m_look.dividerColor);
        }
    }
    const Qt::LayoutDirection direction = option.direction;
    const QList<QRectF> cells = cellRects(rect, direction);
    if (m_stacked) {
        // Captions and the hairlines between the captioned lines.
        const QRectF inner = rect.adjusted(dp(kTableDelegatePadH), 0, -dp(kTableDelegatePadH), 0);
        for (int k = 0; k < m_plan.captioned.size(); ++k) {
            const int i = m_plan.captioned[k];
            const QRectF cell = cells[i];
            // Gives back the padding that cellRects took off, which recovers the full captioned
            // line from its cell.
            const QRectF line(inner.left(), cell.top() - dp(kCaptionPadV), inner.width(),
                              cell.height() + 2 * dp(kCaptionPadV));
            // The first captioned line goes without a hairline, as kFirstCaptionGap already sets
            // it off.
            if (k > 0) {
                painter->fillRect(QRectF(line.left(), line.top(), line.width(), 1), T::soft);
            }
            const qreal x =
                direction == Qt::RightToLeft ? inner.right() - dp(kCaptionBox) : inner.left();
            elidedLine(*painter, m_look.columns[i].caption, tableDelegateCaptionStyle(),
                       QRectF(x, cell.top(), dp(kCaptionBox), cell.height()),
                       Qt::AlignRight | Qt::AlignAbsolute, direction);
        }
    }
    for (int i = 0; i < cells.size(); ++i) {
        if (!cells[i].isEmpty()) {
            paintCell(*painter, cells[i], index.siblingAtColumn(i), direction);
        }
    }
    // Painted after the cells so that their content cannot cover it. The painter is shared with
    // the view's other rows, hence the save and restore.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The keyboard's current row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(T::brand, dp(2)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect.adjusted(dp(3), dp(3), -dp(3), -dp(3)), dp(8), dp(8));
        painter->restore();
    }
}

}  // namespace velora
