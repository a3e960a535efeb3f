// The discount modal's figures without widgets: the chips a ceiling offers and
// what each is worth, the rounding of typed amounts, the cut and its warning,
// and what applying hands the cart.

#include "features/sell/application/discount_modal_view.h"
#include "cart_lines.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

CartState discountCart(QList<CartLine> lines, std::int64_t invoiceDiscount = 0) {
    CartState cart = freshCart(QStringLiteral("bill"));
    cart.lines = std::move(lines);
    cart.invoiceDiscountIqd = invoiceDiscount;
    return cart;
}

DiscountSources discountSources(CartState cart, int ceiling, bool canApprove = false) {
    DiscountSources s;
    s.cart = std::move(cart);
    s.ceilingPct = ceiling;
    s.canApprove = canApprove;
    return s;
}

DiscountInput invoiceTyped(std::int64_t amount) {
    DiscountInput in;
    in.mode = DiscountMode::invoice;
    in.invoiceDiscountIqd = amount;
    return in;
}

TEST(DiscountModalChips, PercentagesByCeiling) {
    const std::pair<int, QList<int>> cases[] = {
        {0, {}},
        {3, {2, 3}},
        {5, {2, 5}},
        {7, {2, 5, 7}},
        {15, {2, 5, 10, 15}},
        {19, {2, 5, 10, 15, 19}},
        {20, {2, 5, 10, 15, 20}},
        {25, {2, 5, 10, 15, 20}},
    };
    for (const auto& [ceiling, percents] : cases)
        EXPECT_EQ(discount_modal_view::chipPercents(ceiling), percents) << ceiling;
}

TEST(DiscountModalChips, EachLineIsRoundedOnItsOwnAndTheCeilingCaps) {
    const CartState cart =
        discountCart({sell_test::cartLine("a", 1, 3000), sell_test::cartLine("b", 1, 3000),
                      sell_test::cartLine("c", 1, 4000)});
    EXPECT_EQ(discount_modal_view::chipAmount(cart, 5, 10), 750);
    EXPECT_EQ(discount_modal_view::chipAmount(cart, 10, 10), 1000);
    // Ten percent is worth 1,000, but a ceiling of 7 % allows 700, floored to 500.
    EXPECT_EQ(discount_modal_view::chipAmount(cart, 10, 7), 500);

    const DiscountModalView v =
        discount_modal_view::of(discountSources(cart, 10), invoiceTyped(750));
    ASSERT_EQ(v.chips.size(), 3);
    EXPECT_EQ(v.chips[1].label, QStringLiteral("5%"));
    EXPECT_TRUE(v.chips[1].selected);
    EXPECT_FALSE(v.chips[2].selected);
}

TEST(DiscountModalRounding, TypedInvoiceAmountsCommitToTheStep) {
    struct Case {
        std::int64_t typed;
        int ceiling;
        std::int64_t subtotal;
        std::int64_t committed;
    };
    const Case cases[] = {
        {400, 5, 9000, 250},  // 500 would cross the 5 % ceiling that 400 is within
        {500, 5, 9000, 500},  // already above it: rounded as typed
        {125, 50, 9000, 250},     {124, 50, 9000, 0},
        {20000, 100, 9000, 9000},                       // limited to the subtotal
        {-300, 10, 9000, 0},      {400, 0, 9000, 500},  // no ceiling known: plain rounding
    };
    for (const Case& c : cases)
        EXPECT_EQ(discount_modal_view::roundInvoice(c.typed, c.ceiling, c.subtotal), c.committed)
            << c.typed << " at " << c.ceiling << "%";
}

TEST(DiscountModalView, TheWarningSaysWhetherTheSaleWillPost) {
    const CartState cart = discountCart({sell_test::cartLine("a", 3, 3000)});
    const DiscountModalView within =
        discount_modal_view::of(discountSources(cart, 5), invoiceTyped(400));
    EXPECT_EQ(within.cutText, QStringLiteral("\u2212250"));
    EXPECT_EQ(within.cutLabel, QStringLiteral("الخصم · 2.8%"));
    EXPECT_EQ(within.warning, std::nullopt);
    EXPECT_EQ(within.subtitle, QStringLiteral("سقف دورك 5% من 9,000 د.ع"));

    const DiscountModalView refused =
        discount_modal_view::of(discountSources(cart, 5), invoiceTyped(500));
    EXPECT_EQ(refused.warning,
              QStringLiteral("5.6% يتجاوز سقف دورك (5%). ولا تملك صلاحية تجاوز السقف — لن تُنشأ "
                             "الفاتورة بهذا الخصم."));
    EXPECT_EQ(refused.dueText, QStringLiteral("8,500"));
    const DiscountModalView approved =
        discount_modal_view::of(discountSources(cart, 5, true), invoiceTyped(500));
    EXPECT_EQ(approved.warning,
              QStringLiteral("5.6% يتجاوز سقف دورك (5%). يُثبَّت الخصم، وسيُبلَّغ المالك به عند "
                             "إنشاء الفاتورة."));

    // A ceiling not known yet (0): no chips, and any discount is above it.
    const DiscountModalView unknown =
        discount_modal_view::of(discountSources(cart, 0), invoiceTyped(250));
    EXPECT_TRUE(unknown.chips.isEmpty());
    EXPECT_TRUE(unknown.warning.has_value());
    EXPECT_EQ(discount_modal_view::of(discountSources(cart, 0), invoiceTyped(0)).cutLabel,
              QStringLiteral("الخصم"));
}

TEST(DiscountModalView, LineRowsShowTypedAmountsAndTheCutRoundsThem) {
    DiscountSources s = discountSources(
        discountCart({sell_test::cartLine("a", 2, 5000), sell_test::cartLine("small", 1, 200)}),
        100);
    s.unitCosts.insert(QStringLiteral("a"), 4500);
    DiscountInput in;
    in.mode = DiscountMode::line;
    in.lineDiscounts = {{QStringLiteral("a"), 1125}, {QStringLiteral("small"), 200}};
    const DiscountModalView v = discount_modal_view::of(s, in);
    ASSERT_EQ(v.rows.size(), 2);
    EXPECT_EQ(v.rows[0].figures, QStringLiteral("2 × 5,000 · شراء 4,500"));
    EXPECT_EQ(v.rows[0].shownDiscountIqd, 1125);
    EXPECT_EQ(v.rows[0].netText, QStringLiteral("8,875"));
    EXPECT_TRUE(v.rows[0].netDanger);  // below 2 × 4,500
    EXPECT_TRUE(v.rows[0].highlighted);
    EXPECT_EQ(v.rows[1].figures, QStringLiteral("1 × 200"));
    EXPECT_FALSE(v.rows[1].netDanger);  // no cost known
    // 1,125 rounds to 1,250; a gross of 200 cannot carry a discount.
    EXPECT_EQ(discount_modal_view::cutOf(s, in), 1250);
    const DiscountResult r = discount_modal_view::resultOf(s, in);
    EXPECT_EQ(r.lineDiscounts, (QHash<QString, std::int64_t>{{QStringLiteral("a"), 1250}}));
    EXPECT_EQ(r.invoiceDiscountIqd, 0);
}

TEST(DiscountModalView, TheModesAreExclusive) {
    const CartState cart = discountCart(
        {sell_test::cartLine("a", 2, 5000, 500), sell_test::cartLine("b", 1, 3000)}, 0);
    const DiscountInput start = DiscountInput::of(cart);
    EXPECT_EQ(start.mode, DiscountMode::line);
    EXPECT_EQ(start.lineDiscounts, (QHash<QString, std::int64_t>{{QStringLiteral("a"), 500}}));
    EXPECT_EQ(DiscountInput::of(discountCart({sell_test::cartLine("a", 2, 5000)}, 750)).mode,
              DiscountMode::invoice);
    EXPECT_EQ(DiscountInput::of(discountCart({sell_test::cartLine("a", 2, 5000)}, 750))
                  .invoiceDiscountIqd,
              750);

    // Applying the invoice mode leaves no line discount, and the other way round.
    DiscountInput in = start;
    in.mode = DiscountMode::invoice;
    in.invoiceDiscountIqd = 1000;
    const DiscountSources s = discountSources(cart, 100);
    const CartState invoiceApplied =
        cart_ops::setDiscounts(cart, discount_modal_view::resultOf(s, in).lineDiscounts,
                               discount_modal_view::resultOf(s, in).invoiceDiscountIqd);
    EXPECT_EQ(invoiceApplied.lines[0].discountIqd, 0);
    EXPECT_EQ(invoiceApplied.invoiceDiscountIqd, 1000);
    in.mode = DiscountMode::line;
    const DiscountResult lineResult = discount_modal_view::resultOf(s, in);
    const CartState lineApplied = cart_ops::setDiscounts(invoiceApplied, lineResult.lineDiscounts,
                                                         lineResult.invoiceDiscountIqd);
    EXPECT_EQ(lineApplied.lines[0].discountIqd, 500);
    EXPECT_EQ(lineApplied.invoiceDiscountIqd, 0);
}

// The dialog works on the bill as it was when it opened. A line added while
// it is open (a scan) is not in its result, so applying gives that line no
// discount of its own, even one it had been given meanwhile. This is meant:
// the seller confirmed the discounts of the lines they saw.
TEST(DiscountModalView, ALineAddedWhileOpenKeepsNoDiscountOfItsOwn) {
    const CartState opened = discountCart({sell_test::cartLine("a", 2, 5000)});
    DiscountInput in;
    in.mode = DiscountMode::line;
    in.lineDiscounts = {{QStringLiteral("a"), 1000}};
    const DiscountResult r = discount_modal_view::resultOf(discountSources(opened, 100), in);
    CartState now = opened;
    now.lines << sell_test::cartLine("scanned", 1, 2000, 250);
    const CartState applied = cart_ops::setDiscounts(now, r.lineDiscounts, r.invoiceDiscountIqd);
    EXPECT_EQ(applied.lines[0].discountIqd, 1000);
    EXPECT_EQ(applied.lines[1].discountIqd, 0);
}

}  // namespace
}  // namespace velora
