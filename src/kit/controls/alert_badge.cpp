/*
 * Sizes and paints a round mark from one logical diameter: the hint rounds it to whole pixels,
 * while painting keeps the fraction and centres the disc.
 */
#include "kit/controls/alert_badge.h"

#include <QPainter>

#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

AlertBadge::AlertBadge(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setObjectName(QStringLiteral("alertBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Presses pass through to the widget underneath, so the badge does not block part of it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a parent layout to size it, the badge takes its own size here.
    if (!parent || !parent->layout()) {
        resize(sizeHint());
    }
}

QSize AlertBadge::sizeHint() const {
    return {dpi(m_size), dpi(m_size)};
}

void AlertBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = dp(m_size);
    const qreal border = dp(2);
    const QRectF outer((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(T::white);
    p.drawEllipse(outer);
    p.setBrush(T::danger);
    // Drawn over the white disc, leaving its rim as the border: 17 across leaves 13 of red.
    p.drawEllipse(outer.adjusted(border, border, -border, -border));
    const TextStyle style =
        AppText::sans(10.54).withColor(T::white).withLineHeight(1.0).withWeight(800);
    ShapedTextOptions options;
    options.direction = layoutDirection();
    ShapedText::shape(QStringLiteral("!"), style, options).draw(p, outer, Qt::AlignCenter);
}

}  // namespace velora
