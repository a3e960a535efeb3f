/*
 * Paints the caption row above a page table. captionRects scales the fixed widths and splits the
 * inner width with the same cellWidths that the rows use, and paintEvent draws the captions into
 * those rects, so captions line up with their cells as long as both have the same columns and
 * width.
 */
#include "kit/page/page_table_head.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <cmath>

#include "kit/page/page_paint_p.h"

namespace velora {

namespace {

// Must equal kTableDelegatePadH, or the captions shift against the cells below them.
constexpr qreal kTableHeadPadH = 18;
constexpr qreal kTableHeadPadV = 11;

TextStyle tableHeadCaptionStyle() {
    return AppText::sans(11.5).withWeight(700).withColor(T::muted);
}

}  // namespace

PageTableHead::PageTableHead(PageTableColumns columns, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)) {
    setObjectName(QStringLiteral("pageTableHead"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PageTableHead::sizeHint() const {
    return {dpi(400), static_cast<int>(std::ceil(ShapedText::lineHeight(tableHeadCaptionStyle()) +
                                                 2 * dp(kTableHeadPadV)))};
}

QSize PageTableHead::minimumSizeHint() const {
    // A minimum width of 0 lets the table become narrower than its captions, which are then
    // elided.
    return {0, sizeHint().height()};
}

QList<QRectF> PageTableHead::captionRects() const {
    // Scales a copy, so m_columns keeps its unscaled widths and repeated calls do not scale twice.
    QList<PageTableColumn> scaled = m_columns;
    QList<int> all;
    for (int i = 0; i < scaled.size(); ++i) {
        if (scaled[i].width) {
            scaled[i].width = dp(*scaled[i].width);
        }
        all.append(i);
    }
    const QRectF inner = QRectF(rect()).adjusted(dp(kTableHeadPadH), dp(kTableHeadPadV),
                                                 -dp(kTableHeadPadH), -dp(kTableHeadPadV));
    const QList<qreal> widths = page_table::cellWidths(scaled, all, inner.width());
    QList<QRectF> out;
    auto run = PaintDirection(this).from(inner);
    // Rects are taken one after another in column order, which lets paintEvent pair rect i with
    // column i.
    for (qreal w : widths)
        out.append(run.take(w, inner.height()));
    return out;
}

void PageTableHead::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), T::page);
    const QList<QRectF> rects = captionRects();
    for (int i = 0; i < rects.size(); ++i) {
        elidedLine(painter, m_columns[i].caption, tableHeadCaptionStyle(), rects[i],
                   Qt::AlignLeading, layoutDirection());
    }
}

}  // namespace velora
