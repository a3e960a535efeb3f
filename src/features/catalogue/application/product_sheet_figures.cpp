/*
 * Derives the numbers, points and texts of the product sheet from stock figures and ledger
 * movements. The functions keep no state and do not call on each other, save that movementLine
 * uses dayText. For the chart, balanceSeries gives balances oldest first, the order
 * sparklinePoints expects.
 */
#include "features/catalogue/application/product_sheet_figures.h"

#include <algorithm>
#include <cmath>

#include "domain/common/iqd.h"

namespace velora::sheet_figures {

std::optional<double> gaugeRatio(std::int64_t qtyOnHand, std::int64_t lowStockUnits) {
    if (lowStockUnits <= 0)
        return std::nullopt;
    // With a threshold of 10, 15 pieces give 15 / 20 = 0.75; negative stock gives 0.
    return std::clamp(static_cast<double>(qtyOnHand) / static_cast<double>(2 * lowStockUnits), 0.0,
                      1.0);
}

int gaugePercent(double ratio) {
    return static_cast<int>(std::round(ratio * 100.0));
}

QList<std::pair<QDateTime, std::int64_t>> balanceSeries(const ProductLedger& ledger) {
    QList<std::pair<QDateTime, std::int64_t>> out;
    const int n = std::min<int>(14, static_cast<int>(ledger.rows.size()));
    // The ledger's rows are taken as newest first, so walking back from n - 1 puts the oldest
    // first.
    for (int i = n - 1; i >= 0; --i)
        out.append({ledger.rows[i].occurredAt, ledger.rows[i].balanceAfter});
    return out;
}

QList<QPointF> sparklinePoints(const QList<std::int64_t>& values, qreal w, qreal h) {
    QList<QPointF> out;
    const int n = static_cast<int>(values.size());
    if (n < 2)
        return out;
    // Starting at 1 avoids dividing by zero when all balances are 0.
    std::int64_t m = 1;
    for (std::int64_t v : values)
        m = std::max(m, v);
    for (int i = 0; i < n; ++i) {
        // Values 0, 5, 10 in a 112 × 60 box land at (106, 54), (56, 34) and (6, 14). At least two
        // values are needed because n - 1 divides here.
        const qreal x = (w - 6) - static_cast<qreal>(i) / (n - 1) * (w - 12);
        const qreal y = (h - 6) - static_cast<qreal>(values[i]) / static_cast<qreal>(m) * (h - 20);
        out.append({x, y});
    }
    return out;
}

QList<qreal> sparklineGuides(qreal h) {
    // Quarters of the height between margins of 6: a height of 60 gives 18, 30 and 42.
    return {6 + 0.25 * (h - 12), 6 + 0.5 * (h - 12), 6 + 0.75 * (h - 12)};
}

QString dayText(const QDateTime& at) {
    const QDate d = at.date();
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

std::pair<double, double> splitFractions(std::int64_t totalIn, std::int64_t totalOut) {
    const std::int64_t sum = totalIn + totalOut;
    // With no movement the divisor becomes 1 and both fractions are 0; 30 in and 10 out give 0.75
    // and 0.25.
    const double total = sum == 0 ? 1.0 : static_cast<double>(sum);
    return {std::clamp(totalIn / total, 0.0, 1.0), std::clamp(totalOut / total, 0.0, 1.0)};
}

QString netText(std::int64_t totalIn, std::int64_t totalOut) {
    const std::int64_t net = totalIn - totalOut;
    return net >= 0 ? QStringLiteral("+") + Iqd::format(net) : Iqd::format(net);
}

QString movementQty(std::int64_t qtyDelta) {
    const QString sign = qtyDelta > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    // The absolute amount is formatted, so the sign chosen above is the only one shown.
    return sign + Iqd::format(qtyDelta < 0 ? -qtyDelta : qtyDelta);
}

QString movementTitle(const ProductMovement& movement) {
    // An empty name counts as missing, so the title moves on to the warehouse.
    if (movement.partyName && !movement.partyName->isEmpty())
        return *movement.partyName;
    if (movement.warehouseName && !movement.warehouseName->isEmpty())
        return *movement.warehouseName;
    return QStringLiteral("—");
}

QString movementLine(const ProductMovement& movement) {
    QString line = dayText(movement.occurredAt);
    if (movement.docNo && !movement.docNo->isEmpty())
        line += QStringLiteral(" · ") + *movement.docNo;
    return line;
}

}  // namespace velora::sheet_figures
