// The approvals a bill needs: when each is raised, what it carries, how a
// grant covers it and when a larger figure asks again.

#include "domain/sale/override_request.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A strip of 10 tablets sold by the strip at `price`.
CartLine overrideTestStrip(std::int64_t price, std::int64_t qty = 1) {
    CartLine line;
    line.productId = QStringLiteral("p1");
    line.productName = QStringLiteral("باراسيتامول");
    line.unitPriceIqd = price;
    // Counted in the line's level, so 1 here is 10 pieces, while the allocations count in pieces.
    line.qty = qty;
    line.level = PackLevel::strip;
    line.piecesPerStrip = 10;
    line.stripPriceIqd = price;
    // The divisor has to match piecesPerStrip, and a price that is not a multiple of 10 would lose
    // its remainder.
    line.piecePriceIqd = price / 10;
    return line;
}

// One slice with no expiry and neither flag set, so the cost is pieces times unit cost: 10 at 450
// make 4,500. The slice takes the cost before the quantity, the reverse of these parameters.
Allocation overrideTestAllocation(std::int64_t pieces, std::int64_t unitCost) {
    Allocation a;
    a.slices.append(AllocationSlice{"b1", "L-1", std::nullopt, unitCost, pieces, false, false});
    return a;
}

// The payment kind stays as freshCart leaves it, which the on-account test below relies on being
// cash.
CartState overrideTestBill(QList<CartLine> lines) {
    CartState cart = freshCart(QStringLiteral("bill"));
    cart.lines = std::move(lines);
    return cart;
}

// Approver and requester are the same user. The product is left out for kinds that concern the
// whole bill. The figure is the extent approved, and whether more or less of it is worse depends
// on the kind.
OverrideGrant overrideTestGrant(OverrideKind kind, std::int64_t figure,
                                std::optional<QString> product = std::nullopt) {
    OverrideGrant grant;
    grant.kind = kind;
    grant.approvedBy = grant.requestedBy = QStringLiteral("m1");
    grant.why = kDirectOverrideReason;
    grant.productId = std::move(product);
    grant.figure = figure;
    return grant;
}

// The figure compared with a grant is the net per piece, so lower is worse. A net of 4,000 for 10
// pieces is 400, which a grant of 400 or 350 covers; 3,000 is 300, and a grant of 400 no longer
// does.
TEST(BelowCostRequests, RaisedWhenTheNetIsUnderCostAndAskedAgainPastTheGrant) {
    // Keyed by product id, and the 10 pieces match the single strip that the bills sell.
    const QHash<QString, Allocation> allocations{{"p1", overrideTestAllocation(10, 450)}};
    const struct {
        std::int64_t price;
        std::optional<std::int64_t> grantedPerPiece;
        std::optional<std::int64_t> loss;  // none: no request
        std::int64_t perPiece;
    } cases[] = {
        {4000, std::nullopt, 500, 400},  // net 4,000 against 4,500 of cost
        {4500, std::nullopt, std::nullopt, 0},
        {4000, 400, std::nullopt, 0},  // the grant covers 400 a piece
        {3000, 400, 1500, 300},        // a lower price asks again
        {4000, 350, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        CartState bill = overrideTestBill({overrideTestStrip(c.price)});
        if (c.grantedPerPiece)
            bill.overrides.append(
                overrideTestGrant(OverrideKind::belowCost, *c.grantedPerPiece, "p1"));
        const QList<OverrideRequest> requests = belowCostRequestsFor(allocations, bill);
        ASSERT_EQ(requests.size(), c.loss ? 1 : 0);
        if (!c.loss)
            continue;
        const OverrideRequest& r = requests.first();
        EXPECT_EQ(r.kind, OverrideKind::belowCost);
        EXPECT_EQ(r.severity, OverrideSeverity::requiresManager);
        EXPECT_EQ(r.detail.integer("loss_iqd"), *c.loss);
        EXPECT_EQ(r.detail.integer("unit_cost_iqd"), 450);
        EXPECT_EQ(r.detail.integer("qty"), 10);
        EXPECT_EQ(r.detail.integer("net_iqd"), c.price);
        // The order of the keys is checked too, not just their presence.
        EXPECT_EQ(r.detail.keys(),
                  (std::vector<QString>{"unit_cost_iqd", "qty", "net_iqd", "loss_iqd"}));
        EXPECT_EQ(r.figure, c.perPiece);
        EXPECT_EQ(r.prompt, QStringLiteral("كلفة الوحدة 450 والبيع ") +
                                QString::number(c.perPiece) + QStringLiteral(" — الخسارة ") +
                                QString::number(*c.loss) + QStringLiteral(" على هذه المادة"));
    }
    // A line whose allocation is still being read raises nothing.
    EXPECT_TRUE(belowCostRequestsFor({}, overrideTestBill({overrideTestStrip(100)})).isEmpty());
    // A grant of another product, or without a figure, covers nothing here.
    CartState other = overrideTestBill({overrideTestStrip(4000)});
    // A figure of 0 would cover this line if the grant were for p1, so the product alone rules it
    // out.
    other.overrides.append(overrideTestGrant(OverrideKind::belowCost, 0, "p2"));
    OverrideGrant bare = overrideTestGrant(OverrideKind::belowCost, 0, "p1");
    // Kind and product match here; an absent figure must not be read as 0, which would cover the
    // line.
    bare.figure.reset();
    other.overrides.append(bare);
    EXPECT_EQ(belowCostRequestsFor(allocations, other).size(), 1);
}

TEST(BelowCostRequests, TheInvoiceDiscountShareCounts) {
    // 4,500 of cost, sold at 4,500 less 500 of invoice discount: 400 a piece.
    CartState bill = overrideTestBill({overrideTestStrip(4500)});
    // With a single line the whole 500 falls on it, so the net drops under cost although the price
    // alone just meets it.
    bill.invoiceDiscountIqd = 500;
    const auto requests = belowCostRequestsFor({{"p1", overrideTestAllocation(10, 450)}}, bill);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().detail.integer("net_iqd"), 4000);
}

// The limit is 10% of 10,000. A discount of exactly 1,000 passes and 1,250 asks; a grant of 1,250
// covers that amount but not 1,500.
TEST(DiscountCeilingRequest, AboveTheCeilingAndPastAGrant) {
    const struct {
        std::int64_t discount;
        std::optional<std::int64_t> granted;
        std::optional<QString> label;  // none: no request
    } cases[] = {
        {1000, std::nullopt, std::nullopt}, {1250, std::nullopt, QStringLiteral("12.5")},
        {1250, 1250, std::nullopt},         {1500, 1250, QStringLiteral("15")},
        {0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discount);
        CartState bill = overrideTestBill({overrideTestStrip(10000)});
        bill.lines[0].discountIqd = c.discount;
        if (c.granted)
            bill.overrides.append(overrideTestGrant(OverrideKind::discountOverCeiling, *c.granted));
        const auto request = discountCeilingRequest(bill, 10);
        ASSERT_EQ(request.has_value(), c.label.has_value());
        if (!request)
            continue;
        EXPECT_EQ(request->detail.text("discount_pct"), *c.label);
        EXPECT_EQ(request->detail.integer("ceiling_pct"), 10);
        // The figure is the amount in dinars, not the percentage, so a grant is compared by
        // amount.
        EXPECT_EQ(request->figure, c.discount);
        EXPECT_EQ(request->prompt, QStringLiteral("الخصم ") + *c.label + QStringLiteral("% من ") +
                                       Iqd::format(10000) + QStringLiteral(" — وسقف دورك 10%"));
        // The request concerns the whole bill, which is why the grant above is made without a
        // product and still covers it.
        EXPECT_FALSE(request->productId);
    }
}

// Rounded to the nearest tenth with a half going up, and a zero tenth is left off: 1 of 2,000 is
// 0.05% and reads 0.1, while 1 of 2,001 falls just under and reads 0. A subtotal of zero gives 0
// instead of a division by zero.
TEST(DiscountPercentLabel, TenthsOfAPercentAtMost) {
    const struct {
        std::int64_t discount, subtotal;
        const char* label;
    } cases[] = {{1250, 10000, "12.5"}, {1000, 10000, "10"}, {0, 10000, "0"},
                 {5, 0, "0"},           {1, 3, "33.3"},      {2, 3, "66.7"},
                 {1, 2000, "0.1"},      {1, 2001, "0"},      {10000, 10000, "100"}};
    for (const auto& c : cases)
        EXPECT_EQ(discountPercentLabel(c.discount, c.subtotal), QString::fromLatin1(c.label))
            << c.discount << " of " << c.subtotal;
}

TEST(CreditLimitRequest, NeedsApprovalPastLimitAndGrace) {
    // Limit, present balance and grace, in that order. 95,000 plus 15,000 lands exactly on limit
    // plus grace, 110,000, and passes; one dinar more needs approval.
    const CreditPosition position{100000, 95000, 10000};
    EXPECT_FALSE(position.needsApproval(15000));
    EXPECT_TRUE(position.needsApproval(15001));
    // Without a limit even a large amount needs no approval.
    EXPECT_FALSE(CreditPosition({std::nullopt, 95000, 0}).needsApproval(1000000));

    const auto request =
        creditLimitRequest(CreditPosition{100000, 60000, 0}, 50000, QStringLiteral("أحمد"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->detail.integer("balance_after"), 110000);
    EXPECT_EQ(request->detail.integer("limit"), 100000);
    EXPECT_EQ(request->detail.integer("on_account"), 50000);
    // The figure is what this bill adds to the debt, not the balance after it, so that is the
    // amount a grant is measured against.
    EXPECT_EQ(request->figure, 50000);
    EXPECT_EQ(request->prompt, QStringLiteral("دين ") + isolate(QStringLiteral("أحمد")) +
                                   QStringLiteral(" سيصبح ") + Iqd::format(110000) +
                                   QStringLiteral(" وسقفه ") + Iqd::format(100000));
    // Without a name the prompt uses the word for the customer, with no isolation around it.
    EXPECT_TRUE(creditLimitRequest(CreditPosition{100000, 60000, 0}, 50000, std::nullopt)
                    ->prompt.startsWith(QStringLiteral("دين العميل سيصبح")));
}

// The second argument is the step the total is rounded to before the cash paid is taken off; a
// step of 1 leaves the total as it is.
TEST(OnAccount, CashLeavesNothingCreditTheRestOfTheRoundedTotal) {
    CartState bill = overrideTestBill({overrideTestStrip(10100)});
    EXPECT_EQ(onAccountIqd(bill, 250), 0);  // cash
    bill.paymentKind = PaymentKind::credit;
    EXPECT_EQ(onAccountIqd(bill, 250), 10000);  // 10,100 rounds to 10,000
    EXPECT_EQ(onAccountIqd(bill, 1), 10100);
    bill.cashPaidIqd = 4000;
    EXPECT_EQ(onAccountIqd(bill, 1), 6100);
    bill.cashPaidIqd = 20000;  // more than the total: nothing left
    EXPECT_EQ(onAccountIqd(bill, 1), 0);
}

TEST(GrantFor, CarriesTheRequestDetailPromptAndFigure) {
    CartState bill = overrideTestBill({overrideTestStrip(10000)});
    bill.lines[0].discountIqd = 1250;
    // Dereferenced without a check, which holds because 12.5% is over the ceiling of 10.
    const OverrideRequest request = *discountCeilingRequest(bill, 10);
    const OverrideGrant grant = grantFor(QStringLiteral("u1"), true, request);
    EXPECT_EQ(grant.kind, OverrideKind::discountOverCeiling);
    EXPECT_EQ(grant.approvedBy, QStringLiteral("u1"));
    EXPECT_EQ(grant.requestedBy, QStringLiteral("u1"));
    EXPECT_EQ(grant.why, kDirectOverrideReason);
    EXPECT_TRUE(grant.recorded);
    EXPECT_FALSE(grant.productId);
    EXPECT_EQ(grant.figure, 1250);
    ASSERT_TRUE(grant.detail);
    // The request's own keys come first and the prompt is added last, so the grant keeps the
    // wording of what was approved.
    EXPECT_EQ(grant.detail->keys(),
              (std::vector<QString>{"subtotal_iqd", "discount_iqd", "discount_pct", "ceiling_pct",
                                    "prompt"}));
    EXPECT_EQ(grant.detail->text("prompt"), request.prompt);

    // The stock on hand comes before the wanted pieces in these arguments: 10 wanted against 3.
    const OverrideRequest stock = OverrideRequests::negativeStock(overrideTestStrip(1000), 3, 10);
    const OverrideGrant unrecorded = grantFor(QStringLiteral("u1"), false, stock);
    EXPECT_FALSE(unrecorded.recorded);
    EXPECT_EQ(unrecorded.productId, QStringLiteral("p1"));
    EXPECT_EQ(unrecorded.figure, 7);  // the pieces oversold
    EXPECT_EQ(unrecorded.detail->keys(),
              (std::vector<QString>{"requested", "available", "product_name", "prompt"}));
    EXPECT_EQ(unrecorded.detail->text("product_name"), QStringLiteral("باراسيتامول"));
}

TEST(ExpiredAndNegativeStockRequests, PromptsSeveritiesAndDetails) {
    BatchAvailability batch;
    batch.batchNumber = QStringLiteral("LX-9");
    // A day in mid-month, to show that the month decides: the last dispensable day below is 28
    // February.
    batch.expiryDate = QDate(2026, 2, 10);
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const CartLine strip = overrideTestStrip(1000);

    // The last argument is whether the pharmacy's settings allow expired stock at all: true leaves
    // the decision to a manager, false blocks it.
    const OverrideRequest allowed = OverrideRequests::expired(strip, batch, now, 4, true);
    EXPECT_EQ(allowed.severity, OverrideSeverity::requiresManager);
    EXPECT_EQ(allowed.prompt, QStringLiteral("الدفعة ") + isolate(QStringLiteral("LX-9")) +
                                  QStringLiteral(" انتهت صلاحيتها في ") +
                                  isolate(QStringLiteral("02/2026")) +
                                  QStringLiteral(" — صُرف منها 4 وحدة"));
    EXPECT_EQ(allowed.detail.text("batch_number"), QStringLiteral("LX-9"));
    EXPECT_EQ(allowed.detail.text("last_dispensable_day"),
              QStringLiteral("2026-02-28T00:00:00.000"));
    EXPECT_EQ(allowed.detail.integer("blocked_qty"), 4);
    EXPECT_EQ(allowed.figure, 4);

    // With no batch to name, the detail carries a dash, so the key is still present.
    const OverrideRequest forbidden = OverrideRequests::expired(strip, std::nullopt, now, 4, false);
    EXPECT_EQ(forbidden.severity, OverrideSeverity::blocked);
    EXPECT_EQ(forbidden.prompt,
              QStringLiteral("صرف المواد منتهية الصلاحية غير مسموح في إعدادات الصيدلية"));
    EXPECT_EQ(forbidden.detail.text("batch_number"), QStringLiteral("—"));

    // One level: pieces; a box of strips: the pack's stock wording.
    CartLine single = strip;
    single.piecesPerStrip = 1;
    EXPECT_EQ(OverrideRequests::negativeStock(single, 3, 5).prompt,
              QStringLiteral("المخزون يسجّل 3 وحدة والمطلوب 5 — سيتم البيع وتسوية الفرق لاحقاً"));
    const OverrideRequest split = OverrideRequests::negativeStock(strip, 25, 40);
    // Overselling is a notice and not a stop: the prompt says the sale goes on and the difference
    // is settled later.
    EXPECT_EQ(split.severity, OverrideSeverity::advisory);
    EXPECT_EQ(split.prompt, QStringLiteral("المخزون يسجّل ") + strip.pack().formatStock(25) +
                                QStringLiteral(" والمطلوب ") + strip.pack().formatStock(40) +
                                QStringLiteral(" — سيتم البيع وتسوية الفرق لاحقاً"));
    // The detail stays in pieces even though the prompt words the same quantities by pack.
    EXPECT_EQ(split.detail.integer("requested"), 40);
    EXPECT_EQ(split.detail.integer("available"), 25);
}

TEST(CoveringGrant, AFigureCoversItsOwnAndSmallerAsksAgainWhenLarger) {
    const QList<OverrideGrant> grants{overrideTestGrant(OverrideKind::negativeStock, 5, "p1"),
                                      overrideTestGrant(OverrideKind::creditLimit, 50000)};
    EXPECT_TRUE(coveringGrant(grants, OverrideKind::negativeStock, QStringLiteral("p1"), 5));
    EXPECT_TRUE(coveringGrant(grants, OverrideKind::negativeStock, QStringLiteral("p1"), 2));
    EXPECT_FALSE(coveringGrant(grants, OverrideKind::negativeStock, QStringLiteral("p1"), 6));
    // Smaller than the 5 granted, yet refused, since the grant is for another product.
    EXPECT_FALSE(coveringGrant(grants, OverrideKind::negativeStock, QStringLiteral("p2"), 1));
    EXPECT_TRUE(coveringGrant(grants, OverrideKind::creditLimit, std::nullopt, 50000));
    EXPECT_FALSE(coveringGrant(grants, OverrideKind::creditLimit, std::nullopt, 50001));
    // Below cost runs the other way, since its figure is a price: 400 granted covers a sale at 450
    // but not one at 399.
    EXPECT_TRUE(override_kind::figureCovers(OverrideKind::belowCost, 400, 450));
    EXPECT_FALSE(override_kind::figureCovers(OverrideKind::belowCost, 400, 399));
}

}  // namespace
}  // namespace velora
