#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

#include "data/inventory/movement_repository.h"

namespace velora {

namespace sheet_figures {

// The gauge's fill, full at twice the threshold: qty ÷ (2 × threshold)
// clamped to 0..1; none without a threshold.
std::optional<double> gaugeRatio(std::int64_t qtyOnHand, std::int64_t lowStockUnits);
// The ratio as a whole percentage, halves away from zero.
int gaugePercent(double ratio);

// The latest 14 movements in time order (oldest first) as (instant, balance).
QList<std::pair<QDateTime, std::int64_t>> balanceSeries(const ProductLedger& ledger);

// Where the chart's points stand in a w × h box: oldest at the right, newest
// at the left, 0 on the baseline h − 6, the largest value (at least 1) 14
// below the top. Needs at least two values.
QList<QPointF> sparklinePoints(const QList<std::int64_t>& values, qreal w, qreal h);
// The y of the three guide lines.
QList<qreal> sparklineGuides(qreal h);

// "dd/MM/yyyy" of the stored instant, without conversion to local time.
QString dayText(const QDateTime& at);

// Fractions of the split card (the total is 1 when nothing moved).
std::pair<double, double> splitFractions(std::int64_t totalIn, std::int64_t totalOut);
// "+12" for 0 or more, "-3" below.
QString netText(std::int64_t totalIn, std::int64_t totalOut);

// "+5" above 0, else "−5" (U+2212) of the absolute pieces.
QString movementQty(std::int64_t qtyDelta);
// The party, else the warehouse, else "—".
QString movementTitle(const ProductMovement& movement);
// The date, then " · " and the document number when there is one.
QString movementLine(const ProductMovement& movement);

}  // namespace sheet_figures

}  // namespace velora
