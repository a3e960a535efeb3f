/*
 * Computes a uniform tile grid from the width available, without holding any tiles. Tile
 * rectangles and total height both start from geometryFor(), so they agree on the column count for
 * the same width.
 */
#include "kit/layout/min_extent_grid_delegate.h"

#include <cmath>

namespace velora {

MinExtentGridDelegate::Geometry MinExtentGridDelegate::geometryFor(qreal extent) const {
    Geometry g;
    const qreal unit = minTileWidth + columnGap;
    // One gap is added to the width because n columns have only n - 1 gaps. A width of 500, a
    // minimum of 180 and a gap of 14 give 514 / 194, so 2 columns, each stretched to 243.
    g.columns =
        unit > 0 ? std::max(1, static_cast<int>(std::floor((extent + columnGap) / unit))) : 1;
    g.tileWidth = std::max(0.0, (extent - (g.columns - 1) * columnGap) / g.columns);
    g.columnStride = g.tileWidth + columnGap;
    g.rowStride = tileHeight + rowGap;
    g.tileHeight = tileHeight;
    return g;
}

QRectF MinExtentGridDelegate::tileRect(int index, qreal extent,
                                       Qt::LayoutDirection direction) const {
    const Geometry g = geometryFor(extent);
    const int row = index / g.columns;
    int column = index % g.columns;
    if (direction == Qt::RightToLeft) {
        column = g.columns - 1 - column;
    }
    return {column * g.columnStride, row * g.rowStride, g.tileWidth, g.tileHeight};
}

qreal MinExtentGridDelegate::contentHeight(int count, qreal extent) const {
    if (count <= 0) {
        return 0;
    }
    const Geometry g = geometryFor(extent);
    // Rounds up so a partly filled last row counts: 5 tiles in 2 columns make 3 rows.
    const int rows = (count + g.columns - 1) / g.columns;
    return rows * g.tileHeight + (rows - 1) * rowGap;
}

}  // namespace velora
