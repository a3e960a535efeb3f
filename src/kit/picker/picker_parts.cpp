/*
 * Drawing helpers for popups: text shrunk to fit a box, ready-made painted buttons, and a graphics
 * effect for appearing and leaving. The effect holds only a fixed origin, a starting scale and the
 * current progress. Setting the progress schedules a redraw, which reads it back for both opacity
 * and scale, so the caller's animation drives everything.
 */
#include "kit/picker/picker_parts_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "kit/chart/chart_text_p.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/display_scale.h"

namespace velora::picker_detail {

void paintFitted(QPainter& p, const QString& text, const TextStyle& style, const QRectF& box,
                 bool rtl) {
    const QSizeF natural = chart::detail::lineSize(text, style, rtl);
    // Shrunk so that the ink, not the whole box, fits inside the box's clear
    // margin (a scaled margin would be less than a pixel).
    const qreal clear = 2 * ShapedText::kClear;
    qreal scale = 1;
    // Width and height each propose a scale and the smaller wins, so proportions hold. If clear
    // were 4, text 104 wide in a box of 54 would get 50 / 100 = 0.5. Text that already fits stays
    // at 1, never enlarged.
    if (natural.width() > box.width() && natural.width() > clear) {
        scale = std::max<qreal>(box.width() - clear, 0) / (natural.width() - clear);
    }
    if (natural.height() > box.height() && natural.height() > clear) {
        scale =
            std::min(scale, std::max<qreal>(box.height() - clear, 0) / (natural.height() - clear));
    }
    p.save();
    p.translate(box.center());
    p.scale(scale, scale);
    chart::detail::paintLine(p, text, style, chart::detail::Align::center, QPointF(0, 0), false,
                             rtl);
    p.restore();
}

HoverButton* paintedButton(QWidget* parent, const QString& name, std::function<void()> onTap,
                           HoverButton::Painter paint, int height, int width) {
    auto* b = new HoverButton(std::move(onTap), parent);
    b->setObjectName(name);
    b->setPainter(std::move(paint));
    if (height > 0) {
        b->setFixedHeight(height);
    }
    if (width > 0) {
        b->setFixedWidth(width);
    }
    return b;
}

PopEffect::PopEffect(QObject* parent, QPointF origin, qreal from)
    : QGraphicsEffect(parent), m_origin(origin), m_from(from) {}

void PopEffect::setProgress(qreal t) {
    m_t = t;
    update();
}

qreal PopEffect::scaleAt(qreal t) const {
    // OutBack passes 1 before settling, so the scale briefly exceeds full size; the ends are
    // exactly m_from and 1.
    static const QEasingCurve back(QEasingCurve::OutBack);
    return m_from + (1 - m_from) * back.valueForProgress(std::clamp(t, 0.0, 1.0));
}

void PopEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const qreal s = scaleAt(m_t);
    painter->save();
    painter->setOpacity(painter->opacity() * std::clamp(m_t, 0.0, 1.0));
    painter->translate(m_origin);
    painter->scale(s, s);
    // Moving back after scaling keeps m_origin as the fixed point.
    painter->translate(-m_origin);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace velora::picker_detail
