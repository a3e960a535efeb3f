#pragma once

#include <QRectF>

#include <optional>

#include "kit/icon/pos_icon.h"
#include "kit/text/shaped_text.h"

class QPainter;

namespace velora {

// The painted row of the kit's buttons and segments: a leading slot (an icon,
// or a spinner the owner places there), a gap, a label on one line cut with
// an ellipsis to the room left, and optionally a gap and a trailing slot the
// owner paints. The row is centred in the box it is given
// and reads in `direction`: the leading slot at the right in the right-to-left
// interface.
class IconLabelRow {
public:
    // `leadSide` 0: no leading slot and no gap; likewise `trailSide`. The
    // label's colour is the style's.
    IconLabelRow(std::optional<PosIcon> icon, qreal leadSide, qreal gap, const QString& text,
                 const TextStyle& style, qreal room, Qt::LayoutDirection direction,
                 qreal trailSide = 0);

    qreal width() const;
    const ShapedText& label() const { return m_label; }
    QRectF leadRect(const QRectF& box) const;
    QRectF labelRect(const QRectF& box) const;
    // The trailing slot, at the end edge after the label.
    QRectF trailRect(const QRectF& box) const;
    void paint(QPainter& painter, const QRectF& box, const QColor& iconColor) const;

private:
    qreal leadWidth() const { return m_leadSide > 0 ? m_leadSide + m_gap : 0; }
    qreal trailWidth() const { return m_trailSide > 0 ? m_trailSide + m_gap : 0; }
    QRectF rowRect(const QRectF& box) const;

    std::optional<PosIcon> m_icon;
    qreal m_leadSide;
    qreal m_gap;
    qreal m_trailSide;
    Qt::LayoutDirection m_direction;
    ShapedText m_label;
};

}  // namespace velora
