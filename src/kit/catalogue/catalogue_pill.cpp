/*
 * Measures and paints a pill by passing the same stored text, size and dot flag to catalogue_look
 * both times, so the size asked of the layout matches what is drawn.
 */
#include "kit/catalogue/catalogue_pill.h"

#include <QPainter>

#include <cmath>

#include "kit/catalogue/catalogue_look.h"

namespace velora {

CataloguePill::CataloguePill(QString text, QColor ink, QColor fill, bool dot, qreal size,
                             QWidget* parent)
    : QWidget(parent),
      m_text(std::move(text)),
      m_ink(std::move(ink)),
      m_fill(std::move(fill)),
      m_dot(dot),
      m_size(size) {
    setObjectName(QStringLiteral("cataloguePill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CataloguePill::sizeHint() const {
    const QSizeF s = catalogue_look::pillSize(m_text, m_size, m_dot);
    // Rounded up, as cutting the fraction off would leave the widget slightly smaller than its
    // pill.
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void CataloguePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    catalogue_look::paintPill(painter, QRectF(rect()), m_text, m_ink, m_fill, m_size, m_dot);
}

}  // namespace velora
