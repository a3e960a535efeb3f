// The sale plan: items per batch slice, the discount and gross split, cash
// rounding, tenders, cost of goods and the balance check; the credit position.

#include "domain/sale/sale_plan.h"
#include "domain/sale/credit_position.h"
#include "domain/sale/sale_failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velora {
namespace {

AllocationSlice planSlice(const char* batch, std::int64_t qty, std::int64_t cost = 100) {
    return AllocationSlice{QString::fromLatin1(batch),
                           QStringLiteral("L-") + batch,
                           QDate(2027, 1, 1),
                           cost,
                           qty,
                           false,
                           false};
}

SaleDraftLine planLine(const char* product, std::int64_t qty, std::int64_t price,
                       std::int64_t discount = 0, std::int64_t factor = 1,
                       std::optional<QString> unit = std::nullopt) {
    return SaleDraftLine{QString::fromLatin1(product),
                         QStringLiteral("Name ") + product,
                         qty,
                         price,
                         discount,
                         factor,
                         std::move(unit)};
}

SaleDraft planDraft(QList<SaleDraftLine> lines, PaymentKind kind = PaymentKind::cash) {
    SaleDraft d;
    d.id = "inv-1";
    d.lines = std::move(lines);
    d.paymentKind = kind;
    return d;
}

// The failure a plan is refused with.
SaleFailure planRefusal(const QHash<QString, QList<AllocationSlice>>& slices, std::int64_t step,
                        const SaleDraft& draft) {
    try {
        SalePlan::build(slices, step, "INV-T1-000001", draft);
    } catch (const SaleFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the plan was not refused";
    return SaleFailure("none", "none");
}

TEST(SalePlan, OneItemPerSliceWithGrossAndDiscountSplit) {
    // A box of 3 strips of 10 at 9,000 from slices of 10 and 20 pieces, and a
    // strip line at 1,001 from 3 and 7.
    const SaleDraft draft = planDraft({
        planLine("box", 1, 9000, 250, 30, QStringLiteral("علبة")),
        planLine("strip", 1, 1001, 250, 10, QStringLiteral("شريط")),
    });
    const QHash<QString, QList<AllocationSlice>> slices = {
        {"box", {planSlice("b1", 10, 200), planSlice("b2", 20, 250)}},
        {"strip", {planSlice("s1", 3, 50), planSlice("s2", 7, 60)}},
    };
    const SalePlan plan = SalePlan::build(slices, 1, "INV-T1-000009", draft);
    EXPECT_EQ(plan.invoiceId, QStringLiteral("inv-1"));
    EXPECT_EQ(plan.docNo, QStringLiteral("INV-T1-000009"));
    ASSERT_EQ(plan.items.size(), 4);
    const struct {
        int lineNo;
        const char* batch;
        std::int64_t qty, price, gross, discount;
    } expected[] = {
        {1, "b1", 10, 9000, 3000, 83},
        {2, "b2", 20, 9000, 6000, 167},
        {3, "s1", 3, 1001, 300, 75},
        {4, "s2", 7, 1001, 701, 175},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PlannedItem& item = plan.items[i];
        EXPECT_EQ(item.lineNo, expected[i].lineNo);
        EXPECT_EQ(item.batchId, QString::fromLatin1(expected[i].batch));
        EXPECT_EQ(item.qty, expected[i].qty);
        EXPECT_EQ(item.unitPriceIqd, expected[i].price);
        EXPECT_EQ(item.grossIqd, expected[i].gross);
        EXPECT_EQ(item.discountIqd, expected[i].discount);
        EXPECT_EQ(item.unitFactor, i < 2 ? 30 : 10);
        EXPECT_TRUE(item.unitName);
        EXPECT_EQ(item.taxIqd, 0);
    }
    EXPECT_EQ(plan.items[0].productName, QStringLiteral("Name box"));
    EXPECT_EQ(plan.items[0].batchNumber, QStringLiteral("L-b1"));
    EXPECT_EQ(plan.subtotalIqd, 10001);
    EXPECT_EQ(plan.discountIqd, 500);
    EXPECT_EQ(plan.totalIqd, 9501);
    EXPECT_EQ(plan.cogsIqd, 10 * 200 + 20 * 250 + 3 * 50 + 7 * 60);
    EXPECT_EQ(plan.unitCount(), 40);
}

TEST(SalePlan, SingleLevelItemsHaveNoUnitColumns) {
    const SalePlan plan = SalePlan::build({{"p", {planSlice("a", 1), planSlice("b", 2)}}}, 1, "N",
                                          planDraft({planLine("p", 3, 1000, 250)}));
    ASSERT_EQ(plan.items.size(), 2);
    EXPECT_EQ(plan.items[0].discountIqd, 83);
    EXPECT_EQ(plan.items[1].discountIqd, 167);
    for (const PlannedItem& item : plan.items) {
        EXPECT_EQ(item.unitFactor, std::nullopt);
        EXPECT_EQ(item.unitName, std::nullopt);
        EXPECT_EQ(item.grossIqd, std::nullopt);
    }
    EXPECT_EQ(plan.items[1].lineTotalIqd(), 2 * 1000 - 167);

    const SalePlan even = SalePlan::build({{"p", {planSlice("a", 1), planSlice("b", 1)}}}, 1, "N",
                                          planDraft({planLine("p", 2, 1000, 250)}));
    EXPECT_EQ(even.items[0].discountIqd, 125);
    EXPECT_EQ(even.items[1].discountIqd, 125);
}

TEST(SalePlan, CashRoundingAndTenders) {
    SaleDraft credit = planDraft({planLine("p", 1, 10000)}, PaymentKind::credit);
    credit.customerId = "cust";
    SaleDraft mixed = credit;
    mixed.paymentKind = PaymentKind::mixed;
    mixed.cashPaidIqd = 3000;
    SaleDraft overpaid = mixed;
    overpaid.cashPaidIqd = 12000;
    SaleDraft negativeCash = mixed;
    negativeCash.cashPaidIqd = -500;
    const struct {
        const char* what;
        SaleDraft draft;
        std::int64_t step, rounding, total, paid;
        QList<PlannedTender> tenders;
    } cases[] = {
        {"rounded down to the step",
         planDraft({planLine("p", 1, 10100)}),
         250,
         -100,
         10000,
         10000,
         {{"cash", 10000}}},
        {"a tie rounds up",
         planDraft({planLine("p", 1, 10125)}),
         250,
         125,
         10250,
         10250,
         {{"cash", 10250}}},
        {"a step of 1 leaves it",
         planDraft({planLine("p", 1, 10125)}),
         1,
         0,
         10125,
         10125,
         {{"cash", 10125}}},
        {"credit with a customer", credit, 250, 0, 10000, 0, {{"on_account", 10000}}},
        {"mixed: cash first, then on account",
         mixed,
         250,
         0,
         10000,
         3000,
         {{"cash", 3000}, {"on_account", 7000}}},
        {"mixed paying more than the total", overpaid, 250, 0, 10000, 10000, {{"cash", 10000}}},
        {"mixed with a negative payment", negativeCash, 250, 0, 10000, 0, {{"on_account", 10000}}},
        {"a cash sale of 0 has no tender", planDraft({planLine("p", 1, 0)}), 250, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SalePlan plan = SalePlan::build({{"p", {planSlice("a", 1)}}}, c.step, "N", c.draft);
        EXPECT_EQ(plan.roundingIqd, c.rounding);
        EXPECT_EQ(plan.totalIqd, c.total);
        EXPECT_EQ(plan.paidIqd, c.paid);
        EXPECT_EQ(plan.tenders, c.tenders);
        EXPECT_EQ(plan.paymentKind, c.draft.paymentKind);
        EXPECT_EQ(plan.customerId, c.draft.customerId);
    }
}

TEST(SalePlan, RefusesWhatCannotBePosted) {
    const QHash<QString, QList<AllocationSlice>> one = {{"p", {planSlice("a", 1)}}};
    EXPECT_EQ(planRefusal(one, 1, planDraft({})), SaleFailure::emptyCart());
    EXPECT_EQ(planRefusal(one, 1, planDraft({planLine("p", 1, 1000)}, PaymentKind::credit)),
              SaleFailure::creditRequiresCustomer());
    SaleDraft nobody = planDraft({planLine("p", 1, 1000)}, PaymentKind::credit);
    nobody.customerId = "";
    EXPECT_EQ(planRefusal(one, 1, nobody), SaleFailure::creditRequiresCustomer());
    EXPECT_EQ(planRefusal(one, 1, planDraft({planLine("p", 1, 1000, 1500)})),
              SaleFailure::negativeTotal());
    // Slices that do not add up to the line's pieces, or none at all.
    EXPECT_EQ(planRefusal({{"p", {planSlice("a", 2)}}}, 1,
                          planDraft({planLine("p", 1, 3000, 0, 3, QStringLiteral("شريط"))})),
              SaleFailure::allocationMismatch(2, "p", 3));
    EXPECT_EQ(planRefusal({}, 1, planDraft({planLine("q", 2, 100)})),
              SaleFailure::allocationMismatch(0, "q", 2));
}

TEST(SalePlan, PricesLinesAndBillsAboveATrillionAreRefused) {
    constexpr std::int64_t kTrillion = 1'000'000'000'000;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        QList<SaleDraftLine> lines;
        bool refused;
    } cases[] = {
        {"the largest price", {planLine("p", 1, kMax)}, true},
        {"a price just above", {planLine("p", 1, kTrillion + 1)}, true},
        {"a line that wraps in 64 bits", {planLine("p", 4, kMax / 2)}, true},
        {"a line above from its count", {planLine("p", 3, kTrillion / 2)}, true},
        {"a bill above from two lines", {planLine("p", 1, kTrillion), planLine("q", 1, 1)}, true},
        {"a bill of exactly a trillion", {planLine("p", 2, kTrillion / 2)}, false},
    };
    for (const auto& c : cases) {
        QHash<QString, QList<AllocationSlice>> slices;
        for (const SaleDraftLine& l : c.lines)
            slices.insert(l.productId, {planSlice("a", l.qty)});
        if (c.refused) {
            EXPECT_EQ(planRefusal(slices, 1, planDraft(c.lines)).code(), "amount_too_large")
                << c.name;
        } else {
            EXPECT_EQ(SalePlan::build(slices, 1, "INV-T1-000001", planDraft(c.lines)).totalIqd,
                      kTrillion)
                << c.name;
        }
    }
    EXPECT_EQ(SaleFailure::amountTooLarge().message(),
              "المبلغ أكبر من الحد المسموح (1,000,000,000,000 د.ع) — راجع السعر أو الكمية");
}

TEST(SalePlan, ALineDiscountAboveItsValueIsRefusedByTheBalanceCheck) {
    const SaleFailure failure =
        planRefusal({{"p", {planSlice("a", 1)}}, {"q", {planSlice("b", 1)}}}, 1,
                    planDraft({planLine("q", 1, 5000), planLine("p", 1, 1000, 1500)}));
    EXPECT_EQ(failure, SaleFailure::imbalance("line 2: discount 1500 exceeds its value 1000"));
    EXPECT_EQ(failure.message(),
              QStringLiteral("خلل في توازن القيود: line 2: discount 1500 exceeds its value 1000"));
}

// Every invariant of a plan changed by hand, first breach first.
TEST(SalePlan, BalanceCheckNamesTheFirstBreach) {
    SaleDraft draft =
        planDraft({planLine("p", 1, 9000, 0, 30, QStringLiteral("علبة"))}, PaymentKind::mixed);
    draft.customerId = "cust";
    draft.cashPaidIqd = 4000;
    const SalePlan good =
        SalePlan::build({{"p", {planSlice("a", 10), planSlice("b", 20)}}}, 1, "N", draft);
    EXPECT_NO_THROW(good.assertBalanced());

    const struct {
        const char* what;
        std::function<void(SalePlan&)> change;
    } cases[] = {
        {"tenders sum to 4000 but the total is 9000", [](SalePlan& p) { p.tenders.pop_back(); }},
        {"COGS 1 != slice cost 3000", [](SalePlan& p) { p.cogsIqd = 1; }},
        {"line totals 8000 != subtotal-discount+tax 9000",
         [](SalePlan& p) {
             p.items[0].discountIqd = 1000;
             p.discountIqd = 0;
         }},
        {"line 2: discount 7000 exceeds its value 6000",
         [](SalePlan& p) {
             p.items[1].discountIqd = 7000;
             p.items[0].grossIqd = 10000;
         }},
        {"line 1 has some of its unit columns and not others",
         [](SalePlan& p) { p.items[0].unitName.reset(); }},
        {"line 1: gross 3001 is not 10 pieces at 9000 per 30",
         [](SalePlan& p) {
             p.items[1].grossIqd = 5999;
             p.items[0].grossIqd = 3001;
         }},
        {"total does not reconcile with rounding", [](SalePlan& p) { p.roundingIqd = 250; }},
        {"paid 9500 exceeds total 9000", [](SalePlan& p) { p.paidIqd = 9500; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SalePlan plan = good;
        c.change(plan);
        try {
            plan.assertBalanced();
            ADD_FAILURE() << "passed";
        } catch (const SaleFailure& failure) {
            EXPECT_EQ(failure, SaleFailure::imbalance(QString::fromUtf8(c.what)));
        }
    }
}

TEST(CreditPosition, NeedsApprovalOnlyPastLimitAndGrace) {
    const CreditPosition position{100000, 95000, 10000};
    EXPECT_FALSE(position.needsApproval(15000));
    EXPECT_TRUE(position.needsApproval(15001));
    EXPECT_FALSE(position.needsApproval(0));
    EXPECT_FALSE(position.needsApproval(-5));
    EXPECT_FALSE((CreditPosition{std::nullopt, 1000000, std::nullopt}.needsApproval(500000)));
    // Without a grace only the limit counts.
    EXPECT_TRUE((CreditPosition{100000, 95000, std::nullopt}.needsApproval(5001)));
    EXPECT_FALSE((CreditPosition{100000, 95000, std::nullopt}.needsApproval(5000)));
}

}  // namespace
}  // namespace velora
