/*
 * Scores the state of the stock out of 100 points, split over five lines of 30, 25, 20, 15 and 10.
 * stock_health::of() reduces stock positions and shortage rows to plain items and counts, and
 * computeStockHealth() sums the items in one pass before filling the lines at fixed places. Each
 * line carries its own points, maximum, detail text and action label. score() and topFix() then
 * work from those lines alone, so points rounded to tenths are what gets added up.
 */
#include "domain/reports/stock_health.h"

#include "domain/common/iqd.h"

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

// Fixed windows of the score, whatever the pharmacy's expiry horizon or the
// idle threshold the stock value page shows.
constexpr std::int64_t kStockHealthExpiryDays = 90;
constexpr std::int64_t kStockHealthIdleDays = 90;
// A count older than this earns half.
constexpr std::int64_t kStockHealthFreshCountDays = 60;

// One decimal, halves away from zero.
double stockHealthRound1(double value) {
    return std::round(value * 10) / 10;
}

// An amount of a detail line: grouped in threes whatever the pharmacy's
// setting.
QString stockHealthAmount(std::int64_t amount) {
    return Iqd::grouped(amount);
}

double stockHealthClamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

QString stockHealthCount(std::int64_t n) {
    return QString::number(n);
}

}  // namespace

double StockHealthLine::lost() const {
    // Rounded again because subtracting decimals leaves tiny binary remainders, which would
    // disturb the threshold and the ties in topFix().
    return stockHealthRound1(maxPoints - points);
}

int StockHealthScore::score() const {
    double sum = 0;
    for (const StockHealthLine& l : lines)
        sum += l.points;
    // The total is rounded to a whole number, halves up, after the tenths are added: 71.5 becomes
    // 72.
    return static_cast<int>(std::round(sum));
}

std::optional<StockHealthLine> StockHealthScore::topFix() const {
    const StockHealthLine* best = nullptr;
    for (const StockHealthLine& l : lines) {
        // A line that lost less than half a point is not worth suggesting; when this holds for
        // each line, there is no fix to name.
        if (l.lost() < 0.5)
            continue;
        // On equal losses the earlier line stays, so the order of the lines decides ties.
        if (!best || l.lost() > best->lost())
            best = &l;
    }
    return best ? std::optional<StockHealthLine>(*best) : std::nullopt;
}

namespace stock_health {

LastStockCount lastCountOf(const QDateTime& postedAt, std::int64_t lines, std::int64_t matched,
                           const QDateTime& now) {
    constexpr std::int64_t kMsPerDay = 86'400'000;
    // Whole elapsed days, not calendar days: 36 hours give 1. A count without lines is taken as a
    // full match, which also avoids dividing by 0.
    const std::int64_t ms = postedAt.msecsTo(now);
    return LastStockCount{
        .daysAgo = ms / kMsPerDay,
        .match = lines == 0 ? 1.0 : static_cast<double>(matched) / static_cast<double>(lines)};
}

QList<StockHealthItem> itemsOf(const QList<StockPosition>& positions) {
    QList<StockHealthItem> items;
    items.reserve(positions.size());
    for (const StockPosition& p : positions)
        items.append(StockHealthItem{p.atCost, p.daysToExpiry, p.daysSinceSale});
    return items;
}

StockHealthScore of(const std::optional<LastStockCount>& lastCount,
                    const QList<StockPosition>& positions, const QList<ShortageRow>& shortages) {
    // Out of stock means less than one piece, so a negative quantity counts as well. These rows
    // remain part of the shortage total passed beside them.
    const std::int64_t out = std::count_if(shortages.begin(), shortages.end(),
                                           [](const ShortageRow& r) { return r.onHand < 1; });
    return computeStockHealth(lastCount, shortages.size(), out, itemsOf(positions));
}

}  // namespace stock_health

StockHealthScore computeStockHealth(const std::optional<LastStockCount>& lastCount,
                                    std::int64_t shortages, std::int64_t outOfStock,
                                    const QList<StockHealthItem>& items) {
    // Out-of-stock products are added to the items to form the divisor, which is at least 1 so
    // that an empty stock does not divide by 0.
    const std::int64_t products = std::max<std::int64_t>(1, items.size() + outOfStock);
    const double p = static_cast<double>(products);

    std::int64_t total = 0;
    std::int64_t expiring = 0;
    std::int64_t expired = 0;
    std::int64_t expiringValue = 0;
    std::int64_t weightedExpiring = 0;
    std::int64_t idle = 0;
    std::int64_t idleValue = 0;
    std::int64_t withoutCost = 0;
    for (const StockHealthItem& item : items) {
        total += item.valueIqd;
        // An expired item has negative days and so is part of the expiring count and value too.
        // Day 0 is expiring but not yet expired, and an item without an expiry is left out.
        if (item.daysToExpiry && *item.daysToExpiry <= kStockHealthExpiryDays) {
            ++expiring;
            expiringValue += item.valueIqd;
            const bool isExpired = *item.daysToExpiry < 0;
            if (isExpired)
                ++expired;
            // Expired value weighs double in the points, while expiringValue stays unweighted for
            // the detail text.
            weightedExpiring += isExpired ? 2 * item.valueIqd : item.valueIqd;
        }
        // An item with no known sale is idle, as is one last sold exactly 90 days ago.
        if (!item.daysSinceSale || *item.daysSinceSale >= kStockHealthIdleDays) {
            ++idle;
            idleValue += item.valueIqd;
        }
        // The test is on the item's value: below 1 it is taken as having no cost.
        if (item.valueIqd < 1)
            ++withoutCost;
    }

    StockHealthScore result;

    StockHealthLine& availability = result.lines[0];
    availability.part = StockHealthPart::availability;
    availability.title = QStringLiteral("توفّر المواد");
    availability.maxPoints = 30;
    // With 8 items and 2 out of stock, 3 shortages give (1 - 3 / 10) × 30 = 21 points. The cap at
    // the product count keeps the points from going below 0.
    availability.points = stockHealthRound1(
        (1 - static_cast<double>(std::min(shortages, products)) / p) * availability.maxPoints);
    availability.detail =
        shortages > 0 ? stockHealthCount(shortages) + QStringLiteral(" مادة عند حد النقص أو نفدت")
                      : QStringLiteral("كل المواد فوق حد النقص");
    availability.actionLabel = QStringLiteral("افتح نواقص المخزن");

    StockHealthLine& expiry = result.lines[1];
    expiry.part = StockHealthPart::expiry;
    expiry.title = QStringLiteral("الصلاحية");
    expiry.maxPoints = 25;
    // The factor 4 means a weighted quarter of the stock value costs the whole line. With 5 % of
    // the value expiring, f is 0.2 and 20 points remain; if that share has already expired, f is
    // 0.4 and 15 remain. Stock without value loses nothing here.
    const double f =
        total == 0 ? 0.0 : static_cast<double>(weightedExpiring) / static_cast<double>(total) * 4;
    expiry.points = stockHealthRound1(stockHealthClamp01(1 - f) * expiry.maxPoints);
    if (expiring > 0) {
        expiry.detail = stockHealthCount(expiring) + QStringLiteral(" مادة تنتهي خلال 90 يوماً");
        if (expired > 0)
            expiry.detail +=
                QStringLiteral(" · ") + stockHealthCount(expired) + QStringLiteral(" منتهية");
        expiry.detail +=
            QStringLiteral(" · ") + stockHealthAmount(expiringValue) + QStringLiteral(" د.ع");
    } else {
        expiry.detail = QStringLiteral("لا شيء ينتهي خلال 90 يوماً");
    }
    expiry.actionLabel = QStringLiteral("افتح تقرير الصلاحية");

    StockHealthLine& idleLine = result.lines[2];
    idleLine.part = StockHealthPart::idle;
    idleLine.title = QStringLiteral("المخزون الراكد");
    idleLine.maxPoints = 20;
    // The factor 2.5 empties the line once 40 % of the value is idle; at 10 %, g is 0.25 and 15
    // points remain.
    const double g =
        total == 0 ? 0.0 : static_cast<double>(idleValue) / static_cast<double>(total) * 2.5;
    idleLine.points = stockHealthRound1(stockHealthClamp01(1 - g) * idleLine.maxPoints);
    idleLine.detail = idle > 0 ? stockHealthCount(idle) +
                                     QStringLiteral(" مادة بلا بيع منذ 90 يوماً · ") +
                                     stockHealthAmount(idleValue) + QStringLiteral(" د.ع مجمّدة")
                               : QStringLiteral("كل المواد تتحرك");
    idleLine.actionLabel = QStringLiteral("اعرض المواد الراكدة");

    StockHealthLine& count = result.lines[3];
    count.part = StockHealthPart::count;
    count.title = QStringLiteral("دقة الجرد");
    count.maxPoints = 15;
    if (lastCount) {
        // Each percent of mismatch costs five percent of the line: a match of 0.9 leaves half, 7.5
        // points, and 0.8 or lower leaves none.
        const double accuracy = stockHealthClamp01(1 - (1 - lastCount->match) * 5);
        // A count exactly 60 days old still earns the full amount; from day 61 it is halved.
        const double k = lastCount->daysAgo <= kStockHealthFreshCountDays ? 1.0 : 0.5;
        count.points = stockHealthRound1(accuracy * count.maxPoints * k);
        count.detail =
            QStringLiteral("آخر جرد قبل ") + stockHealthCount(lastCount->daysAgo) +
            QStringLiteral(" يوماً · تطابق ") +
            stockHealthCount(static_cast<std::int64_t>(std::round(lastCount->match * 100))) +
            QStringLiteral("%");
    } else {
        // Without a count the full 15 points are lost, which makes this line a strong candidate
        // for topFix().
        count.points = 0;
        count.detail = QStringLiteral("لم يُرحَّل أي جرد بعد");
    }
    count.actionLabel = QStringLiteral("ابدأ جرداً");

    StockHealthLine& data = result.lines[4];
    data.part = StockHealthPart::data;
    data.title = QStringLiteral("اكتمال البيانات");
    data.maxPoints = 10;
    // The share is taken over the same product total as availability, so 2 items without cost
    // among 20 products leave 9 points.
    data.points = stockHealthRound1((1 - static_cast<double>(std::min(withoutCost, products)) / p) *
                                    data.maxPoints);
    data.detail = withoutCost > 0 ? stockHealthCount(withoutCost) + QStringLiteral(" مادة بلا كلفة")
                                  : QStringLiteral("كل المواد مكتملة");
    data.actionLabel = QStringLiteral("افتح المواد");

    return result;
}

}  // namespace velora
