// What the pack-correction sheet derives from the typed pack: the new pack,
// each holding's proposal and new count, the spread costs and the price note.

#include "features/products/application/pack_correction_view.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

namespace view = pack_correction_view;

// The counts are strips per box and pieces per strip, in that order. Without a box argument the
// product has no box price of its own.
PackProduct productOf(std::int64_t strips, std::int64_t pieces, std::int64_t stripPrice,
                      std::optional<std::int64_t> box = std::nullopt,
                      DosageForm form = DosageForm::tablet) {
    PackProduct p;
    p.dosageForm = form;
    p.pack = PackConfig(form, strips, pieces);
    p.stripPriceIqd = stripPrice;
    p.boxPriceIqd = box;
    return p;
}

// Quantities are in pieces and the cost is per piece. The warehouse and batch together identify a
// holding, so the same batch can appear under two warehouses.
PackHolding holding(const char* batch, std::int64_t qty, std::int64_t cost = 0,
                    const char* warehouse = "w1") {
    PackHolding h;
    h.warehouseId = QString::fromLatin1(warehouse);
    h.batchId = QString::fromLatin1(batch);
    h.oldQty = qty;
    h.unitCostIqd = cost;
    return h;
}

TEST(PackCorrectionView, TheTypedPackFollowsTheCountsAndTheirProblem) {
    const PackProduct strips = productOf(3, 10, 3000);
    const PackProduct bottles = productOf(1, 1, 3000, std::nullopt, DosageForm::bottle);
    // A bottle is not sold by strip, so its cases below leave the pieces field empty and depend on
    // the count alone.
    ASSERT_FALSE(bottles.pack.sellsByStrip());
    // The typed pieces are per box, while the expected pack holds pieces per strip: 3 and 30 give
    // 3 × 10. An empty field or a 1 means strips that are not divided further. A count of zero
    // gives no pack and also no problem text, unlike 3 and 20, which do not divide.
    const struct {
        const PackProduct* product;
        const char* count;
        const char* pieces;
        std::optional<std::pair<int, int>> pack;  // strips, pieces per strip
        const char* problem;
    } cases[] = {
        {&strips, "3", "20", std::nullopt, "لا ينقسم على عدد الأشرطة (3)"},
        {&strips, "3", "30", std::pair{3, 10}, nullptr},
        {&strips, "3", "1", std::pair{3, 1}, nullptr},
        {&strips, "3", "", std::pair{3, 1}, nullptr},
        {&strips, "0", "30", std::nullopt, nullptr},
        {&bottles, "6", "", std::pair{6, 1}, nullptr},
        {&bottles, "", "", std::nullopt, nullptr},
        {&bottles, "0", "", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + "/" + c.pieces);
        const auto pack = view::typedPack(*c.product, QString::fromLatin1(c.count),
                                          QString::fromLatin1(c.pieces));
        // Asserted so that the expected pack can be read inside the branch: both sides are present
        // or both are absent.
        ASSERT_EQ(pack.has_value(), c.pack.has_value());
        if (pack) {
            EXPECT_EQ(pack->stripsPerBox(), c.pack->first);
            EXPECT_EQ(pack->piecesPerStrip(), c.pack->second);
        }
        const auto problem = view::countsProblem(c.product->pack, QString::fromLatin1(c.count),
                                                 QString::fromLatin1(c.pieces));
        // No problem and an expected null both become an empty string, so one comparison serves
        // every row.
        EXPECT_EQ(problem.value_or(QString()),
                  c.problem ? QString::fromUtf8(c.problem) : QString());
    }
    EXPECT_TRUE(view::sameAsNow(PackConfig(DosageForm::tablet, 3, 10), strips.pack));
    // 2 × 15 holds 30 pieces like 3 × 10 but is still a different pack: the two counts are
    // compared, not their product.
    EXPECT_FALSE(view::sameAsNow(PackConfig(DosageForm::tablet, 2, 15), strips.pack));
    EXPECT_FALSE(view::sameAsNow(std::nullopt, strips.pack));
}

TEST(PackCorrectionView, AHoldingKeepsItsShelfAndItsLoosePieces) {
    // 25 pieces of 1 × 10 (2 strips, 5 loose) corrected to 3 × 10.
    const PackConfig current(DosageForm::tablet, 1, 10);
    // Each old strip of 10 becomes a full box of three strips, so the 2 old strips propose 2 × 3 =
    // 6 and the 5 loose pieces are left over.
    const PackConfig next(DosageForm::tablet, 3, 10);
    const PackHolding h = holding("b1", 25);
    EXPECT_EQ(view::proposedText(h, current, next), QStringLiteral("6"));
    EXPECT_EQ(view::loosePieces(h, current, next), 5);
    // 6 × 10 + 5 = 65. The loose pieces are added to whatever is typed, so the empty text on the
    // next line counts as no strips and leaves 5.
    EXPECT_EQ(view::newCount(QStringLiteral("6"), h, current, next), 65);
    EXPECT_EQ(view::newCount(QString(), h, current, next), 5);
    // 20 pieces are exactly two old strips, so nothing is loose and typing 0 really means 0.
    EXPECT_EQ(view::newCount(QStringLiteral("0"), holding("b2", 20), current, next), 0);
    EXPECT_EQ(view::oldContainers(25, current), QStringLiteral("2 علبة + 5 حبة"));
    // Taken apart from the largest unit down: 47 = 30 + 10 + 7. Units with a zero count are left
    // out, as the line above shows.
    EXPECT_EQ(view::oldContainers(47, PackConfig(DosageForm::tablet, 3, 10)),
              QStringLiteral("1 علبة + 1 شريط + 7 حبة"));
    EXPECT_EQ(view::oldContainers(0, current), QStringLiteral("0"));
    EXPECT_EQ(view::oldPieces(25, current), QStringLiteral("25 حبة"));
}

TEST(PackCorrectionView, CostsSpreadPerBatchRoundedHalfUp) {
    const QList<PackHolding> holdings{holding("b1", 20, 500), holding("b2", 10, 800)};
    // The first batch cost 20 × 500 = 10,000 in total. Over 40 pieces that is 250, over 30 it is
    // 333.3 and becomes 333, over 24 it is 416.7 and becomes 417. A new count of 0 leaves nothing
    // to divide by and keeps the old 500.
    const struct {
        std::int64_t newCount;
        std::int64_t cost;
    } cases[] = {{40, 250}, {30, 333}, {24, 417}, {20, 500}, {0, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newCount);
        // New counts are keyed by warehouse and batch, while the resulting costs are keyed by
        // batch alone.
        const auto costs = view::newCosts(holdings, {{QStringLiteral("w1/b1"), c.newCount}});
        EXPECT_EQ(costs.value(QStringLiteral("b1")), c.cost);
        EXPECT_EQ(costs.value(QStringLiteral("b2")), 800);  // not restated
    }
    // One batch in two warehouses is one total.
    const auto split =
        view::newCosts({holding("b1", 10, 500, "w1"), holding("b1", 10, 500, "w2")},
                       {{QStringLiteral("w1/b1"), 20}, {QStringLiteral("w2/b1"), 20}});
    // Both warehouses together held 20 pieces worth 10,000 and now hold 40, so the single cost of
    // the batch is 250.
    EXPECT_EQ(split.value(QStringLiteral("b1")), 250);
}

TEST(PackCorrectionView, PacksAreDescribedAndPricesNoted) {
    // A count of one is not worth naming: 1 × 10 reads as a box of pieces, 3 × 1 as a box of
    // strips, and 1 × 1 as neither.
    const struct {
        PackConfig pack;
        const char* text;
    } packs[] = {
        {PackConfig(DosageForm::tablet, 3, 10), "علبة = 3 شريط × 10 حبة"},
        {PackConfig(DosageForm::tablet, 1, 1), "بلا علبة ولا أشرطة"},
        {PackConfig(DosageForm::tablet, 1, 10), "علبة = 10 حبة"},
        {PackConfig(DosageForm::tablet, 3, 1), "علبة = 3 شريط"},
    };
    for (const auto& c : packs)
        EXPECT_EQ(view::describe(c.pack), QString::fromUtf8(c.text));

    // 1 × 10 at 5,000 to 3 × 10: the strip shares the old box.
    const PackProduct product = productOf(1, 10, 5000);
    const PackConfig next(DosageForm::tablet, 3, 10);
    // 5,000 over three strips is about 1,667, which becomes 1,750 a strip. The box takes over the
    // former 5,000, having had no price before.
    const auto prices = pricesAfterPack(std::nullopt, product.pack, std::nullopt, 5000, next);
    EXPECT_EQ(view::priceNote(product, next, prices),
              (QStringList{QStringLiteral("سعر الشريط: 1,750 د.ع بدل 5,000 د.ع"),
                           QStringLiteral("سعر العلبة: 5,000 د.ع بدل بلا سعر"),
                           QStringLiteral("تُعدَّل من النموذج بعد التصحيح إن أردت غيرها.")}));
    // Only the pieces per strip change: no shown price changes, no note.
    const PackProduct boxed = productOf(3, 10, 3000, 9000);
    // A box goes from 30 to 36 pieces, but it still has three strips, so the strip stays at 3,000
    // and the box at 9,000.
    const PackConfig finer(DosageForm::tablet, 3, 12);
    EXPECT_TRUE(
        view::priceNote(boxed, finer, pricesAfterPack(9000, boxed.pack, std::nullopt, 3000, finer))
            .isEmpty());
    // Both chips start from the box: 3 strips, and 3 × 10 = 30 pieces.
    EXPECT_EQ(view::unitChips(next),
              (QList<view::UnitChip>{{QStringLiteral("علبة"), 3, QStringLiteral("شريط")},
                                     {QStringLiteral("علبة"), 30, QStringLiteral("حبة")}}));
}

}  // namespace
}  // namespace velora
