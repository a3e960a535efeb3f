// The purchase plan: pieces, cost per piece, money, variance, promises and
// settlements, the refusals of a draft, and each invariant of the balance
// check.

#include "domain/purchasing/purchase_plan.h"
#include "domain/sale/sale_failure.h"

#include "support/print_to.h"

#include <gtest/gtest.h>
#include <QTimeZone>

#include <functional>
#include <limits>

namespace velora {
namespace {

// Builds purchase plans from small drafts and checks the figures that come out, then checks what
// is refused. The draft helpers feed one shared build call with a fixed day, order number and
// time, so a test varies just the draft, the stored batches or the document part. Refusals surface
// as a SaleFailure, from which one helper extracts the explanatory detail for exact comparison.
// Parameterised suites cover costing, bad drafts and broken invariants; the last of these edits a
// finished, balanced plan and calls its balance check again. The expected amounts depend on each
// other, so changing a helper's default shifts many of them.
const PackConfig kPlanTwoByTen(DosageForm::tablet, 2, 10);
// The time is given in UTC, so the plan's timestamp does not depend on the time zone of the
// machine running the tests.
const QDateTime kPlanAt(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
const QString kPlanDay = QStringLiteral("2026-05-04");

// The default pack holds 2 strips of 10, so one box is 20 pieces and a quantity of 10 means 200
// pieces. Passing std::nullopt as the pack makes a quantity count single pieces. No rep, bonus,
// discount or promise is set here; tests add those on the returned line.
PurchaseDraftLine planLine(std::int64_t qty, std::int64_t unitCost,
                           std::optional<PackConfig> pack = kPlanTwoByTen,
                           PackLevel level = PackLevel::box, const char* batch = "AB12") {
    PurchaseDraftLine line;
    line.productId = QStringLiteral("P1");
    line.productName = QStringLiteral("Amoxil");
    line.pack = pack;
    line.level = level;
    line.qty = qty;
    line.unitCostIqd = unitCost;
    line.batchNumber = QString::fromLatin1(batch);
    line.expiryDate = QDate(2027, 3, 1);
    return line;
}

// The settlement defaults to cash and a supplier is always set, so tests of credit or of a missing
// supplier must change these themselves. The lines are taken by value and moved into the draft.
PurchaseDraft planDraft(QList<PurchaseDraftLine> lines,
                        PurchaseSettlement settlement = PurchaseSettlement::cash) {
    PurchaseDraft draft;
    draft.id = QStringLiteral("draft-1");
    draft.supplierId = QStringLiteral("s1");
    draft.lines = std::move(lines);
    draft.settlement = settlement;
    return draft;
}

// With no existing batches given, each line's batch is new to the plan. Part 1 is the default, and
// it is accepted for a purchase that has no supplier paper.
PurchasePlan planOf(const PurchaseDraft& draft, const QHash<BatchKey, ExistingBatch>& existing = {},
                    int part = 1) {
    return PurchasePlan::build(kPlanDay, QStringLiteral("PO-T1-000001"), draft, kPlanAt, existing,
                               part);
}

// The `what` of the imbalance that `run` throws, or "" when it throws none.
QString imbalanceOf(const std::function<void()>& run) {
    // Just SaleFailure is caught, so another exception type still reaches the test framework. A
    // SaleFailure that carries no `what` detail also gives an empty string, the same result as a
    // run that did not throw.
    try {
        run();
    } catch (const SaleFailure& failure) {
        return failure.details().text(QStringLiteral("what")).value_or(QString());
    }
    return {};
}

// 10 boxes (2 × 10 pieces) at 12,000, discount 1,200 and 2 free boxes.
PurchaseDraftLine tenBoxes() {
    // The paid goods cost 10 × 12,000 - 1,200 = 118,800. They are 200 pieces, and the 2 free boxes
    // bring 40 more. Both 118,800 / 240 = 495 and 118,800 / 200 = 594 divide exactly, so no
    // rounding variance mixes into the tests that use this line.
    PurchaseDraftLine line = planLine(10, 12000);
    line.discountIqd = 1200;
    line.bonusQty = 2;
    return line;
}

// Free goods that settle nothing share the cost of the paid ones: 118,800 / 240 pieces = 495. The
// 2 free boxes become a separate item with price and gross 0 but the same piece cost, so 240 × 495
// gives back the whole 118,800 and the variance is 0.
TEST(PurchasePlanTest, FreeBoxesDiluteTheBatchCost) {
    const PurchasePlan plan = planOf(planDraft({tenBoxes()}));
    ASSERT_EQ(plan.batches.size(), 1);
    EXPECT_EQ(plan.batches[0].unitCostIqd, 495);
    EXPECT_EQ(plan.batches[0].expiry, QDate(2027, 3, 1));
    EXPECT_EQ(plan.batches[0].supplierId, QStringLiteral("s1"));
    ASSERT_EQ(plan.items.size(), 2);
    const PlannedPurchaseItem& paid = plan.items[0];
    EXPECT_EQ(paid.lineNo, 1);
    EXPECT_EQ(paid.qtyBaseUnits, 200);
    EXPECT_EQ(paid.unitPriceIqd, 12000);
    EXPECT_EQ(paid.grossIqd, 120000);
    EXPECT_EQ(paid.discountIqd, 1200);
    EXPECT_EQ(paid.unitFactor, 20);
    EXPECT_EQ(paid.unitName, QStringLiteral("علبة"));
    EXPECT_FALSE(paid.free);
    const PlannedPurchaseItem& free = plan.items[1];
    EXPECT_EQ(free.lineNo, 2);
    EXPECT_EQ(free.qtyBaseUnits, 40);
    EXPECT_EQ(free.unitPriceIqd, 0);
    EXPECT_EQ(free.grossIqd, 0);
    EXPECT_TRUE(free.free);
    EXPECT_EQ(free.unitCostIqd, 495);
    EXPECT_EQ(plan.subtotalIqd, 120000);
    EXPECT_EQ(plan.discountIqd, 1200);
    EXPECT_EQ(plan.totalIqd, 118800);
    EXPECT_EQ(plan.capitalisedIqd(), 118800);
    EXPECT_EQ(plan.costVarianceIqd, 0);
    // The draft names no paid amount, yet the plan is paid in full, because a cash purchase takes
    // its payment from the total.
    EXPECT_EQ(plan.paidIqd, 118800);
    EXPECT_EQ(plan.receivedUnits(), 240);
    EXPECT_TRUE(plan.settlements.isEmpty());
}

// When the free boxes fulfil an earlier promise they no longer dilute the cost. The piece cost
// comes from the paid goods alone, 118,800 / 200 = 594, and the 40 free pieces enter stock at that
// cost too. Stock then gains 240 × 594 = 142,560 against 118,800 owed, and the difference of
// -23,760 is the variance.
TEST(PurchasePlanTest, FreeBoxesThatSettleAPromiseAreBookedAtTheBatchCost) {
    PurchaseDraftLine line = tenBoxes();
    line.settlesCommitmentId = QStringLiteral("c1");
    const PurchasePlan plan = planOf(planDraft({line}));
    EXPECT_EQ(plan.batches[0].unitCostIqd, 594);
    EXPECT_EQ(plan.capitalisedIqd(), 142560);
    EXPECT_EQ(plan.costVarianceIqd, -23760);
    ASSERT_EQ(plan.settlements.size(), 1);
    EXPECT_EQ(plan.settlements[0].commitmentId, QStringLiteral("c1"));
    EXPECT_EQ(plan.settlements[0].units, 40);
    // The settlement must point at the free item, not the paid one; the balance check refuses a
    // settlement that names any other line.
    EXPECT_EQ(plan.settlements[0].itemId, plan.items[1].id);
}

struct PlanFigures {
    const char* name;
    // The draft is held as a function, so it is built inside the running test and not while the
    // cases are being registered.
    std::function<PurchaseDraft()> draft;
    std::int64_t pieceCost;
    std::int64_t total;
    std::int64_t capitalised;
    std::int64_t variance;
};

class PurchasePlanFiguresTest : public ::testing::TestWithParam<PlanFigures> {};

TEST_P(PurchasePlanFiguresTest, CostsAndBalances) {
    const PlanFigures& c = GetParam();
    const PurchasePlan plan = planOf(c.draft());
    ASSERT_FALSE(plan.items.isEmpty());
    // The first item stands for the whole batch here, because items of one batch must carry the
    // same piece cost.
    EXPECT_EQ(plan.items[0].unitCostIqd, c.pieceCost);
    EXPECT_EQ(plan.totalIqd, c.total);
    EXPECT_EQ(plan.capitalisedIqd(), c.capitalised);
    EXPECT_EQ(plan.costVarianceIqd, c.variance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PurchasePlanFiguresTest,
    ::testing::Values(
        PlanFigures{"three_strips_of_seven",
                    [] {
                        // 3 strips of 7 are 21 pieces for 3,000. The piece cost is cut down to a
                        // whole 142, so stock takes 21 × 142 = 2,982 and the remaining 18 goes to
                        // variance instead of being lost.
                        return planDraft({planLine(3, 1000, PackConfig(DosageForm::tablet, 1, 7),
                                                   PackLevel::strip)});
                    },
                    142, 3000, 2982, 18},
        PlanFigures{"opening_loose_pieces",
                    [] {
                        // A line with no boxes is accepted when it is an opening balance with
                        // loose pieces. The box price gives the piece price, 1,400 / 20 = 70, and
                        // 7 pieces come to 490.
                        PurchaseDraftLine line = planLine(0, 1400);
                        line.loosePieces = 7;
                        PurchaseDraft draft = planDraft({line});
                        draft.opening = true;
                        return draft;
                    },
                    70, 490, 490, 0},
        PlanFigures{"a_plain_product_counts_pieces",
                    [] { return planDraft({planLine(4, 250, std::nullopt, PackLevel::strip)}); },
                    250, 1000, 1000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An opening balance may hold full boxes and a broken one. The 5 loose pieces become a second item
// on the same batch, priced per piece at 1,400 / 20 = 70. They have no unit factor, since they
// were not counted in a pack unit.
TEST(PurchasePlanTest, OpeningLoosePiecesMakeOneLooseItemWithoutUnitColumns) {
    PurchaseDraftLine line = planLine(2, 1400);
    line.loosePieces = 5;
    PurchaseDraft draft = planDraft({line});
    draft.opening = true;
    // A credit purchase is normally refused without a supplier; the opening flag lifts that rule,
    // and the batch then records an empty supplier.
    draft.supplierId.clear();
    draft.settlement = PurchaseSettlement::credit;
    const PurchasePlan plan = planOf(draft);
    ASSERT_EQ(plan.items.size(), 2);
    EXPECT_EQ(plan.items[0].qtyBaseUnits, 40);
    EXPECT_EQ(plan.items[1].qtyBaseUnits, 5);
    EXPECT_EQ(plan.items[1].unitPriceIqd, 70);
    EXPECT_EQ(plan.items[1].unitCostIqd, 70);
    EXPECT_FALSE(plan.items[1].unitFactor);
    EXPECT_EQ(plan.items[0].batchId, plan.items[1].batchId);
    EXPECT_EQ(plan.receivedUnits(), 45);
    EXPECT_TRUE(plan.batches[0].supplierId.isEmpty());
}

TEST(PurchasePlanTest, AnExistingBatchKeepsItsCostAndTheDifferenceIsVariance) {
    // The stored batch is found by the line's own key, and the trailing false says it is not
    // quarantined. Its cost of 500 wins over the new 600, so 10 pieces add 5,000 to stock while
    // 6,000 is owed, leaving a variance of 1,000. No batch is planned, and the item refers to the
    // stored one.
    PurchaseDraftLine line = planLine(10, 600, std::nullopt, PackLevel::strip);
    const QHash<BatchKey, ExistingBatch> existing{
        {line.batchKey(), ExistingBatch{QStringLiteral("b-old"), 500, false}}};
    const PurchasePlan plan = planOf(planDraft({line}), existing);
    EXPECT_TRUE(plan.batches.isEmpty());
    EXPECT_EQ(plan.items[0].batchId, QStringLiteral("b-old"));
    EXPECT_EQ(plan.items[0].unitCostIqd, 500);
    EXPECT_EQ(plan.costVarianceIqd, 1000);

    // Everything free of charge: any variance passes.
    PurchaseDraftLine gift = planLine(1, 0, std::nullopt, PackLevel::strip);
    gift.bonusQty = 5;
    // 1 paid piece at 0 and 5 free ones enter the stored batch at 500 each. That is 6 × 500 =
    // 3,000 of stock for a total of 0, hence the variance of -3,000.
    const PurchasePlan free = planOf(planDraft({gift}), {{gift.batchKey(), {"b-old", 500, false}}});
    EXPECT_EQ(free.totalIqd, 0);
    EXPECT_EQ(free.costVarianceIqd, -3000);
}

// One line promising both goods and cash yields two separate promises, goods first. The promised
// box is converted to 20 pieces and is still to come, while cash put in the drawer counts as
// received now. Neither changes what is owed for the goods, so the total stays at 120,000.
TEST(PurchasePlanTest, PromisesAndCashBonuses) {
    PurchaseDraftLine line = planLine(10, 12000);
    line.repId = QStringLiteral("r1");
    line.promisedBonusQty = 1;
    line.promisedExpectedBy = QDate(2026, 6, 1);
    line.cashBonusIqd = 5000;
    line.cashSettlement = CashSettlement::toDrawer;
    const PurchasePlan plan = planOf(planDraft({line}));
    ASSERT_EQ(plan.promises.size(), 2);
    const PlannedBonusPromise& goods = plan.promises[0];
    EXPECT_EQ(goods.promisedUnits, 20);
    EXPECT_EQ(goods.cashAmountIqd, 0);
    EXPECT_FALSE(goods.cashSettlement);
    EXPECT_FALSE(goods.receivedNow);
    EXPECT_EQ(goods.basisUnits, 200);
    EXPECT_EQ(goods.expectedBy, QDate(2026, 6, 1));
    const PlannedBonusPromise& cash = plan.promises[1];
    EXPECT_EQ(cash.promisedUnits, 0);
    EXPECT_EQ(cash.cashAmountIqd, 5000);
    EXPECT_EQ(cash.cashSettlement, CashSettlement::toDrawer);
    EXPECT_TRUE(cash.receivedNow);
    EXPECT_EQ(plan.totalIqd, 120000);
}

TEST(PurchasePlanTest, PaymentFollowsTheSettlement) {
    PurchaseDraft cash = planDraft({tenBoxes()});
    // The stated 5 is ignored, because a cash purchase is paid in full whatever the draft says.
    cash.paidIqd = 5;
    EXPECT_EQ(planOf(cash).paidIqd, 118800);
    PurchaseDraft credit = planDraft({tenBoxes()}, PurchaseSettlement::credit);
    credit.paidIqd = 50000;
    EXPECT_EQ(planOf(credit).paidIqd, 50000);
    // One above the total of 118,800, to pin the upper bound of what can be paid on credit.
    credit.paidIqd = 118801;
    EXPECT_EQ(imbalanceOf([&] { planOf(credit); }),
              QStringLiteral("paid 118801 is not between 0 and 118800"));
    // The paid amount goes back to a valid value first, so that the missing supplier is the one
    // thing left to refuse.
    credit.paidIqd = 0;
    credit.supplierId.clear();
    EXPECT_EQ(imbalanceOf([&] { planOf(credit); }),
              QStringLiteral("a credit purchase needs a supplier"));
    credit.opening = true;
    EXPECT_EQ(imbalanceOf([&] { planOf(credit); }), QString());
}

TEST(PurchasePlanTest, SupplierDocumentIsTrimmedAndPartKept) {
    PurchaseDraft draft = planDraft({tenBoxes()});
    draft.supplierDocNo = QStringLiteral("  A-77 ");
    draft.supplierDocDate = QDate(2026, 5, 2);
    const PurchasePlan plan = planOf(draft, {}, 3);
    EXPECT_EQ(plan.supplierDocNo, QStringLiteral("A-77"));
    EXPECT_EQ(plan.supplierDocDate, QDate(2026, 5, 2));
    EXPECT_EQ(plan.supplierDocPart, 3);
    // A document number made of blanks trims to nothing and is stored as absent, not as an empty
    // string.
    draft.supplierDocNo = QStringLiteral("   ");
    EXPECT_FALSE(planOf(draft).supplierDocNo);
}

struct DraftRefusal {
    const char* name;
    std::function<void(PurchaseDraft&)> edit;
    const char* what;
    // False by default, so a case that leaves it out runs with no stored batches at all.
    bool quarantined = false;  // the line's batch is stored and quarantined
};

class PurchasePlanRefusalTest : public ::testing::TestWithParam<DraftRefusal> {};

TEST_P(PurchasePlanRefusalTest, RefusesTheDraft) {
    const DraftRefusal& c = GetParam();
    PurchaseDraft draft = planDraft({tenBoxes()});
    c.edit(draft);
    QHash<BatchKey, ExistingBatch> existing;
    // The key is computed after the edit, so it carries whatever batch number the case has set and
    // still matches the line when the plan looks it up.
    if (c.quarantined)
        existing.insert(draft.lines[0].batchKey(), ExistingBatch{QStringLiteral("q"), 10, true});
    // Each case starts from a draft that plans without refusal, and the exact text is compared, so
    // a case also fails when a different check refuses the draft first.
    EXPECT_EQ(imbalanceOf([&] { planOf(draft, existing); }), QString::fromUtf8(c.what));
}

// The largest 64-bit amount. The range cases divide it or subtract from it so that a chosen step
// overflows and the earlier ones do not.
const std::int64_t kPlanMax = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, PurchasePlanRefusalTest,
    ::testing::Values(
        DraftRefusal{"negative_quantity", [](PurchaseDraft& d) { d.lines[0].qty = -1; },
                     "Amoxil: quantity must be > 0"},
        DraftRefusal{"nothing_at_all",
                     [](PurchaseDraft& d) {
                         // The 2 free boxes stay on the line, so free goods alone do not make up
                         // for a missing paid quantity. The discount is cleared because it would
                         // exceed a line worth 0.
                         d.lines[0].qty = 0;
                         d.lines[0].discountIqd = 0;
                     },
                     "Amoxil: quantity must be > 0"},
        DraftRefusal{"loose_outside_opening", [](PurchaseDraft& d) { d.lines[0].loosePieces = 3; },
                     "Amoxil: loose pieces are an opening balance only"},
        DraftRefusal{"negative_bonus", [](PurchaseDraft& d) { d.lines[0].bonusQty = -1; },
                     "Amoxil: bonus cannot be < 0"},
        DraftRefusal{"negative_cost", [](PurchaseDraft& d) { d.lines[0].unitCostIqd = -1; },
                     "Amoxil: negative money"},
        DraftRefusal{"discount_above_the_line",
                     [](PurchaseDraft& d) { d.lines[0].discountIqd = 120001; },
                     "Amoxil: discount exceeds the line"},
        DraftRefusal{"negative_promise", [](PurchaseDraft& d) { d.lines[0].cashBonusIqd = -5; },
                     "Amoxil: negative bonus"},
        DraftRefusal{"promise_without_rep",
                     [](PurchaseDraft& d) { d.lines[0].promisedBonusQty = 2; },
                     "Amoxil: a promised bonus needs a rep"},
        DraftRefusal{"cash_bonus_without_rep",
                     [](PurchaseDraft& d) {
                         d.lines[0].cashBonusIqd = 5000;
                         d.lines[0].repId = QString();
                     },
                     "Amoxil: بونص نقدي بلا مندوب"},
        DraftRefusal{"settling_without_free_goods",
                     [](PurchaseDraft& d) {
                         // Without free boxes there is no free item for the settlement to refer
                         // to, so the claim to settle a promise is refused.
                         d.lines[0].bonusQty = 0;
                         d.lines[0].settlesCommitmentId = QStringLiteral("c1");
                     },
                     "Amoxil: nothing arrived to settle the promise"},
        DraftRefusal{"quarantined_batch",
                     [](PurchaseDraft& d) { d.lines[0].batchNumber = QStringLiteral(" AB12  "); },
                     "Amoxil: batch AB12 is quarantined", true},
        DraftRefusal{"same_batch_twice",
                     [](PurchaseDraft& d) {
                         PurchaseDraftLine again = d.lines[0];
                         // The blank before the number and the other day of March 2027 do not make
                         // a new batch: the number is trimmed, and both dates fall in the same
                         // expiry month.
                         again.batchNumber = QStringLiteral(" AB12");
                         again.expiryDate = QDate(2027, 3, 28);
                         d.lines.push_back(again);
                     },
                     "the same batch appears on more than one line: AB12"},
        // Wrapping products and sums: refused, never compared wrapped.
        DraftRefusal{"quantity_times_cost_out_of_range",
                     [](PurchaseDraft& d) {
                         // A thousandth of the maximum times 12,000 is about twelve times the
                         // maximum, so the line's gross itself cannot be represented.
                         d.lines[0].qty = kPlanMax / 1000;
                         d.lines[0].unitCostIqd = 12000;
                     },
                     "Amoxil: amount out of range"},
        DraftRefusal{"pieces_out_of_range",
                     [](PurchaseDraft& d) {
                         // At a cost of 1 the gross still fits, but a box holds 20 pieces, and a
                         // tenth of the maximum times 20 is twice the maximum. The overflow is
                         // therefore in the piece count and not in the money.
                         d.lines[0].qty = kPlanMax / 10;
                         d.lines[0].unitCostIqd = 1;
                         d.lines[0].discountIqd = 0;
                     },
                     "Amoxil: amount out of range"},
        DraftRefusal{"sum_of_lines_out_of_range",
                     [](PurchaseDraft& d) {
                         // Each line fits on its own at 10 below the maximum, and adding the two
                         // overflows. The second line uses another batch number so that it is not
                         // refused as a repeated batch.
                         d.lines[0] = planLine(1, kPlanMax - 10, std::nullopt, PackLevel::strip);
                         d.lines.push_back(
                             planLine(1, kPlanMax - 10, std::nullopt, PackLevel::strip, "ZZ9"));
                     },
                     "Amoxil: amount out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

// This refusal has its own code and message instead of the imbalance detail, so the test catches
// the failure and reads it directly.
TEST(PurchasePlanTest, AnEmptyDraftIsAnEmptyCart) {
    try {
        planOf(planDraft({}));
        FAIL() << "an empty draft was planned";
    } catch (const SaleFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("empty_cart"));
        EXPECT_EQ(failure.message(), QStringLiteral("لا توجد أصناف في السلة"));
    }
}

TEST(PurchasePlanTest, TwoFreeLinesSettlingOneCommitmentBreakInvariantThirteen) {
    // Two different batches are used so that the repeated-batch rule does not apply. Each line is
    // valid alone, and the conflict shows when both settlements name commitment c1.
    PurchaseDraftLine first = planLine(2, 1000, std::nullopt, PackLevel::strip, "B1");
    first.bonusQty = 1;
    first.settlesCommitmentId = QStringLiteral("c1");
    PurchaseDraftLine second = first;
    second.batchNumber = QStringLiteral("B2");
    try {
        planOf(planDraft({first, second}));
        FAIL() << "one commitment was settled twice";
    } catch (const SaleFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("ledger_imbalance"));
        EXPECT_EQ(failure.message(),
                  QStringLiteral("خلل في توازن القيود: one obligation is settled twice on this "
                                 "document"));
    }
}

// A balanced plan of a paid line, a free line and a loose opening item on
// one batch, with a promise and a settlement, broken one invariant at a
// time.
PurchasePlan balancedPlan() {
    // The items come out as paid (200 pieces), loose (4), then free (40), all costed at 118,800 /
    // 200 = 594. Subtotal: 120,000 + 4 × 594 = 122,376; total after the discount: 121,176. Stock
    // takes 244 × 594 = 144,936, so the variance is -23,760. The breach cases rely on this item
    // order and these amounts.
    PurchaseDraftLine line = tenBoxes();
    line.settlesCommitmentId = QStringLiteral("c1");
    line.repId = QStringLiteral("r1");
    line.promisedBonusQty = 1;
    line.loosePieces = 4;
    PurchaseDraft draft = planDraft({line});
    // The loose pieces need this flag; outside an opening balance they are refused.
    draft.opening = true;
    return planOf(draft);
}

struct Breach {
    const char* name;
    std::function<void(PurchasePlan&)> edit;
    const char* what;
};

class PurchasePlanInvariantTest : public ::testing::TestWithParam<Breach> {};

TEST_P(PurchasePlanInvariantTest, NamesTheBreach) {
    PurchasePlan plan = balancedPlan();
    // The untouched plan must balance first, or the message checked below might not come from the
    // edit.
    ASSERT_EQ(imbalanceOf([&] { plan.assertBalanced(); }), QString());
    GetParam().edit(plan);
    EXPECT_EQ(imbalanceOf([&] { plan.assertBalanced(); }), QString::fromUtf8(GetParam().what));
}

// The check reports the first rule that fails, so some edits adjust several fields to keep the
// earlier rules satisfied and reach the intended one. For example, a discount of 3,000 on the
// loose item makes it negative, since its gross is 4 × 594 = 2,376. A new rule or a different
// order of checks can change which message a case receives.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchasePlanInvariantTest,
    ::testing::Values(
        Breach{"i01_total", [](PurchasePlan& p) { p.totalIqd += 1; },
               "total 121177 != subtotal 122376 - discount 1200"},
        Breach{"i02_part_without_paper", [](PurchasePlan& p) { p.supplierDocPart = 2; },
               "part 2 of paper none"},
        Breach{"i02_part_zero",
               [](PurchasePlan& p) {
                   // A paper number is given here, so the refusal concerns the part itself: parts
                   // count from 1.
                   p.supplierDocPart = 0;
                   p.supplierDocNo = QStringLiteral("A-1");
               },
               "part 0 of paper A-1"},
        Breach{"i03_unit_columns", [](PurchasePlan& p) { p.items[0].unitName.reset(); },
               "line 1 has some of its unit columns and not others"},
        Breach{"i04_gross", [](PurchasePlan& p) { p.items[0].grossIqd = 119999; },
               "line 1: gross 119999 does not follow its price"},
        Breach{"i05_negative", [](PurchasePlan& p) { p.items[1].discountIqd = 3000; },
               "line 2 is negative"},
        Breach{"i06_no_quantity", [](PurchasePlan& p) { p.items[1].qtyBaseUnits = 0; },
               "line 2 has no quantity"},
        Breach{"i07_subtotal",
               [](PurchasePlan& p) {
                   // Subtotal and total rise together, so total = subtotal - discount still holds
                   // and the mismatch with the sum of the lines is what gets reported.
                   p.subtotalIqd += 1;
                   p.totalIqd += 1;
               },
               "subtotal 122377 != line sum 122376"},
        Breach{"i08_paid", [](PurchasePlan& p) { p.paidIqd = p.totalIqd + 1; },
               "paid 121177 exceeds total 121176"},
        Breach{"i09_capitalised", [](PurchasePlan& p) { p.costVarianceIqd += 1; },
               "total 121176 != capitalised 144936 + variance -23759"},
        Breach{"i10_variance",
               [](PurchasePlan& p) {
                   // All three items get the same cost, so the free one still agrees with its
                   // batch's paid line. Stock becomes 244 × 5,000 = 1,220,000, and recomputing the
                   // variance as 121,176 - 1,220,000 = -1,098,824 keeps the capitalisation rule
                   // satisfied, leaving just its size to object to.
                   p.items[0].unitCostIqd = 5000;
                   p.items[1].unitCostIqd = 5000;
                   p.items[2].unitCostIqd = 5000;
                   p.costVarianceIqd = p.totalIqd - p.capitalisedIqd();
               },
               "variance -1098824 is implausible against total 121176"},
        Breach{"i11_settlement_names_no_free_line",
               [](PurchasePlan& p) { p.settlements[0].itemId = p.items[0].id; },
               "a bonus settlement names no free line of this document"},
        Breach{"i12_settlement_units", [](PurchasePlan& p) { p.settlements[0].units = 39; },
               "settlement of 39 against 40 units received"},
        Breach{"i13_settled_twice",
               [](PurchasePlan& p) { p.settlements.push_back(p.settlements[0]); },
               "one obligation is settled twice on this document"},
        Breach{"i14_promise_of_nothing", [](PurchasePlan& p) { p.promises[0].promisedUnits = 0; },
               "a promise of nothing was recorded"},
        Breach{"i15_promise_without_rep", [](PurchasePlan& p) { p.promises[0].repId.clear(); },
               "a promise with no rep was recorded"},
        Breach{"i16_bonus_without_paid_line",
               [](PurchasePlan& p) { p.items[2].batchId = QStringLiteral("elsewhere"); },
               "bonus line 3 has no paid line for its batch"},
        Breach{"i17_bonus_costed_apart",
               [](PurchasePlan& p) {
                   p.items[2].unitCostIqd = 1;
                   // Lowering the free item's cost changes the capitalised amount, so the variance
                   // is derived again; otherwise the capitalisation rule would fail first.
                   p.costVarianceIqd = p.totalIqd - p.capitalisedIqd();
               },
               "bonus line 3 is costed differently from its batch"},
        Breach{"i18_bonus_not_free",
               [](PurchasePlan& p) {
                   p.items[2].unitPriceIqd = 1;
                   // Gross, factor and name are dropped together, because a line that has some of
                   // its unit columns and not others breaks an earlier rule.
                   p.items[2].grossIqd.reset();
                   p.items[2].unitFactor.reset();
                   p.items[2].unitName.reset();
                   // 40 free pieces at a price of 1 add 40 to the line sum. Subtotal, total,
                   // variance and payment all follow, so the free item's price is the one thing
                   // left wrong.
                   p.subtotalIqd += 40;
                   p.totalIqd += 40;
                   p.costVarianceIqd += 40;
                   p.paidIqd = p.totalIqd;
               },
               "bonus line 3 is not free"},
        Breach{"i19_batch_without_lines",
               [](PurchasePlan& p) {
                   // A copy of the real batch under a new id, so no item refers to it.
                   PlannedBatch extra = p.batches[0];
                   extra.id = QStringLiteral("b-extra");
                   extra.batchNumber = QStringLiteral("X9");
                   p.batches.push_back(extra);
               },
               "batch X9 has no lines"},
        Breach{"i20_line_disagrees_with_batch",
               [](PurchasePlan& p) { p.batches[0].unitCostIqd += 1; },
               "line 1 disagrees with batch AB12 on cost"},
        Breach{"i21_cash_paid_in_full", [](PurchasePlan& p) { p.paidIqd -= 1; },
               "a cash purchase must be paid in full"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velora
