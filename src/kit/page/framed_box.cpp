/*
 * Paints a single rounded box over its whole area, converting the logical radius with dp() at each
 * paint.
 */
#include "kit/page/framed_box.h"

#include <QPainter>

#include "kit/page/page_paint_p.h"

namespace velora {

FramedBox::FramedBox(QColor fill, QColor border, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius) {}

void FramedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRoundedBox(p, QRectF(rect()), dp(m_radius), m_fill, m_border);
}

}  // namespace velora
