/*
 * Derives shadows and transparent colours from a given colour through withAlpha, which works on a
 * copy and holds alpha to 0..255.
 */
#include "app/theme/tokens.h"

namespace velora {

QList<BoxShadow> T::lift(const QColor& color, qreal blur, int alpha, qreal dy) {
    return {BoxShadow{withAlpha(color, alpha), QPointF(0, dy), blur, 0}};
}

QColor T::clearOf(const QColor& color) {
    return withAlpha(color, 0);
}

QColor T::withAlpha(const QColor& color, int alpha) {
    QColor c = color;
    c.setAlpha(qBound(0, alpha, 255));
    return c;
}

}  // namespace velora
