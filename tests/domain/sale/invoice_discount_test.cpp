// The invoice discount spread over the lines, and the 250-step rounding of
// typed and percentage discounts.

#include "domain/sale/invoice_discount.h"

#include <gtest/gtest.h>

#include <numeric>

namespace velora {
namespace {

using InvoiceAmounts = std::vector<std::int64_t>;

// Shares are rounded to the nearest 250, then corrected by whole steps until the sum fits. 1,000
// over three equal lines gives 250 each, and the 250 left goes to the first line. 750 over two
// equal lines gives 375 each, both round up to 500, and the first line gives a step back.
TEST(InvoiceDiscountShares, SpreadsInStepsOf250) {
    const struct {
        const char* what;
        std::int64_t discount;
        InvoiceAmounts grosses;
        // Same index as grosses: a line that takes no part still keeps its place, with a 0.
        InvoiceAmounts shares;
    } cases[] = {
        {"proportional, no correction", 1000, {3000, 3000, 4000}, {250, 250, 500}},
        {"one correction step to the first line", 1000, {1000, 1000, 1000}, {500, 250, 250}},
        {"below the step, to the larger line", 100, {1000, 500}, {100, 0}},
        {"cut to the grosses", 5000, {1000, 2000}, {1000, 2000}},
        {"a single line takes it all", 700, {5000}, {700}},
        {"a single line up to its gross", 900, {600}, {600}},
        {"zero and negative grosses take no part", 1000, {0, 2000, -500, 2000}, {0, 500, 0, 500}},
        {"rounded up past the discount, one step back down", 750, {1000, 1000}, {250, 500}},
        {"no discount", 0, {1000}, {0}},
        {"a negative discount", -250, {1000}, {0}},
        {"no lines", 500, {}, {}},
        {"nothing positive to carry it", 500, {0, -10}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InvoiceAmounts shares = invoiceDiscountShares(c.discount, c.grosses);
        EXPECT_EQ(shares, c.shares);
    }
}

// Whatever the figures, the shares add up to the discount (or the positive
// grosses) and none passes its gross.
TEST(InvoiceDiscountShares, SumsToTheDiscountAndStaysWithinEachGross) {
    // Includes figures off the 250 step and lines smaller than it, where rounding alone cannot
    // reach the sum. A discount of 250 over {125, 125} has to end as 125 each, so a line's gross
    // outranks the step.
    const InvoiceAmounts grosses[] = {
        {1001, 2999, 17, 40000},
        {250, 250, 250, 250, 250},
        {125, 125},
        {9999},
        {333, 333, 334},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1000000},
    };
    for (const InvoiceAmounts& g : grosses) {
        // The 64-bit start value makes accumulate add in 64 bits; a plain 0 would add in int.
        const std::int64_t total = std::accumulate(g.begin(), g.end(), std::int64_t{0});
        for (std::int64_t d : {1, 124, 125, 249, 250, 251, 999, 1750, 12345, 99999, 2000000}) {
            SCOPED_TRACE(testing::Message() << "discount " << d << " over " << g.size());
            const InvoiceAmounts shares = invoiceDiscountShares(d, g);
            // The loop below indexes shares by the size of g, so a wrong size has to stop the
            // test.
            ASSERT_EQ(shares.size(), g.size());
            EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), std::int64_t{0}),
                      std::min(d, total));
            for (std::size_t i = 0; i < g.size(); ++i) {
                EXPECT_GE(shares[i], 0);
                EXPECT_LE(shares[i], g[i]);
            }
        }
    }
}

// The nearest step is used, a half going up, unless it passes the cap; then it is the highest step
// within the cap. 300 would round to 250, but under a cap of 200 it falls to 0. A negative amount,
// or a cap of zero or less, gives 0.
TEST(RoundDiscount, To250WithinTheCap) {
    const struct {
        std::int64_t amount, cap, rounded;
    } cases[] = {
        {400, 300, 250},    {300, 200, 0},      {124, 100000, 0},   {125, 100000, 250},
        {375, 100000, 500}, {374, 100000, 250}, {1000, 1000, 1000}, {1100, 1100, 1000},
        {0, 1000, 0},       {-300, 1000, 0},    {500, 0, 0},        {500, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " cap " << c.cap);
        EXPECT_EQ(roundDiscount(c.amount, c.cap), c.rounded);
    }
}

// Rounding must not push an amount over a ceiling it was within; 5% of 9,000 is 450. An amount
// already past the ceiling keeps the ordinary rounding, so it is not quietly brought back under.
TEST(RoundDiscount, WithinTheCeilingRoundsDownRatherThanPastIt) {
    const struct {
        std::int64_t amount, ceiling, subtotal, rounded;
    } cases[] = {
        {400, 5, 9000, 250},   // 500 would pass 450
        {500, 5, 9000, 500},   // already past the ceiling as typed
        {400, 0, 9000, 500},   // no ceiling
        {400, 10, 9000, 500},  // 500 stays within 900
        {450, 5, 9000, 250},   // exactly the ceiling as typed
        {0, 5, 9000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.amount << " at " << c.ceiling << "% of " << c.subtotal);
        EXPECT_EQ(roundDiscountWithin(c.amount, c.ceiling, c.subtotal), c.rounded);
    }
}

TEST(PercentDiscount, EachLineRoundedOnItsOwn) {
    // Rounding by line gives a different result from rounding the sum: 150, 150 and 200 each go up
    // to 250 and make 750, while 5% of the whole 10,000 would be 500.
    EXPECT_EQ(percentDiscount({3000, 3000, 4000}, 5), 750);
    EXPECT_EQ(percentDiscount({10000}, 10), 1000);
    // 2 % of 5,000 is 100, which rounds to 0; of 6,250 it is 125, a half,
    // which rounds up to the step.
    EXPECT_EQ(percentDiscount({5000}, 2), 0);
    EXPECT_EQ(percentDiscount({6250}, 2), 250);
    // A line's share never passes its gross.
    EXPECT_EQ(percentDiscount({200}, 100), 0);
    EXPECT_EQ(percentDiscount({}, 10), 0);
}

}  // namespace
}  // namespace velora
