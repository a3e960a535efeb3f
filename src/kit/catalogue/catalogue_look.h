#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include "domain/catalogue/catalogue_item.h"

class QPainter;

namespace velora {

// The colours a stock level is shown in across the catalogue screens.
struct StockLevelLook {
    QColor ink;
    QColor fill;
    // The accent of the level's filter chip.
    QColor accent;
};

namespace catalogue_look {

// Status pills, dots, the gauge and the quantity bar.
StockLevelLook levelLook(StockLevel level);
// The picker's stock chip (background, text): green, amber, red.
StockLevelLook chipLook(StockLevel level);

// A small rounded pill: bold text on `fill`, an optional dot before it.
QSizeF pillSize(const QString& text, qreal size = 11.5, bool dot = false);
void paintPill(QPainter& painter, const QRectF& rect, const QString& text, const QColor& ink,
               const QColor& fill, qreal size = 11.5, bool dot = false);

}  // namespace catalogue_look

}  // namespace velora
