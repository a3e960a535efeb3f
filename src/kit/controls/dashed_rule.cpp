/*
 * Paints a horizontal dashed line by computing plain segments for the current width with scaled
 * lengths, then drawing them at half the scaled line width.
 */
#include "kit/controls/dashed_rule.h"

#include <QPainter>

#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

DashedRule::DashedRule(std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_color(color.value_or(T::line)) {
    setObjectName(QStringLiteral("dashedRule"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashedRule::setColor(const QColor& color) {
    m_color = color;
    update();
}

QList<QLineF> DashedRule::dashes(qreal width, qreal dash, qreal step) {
    QList<QLineF> out;
    // Width 10 with the default lengths gives 0 to 4 and 7 to 10, the second cut from 11. The step
    // must be above zero, or x never reaches the width.
    for (qreal x = 0; x < width; x += step) {
        out << QLineF(x, 0.5, std::min(x + dash, width), 0.5);
    }
    return out;
}

QSize DashedRule::sizeHint() const {
    return {dpi(40), std::max(1, dpi(1))};
}

void DashedRule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal w = dp(1);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::FlatCap));
    for (const QLineF& l : dashes(width(), dp(4), dp(7))) {
        p.drawLine(QLineF(l.x1(), w / 2, l.x2(), w / 2));
    }
}

}  // namespace velora
