#pragma once

// The kit's one rounded box: filled, and outlined with a hairline of
// `border` when its alpha is not 0, the line drawn inside `rect`. The radius
// is held to half the shorter side of the box, so a radius too large for it
// gives round ends rather than ellipses. `rect` is in the painter's
// coordinates and in device pixels (radius and width already put through
// dp()).
//
// A box with a solid fill on the raster engine, under a painter that only
// moves and scales evenly, is drawn from its corners drawn once and kept
// (keyed by its look and by where its edges fall inside their pixels), its
// straight edges and middle filled in whole pixels; any other box is drawn
// along its path. The pixels are the path's, within a level or two of a
// channel where a fill or border is not opaque.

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
// The same box always drawn along its path, antialiased.
void paintRoundedBoxPath(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                         const QColor& border = QColor(0, 0, 0, 0), qreal borderWidth = 1);

}  // namespace velora
