/*
 * Checks how a stocktake line turns typed strips into pieces and back, and when it reports a
 * difference. The helper builds a line of 10-piece strips, and a line without a pack is counted in
 * pieces directly. The other tests cover the stored texts of the stocktake status and the movement
 * types, where an unknown status falls back to open but an unknown movement type gives no value.
 */
#include "domain/inventory/stocktake_line.h"
#include "domain/inventory/movement_type.h"
#include "domain/inventory/stocktake_status.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Leaving out counted means not counted yet, which differs from a count of 0.
StocktakeLine stripLine(std::int64_t expected, std::optional<std::int64_t> counted = {}) {
    StocktakeLine l;
    l.expectedPieces = expected;
    l.countedPieces = counted;
    l.unitCostIqd = 250;
    l.pack = PackConfig(DosageForm::tablet, 3, 10);  // 10 pieces a strip
    return l;
}

TEST(StocktakeLineTest, TypedStripsBecomePiecesWithTheLooseOnesOfTheExpected) {
    struct Case {
        std::int64_t expected;
        std::int64_t typed;
        std::int64_t pieces;
    };
    // Expected 25 holds 5 loose pieces, which are added to the typed strips: 3 strips give 3 * 10
    // + 5 = 35. A negative expectation has no loose pieces to add, so -7 with 1 strip gives 10.
    for (const Case& c : {Case{25, 2, 25}, Case{25, 3, 35}, Case{25, 0, 5}, Case{20, 2, 20},
                          Case{0, 2, 20}, Case{-7, 1, 10}}) {
        SCOPED_TRACE(testing::Message() << c.expected << " / " << c.typed);
        EXPECT_EQ(stripLine(c.expected).piecesFor(c.typed), c.pieces);
    }
    StocktakeLine loose;
    loose.expectedPieces = 25;
    EXPECT_EQ(loose.piecesFor(7), 7);
}

TEST(StocktakeLineTest, TheCountBoxShowsWholeStripsNeverBelowZero) {
    struct Case {
        std::int64_t counted;
        std::int64_t shown;
    };
    // A count of 3 is less than the 5 loose pieces expected, and the box still shows 0.
    for (const Case& c : {Case{25, 2}, Case{35, 3}, Case{5, 0}, Case{3, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.counted);
        EXPECT_EQ(stripLine(25, c.counted).countedInBox(), c.shown);
    }
    EXPECT_FALSE(stripLine(25).countedInBox().has_value());
    StocktakeLine loose;
    loose.expectedPieces = 4;
    loose.countedPieces = 7;
    EXPECT_EQ(loose.countedInBox(), 7);
}

TEST(StocktakeLineTest, DifferencesOnlyOnceCounted) {
    EXPECT_EQ(stripLine(25).varianceIqd(), 0);
    EXPECT_FALSE(stripLine(25).hasVariance());
    // Two pieces short at 250 each: (23 - 25) * 250 = -500.
    EXPECT_EQ(stripLine(25, 23).varianceIqd(), -500);
    EXPECT_TRUE(stripLine(25, 23).hasVariance());
    EXPECT_FALSE(stripLine(25, 25).hasVariance());
    EXPECT_EQ(stripLine(0, 0).varianceIqd(), 0);
}

TEST(StocktakeStatusTest, OnlyPostedReadsAsPosted) {
    EXPECT_EQ(stocktake_status::fromWire(QStringLiteral("posted")), StocktakeStatus::posted);
    for (const char* text : {"open", "", "POSTED", "closed"})
        EXPECT_EQ(stocktake_status::fromWire(QLatin1String(text)), StocktakeStatus::open) << text;
}

TEST(MovementTypeTest, WireValuesAndSignsInCheckListOrder) {
    const QStringList wires = {
        "opening",      "purchase_in", "purchase_return_out", "sale_out",      "sale_return_in",
        "transfer_out", "transfer_in", "damage_out",          "adjustment_in", "adjustment_out"};
    // Matched by index with wires: stock coming in is 1 and stock going out is -1. A new movement
    // type needs an entry at the same place in both lists.
    const QList<int> signs = {1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    ASSERT_EQ(movement_type::values().size(), wires.size());
    for (int i = 0; i < wires.size(); ++i) {
        const MovementType t = movement_type::values()[i];
        EXPECT_EQ(movement_type::wire(t), wires[i]);
        EXPECT_EQ(movement_type::fromWire(wires[i]), t);
        EXPECT_EQ(movement_type::sign(t), signs[i]) << wires[i].toStdString();
    }
    EXPECT_FALSE(movement_type::fromWire(QStringLiteral("adjustment")).has_value());
}

}  // namespace
}  // namespace velora
