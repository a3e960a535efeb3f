// The number pad's typing, display, price hints and what confirming does to
// the line, as tables of cases without widgets.

#include "features/sell/application/number_pad_view.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Follows the number pad from key to cart: press() folds a key or a paste into the typed text,
// of() turns the line, its cost and that text into what is displayed, and commitOf() turns the
// same sources and input into the change asked of the cart. The helper here builds the line that
// most cases start from, with unit and strip price equal. Nothing is kept between calls, so the
// typed text has to be passed back in each time.
CartLine padLine(std::int64_t qty, std::int64_t price, std::int64_t discount = 0) {
    CartLine line;
    line.productId = QStringLiteral("p");
    line.productName = QStringLiteral("Panadol 500 mg");
    line.qty = qty;
    line.unitPriceIqd = price;
    line.stripPriceIqd = price;
    line.discountIqd = discount;
    return line;
}

TEST(NumberPadPress, KeysEditTheTypedText) {
    struct Case {
        const char* typed;
        const char* key;
        const char* after;
    };
    // A lone 0 is replaced by the next digit, not extended, so no number starts with a spare zero.
    // At nine digits a further digit is ignored, and an unknown key such as x leaves the text as
    // it was.
    const Case cases[] = {
        {"", "0", "0"},
        {"0", "5", "5"},
        {"0", "0", "0"},
        {"10", "0", "100"},
        {"12", "del", "1"},
        {"", "del", ""},
        {"12", "clr", ""},
        {"12", "x", "12"},
        {"123456789", "1", "123456789"},
        // Arabic-Indic and Persian digits, typed or pasted with their
        // grouping marks; a paste with anything else changes nothing.
        {"1", "٥", "15"},
        {"", "۷", "7"},
        {"12", "12", "1212"},
        {"", "١٬٢٠٠", "1200"},
        {"", " 3,500 ", "3500"},
        {"4", "12a", "4"},
        {"", "٫", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(number_pad_view::press(QString::fromUtf8(c.typed), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.after))
            << c.typed << " + " << c.key;
}

TEST(NumberPadPress, TenDigitsKeepTheFirstNine) {
    QString typed;
    // Each result is fed into the next press, so the tenth key, 7, meets a full text and is
    // dropped.
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "7"})
        typed = number_pad_view::press(typed, QString::fromLatin1(d));
    EXPECT_EQ(typed, QStringLiteral("123456789"));
    NumberPadSources sources{padLine(1, 1000), std::nullopt};
    EXPECT_EQ(number_pad_view::of(sources, {PadMode::qty, typed}).display,
              QStringLiteral("123,456,789"));
}

// The display before and after typing, and what confirming asks of the cart.
TEST(NumberPadView, DisplayAndCommitByMode) {
    using K = PadCommit::Kind;
    struct Case {
        const char* name;
        CartLine line;
        PadMode mode;
        const char* typed;
        const char* display;
        PadCommit commit;
    };
    // With nothing typed the pad shows the line's present figure and the commit stays at its
    // default. A typed price becomes a discount on the whole line: (4,000 − 3,500) × 2 = 1,000.
    // Going the other way, the net unit price is (2 × 4,000 − 1,000) / 2 = 3,500, and (3 × 1,000 −
    // 500) / 3 is cut down to 833. A price at or above the list price asks for a discount of 0,
    // which clears an earlier one.
    const Case cases[] = {
        {"qty shown until typed", padLine(3, 1000), PadMode::qty, "", "3", {}},
        {"qty typed", padLine(3, 1000), PadMode::qty, "12", "12", {K::setQty, 12}},
        {"qty 0 becomes 1", padLine(3, 1000), PadMode::qty, "0", "0", {K::setQty, 1}},
        {"list price shown", padLine(2, 4000), PadMode::price, "", "4,000", {}},
        {"lower price is a discount",
         padLine(2, 4000),
         PadMode::price,
         "3500",
         "3,500",
         {K::setLineDiscount, 1000}},
        {"net unit price shown", padLine(2, 4000, 1000), PadMode::price, "", "3,500", {}},
        {"price above list drops the discount",
         padLine(2, 4000, 1000),
         PadMode::price,
         "4500",
         "4,500",
         {K::setLineDiscount, 0}},
        {"price equal to list drops the discount",
         padLine(2, 4000, 1000),
         PadMode::price,
         "4000",
         "4,000",
         {K::setLineDiscount, 0}},
        {"uneven net truncates", padLine(3, 1000, 500), PadMode::price, "", "833", {}},
        {"price 0 discounts the whole line",
         padLine(3, 1000),
         PadMode::price,
         "0",
         "0",
         {K::setLineDiscount, 3000}},
    };
    for (const Case& c : cases) {
        const NumberPadSources sources{c.line, std::nullopt};
        const NumberPadInput input{c.mode, QString::fromLatin1(c.typed)};
        const NumberPadView v = number_pad_view::of(sources, input);
        EXPECT_TRUE(v.hasLine) << c.name;
        EXPECT_EQ(v.display, QString::fromLatin1(c.display)) << c.name;
        EXPECT_EQ(v.title, QStringLiteral("Panadol 500 mg")) << c.name;
        EXPECT_EQ(number_pad_view::commitOf(sources, input), c.commit) << c.name;
    }
}

TEST(NumberPadView, AGoneLineShowsAndChangesNothing) {
    // A cost and a typed price are both given, so only the missing line can account for the empty
    // commit.
    const NumberPadSources sources{std::nullopt, 500};
    const NumberPadInput input{PadMode::price, QStringLiteral("300")};
    EXPECT_FALSE(number_pad_view::of(sources, input).hasLine);
    EXPECT_EQ(number_pad_view::commitOf(sources, input), PadCommit{});
}

TEST(NumberPadView, PriceHintsFollowTheTypedPriceAndTheCost) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> cost;
        const char* typed;
        const char* profit;
        const char* percent;
        const char* lowest;
        bool danger;
    };
    // Profit is the typed price less the cost for one unit: 3,600 − 2,750 = 850, whatever the
    // quantity. The percentage is the cut from the list price of 4,000: 2,750 gives 31.25, shown
    // as 31, and 2,500 gives 37.5, shown as 38. A cut that rounds to 0, as 3,990 does, or a price
    // above list shows a dash. The lowest price is cost plus 1, so selling exactly at cost already
    // counts as danger.
    const Case cases[] = {
        {"at cost", 2750, "2750", "0", "31%", "2,751", true},
        {"below cost", 2750, "2500", "\u2212250", "38%", "2,751", true},
        {"above cost", 2750, "3600", "850", "10%", "2,751", false},
        {"above list", 2750, "4200", "1,450", "—", "2,751", false},
        {"just under one percent", 2750, "3990", "1,240", "—", "2,751", false},
        {"no allocation", std::nullopt, "3600", "—", "10%", "—", false},
    };
    for (const Case& c : cases) {
        const NumberPadView v = number_pad_view::of({padLine(2, 4000), c.cost},
                                                    {PadMode::price, QString::fromLatin1(c.typed)});
        // Stops the test on a wrong count, since the checks below index three hints.
        ASSERT_EQ(v.hints.size(), 3) << c.name;
        EXPECT_EQ(v.hints[0].value, QString::fromUtf8(c.profit)) << c.name;
        EXPECT_EQ(v.hints[1].value, QString::fromUtf8(c.percent)) << c.name;
        EXPECT_EQ(v.hints[2].value, QString::fromUtf8(c.lowest)) << c.name;
        EXPECT_EQ(v.hintsDanger, c.danger) << c.name;
    }
    // Hints belong to the price mode; in quantity mode there are none even with a known cost.
    EXPECT_TRUE(number_pad_view::of({padLine(2, 4000), 2750}, {PadMode::qty, {}}).hints.isEmpty());
}

TEST(NumberPadView, TheSubtitleNamesTheCostOnlyWhenKnown) {
    EXPECT_EQ(number_pad_view::of({padLine(2, 4000), 2750}, {}).subtitle,
              QStringLiteral("سعر الشراء 2,750 د.ع · سعر القائمة 4,000 د.ع"));
    EXPECT_EQ(number_pad_view::of({padLine(2, 4000), std::nullopt}, {}).subtitle,
              QStringLiteral("سعر القائمة 4,000 د.ع"));
}

TEST(NumberPadView, DiscountPercentRoundsHalvesAwayFromZero) {
    // (4,000 − 3,980) / 4,000 is exactly 0.5 % and goes up to 1. A list price of 0 gives 0 instead
    // of a division by zero.
    EXPECT_EQ(number_pad_view::discountPercent(3980, 4000), 1);  // 0.5
    EXPECT_EQ(number_pad_view::discountPercent(3600, 4000), 10);
    EXPECT_EQ(number_pad_view::discountPercent(100, 0), 0);
}

}  // namespace
}  // namespace velora
