/*
 * Shapes a label once for a given room and places it between a leading and a trailing slot. The
 * rect methods derive their places from the box passed in, through rowRect, so an owner that fills
 * a slot itself must pass the same box there as to paint.
 */
#include "kit/text/icon_label_row.h"

#include <QPainter>

#include <algorithm>

#include "kit/icon/ic.h"

namespace velora {

IconLabelRow::IconLabelRow(std::optional<PosIcon> icon, qreal leadSide, qreal gap,
                           const QString& text, const TextStyle& style, qreal room,
                           Qt::LayoutDirection direction, qreal trailSide)
    : m_icon(icon),
      m_leadSide(leadSide),
      m_gap(gap),
      m_trailSide(trailSide),
      m_direction(direction) {
    ShapedTextOptions options;
    options.singleLine = true;
    options.direction = direction;
    // A room of 200 with a lead of 16, a gap of 8 and no trail leaves the label 176.
    options.width = std::max<qreal>(room - leadWidth() - trailWidth(), 1);
    m_label = ShapedText::shape(text, style, options);
}

qreal IconLabelRow::width() const {
    return leadWidth() + m_label.width() + trailWidth();
}

QRectF IconLabelRow::rowRect(const QRectF& box) const {
    // A box narrower than the row limits the row's width but does not shape the label again.
    const qreal w = std::min(width(), box.width());
    return {box.center().x() - w / 2, box.top(), w, box.height()};
}

QRectF IconLabelRow::leadRect(const QRectF& box) const {
    const QRectF row = rowRect(box);
    const qreal x = m_direction == Qt::RightToLeft ? row.right() - m_leadSide : row.left();
    return {x, box.center().y() - m_leadSide / 2, m_leadSide, m_leadSide};
}

QRectF IconLabelRow::labelRect(const QRectF& box) const {
    const QRectF row = rowRect(box);
    if (m_direction == Qt::RightToLeft) {
        // A row from 0 to 120 with a lead of 16 and a gap of 8 puts the label at 0 to 96 here, and
        // at 24 to 120 left to right.
        return row.adjusted(trailWidth(), 0, -leadWidth(), 0);
    }
    return row.adjusted(leadWidth(), 0, -trailWidth(), 0);
}

QRectF IconLabelRow::trailRect(const QRectF& box) const {
    const QRectF row = rowRect(box);
    const qreal x = m_direction == Qt::RightToLeft ? row.left() : row.right() - m_trailSide;
    return {x, box.center().y() - m_trailSide / 2, m_trailSide, m_trailSide};
}

void IconLabelRow::paint(QPainter& painter, const QRectF& box, const QColor& iconColor) const {
    // Without an icon the slot keeps its width and stays blank for the owner to fill.
    if (m_icon && m_leadSide > 0) {
        Ic::paint(painter, leadRect(box), *m_icon, iconColor);
    }
    m_label.draw(painter, labelRect(box), Qt::AlignHCenter | Qt::AlignVCenter);
}

}  // namespace velora
