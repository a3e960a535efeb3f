/*
 * Checks the figures derived from a product's sales totals (margin and its tier, unit price and
 * cost, strips sold, bestseller metrics) and the short date label of a day's sales. Products are
 * built from units in pieces, revenue, cost and an optional pack; the pack decides whether units
 * are turned into strips.
 */
#include "domain/reports/sales_records.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

ProductProfit soldAs(std::int64_t units, std::int64_t revenue, std::int64_t cost,
                     std::optional<PackConfig> pack) {
    ProductProfit p;
    p.name = QStringLiteral("أموكسيل");
    p.pack = std::move(pack);
    p.units = units;
    p.revenue = revenue;
    p.cost = cost;
    return p;
}

const std::optional<PackConfig> kStripsOf10 = PackConfig::splitOrNull(DosageForm::tablet, 30, 10);

TEST(ProductProfit, MarginTiersAtTheirBounds) {
    struct Case {
        std::int64_t revenue, cost;
        std::optional<double> margin;
        MarginTier tier;
    };
    // The tier follows the margin after rounding to one decimal, and both bounds belong to the
    // upper tier: 25.0 is high, 18.0 is mid, 17.9 is low. A loss ranks low; zero revenue has no
    // margin, so its tier is unknown.
    const Case cases[] = {
        {1000, 750, 25.0, MarginTier::high},
        {1000, 820, 18.0, MarginTier::mid},
        {1000, 821, 17.9, MarginTier::low},
        {1000, 1200, -20.0, MarginTier::low},
        {0, 500, std::nullopt, MarginTier::unknown},
        // 24.95 % rounds to 25.0 and is shown, and ranked, as 25.0.
        {2000, 1501, 25.0, MarginTier::high},
    };
    for (const Case& c : cases) {
        const ProductProfit p = soldAs(10, c.revenue, c.cost, std::nullopt);
        EXPECT_EQ(p.marginPercent(), c.margin) << c.revenue << " " << c.cost;
        EXPECT_EQ(p.tier(), c.tier) << c.revenue << " " << c.cost;
    }
    EXPECT_EQ(marginTierLabel(MarginTier::high), QStringLiteral("هامش مرتفع"));
    EXPECT_EQ(marginTierLabel(MarginTier::mid), QStringLiteral("هامش متوسط"));
    EXPECT_EQ(marginTierLabel(MarginTier::low), QStringLiteral("هامش منخفض"));
    EXPECT_EQ(marginTierLabel(MarginTier::unknown), QStringLiteral("بلا مبيعات"));
}

TEST(ProductProfit, StripFiguresFromPieces) {
    // The split yields an optional, so a rejected pack stops the test here instead of letting the
    // figures below run without strips.
    ASSERT_TRUE(kStripsOf10);
    // Prices are per strip, not per piece: 30 pieces are 3 strips, and 45000 / 3 = 15000. Zero
    // units give 0 rather than a division by zero.
    const ProductProfit p = soldAs(30, 45000, 30000, kStripsOf10);
    EXPECT_EQ(p.unitPriceIqd(), 15000);
    EXPECT_EQ(p.unitCostIqd(), 10000);
    EXPECT_EQ(soldAs(0, 45000, 1, kStripsOf10).unitPriceIqd(), 0);
    EXPECT_EQ(soldAs(0, 45000, 1, kStripsOf10).unitCostIqd(), 0);
    // Half a strip is added and the division then truncates, so returns round toward zero: -16
    // gives (-16 + 5) / 10 = -1 and -7 gives 0.
    const std::pair<std::int64_t, std::int64_t> strips[] = {{14, 1}, {15, 2}, {25, 3},  {24, 2},
                                                            {4, 0},  {-7, 0}, {-16, -1}};
    for (const auto& [pieces, expected] : strips)
        EXPECT_EQ(soldAs(pieces, 0, 0, kStripsOf10).stripsSold(), expected) << pieces;
    EXPECT_EQ(soldAs(15, 0, 0, std::nullopt).stripsSold(), 15);
    EXPECT_EQ(soldAs(7, 700, 0, std::nullopt).unitPriceIqd(), 100);
}

TEST(ProductProfit, MetricsAndTheirLabels) {
    const ProductProfit p = soldAs(25, 9000, 6000, kStripsOf10);
    // The units metric counts strips, not pieces: 25 pieces at 10 per strip round to 3.
    EXPECT_EQ(p.metricValue(BestsellerMetric::units), 3);
    EXPECT_EQ(p.metricValue(BestsellerMetric::revenue), 9000);
    EXPECT_EQ(p.metricValue(BestsellerMetric::profit), 3000);
    EXPECT_EQ(bestsellerMetricLabel(BestsellerMetric::units), QStringLiteral("الكمية"));
    EXPECT_EQ(bestsellerMetricLabel(BestsellerMetric::revenue), QStringLiteral("الإيراد"));
    EXPECT_EQ(bestsellerMetricLabel(BestsellerMetric::profit), QStringLiteral("الربح"));
}

TEST(DailySales, ShortLabels) {
    EXPECT_EQ((DailySales{.businessDate = "2026-03-10"}).shortLabel(), "03-10");
    // A date that is not in the padded ten-character form is shown whole, so cutting at a fixed
    // place must not be applied to it.
    EXPECT_EQ((DailySales{.businessDate = "2026-3-1"}).shortLabel(), "2026-3-1");
    EXPECT_EQ((DailySales{}).shortLabel(), "");
}

}  // namespace
}  // namespace velora
