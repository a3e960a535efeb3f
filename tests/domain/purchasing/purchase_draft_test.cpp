// The purchase draft: line figures, changing a line's level, batch keys and
// the labels of a supplier document posted in parts.

#include "domain/purchasing/purchase_draft.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

#include <limits>

namespace velora {
namespace {

// A box of two strips of ten pieces.
const PackConfig kTwoByTen(DosageForm::tablet, 2, 10);
// A box of ten strips of ten pieces.
const PackConfig kTenByTen(DosageForm::tablet, 10, 10);

// Gives a complete line that each test then alters. By default it is bought by the box of 2 × 10,
// so one unit is 20 pieces. The fixed product, lot and expiry matter to the batch key tests, where
// lines are equal except for what a test changes. The expiry is set directly on the field, which
// leaves expiryEntered off.
PurchaseDraftLine draftLine(std::int64_t qty, std::int64_t unitCost,
                            std::optional<PackConfig> pack = kTwoByTen,
                            PackLevel level = PackLevel::box) {
    PurchaseDraftLine line;
    line.productId = QStringLiteral("P1");
    line.productName = QStringLiteral("Amoxil");
    line.pack = pack;
    line.level = level;
    line.qty = qty;
    line.unitCostIqd = unitCost;
    line.batchNumber = QStringLiteral("AB12");
    line.expiryDate = QDate(2027, 3, 1);
    return line;
}

// Goods that come free are spread over the cost of those paid for, unless they settle an earlier
// promise; then the cost rests on the paid quantity alone.
TEST(PurchaseDraftLineTest, FreeGoodsDiluteTheCostUnlessTheySettleAPromise) {
    PurchaseDraftLine line = draftLine(10, 12000);
    line.bonusQty = 2;
    line.discountIqd = 1200;
    EXPECT_EQ(line.unitFactor(), 20);
    // 10 bought and 2 free make 12 units to carry the cost. The net is 10 × 12,000 − 1,200 =
    // 118,800, so a box costs 118,800 / 12 = 9,900 and a piece 9,900 / 20 = 495.
    EXPECT_EQ(line.costableQty(), 12);
    EXPECT_EQ(line.dilutedUnitCostIqd(), 9900);
    EXPECT_EQ(line.dilutedPieceCostIqd(), 495);
    EXPECT_EQ(line.lineValueIqd(), 118800);

    // Same net, but now over the 10 paid boxes: 118,800 / 10 = 11,880 a box, and 11,880 / 20 = 594
    // a piece.
    line.settlesCommitmentId = QStringLiteral("c1");
    EXPECT_TRUE(line.settlesPromise());
    EXPECT_EQ(line.dilutingBonusQty(), 0);
    EXPECT_EQ(line.dilutedUnitCostIqd(), 11880);
    EXPECT_EQ(line.dilutedPieceCostIqd(), 594);

    // An empty id settles nothing.
    line.settlesCommitmentId = QString();
    EXPECT_FALSE(line.settlesPromise());
}

// With no whole units there is nothing to divide by, so the piece cost comes from the entered unit
// cost: 1,400 / 20 = 70, and 7 pieces are worth 490. The diluted unit cost is then 0.
TEST(PurchaseDraftLineTest, LoosePiecesAloneAreCostedFromTheUnitCost) {
    PurchaseDraftLine line = draftLine(0, 1400);
    line.loosePieces = 7;
    EXPECT_EQ(line.dilutedPieceCostIqd(), 70);
    EXPECT_EQ(line.looseValueIqd(), 490);
    EXPECT_EQ(line.lineValueIqd(), 490);
    EXPECT_EQ(line.dilutedUnitCostIqd(), 0);
    EXPECT_EQ(line.looseUnitName(), QStringLiteral("حبة"));
}

TEST(PurchaseDraftLineTest, ProjectedCostCountsEveryFreeUnitAndNeverGoesNegative) {
    // A quantity of zero gives a cost of 0 and must not reach a division.
    PurchaseDraftLine empty = draftLine(0, 5000);
    EXPECT_EQ(empty.projectedUnitCostIqd(), 0);
    EXPECT_EQ(empty.dilutedUnitCostIqd(), 0);

    // Cash still to come back lowers the net to 10,000 − 1,000, while free and promised units both
    // raise the divisor to 10 + 1 + 1.
    PurchaseDraftLine line = draftLine(10, 1000);
    line.bonusQty = 1;
    line.promisedBonusQty = 1;
    line.cashBonusIqd = 1000;
    EXPECT_EQ(line.projectedUnitCostIqd(), 750);  // 9,000 / 12
    // The cash bonus is now larger than the 10,000 paid, so the result is held at 0.
    line.cashBonusIqd = 20000;
    EXPECT_EQ(line.projectedUnitCostIqd(), 0);
}

TEST(PurchaseDraftLineTest, PricesRevenueAndMargin) {
    PurchaseDraftLine line = draftLine(2, 10000);
    line.currentPriceIqd = 6000;
    // No box price known: the strip price times the strips per box.
    EXPECT_EQ(line.currentLevelPriceIqd(), 12000);
    // A known box price takes precedence over the one worked out from strips.
    line.currentBoxPriceIqd = 11000;
    EXPECT_EQ(line.currentLevelPriceIqd(), 11000);
    // Until a new price is suggested, the effective price is the current one for the line's level.
    EXPECT_EQ(line.effectivePriceIqd(), 11000);
    line.bonusQty = 1;
    line.loosePieces = 10;
    // (2 + 1) × 11,000 + 10 × 11,000 / 20.
    EXPECT_EQ(line.expectedRevenueIqd(), 38500);
    // No suggestion means no difference to show, which is not the same as a difference of 0.
    EXPECT_FALSE(line.priceDeltaIqd());
    line.suggestedPriceIqd = 12500;
    // 12,500 − 11,000, measured against the known box price and not the 12,000 derived from
    // strips.
    EXPECT_EQ(line.priceDeltaIqd(), 1500);
    line.loosePieces = 0;
    line.bonusQty = 0;
    // Revenue 25,000, value 20,000: 20 %.
    EXPECT_EQ(line.expectedProfitIqd(), 5000);
    // The margin is profit over revenue, not over cost (5,000 / 25,000), and is rounded to one
    // decimal as the next two cases show.
    EXPECT_DOUBLE_EQ(line.expectedMarginPercent().value(), 20.0);
    line.unitCostIqd = 10001;  // profit 4,998 of 25,000: 19.992 → 20.0
    EXPECT_DOUBLE_EQ(line.expectedMarginPercent().value(), 20.0);
    line.unitCostIqd = 10020;  // 4,960 / 25,000 = 19.84 → 19.8
    EXPECT_DOUBLE_EQ(line.expectedMarginPercent().value(), 19.8);

    // With no price and no pack, the price, revenue, margin and unit names are all absent, so
    // callers have to test for a value before using them.
    PurchaseDraftLine unpriced = draftLine(1, 100, std::nullopt, PackLevel::strip);
    EXPECT_FALSE(unpriced.effectivePriceIqd());
    EXPECT_FALSE(unpriced.expectedRevenueIqd());
    EXPECT_FALSE(unpriced.expectedMarginPercent());
    EXPECT_FALSE(unpriced.unitName());
    EXPECT_FALSE(unpriced.looseUnitName());
}

// One change of level: the line before it, the target level, and the figures wanted after it. Cost
// and suggested price are per unit of the level they stand beside.
struct LevelCase {
    // Becomes the test's suffix, so it has to be unique and made only of letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    PackLevel from;
    std::int64_t qty;
    std::int64_t bonus;
    std::int64_t cost;
    std::optional<std::int64_t> suggested;
    PackLevel to;
    std::int64_t wantQty;
    std::int64_t wantBonus;
    std::int64_t wantCost;
    std::optional<std::int64_t> wantSuggested;
};

class PurchaseLineLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(PurchaseLineLevelTest, ReExpressesTheLine) {
    const LevelCase& c = GetParam();
    PurchaseDraftLine line = draftLine(c.qty, c.cost, kTenByTen, c.from);
    line.bonusQty = c.bonus;
    line.suggestedPriceIqd = c.suggested;
    const PurchaseDraftLine out = line.inLevel(c.to);
    EXPECT_EQ(out.level, c.to);
    EXPECT_EQ(out.qty, c.wantQty);
    EXPECT_EQ(out.bonusQty, c.wantBonus);
    EXPECT_EQ(out.unitCostIqd, c.wantCost);
    EXPECT_EQ(out.suggestedPriceIqd, c.wantSuggested);
}

// Ten strips make a box. Going up, 15 strips are 1.5 boxes and round to 2; 3 strips round to 0 but
// the bought quantity is held at 1, while 4 free strips may become 0. Going down, quantities
// multiply by ten and the cost is rounded: 10,005 / 10 = 1,000.5 gives 1,001. A suggested strip
// price goes up to a multiple of 250, so 12,100 / 10 = 1,210 becomes 1,250, and 0 stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseLineLevelTest,
    ::testing::Values(LevelCase{"three_strips_make_at_least_a_box", PackLevel::strip, 3, 4, 1000,
                                std::nullopt, PackLevel::box, 1, 0, 10000, std::nullopt},
                      LevelCase{"fifteen_strips_round_to_two_boxes", PackLevel::strip, 15, 0, 1000,
                                1300, PackLevel::box, 2, 0, 10000, 13000},
                      LevelCase{"three_boxes_are_thirty_strips", PackLevel::box, 3, 1, 10005, 9999,
                                PackLevel::strip, 30, 10, 1001, 1000},
                      LevelCase{"a_box_price_over_ten_strips_rounds_up_to_250", PackLevel::box, 1,
                                0, 12000, 12100, PackLevel::strip, 10, 0, 1200, 1250},
                      LevelCase{"a_price_below_one_becomes_zero", PackLevel::box, 1, 0, 12000, 0,
                                PackLevel::strip, 10, 0, 1200, 0},
                      LevelCase{"the_same_level_changes_nothing", PackLevel::box, 2, 0, 500,
                                std::nullopt, PackLevel::box, 2, 0, 500, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PurchaseDraftLineTest, LevelChangesThatDoNothing) {
    const PurchaseDraftLine line = draftLine(2, 500, kTenByTen, PackLevel::box);
    // The piece is not a level a line can be moved to here, so the line comes back unchanged.
    EXPECT_EQ(line.inLevel(PackLevel::piece), line);
    EXPECT_EQ(line.inLevel(PackLevel::box), line);
    // A box of one strip offers no box level.
    const PurchaseDraftLine single =
        draftLine(2, 500, PackConfig(DosageForm::tablet, 1, 10), PackLevel::strip);
    EXPECT_EQ(single.inLevel(PackLevel::box), single);
    // Without a pack there is no factor between the levels, so the request is ignored.
    const PurchaseDraftLine plain = draftLine(2, 500, std::nullopt, PackLevel::strip);
    EXPECT_EQ(plain.inLevel(PackLevel::box), plain);
}

// A discount is an amount for the whole line, so it is carried over as it is and not multiplied or
// divided like the unit cost.
TEST(PurchaseDraftLineTest, LevelChangeCapsTheDiscountAndFoldsLoosePiecesIntoOnePieceStrips) {
    PurchaseDraftLine line = draftLine(15, 1000, kTenByTen, PackLevel::strip);
    line.discountIqd = 14000;
    // 2 boxes of 10,000: the discount stays at 14,000 (below 20,000).
    EXPECT_EQ(line.inLevel(PackLevel::box).discountIqd, 14000);
    line.qty = 3;
    line.discountIqd = 2500;
    // 1 box at 10,000 holds the 2,500.
    EXPECT_EQ(line.inLevel(PackLevel::box).discountIqd, 2500);
    // One box at 10,000 becomes 10 strips at 1,000; the line is still worth 10,000 and has room
    // for the 9,000.
    PurchaseDraftLine boxes = draftLine(1, 10000, kTenByTen, PackLevel::box);
    boxes.discountIqd = 9000;
    const auto strips = boxes.inLevel(PackLevel::strip);
    EXPECT_EQ(strips.qty, 10);
    EXPECT_EQ(strips.discountIqd, 9000);

    // Strips of one piece: loose pieces join the quantity.
    PurchaseDraftLine ones = draftLine(1, 5000, PackConfig(DosageForm::tablet, 5, 1));
    // A loose piece is itself a strip here: 1 box gives 5 strips, and 3 loose pieces make 8. The
    // loose count must go to 0 or those pieces would be counted twice. The cost is 5,000 / 5 =
    // 1,000.
    ones.loosePieces = 3;
    const auto folded = ones.inLevel(PackLevel::strip);
    EXPECT_EQ(folded.qty, 8);
    EXPECT_EQ(folded.loosePieces, 0);
    EXPECT_EQ(folded.unitCostIqd, 1000);
}

// Fields left unset in the changes keep their value. The scanned and entered flags follow from
// which field was changed.
TEST(PurchaseDraftLineTest, CopyWithKeepsTheRulesOfItsFlags) {
    PurchaseDraftLine line = draftLine(1, 100);
    line.scanned = true;
    line.suggestedPriceIqd = 900;
    line.repId = QStringLiteral("r1");
    line.promisedBonusQty = 3;
    line.promisedExpectedBy = QDate(2027, 1, 2);
    line.settlesCommitmentId = QStringLiteral("c1");

    PurchaseLineChanges qty;
    qty.qty = 4;
    const auto qtyOnly = line.copyWith(qty);
    EXPECT_EQ(qtyOnly.qty, 4);
    EXPECT_TRUE(qtyOnly.scanned);
    EXPECT_FALSE(qtyOnly.expiryEntered);

    // Entering an expiry marks it as entered and ends the line's scanned state; changing the lot
    // below ends it too. A change of quantity does neither.
    PurchaseLineChanges expiry;
    expiry.expiryDate = QDate(2028, 5, 1);
    const auto dated = line.copyWith(expiry);
    EXPECT_TRUE(dated.expiryEntered);
    EXPECT_FALSE(dated.scanned);
    PurchaseLineChanges batch;
    batch.batchNumber = QStringLiteral("X");
    EXPECT_FALSE(line.copyWith(batch).scanned);

    // Values and clear flags are given together on purpose: for the representative and the
    // suggested price, the flag wins.
    PurchaseLineChanges clear;
    clear.repId = QStringLiteral("r2");
    clear.suggestedPriceIqd = 5;
    clear.clearPromise = true;
    clear.clearRep = true;
    clear.clearSettles = true;
    clear.clearSuggestedPrice = true;
    const auto cleared = line.copyWith(clear);
    EXPECT_FALSE(cleared.repId);
    EXPECT_FALSE(cleared.suggestedPriceIqd);
    EXPECT_FALSE(cleared.settlesCommitmentId);
    // Clearing the promise resets both its parts, the quantity and the expected date.
    EXPECT_EQ(cleared.promisedBonusQty, 0);
    EXPECT_FALSE(cleared.promisedExpectedBy);
    EXPECT_EQ(cleared.productId, line.productId);
}

TEST(PurchaseDraftLineTest, FiguresOfHugeLinesStayAtTheBoundInsteadOfWrapping) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Three times half the largest value does not fit in 64 bits. The line value has to stop at
    // the maximum, since a wrapped product could turn negative and spoil every total built on it.
    PurchaseDraftLine line = draftLine(max / 2, 3);
    EXPECT_EQ(line.lineValueIqd(), max);
    EXPECT_GT(line.dilutedUnitCostIqd(), 0);
}

TEST(BatchKeyTest, BlanksAndTheDayOfTheExpiryDoNotCount) {
    PurchaseDraft draft;
    PurchaseDraftLine a = draftLine(1, 100);
    a.batchNumber = QStringLiteral("  AB12 ");
    a.expiryDate = QDate(2027, 3, 5);
    PurchaseDraftLine b = draftLine(2, 100);
    b.expiryDate = QDate(2027, 3, 28);
    PurchaseDraftLine other = draftLine(1, 100);
    other.expiryDate = QDate(2027, 4, 1);
    // Three of these lines share one key, yet it must be reported once, not once per repeat.
    draft.lines = {a, b, other, b};
    EXPECT_EQ(a.batchKey(), b.batchKey());
    // Equal keys must hash alike, or lookups in QHash and QSet would miss them.
    EXPECT_EQ(qHash(a.batchKey()), qHash(b.batchKey()));
    EXPECT_NE(a.batchKey(), other.batchKey());
    EXPECT_EQ(a.batchKey().toString(), QStringLiteral("P1/AB12/2027-03"));
    // Nor does the case: a lot scanned in small letters is the same lot.
    PurchaseDraftLine small = a;
    small.batchNumber = QStringLiteral("ab12");
    EXPECT_EQ(small.batchKey(), a.batchKey());
    // The key holds the first day of the month, which is why the 5th and the 28th compare equal.
    EXPECT_EQ(a.batchKey().expiry, QDate(2027, 3, 1));
    ASSERT_EQ(draft.duplicateBatchKeys().size(), 1);
    EXPECT_EQ(draft.duplicateBatchKeys().first(), a.batchKey());

    PurchaseDraft single;
    single.lines = {a, other};
    EXPECT_TRUE(single.duplicateBatchKeys().isEmpty());
    // Marks the draft as a further part of the same supplier document and leaves its lines alone.
    EXPECT_TRUE(single.continuingSupplierDoc().continuesSupplierDoc);
    EXPECT_EQ(single.continuingSupplierDoc().lines, single.lines);
}

// Both labels fall back to the bare number when the total is 1. The first names one part among
// several, the second only says how many there are.
TEST(SupplierDocLabelTest, PartsShowOnlyWhenThereAreSeveral) {
    EXPECT_EQ(supplierDocPartLabel(QStringLiteral("A-77"), 2, 3),
              QStringLiteral("A-77 — الجزء 2 من 3"));
    EXPECT_EQ(supplierDocPartLabel(QStringLiteral("A-77"), 1, 1), QStringLiteral("A-77"));
    EXPECT_EQ(supplierDocLabel(QStringLiteral("A-77"), 3), QStringLiteral("A-77 (3 أجزاء)"));
    EXPECT_EQ(supplierDocLabel(QStringLiteral("A-77"), 1), QStringLiteral("A-77"));
    EXPECT_EQ(purchase_settlement::toString(PurchaseSettlement::credit),
              QStringLiteral("PurchaseSettlement.credit"));
}

}  // namespace
}  // namespace velora
