// The return's shares of a sale line, its part of the sale's cash rounding,
// and the split of a refund between the drawer and the customer's account.

#include "domain/sale/return_draft.h"
#include "domain/sale/return_draft_key.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

ReturnableLine returnDraftTestLine(std::int64_t sold, std::int64_t returned, std::int64_t gross,
                                   std::int64_t discount, std::int64_t cost = 0) {
    ReturnableLine l;
    l.invoiceItemId = QStringLiteral("item");
    l.soldQty = sold;
    l.returnedQty = returned;
    l.grossIqd = gross;
    l.discountIqd = discount;
    l.unitCostIqd = cost;
    return l;
}

TEST(ReturnShares, OnePieceAtATimeAddsUpToTheLine) {
    // 3 pieces, gross 1,000, discount 100.
    const std::int64_t grosses[] = {333, 333, 334};
    const std::int64_t discounts[] = {33, 33, 34};
    std::int64_t refunded = 0;
    for (int returned = 0; returned < 3; ++returned) {
        SCOPED_TRACE(returned);
        const ReturnDraftLine l{returnDraftTestLine(3, returned, 1000, 100), 1};
        EXPECT_EQ(return_shares::grossShare(l), grosses[returned]);
        EXPECT_EQ(return_shares::discountShare(l), discounts[returned]);
        EXPECT_EQ(return_shares::refund(l), 300);
        refunded += return_shares::refund(l);
    }
    EXPECT_EQ(refunded, 900);
}

TEST(ReturnShares, EdgeLines) {
    const struct {
        const char* what;
        ReturnDraftLine line;
        std::int64_t gross;
        std::int64_t discount;
    } cases[] = {
        {"nothing sold", {returnDraftTestLine(0, 0, 1000, 100), 2}, 0, 0},
        {"the last pieces take what is left", {returnDraftTestLine(7, 5, 1000, 99), 2}, 286, 29},
        {"the whole line at once", {returnDraftTestLine(7, 0, 1000, 99), 7}, 1000, 99},
        {"no discount", {returnDraftTestLine(4, 1, 1000, 0), 1}, 250, 0},
        {"a negative discount is none", {returnDraftTestLine(4, 1, 1000, -5), 1}, 250, 0},
        {"a line discounted to nothing", {returnDraftTestLine(2, 0, 500, 500), 1}, 250, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(return_shares::grossShare(c.line), c.gross);
        EXPECT_EQ(return_shares::discountShare(c.line), c.discount);
    }
}

TEST(ReturnDraft, FoldsItsLines) {
    ReturnDraft d;
    EXPECT_TRUE(d.isEmpty());
    d.lines = {{returnDraftTestLine(3, 0, 1000, 100, 200), 0}};
    EXPECT_TRUE(d.isEmpty()) << "only lines of quantity 0";
    d.lines = {{returnDraftTestLine(3, 0, 1000, 100, 200), 2},
               {returnDraftTestLine(2, 1, 400, 0, 150), 1}};
    EXPECT_FALSE(d.isEmpty());
    EXPECT_EQ(d.unitCount(), 3);
    EXPECT_EQ(d.subtotalIqd(), 666 + 200);
    EXPECT_EQ(d.discountIqd(), 66);
    EXPECT_EQ(d.cogsIqd(), 2 * 200 + 150);
    EXPECT_EQ(d.refundIqd(), 800);
}

// A return's part of the sale's rounding: the returns of a sale add up to
// its total, so a fully returned sale refunds exactly what it took.
TEST(ReturnRounding, ReturnsAddUpToTheSaleTotal) {
    const struct {
        const char* what;
        std::int64_t net;
        std::int64_t rounding;
        std::vector<std::int64_t> returnNets;
        std::vector<std::int64_t> shares;
    } cases[] = {
        {"rounded down, returned whole", 10101, -101, {10101}, {-101}},
        {"rounded up, returned whole", 10125, 125, {10125}, {125}},
        {"rounded down, three returns", 10101, -101, {3367, 3367, 3367}, {-33, -34, -34}},
        {"rounded up, uneven returns", 10125, 125, {125, 10000}, {1, 124}},
        {"no rounding", 5000, 0, {2500, 2500}, {0, 0}},
        {"a sale with nothing to pay", 0, 0, {0}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t earlier = 0;
        std::int64_t refunded = 0;
        for (std::size_t i = 0; i < c.returnNets.size(); ++i) {
            const std::int64_t share =
                return_shares::rounding(c.rounding, c.net, earlier, c.returnNets[i]);
            EXPECT_EQ(share, c.shares[i]) << "return " << i;
            earlier += c.returnNets[i];
            refunded += c.returnNets[i] + share;
        }
        EXPECT_EQ(refunded, c.net + c.rounding);
    }
}

TEST(RefundSplit, SplitsBetweenDrawerAndAccount) {
    // A sale of 10,000 of which 4,000 was paid.
    RefundStanding owes6000;
    owes6000.hasCustomer = true;
    owes6000.saleTotalIqd = 10000;
    owes6000.salePaidIqd = 4000;
    owes6000.customerBalanceIqd = 6000;
    RefundStanding paidByVoucher = owes6000;
    paidByVoucher.customerBalanceIqd = 1000;
    RefundStanding afterEarlierReturn = owes6000;
    afterEarlierReturn.earlierToAccountIqd = 5000;
    RefundStanding noCustomer;
    noCustomer.saleTotalIqd = 10000;
    RefundStanding fullyPaid = owes6000;
    fullyPaid.salePaidIqd = 10000;
    RefundStanding inCredit = owes6000;
    inCredit.customerBalanceIqd = -300;

    const struct {
        const char* what;
        std::int64_t refund;
        PaymentKind kind;
        RefundStanding standing;
        RefundSplit split;
        PaymentKind method;
    } cases[] = {
        {"absorbed by the unpaid rest",
         2500,
         PaymentKind::cash,
         owes6000,
         {0, 2500},
         PaymentKind::credit},
        {"past the unpaid rest",
         8000,
         PaymentKind::cash,
         owes6000,
         {2000, 6000},
         PaymentKind::mixed},
        {"balance lowered by a voucher",
         2500,
         PaymentKind::cash,
         paidByVoucher,
         {1500, 1000},
         PaymentKind::mixed},
        {"an earlier return took most of the rest",
         2500,
         PaymentKind::cash,
         afterEarlierReturn,
         {1500, 1000},
         PaymentKind::mixed},
        {"no customer", 2500, PaymentKind::cash, noCustomer, {2500, 0}, PaymentKind::cash},
        {"fully paid", 2500, PaymentKind::cash, fullyPaid, {2500, 0}, PaymentKind::cash},
        {"the customer is in credit",
         2500,
         PaymentKind::cash,
         inCredit,
         {2500, 0},
         PaymentKind::cash},
        {"on account, even without a customer",
         2500,
         PaymentKind::credit,
         noCustomer,
         {0, 2500},
         PaymentKind::credit},
        {"mixed counts as on account",
         2500,
         PaymentKind::mixed,
         fullyPaid,
         {0, 2500},
         PaymentKind::credit},
        {"nothing to refund in cash", 0, PaymentKind::cash, owes6000, {0, 0}, PaymentKind::cash},
        {"nothing to refund on account",
         0,
         PaymentKind::credit,
         owes6000,
         {0, 0},
         PaymentKind::cash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RefundSplit split = RefundSplit::of(c.refund, c.kind, c.standing);
        EXPECT_EQ(split.cashIqd, c.split.cashIqd);
        EXPECT_EQ(split.toAccountIqd, c.split.toAccountIqd);
        EXPECT_EQ(split.paymentMethod(), c.method);
    }
}

// One id per open sheet: a retry after a failure replays, only a posted
// return moves the sheet on to a new document.
TEST(ReturnDraftKey, KeepsItsIdUntilAReturnIsPosted) {
    ReturnDraftKey key;
    const QString first = key.id();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(key.id(), first);
    key.posted();
    EXPECT_NE(key.id(), first);
    EXPECT_NE(ReturnDraftKey().id(), key.id());
}

}  // namespace
}  // namespace velora
