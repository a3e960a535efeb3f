// The kit model: merging lines, count phrases, resolving against the
// catalogue and the outcome of an addition.

#include "domain/catalogue/kit.h"

#include "domain/common/bidi_text.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Builds small kits and catalogues and checks what a kit becomes when it is added to a sale. Lines
// are merged and their quantities kept in range, then ResolvedKit::resolve joins a Kit with
// catalogue items by product id. From that result come the price, the gone and out-of-stock lines,
// the summary, the search match and a KitAddition with its message. The itemOf helper supplies
// catalogue items with a stock level already worked out from the quantity on hand.
CatalogueItem itemOf(const QString& id, const QString& name, std::int64_t price,
                     std::int64_t onHand = 10) {
    CatalogueItem item;
    item.id = id;
    item.name = name;
    item.defaultPriceIqd = price;
    item.qtyOnHand = onHand;
    // The level is stored, not recomputed later, so a test that changes stock must set stockLevel
    // itself. With 0 on hand the item counts as out of stock.
    item.stockLevel = stock_level::of(onHand, 0);
    return item;
}

TEST(KitLines, MergeSumsOneProductAndKeepsFirstPositions) {
    const QList<KitLineInput> merged =
        mergeKitLines({{"A", 2}, {"B", 1}, {"A", 3}, {"C", 0}, {"D", -1}});
    // A sums to 2 + 3 = 5 and keeps its place before B. Lines with zero or negative quantities
    // disappear.
    EXPECT_EQ(merged, (QList<KitLineInput>{{"A", 5}, {"B", 1}}));
    EXPECT_TRUE(mergeKitLines({{"A", 0}}).isEmpty());
}

TEST(KitLines, TapsAndStepperKeepToTheCapAndPlusNeverLowers) {
    struct Case {
        std::int64_t qty, tap, up, down;
    };
    // The range is 1 to 9999: minus stays at 1, and plus or a tap stays at 9999.
    const Case cases[] = {
        {1, 2, 2, 1},
        {2, 3, 3, 1},
        {9998, 9999, 9999, 9997},
        {9999, 9999, 9999, 9998},
        // A stored quantity above the cap: plus and a tap leave it, minus
        // brings it into range.
        {12000, 12000, 12000, 9999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kitQtyAfterTap(c.qty), c.tap) << c.qty;
        EXPECT_EQ(kitQtyStepUp(c.qty), c.up) << c.qty;
        EXPECT_EQ(kitQtyStepDown(c.qty), c.down) << c.qty;
    }
}

TEST(KitCounts, ArabicPhrases) {
    struct Case {
        std::int64_t n;
        const char* kits;
        const char* items;
    };
    // One and two are whole words without a digit, 3 to 10 take the plural noun, and 11 and 250
    // take the singular form. Zero and negative numbers use the plural as well.
    const Case cases[] = {
        {1, "مجموعة واحدة", "صنف واحد"}, {2, "مجموعتان", "صنفان"},
        {3, "3 مجموعات", "3 أصناف"},     {10, "10 مجموعات", "10 أصناف"},
        {11, "11 مجموعة", "11 صنفاً"},    {250, "250 مجموعة", "250 صنفاً"},
        {0, "0 مجموعات", "0 أصناف"},     {-2, "-2 مجموعات", "-2 أصناف"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kitCountAr(c.n), QString::fromUtf8(c.kits)) << c.n;
        EXPECT_EQ(itemCountAr(c.n), QString::fromUtf8(c.items)) << c.n;
    }
}

// Covers the three line states: a is in stock, b has none on hand, and c has neither a catalogue
// entry nor a stored name. GoogleTest builds a new fixture for each test, so changes to kit or
// catalogue do not carry over.
class ResolvedKitTest : public ::testing::Test {
protected:
    Kit kit{.id = "k1",
            .name = QStringLiteral("مجموعة الوريد"),
            .note = std::nullopt,
            .isActive = true,
            .lines = {{"a", 2, QStringLiteral("Ceftriaxone")},
                      {"b", 1, QStringLiteral("Drip")},
                      {"c", 3, std::nullopt}}};
    QHash<QString, CatalogueItem> catalogue{
        {"a", itemOf("a", QStringLiteral("Ceftriaxone 1g"), 1500)},
        {"b", itemOf("b", QStringLiteral("Drip set"), 750, 0)}};
};

TEST_F(ResolvedKitTest, GoneAndOutOfStockLinesAndTheSkippedMessage) {
    const ResolvedKit resolved = ResolvedKit::resolve(kit, catalogue);
    // The out-of-stock line b still counts towards the price, and the gone line c adds nothing:
    // 3000 + 750 = 3750.
    EXPECT_EQ(resolved.priceIqd(), 2 * 1500 + 750);
    ASSERT_EQ(resolved.gone().size(), 1);
    EXPECT_EQ(resolved.gone()[0].name(), QStringLiteral("مادة غير معروفة"));
    ASSERT_EQ(resolved.outOfStock().size(), 1);
    EXPECT_EQ(resolved.outOfStock()[0].line.productId, "b");

    const KitAddition addition = resolved.addition();
    // Being out of stock does not keep a line from being added; only the gone line is skipped.
    EXPECT_EQ(addition.added().size(), 2);
    EXPECT_TRUE(addition.isWarning());
    // The skipped product takes over the message: b is out of stock too but is not mentioned.
    EXPECT_EQ(addition.message(), QStringLiteral("أُضيف صنفان — تم تخطي \"") +
                                      isolate(QStringLiteral("مادة غير معروفة")) +
                                      QStringLiteral("\" لأنها لم تعد في المواد"));
    EXPECT_EQ(resolved.summary(),
              joinIsolated({QStringLiteral("Ceftriaxone 1g ×2"), QStringLiteral("Drip set ×1"),
                            QStringLiteral("مادة غير معروفة ×3")}));
}

TEST_F(ResolvedKitTest, MessagesWithoutSkippedLines) {
    // With c removed nothing is skipped, so the out-of-stock notice can show.
    kit.lines.removeLast();
    const KitAddition warn = ResolvedKit::resolve(kit, catalogue).addition();
    EXPECT_EQ(warn.message(), QStringLiteral("أُضيفت مجموعة الوريد — ") +
                                  isolate(QStringLiteral("Drip set")) +
                                  QStringLiteral(" غير متوفر"));
    // The warning follows stockLevel, not the quantity, which is still 0 here.
    catalogue["b"].stockLevel = StockLevel::high;
    const KitAddition fine = ResolvedKit::resolve(kit, catalogue).addition();
    EXPECT_FALSE(fine.isWarning());
    EXPECT_EQ(fine.message(), QStringLiteral("أُضيفت مجموعة الوريد — صنفان"));
    // Each addition is a new value, also of the same kit.
    EXPECT_FALSE(fine == ResolvedKit::resolve(kit, catalogue).addition());
}

TEST_F(ResolvedKitTest, AnEmptyCatalogueSkipsEverything) {
    const KitAddition addition = ResolvedKit::resolve(kit, {}).addition();
    EXPECT_TRUE(addition.added().isEmpty());
    // Only the start is compared, because the names of the skipped lines follow.
    EXPECT_TRUE(addition.message().startsWith(QStringLiteral("أُضيف 0 أصناف — تم تخطي \"")));
    EXPECT_EQ(ResolvedKit::resolve(kit, {}).priceIqd(), 0);
    const ResolvedKit empty = ResolvedKit::resolve(
        Kit{.id = "e", .name = "x", .note = std::nullopt, .isActive = true, .lines = {}},
        catalogue);
    EXPECT_EQ(empty.priceIqd(), 0);
    EXPECT_EQ(empty.summary(), QString());
}

TEST_F(ResolvedKitTest, PriceIsAtTheLevelTheCartAddsIt) {
    // Not sold by the strip (a bottle): the cart adds a box, so the kit shows
    // the box price, not the strip price.
    CatalogueItem vials = itemOf("v", QStringLiteral("Vials"), 1000);
    vials.dosageForm = DosageForm::vial;
    vials.unitsPerPack = 5;
    vials.unitsPerStrip = 1;
    vials.boxPriceIqd = 4500;
    // Guards the premise of the price check: 5 units in strips of 1 make a box of 5 strips, and a
    // vial then sells by the box. Two boxes cost 2 × 4500 = 9000, where strips would give 2000.
    ASSERT_EQ(vials.pack().defaultSaleLevel(), PackLevel::box);
    const Kit one{.id = "k",
                  .name = "k",
                  .note = std::nullopt,
                  .isActive = true,
                  .lines = {{"v", 2, std::nullopt}}};
    EXPECT_EQ(ResolvedKit::resolve(one, {{"v", vials}}).priceIqd(), 9000);
}

TEST_F(ResolvedKitTest, MatchesByKitNameOrLineName) {
    const ResolvedKit resolved = ResolvedKit::resolve(kit, catalogue);
    // An empty search matches. Otherwise part of a name is enough, without regard to case, and the
    // placeholder name of a gone line can be found too.
    EXPECT_TRUE(resolved.matches(""));
    EXPECT_TRUE(resolved.matches(QStringLiteral("الوريد")));
    EXPECT_TRUE(resolved.matches("drip"));
    EXPECT_TRUE(resolved.matches(QStringLiteral("غير معروفة")));
    EXPECT_FALSE(resolved.matches("syringe"));
}

}  // namespace
}  // namespace velora
