#pragma once

// The kit's one rounded box: filled, and outlined with a hairline of
// `border` when its alpha is not 0, the line drawn inside `rect`. The radius
// is held to half the shorter side of the box, so a radius too large for it
// gives round ends rather than ellipses. `rect` is in the painter's
// coordinates and in device pixels (radius and width already put through
// dp()).

#include <QBrush>
#include <QColor>
#include <QRectF>

class QPainter;

namespace velora {

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& border = QColor(0, 0, 0, 0), qreal borderWidth = 1);
// The same box filled with a brush (a gradient).
void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                     const QColor& border = QColor(0, 0, 0, 0), qreal borderWidth = 1);

}  // namespace velora
