/*
 * Checks the figures a shortage row derives from its stored numbers: the shortage level, the
 * suggested order quantity and the pack. The level and the pack are worked out from the row's
 * fields when asked for, while the suggestion is a static calculation whose result the helper
 * stores in the row. The tables sit on the boundaries, including figures near the ends of the
 * 64-bit range.
 */
#include "domain/inventory/shortage_row.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora {
namespace {

// Stock comes first here but second in suggestedQtyFor. Both are std::int64_t, so a swapped call
// still compiles: 0 on hand against 20 would suggest 1 instead of 60.
ShortageRow shortageTestRow(std::int64_t onHand, std::int64_t reorderPoint) {
    ShortageRow row;
    row.onHand = onHand;
    row.effectiveReorderPoint = reorderPoint;
    row.suggestedQty = ShortageRow::suggestedQtyFor(reorderPoint, onHand);
    return row;
}

// A reorder point of 20: out at 0 or below, critical to 5, low from 6.
TEST(ShortageRowTest, LevelAndSuggestionFollowTheStockAgainstTheReorderPoint) {
    struct Case {
        std::int64_t onHand;
        std::int64_t reorderPoint;
        ShortageLevel level;
        std::int64_t suggested;
    };
    // The suggestion is three times the reorder point less the stock, so 6 of 23 gives 69 - 6 = 63
    // and a negative stock adds to it. For 40 of 10 the result is 30 - 40 = -10, which is raised
    // to 1.
    const Case cases[] = {
        {-4, 20, ShortageLevel::out, 64},     {0, 20, ShortageLevel::out, 60},
        {1, 20, ShortageLevel::critical, 59}, {5, 20, ShortageLevel::critical, 55},
        {6, 20, ShortageLevel::low, 54},      {19, 20, ShortageLevel::low, 41},
        {5, 21, ShortageLevel::critical, 58}, {6, 23, ShortageLevel::low, 63},
        {9, 10, ShortageLevel::low, 21},      {40, 10, ShortageLevel::low, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onHand << " of " << c.reorderPoint);
        const ShortageRow row = shortageTestRow(c.onHand, c.reorderPoint);
        EXPECT_EQ(row.level(), c.level);
        EXPECT_EQ(row.suggestedQty, c.suggested);
    }
}

TEST(ShortageRowTest, TheSuggestionStaysWithinOneAndTwoToTheThirtyForAnyFigures) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kCap = std::int64_t{1} << 30;
    struct Case {
        std::int64_t reorderPoint;
        std::int64_t onHand;
        std::int64_t suggested;
    };
    // The first row ends at 1073741823, one below the cap, so it must come through unclamped.
    // Tripling kMax or subtracting kMin leaves the 64-bit range, so the limits have to hold
    // without a wrapped intermediate result.
    const Case cases[] = {
        {kCap / 3, 0, kCap / 3 * 3},
        {kCap, 0, kCap},
        {kMax, 0, kCap},
        {kMax, kMax - 1, kCap},
        {20, kMin, kCap},
        {20, -kCap, kCap},
        {1, kMax, 1},
        {kMin, 0, 1},
        {-5, -3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reorderPoint << " / " << c.onHand);
        EXPECT_EQ(ShortageRow::suggestedQtyFor(c.reorderPoint, c.onHand), c.suggested);
    }
}

// Only a product that can be bought at more than one level has a pack.
TEST(ShortageRowTest, APackOnlyForMoreThanOneLevel) {
    struct Case {
        std::int64_t perBox;
        std::int64_t perStrip;
        std::optional<PackConfig> pack;
    };
    // 20 pieces a box at 10 a strip make 2 strips. A strip size of 0 must give no pack rather than
    // a division by zero.
    const Case cases[] = {
        {20, 10, PackConfig(DosageForm::tablet, 2, 10)},
        {10, 10, PackConfig(DosageForm::tablet, 1, 10)},
        {10, 3, std::nullopt},  // no whole number of strips
        {1, 1, std::nullopt},   // a single level
        {5, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perBox << "/" << c.perStrip);
        ShortageRow row;
        row.piecesPerBox = c.perBox;
        row.piecesPerStrip = c.perStrip;
        EXPECT_EQ(row.pack(), c.pack);
    }
}

TEST(ShortageRowTest, LevelsCarryTheirLabels) {
    EXPECT_EQ(shortage_level::label(ShortageLevel::out), QStringLiteral("نافد"));
    EXPECT_EQ(shortage_level::label(ShortageLevel::critical), QStringLiteral("حرج"));
    EXPECT_EQ(shortage_level::label(ShortageLevel::low), QStringLiteral("منخفض"));
}

}  // namespace
}  // namespace velora
