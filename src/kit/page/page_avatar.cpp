/*
 * Draws a centred rounded square with a line of text fitted into it, with corner and text size
 * both derived from the one logical side length.
 */
#include "kit/page/page_avatar.h"

#include <QPainter>

#include "kit/page/page_paint_p.h"
#include "kit/theme/display_scale.h"

namespace velora {

PageAvatar::PageAvatar(QString text, QColor color, QColor textColor, qreal size, QWidget* parent)
    : QWidget(parent),
      m_text(std::move(text)),
      m_color(std::move(color)),
      m_textColor(std::move(textColor)),
      m_size(size) {
    setObjectName(QStringLiteral("pageAvatar"));
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TextStyle PageAvatar::textStyle() const {
    // Proportional to the 38 base: a side of 38 gives text 14, a side of 54 about 19.9.
    return AppText::sans(14 * m_size / 38).withWeight(800).withColor(m_textColor);
}

QSize PageAvatar::sizeHint() const {
    return dpSize(m_size, m_size);
}

void PageAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // A layout may still hand over an uneven rectangle, so the shorter side sets the square.
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    paintRoundedBox(p, box, dp(radius()), m_color);
    fitLine(p, m_text, textStyle(), box, Qt::AlignHCenter, layoutDirection());
}

}  // namespace velora
