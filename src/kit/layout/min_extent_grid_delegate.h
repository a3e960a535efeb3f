#pragma once

#include <QRectF>

namespace velora {

// The layout rule of a scrolling grid whose tiles must not fall below a
// minimum width: as many columns as fit (at least one), tiles stretched to
// fill the width, first column at the start of the reading direction.
struct MinExtentGridDelegate {
    qreal minTileWidth = 0;
    qreal tileHeight = 0;
    qreal columnGap = 0;
    qreal rowGap = 0;

    struct Geometry {
        int columns = 1;
        qreal tileWidth = 0;
        qreal columnStride = 0;
        qreal rowStride = 0;
        qreal tileHeight = 0;
    };

    Geometry geometryFor(qreal extent) const;
    // The rectangle of tile `index` in a grid `extent` wide.
    QRectF tileRect(int index, qreal extent, Qt::LayoutDirection direction) const;
    // Total height of `count` tiles.
    qreal contentHeight(int count, qreal extent) const;
    // Any change of the four values asks for a new layout.
    bool shouldRelayout(const MinExtentGridDelegate& old) const { return !(*this == old); }

    bool operator==(const MinExtentGridDelegate&) const = default;
};

}  // namespace velora
