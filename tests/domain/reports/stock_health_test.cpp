// The stock health score: each part's points from the figures it rests on,
// the detail lines, the whole score, the part to repair first, and the last
// count record.

#include "domain/reports/stock_health.h"

#include "domain/common/iqd.h"
#include "support/print_to.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace velora {
namespace {

// A product in stock that sold yesterday and does not expire soon: it costs
// the score nothing.
StockHealthItem healthy(std::int64_t value) {
    return StockHealthItem{value, 400, 1};
}

// A count posted today with a full match keeps the count part at its 15 points, so a test of
// another part sees only that part's loss.
LastStockCount fullCount() {
    return LastStockCount{.daysAgo = 0, .match = 1.0};
}

// Keeps the order of the lines, which the expected vectors rely on: availability, expiry, idle
// stock, count, data.
std::vector<double> pointsOf(const StockHealthScore& s) {
    std::vector<double> out;
    for (const StockHealthLine& l : s.lines)
        out.push_back(l.points);
    return out;
}

TEST(StockHealth, AnEmptyWarehouseWithoutACountLosesOnlyTheCount) {
    // With no items the shares have nothing to divide by, and those parts keep their full points.
    // A missing count costs all 15 of its points, so the score is 100 - 15 = 85 and the count is
    // the part to repair first.
    const StockHealthScore s = computeStockHealth(std::nullopt, 0, 0, {});
    EXPECT_EQ(pointsOf(s), (std::vector<double>{30, 25, 20, 0, 10}));
    EXPECT_EQ(s.score(), 85);
    ASSERT_TRUE(s.topFix());
    EXPECT_EQ(s.topFix()->part, StockHealthPart::count);
    EXPECT_EQ(s.topFix()->lost(), 15);

    QStringList titles, details, actions;
    std::vector<int> weights;
    for (const StockHealthLine& l : s.lines) {
        titles << l.title;
        details << l.detail;
        actions << l.actionLabel;
        weights.push_back(l.maxPoints);
    }
    // The five weights add up to 100, which lets the sum of the points serve as the score without
    // scaling.
    EXPECT_EQ(weights, (std::vector<int>{30, 25, 20, 15, 10}));
    EXPECT_EQ(titles, (QStringList{"توفّر المواد", "الصلاحية", "المخزون الراكد", "دقة الجرد",
                                   "اكتمال البيانات"}));
    EXPECT_EQ(details, (QStringList{"كل المواد فوق حد النقص", "لا شيء ينتهي خلال 90 يوماً",
                                    "كل المواد تتحرك", "لم يُرحَّل أي جرد بعد", "كل المواد مكتملة"}));
    EXPECT_EQ(actions, (QStringList{"افتح نواقص المخزن", "افتح تقرير الصلاحية",
                                    "اعرض المواد الراكدة", "ابدأ جرداً", "افتح المواد"}));
}

TEST(StockHealth, ExpiryWeighsExpiredStockDoubleOverAFixedNinetyDays) {
    struct Case {
        const char* what;
        std::int64_t expiringValue;
        std::int64_t daysToExpiry;
        double points;
    };
    // One percent of the stock value costs one point, and expired value counts twice: 5 % expiring
    // leaves 25 - 5 = 20, 5 % expired leaves 25 - 10 = 15. At 25 % expired the doubled share would
    // cost 50, so the points stop at 0. Day 90 is still inside the window, day 91 is outside.
    const Case cases[] = {
        {"5 % expiring in 30 days", 50'000, 30, 20.0},
        {"5 % already expired", 50'000, -1, 15.0},
        {"25 % expired", 250'000, -3, 0.0},
        {"on the 90th day", 50'000, 90, 20.0},
        {"past the window", 50'000, 91, 25.0},
    };
    for (const Case& c : cases) {
        // The healthy item fills the stock up to 1,000,000, so 50,000 is exactly 5 % of the value.
        // The second item sold yesterday, which keeps it out of the idle part.
        const QList<StockHealthItem> items{healthy(1'000'000 - c.expiringValue),
                                           {c.expiringValue, c.daysToExpiry, 1}};
        const StockHealthScore s = computeStockHealth(fullCount(), 0, 0, items);
        EXPECT_EQ(s.line(StockHealthPart::expiry).points, c.points) << c.what;
    }
}

TEST(StockHealth, IdleStockIsNeverSoldOrUnsoldForNinetyDays) {
    struct Case {
        const char* what;
        std::int64_t idleValue;
        std::optional<std::int64_t> daysSinceSale;
        double points;
    };
    // Points fall evenly from 20 and reach 0 when 40 % of the value is idle, so 20 % idle leaves
    // 10 and 60 % stays at 0. Ninety days without a sale is idle, 89 is not; a missing sale date
    // means never sold and counts as idle.
    const Case cases[] = {
        {"20 % never sold", 200'000, std::nullopt, 10.0},
        {"40 % unsold for 90 days", 400'000, 90, 0.0},
        {"60 % never sold", 600'000, std::nullopt, 0.0},
        {"sold 89 days ago", 400'000, 89, 20.0},
    };
    for (const Case& c : cases) {
        const QList<StockHealthItem> items{healthy(1'000'000 - c.idleValue),
                                           {c.idleValue, 400, c.daysSinceSale}};
        const StockHealthScore s = computeStockHealth(fullCount(), 0, 0, items);
        EXPECT_EQ(s.line(StockHealthPart::idle).points, c.points) << c.what;
    }
}

TEST(StockHealth, CountAccuracyFallsFiveTimesFasterThanTheMatchAndHalvesWhenOld) {
    struct Case {
        const char* what;
        std::optional<LastStockCount> count;
        double points;
    };
    // A 90 % match misses 10 %, and five times that is half the weight: 15 x 0.5 = 7.5. From the
    // 61st day the result is halved, while day 60 still counts in full. At an 80 % match the loss
    // already takes all the points.
    const Case cases[] = {
        {"90 % matching, 60 days ago", LastStockCount{60, 0.9}, 7.5},
        {"90 % matching, 61 days ago", LastStockCount{61, 0.9}, 3.8},  // 3.75, half up
        {"80 % matching", LastStockCount{5, 0.8}, 0.0},
        {"a full match today", LastStockCount{0, 1.0}, 15.0},
        {"no count", std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        const StockHealthScore s = computeStockHealth(c.count, 0, 0, {healthy(1000)});
        EXPECT_EQ(s.line(StockHealthPart::count).points, c.points) << c.what;
    }
}

TEST(StockHealth, ProductsOutOfStockCountThroughTheirShortageRows) {
    QList<StockHealthItem> items;
    for (int i = 0; i < 20; ++i)
        items.append(healthy(1000));
    // 3 rows, 2 of them out of stock: 3 of 22 products short.
    const StockHealthScore s = computeStockHealth(fullCount(), 3, 2, items);
    EXPECT_EQ(s.line(StockHealthPart::availability).points, 25.9);
    EXPECT_EQ(s.line(StockHealthPart::data).points, 10.0);
    // More rows than products never go below 0.
    EXPECT_EQ(computeStockHealth(fullCount(), 5, 0, {healthy(1000)})
                  .line(StockHealthPart::availability)
                  .points,
              0.0);
}

TEST(StockHealth, DetailLinesNameTheCountsAndGroupTheAmounts) {
    // This is a static setting, so it is switched on again right after the computation; otherwise
    // it would stay off for later tests in the same process. The detail texts are plain fields,
    // already built by the time computeStockHealth returns, so they can be read after the switch.
    Iqd::groupThousands = false;  // the detail lines group whatever the setting
    const QList<StockHealthItem> items{
        {1'234'567, -2, std::nullopt},  // expired and never sold
        {50'000, 10, 3},                // expiring
        {200'000, 400, 120},            // idle
        {0, 400, 1},                    // without a cost
        healthy(10'000'000),
    };
    const StockHealthScore s = computeStockHealth(LastStockCount{61, 0.9}, 3, 1, items);
    Iqd::groupThousands = true;
    EXPECT_EQ(s.line(StockHealthPart::availability).detail,
              QStringLiteral("3 مادة عند حد النقص أو نفدت"));
    // The expired item is also counted among the 2 that expire within 90 days, and the amount
    // covers both: 1,234,567 + 50,000 = 1,284,567, without the doubling used for the points.
    EXPECT_EQ(s.line(StockHealthPart::expiry).detail,
              QStringLiteral("2 مادة تنتهي خلال 90 يوماً · 1 منتهية · 1,284,567 د.ع"));
    // The first item counts here too, since it was never sold: 1,234,567 + 200,000 = 1,434,567.
    // One item can thus cost points in two parts.
    EXPECT_EQ(s.line(StockHealthPart::idle).detail,
              QStringLiteral("2 مادة بلا بيع منذ 90 يوماً · 1,434,567 د.ع مجمّدة"));
    EXPECT_EQ(s.line(StockHealthPart::count).detail,
              QStringLiteral("آخر جرد قبل 61 يوماً · تطابق 90%"));
    EXPECT_EQ(s.line(StockHealthPart::data).detail, QStringLiteral("1 مادة بلا كلفة"));
}

TEST(StockHealth, TheTopFixIsTheGreatestLossOfHalfAPointOrMore) {
    // Every part full.
    const StockHealthScore full = computeStockHealth(fullCount(), 0, 0, {healthy(1000)});
    EXPECT_EQ(full.score(), 100);
    EXPECT_EQ(full.topFix(), std::nullopt);

    // Data alone loses 0.4 (1 of 25 products without a cost): still none.
    QList<StockHealthItem> items{{0, 400, 1}};
    for (int i = 0; i < 24; ++i)
        items.append(healthy(1000));
    const StockHealthScore nearlyFull = computeStockHealth(fullCount(), 0, 0, items);
    EXPECT_EQ(nearlyFull.line(StockHealthPart::data).points, 9.6);
    EXPECT_EQ(nearlyFull.topFix(), std::nullopt);

    // Availability and data both lose 3 of 10 products' worth: the first wins.
    QList<StockHealthItem> ten{{0, 400, 1}, {0, 400, 1}, {0, 400, 1}};
    for (int i = 0; i < 7; ++i)
        ten.append(healthy(1000));
    // One shortage row that is still in stock makes 1 of 10 products short and costs 30 / 10 = 3
    // points. Three of 10 without a cost lose 10 x 0.3 = 3 as well, so the order of the lines
    // breaks the tie.
    const StockHealthScore tie = computeStockHealth(fullCount(), 1, 0, ten);
    EXPECT_EQ(tie.line(StockHealthPart::availability).lost(), 3.0);
    EXPECT_EQ(tie.line(StockHealthPart::data).lost(), 3.0);
    ASSERT_TRUE(tie.topFix());
    EXPECT_EQ(tie.topFix()->part, StockHealthPart::availability);
}

TEST(StockHealth, TheScoreRoundsTheSumHalfAwayFromZero) {
    StockHealthScore s = computeStockHealth(std::nullopt, 0, 0, {});
    // These add up to 72.5, which rounds to 73. The score is summed from the lines when it is
    // asked for, so overwriting their points is enough to change it.
    const double points[] = {30, 25, 10, 7.5, 0};
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        s.lines[i].points = points[i];
    EXPECT_EQ(s.score(), 73);
}

TEST(StockHealth, TheLastCountIsWholeDaysOldAndFullWithoutLines) {
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    struct Case {
        const char* what;
        QDateTime postedAt;
        std::int64_t lines, matched;
        LastStockCount record;
    };
    // Part days are dropped, not rounded: 23 hours is day 0, and 60 days and 23 hours stays at 60,
    // which keeps such a count inside the limit for full points. The match is matched / lines, and
    // a count with no lines is a full match because there is nothing to divide.
    const Case cases[] = {
        {"23 hours ago", now.addSecs(-23 * 3600), 10, 9, {0, 0.9}},
        {"a day ago", now.addDays(-1), 4, 4, {1, 1.0}},
        {"60 days and 23 hours ago", now.addDays(-60).addSecs(-23 * 3600), 5, 4, {60, 0.8}},
        {"without lines", now.addDays(-3), 0, 0, {3, 1.0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stock_health::lastCountOf(c.postedAt, c.lines, c.matched, now), c.record)
            << c.what;
}

TEST(StockHealth, PositionsAndShortageRowsFeedTheScore) {
    QList<StockPosition> positions;
    for (int i = 0; i < 7; ++i) {
        StockPosition p;
        p.atCost = i == 0 ? 0 : 1000;
        p.daysSinceSale = 1;
        p.daysToExpiry = 400;
        positions.append(p);
    }
    // Rows with nothing on hand or a negative quantity count as out of stock, so the first two add
    // to the 7 positions. The third is short but still in stock and must not be counted twice.
    QList<ShortageRow> shortages(3);
    shortages[0].onHand = 0;
    shortages[1].onHand = -2;
    shortages[2].onHand = 1;
    // 7 in stock and 2 out: 3 of 9 short, 1 of 9 without a cost.
    const StockHealthScore s = stock_health::of(fullCount(), positions, shortages);
    // Availability is 30 x (1 - 3 / 9) = 20. The single position with a zero cost takes 1 / 9 of
    // the 10 data points and leaves 8.9.
    EXPECT_EQ(s.line(StockHealthPart::availability).points, 20.0);
    EXPECT_EQ(s.line(StockHealthPart::data).points, 8.9);
}

}  // namespace
}  // namespace velora
