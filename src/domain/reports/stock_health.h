#pragma once

#include "domain/inventory/shortage_row.h"
#include "domain/reports/stock_position.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace velora {

// One product in stock as the health score sees it.
struct StockHealthItem {
    std::int64_t valueIqd = 0;                  // its stock at cost
    std::optional<std::int64_t> daysToExpiry;   // nearest batch on hand; negative once expired
    std::optional<std::int64_t> daysSinceSale;  // none: never sold

    friend bool operator==(const StockHealthItem&, const StockHealthItem&) = default;
};

// The five parts of the score, in the order they are listed.
enum class StockHealthPart { availability, expiry, idle, count, data };

// One part of the score: what it earned of its weight, why, and what repairs it.
struct StockHealthLine {
    StockHealthPart part = StockHealthPart::availability;
    QString title;
    int maxPoints = 0;
    double points = 0;  // one decimal
    QString detail;
    QString actionLabel;

    // What the part lost, to one decimal.
    double lost() const;

    friend bool operator==(const StockHealthLine&, const StockHealthLine&) = default;
};

// The stock health of one warehouse out of 100: the five lines in part order.
struct StockHealthScore {
    std::array<StockHealthLine, 5> lines;

    // The sum of the points rounded to a whole number, halves away from zero.
    int score() const;
    // The line that gains most when repaired: the greatest loss of at least
    // 0.5 (the first in part order on a tie); none when every part is within
    // half a point of full.
    std::optional<StockHealthLine> topFix() const;
    const StockHealthLine& line(StockHealthPart part) const {
        return lines[static_cast<std::size_t>(part)];
    }

    friend bool operator==(const StockHealthScore&, const StockHealthScore&) = default;
};

// The latest posted stock count of a warehouse: how long ago, and which share
// of its lines matched the system's quantity (1 for a count without lines).
struct LastStockCount {
    std::int64_t daysAgo = 0;
    double match = 1.0;

    friend bool operator==(const LastStockCount&, const LastStockCount&) = default;
};

namespace stock_health {

// Whole days from `postedAt` to `now`, truncated toward zero (23 hours are 0
// days); `matched` of `lines` as the match, 1 without lines.
LastStockCount lastCountOf(const QDateTime& postedAt, std::int64_t lines, std::int64_t matched,
                           const QDateTime& now);

// The score's view of the stock positions.
QList<StockHealthItem> itemsOf(const QList<StockPosition>& positions);

// The score of a warehouse from its last count, its positions and its
// shortage rows (a row below 1 piece is out of stock).
StockHealthScore of(const std::optional<LastStockCount>& lastCount,
                    const QList<StockPosition>& positions, const QList<ShortageRow>& shortages);

}  // namespace stock_health

// The score from the last count, the number of shortage rows, how many of
// them are out of stock, and the products in stock. Never fails: a zero total
// value leaves expiry and idle stock full, a product count of 0 counts as 1.
StockHealthScore computeStockHealth(const std::optional<LastStockCount>& lastCount,
                                    std::int64_t shortages, std::int64_t outOfStock,
                                    const QList<StockHealthItem>& items);

}  // namespace velora
