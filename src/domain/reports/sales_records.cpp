/*
 * Derives the labels and figures that sales reports show from net sums of sales less returns.
 * Margin, tier and strip prices are computed on demand from a product's revenue, cost and units,
 * so nothing needs refreshing when those fields change. Strip figures all take their divisor or
 * factor from piecesPerStrip().
 */
#include "domain/reports/sales_records.h"

#include "domain/common/round_div.h"
#include "domain/reports/report_math.h"

namespace velora {

QString DailySales::shortLabel() const {
    // Dropping five characters removes the year and its hyphen.
    return businessDate.size() >= 10 ? businessDate.mid(5) : businessDate;
}

QString marginTierLabel(MarginTier tier) {
    switch (tier) {
        case MarginTier::high:
            return QStringLiteral("هامش مرتفع");
        case MarginTier::mid:
            return QStringLiteral("هامش متوسط");
        case MarginTier::low:
            return QStringLiteral("هامش منخفض");
        case MarginTier::unknown:
            break;
    }
    return QStringLiteral("بلا مبيعات");
}

QString bestsellerMetricLabel(BestsellerMetric metric) {
    switch (metric) {
        case BestsellerMetric::units:
            return QStringLiteral("الكمية");
        case BestsellerMetric::revenue:
            return QStringLiteral("الإيراد");
        case BestsellerMetric::profit:
            break;
    }
    return QStringLiteral("الربح");
}

std::optional<double> ProductProfit::marginPercent() const {
    return reports::marginOf(revenue - cost, revenue);
}

MarginTier ProductProfit::tier() const {
    if (revenue == 0)
        return MarginTier::unknown;
    // Compared in tenths of a percent, as the margin is rounded.
    const std::int64_t tenths = roundDiv((revenue - cost) * 1000, revenue);
    // Because the rounded value is compared, a profit of 2496 on 10000 is 249.6 tenths, rounds to
    // 250 and is already high.
    if (tenths >= 250)
        return MarginTier::high;
    if (tenths >= 180)
        return MarginTier::mid;
    return MarginTier::low;
}

std::int64_t ProductProfit::unitPriceIqd() const {
    // Multiplying before dividing rounds once: 5000 for 30 pieces at 10 a strip gives 50000 / 30 =
    // 1667, not 167 × 10 = 1670. Units are net, so 0 also occurs when returns equal sales.
    return units == 0 ? 0 : roundDiv(revenue * piecesPerStrip(), units);
}

std::int64_t ProductProfit::unitCostIqd() const {
    return units == 0 ? 0 : roundDiv(cost * piecesPerStrip(), units);
}

std::int64_t ProductProfit::stripsSold() const {
    const std::int64_t perStrip = piecesPerStrip();
    // At one piece a strip the added half is 0 and the units come back unchanged.
    return (units + perStrip / 2) / perStrip;
}

std::int64_t ProductProfit::metricValue(BestsellerMetric metric) const {
    switch (metric) {
        case BestsellerMetric::units:
            return stripsSold();
        case BestsellerMetric::revenue:
            return revenue;
        case BestsellerMetric::profit:
            break;
    }
    return revenue - cost;
}

}  // namespace velora
