/*
 * Derives colours from given ones by changing the alpha or blending channels, and wraps one in a
 * single-shadow list.
 */
#include "kit/theme/tokens.h"

namespace velora {

QList<BoxShadow> T::lift(const QColor& color, qreal blur, int alpha, qreal dy) {
    return {BoxShadow{withAlpha(color, alpha), QPointF(0, dy), blur, 0}};
}

QColor T::clearOf(const QColor& color) {
    return withAlpha(color, 0);
}

QColor T::withAlpha(const QColor& color, int alpha) {
    QColor c = color;
    // Clamped because QColor accepts only 0 to 255; 300 becomes 255.
    c.setAlpha(qBound(0, alpha, 255));
    return c;
}

QColor T::mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

}  // namespace velora
