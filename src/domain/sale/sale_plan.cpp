/*
 * Turns a sale draft and the batch slices chosen for its products into a complete invoice in
 * memory, then checks that the figures agree. SalePlan::build refuses an empty or oversized draft,
 * splits the lines into one PlannedItem per slice, takes subtotal and discount from the draft,
 * rounds, settles what is paid now, and derives tenders and cost. Its last step is assertBalanced,
 * which recomputes the sums from the finished items and tenders and throws SaleFailure on a
 * mismatch, so build returns a plan only after those checks pass.
 */
#include "domain/sale/sale_plan.h"

#include "domain/common/amount_limit.h"
#include "domain/common/iqd.h"
#include "domain/sale/sale_failure.h"

#include <algorithm>
#include <vector>

namespace velora {

namespace {
QString salePlanNumber(std::int64_t n) {
    return QString::number(n);
}

// __extension__ keeps GCC and Clang from warning about the non-standard __int128 in pedantic
// builds.
__extension__ typedef __int128 SalePlanWide;

// Every price, line and the bill stay within what the counter takes, checked
// in wide arithmetic before any of them is multiplied out in 64 bits.
void salePlanRequireBounded(const SaleDraft& draft) {
    SalePlanWide bill = 0;
    for (const SaleDraftLine& line : draft.lines) {
        // The cast comes before the multiplication, so the product itself is formed in 128 bits
        // and cannot wrap first.
        const SalePlanWide total = static_cast<SalePlanWide>(line.qty) * line.unitPriceIqd;
        // The price is tested on its own because a quantity of 0 would give a total of 0 and hide
        // an oversized price.
        if (line.unitPriceIqd > kMaxMoneyIqd || total > kMaxMoneyIqd)
            throw SaleFailure::amountTooLarge();
        bill += total;
        if (bill > kMaxMoneyIqd)
            throw SaleFailure::amountTooLarge();
    }
}
}  // namespace

std::int64_t PlannedItem::valueIqd() const {
    // For a pack line qty counts pieces while the price is per pack, so the gross must win: 3
    // pieces from a box of 10 at 5000 are worth 1500, not 3 × 5000 = 15000.
    return grossIqd ? *grossIqd : qty * unitPriceIqd;
}

std::int64_t SalePlan::unitCount() const {
    std::int64_t sum = 0;
    for (const PlannedItem& item : items)
        sum += item.qty;
    return sum;
}

SalePlan SalePlan::build(const QHash<QString, QList<AllocationSlice>>& allocations,
                         std::int64_t cashRounding, const QString& docNo, const SaleDraft& draft) {
    if (draft.isEmpty())
        throw SaleFailure::emptyCart();
    salePlanRequireBounded(draft);

    SalePlan plan;
    plan.invoiceId = draft.id;
    plan.docNo = docNo;
    plan.paymentKind = draft.paymentKind;
    plan.customerId = draft.customerId;

    int lineNo = 0;
    for (const SaleDraftLine& line : draft.lines) {
        // A product without an entry yields an empty list, which allocates 0 pieces and so fails
        // the comparison below unless the line itself has 0 pieces.
        const QList<AllocationSlice> slices = allocations.value(line.productId);
        std::vector<std::int64_t> weights;
        weights.reserve(static_cast<std::size_t>(slices.size()));
        std::int64_t allocated = 0;
        for (const AllocationSlice& slice : slices) {
            weights.push_back(slice.qty);
            allocated += slice.qty;
        }
        // Slices count pieces, so they are compared with pieces() and not with qty, which on a
        // pack line counts packs. Too many allocated pieces are refused just like too few.
        if (allocated != line.pieces())
            throw SaleFailure::allocationMismatch(allocated, line.productId, line.pieces());

        // The discount is split by pieces per slice. The shares must come back in slice order, one
        // per weight, and add up to the line discount, or the line total check in assertBalanced
        // fails.
        const std::vector<std::int64_t> discounts = Iqd::allocate(line.discountIqd, weights);
        std::vector<std::int64_t> grosses;
        if (line.unitName)
            grosses = Iqd::allocate(line.qty * line.unitPriceIqd, weights);

        for (qsizetype i = 0; i < slices.size(); ++i) {
            const AllocationSlice& slice = slices[i];
            const auto at = static_cast<std::size_t>(i);
            PlannedItem item;
            // Numbering runs on across draft lines: a line with two slices followed by a line with
            // one gives items 1, 2 and 3.
            item.lineNo = ++lineNo;
            item.productId = line.productId;
            item.productName = line.productName;
            item.batchId = slice.batchId;
            item.batchNumber = slice.batchNumber;
            item.expiryDate = slice.expiryDate;
            item.qty = slice.qty;
            item.unitPriceIqd = line.unitPriceIqd;
            item.unitCostIqd = slice.unitCostIqd;
            item.discountIqd = discounts[at];
            item.expired = slice.expired;
            item.oversold = slice.overflow;
            // The same condition filled grosses above, so the index is valid here. An item without
            // a unit name leaves all three unit columns absent, as assertBalanced requires.
            if (line.unitName) {
                item.unitFactor = line.unitFactor;
                item.unitName = line.unitName;
                item.grossIqd = grosses[at];
            }
            plan.items.push_back(std::move(item));
        }
    }

    // These come from the draft and not from the items, so that assertBalanced compares two
    // separately derived figures when it adds up the line totals.
    plan.subtotalIqd = draft.subtotalIqd();
    plan.discountIqd = draft.discountIqd();
    const std::int64_t net = plan.subtotalIqd - plan.discountIqd;
    plan.roundingIqd = Iqd::roundingDelta(net, cashRounding);
    plan.totalIqd = net + plan.roundingIqd;
    // This must precede the switch below: std::clamp is undefined when its upper bound is less
    // than its lower bound of 0.
    if (plan.totalIqd < 0)
        throw SaleFailure::negativeTotal();

    switch (draft.paymentKind) {
        case PaymentKind::cash:
            plan.paidIqd = plan.totalIqd;
            break;
        case PaymentKind::credit:
            plan.paidIqd = 0;
            break;
        case PaymentKind::mixed:
            // Cash is held between 0 and the total. For a total of 10000, cash of 12000 counts as
            // 10000, and a negative amount counts as 0.
            plan.paidIqd = std::clamp<std::int64_t>(draft.cashPaidIqd, 0, plan.totalIqd);
            break;
    }
    // An empty id names nobody: nothing could be put on its account.
    const bool hasCustomer = draft.customerId && !draft.customerId->isEmpty();
    // The test looks at the unpaid remainder, not the payment kind: a mixed sale whose cash covers
    // the total needs no customer, nor does a credit sale with a total of 0.
    if (plan.paidIqd < plan.totalIqd && !hasCustomer)
        throw SaleFailure::creditRequiresCustomer();

    // Zero amounts get no tender. A total of 10000 with 4000 paid gives cash 4000 and on_account
    // 6000; a total of 0 gives an empty list, which still sums to the total.
    if (plan.paidIqd > 0)
        plan.tenders.push_back(PlannedTender{QStringLiteral("cash"), plan.paidIqd});
    if (plan.totalIqd - plan.paidIqd > 0)
        plan.tenders.push_back(
            PlannedTender{QStringLiteral("on_account"), plan.totalIqd - plan.paidIqd});

    for (const PlannedItem& item : plan.items)
        plan.cogsIqd += item.qty * item.unitCostIqd;

    plan.assertBalanced();
    return plan;
}

void SalePlan::assertBalanced() const {
    std::int64_t tendered = 0;
    for (const PlannedTender& tender : tenders)
        tendered += tender.amountIqd;
    if (tendered != totalIqd)
        throw SaleFailure::imbalance(QStringLiteral("tenders sum to ") + salePlanNumber(tendered) +
                                     QStringLiteral(" but the total is ") +
                                     salePlanNumber(totalIqd));

    std::int64_t deltas = 0;
    std::int64_t sliceCost = 0;
    std::int64_t lineTotals = 0;
    for (const PlannedItem& item : items) {
        deltas += -item.qty;
        sliceCost += item.qty * item.unitCostIqd;
        lineTotals += item.lineTotalIqd();
    }
    const std::int64_t units = unitCount();
    if (deltas + units != 0)
        throw SaleFailure::imbalance(QStringLiteral("movement delta ") + salePlanNumber(deltas) +
                                     QStringLiteral(" != -") + salePlanNumber(units));
    // The cost is recomputed from the items, so changing an item's quantity or cost without
    // updating cogsIqd is caught here.
    if (cogsIqd != sliceCost)
        throw SaleFailure::imbalance(QStringLiteral("COGS ") + salePlanNumber(cogsIqd) +
                                     QStringLiteral(" != slice cost ") + salePlanNumber(sliceCost));
    const std::int64_t expected = subtotalIqd - discountIqd + taxIqd;
    if (lineTotals != expected)
        throw SaleFailure::imbalance(QStringLiteral("line totals ") + salePlanNumber(lineTotals) +
                                     QStringLiteral(" != subtotal-discount+tax ") +
                                     salePlanNumber(expected));

    // The sum of line totals can hide a bad item: a value of 1000 with a discount of 1200 gives
    // -200, which another item could offset. Hence the check per item.
    for (const PlannedItem& item : items) {
        if (item.discountIqd > item.valueIqd())
            throw SaleFailure::imbalance(
                QStringLiteral("line ") + salePlanNumber(item.lineNo) +
                QStringLiteral(": discount ") + salePlanNumber(item.discountIqd) +
                QStringLiteral(" exceeds its value ") + salePlanNumber(item.valueIqd()));
    }
    for (const PlannedItem& item : items) {
        const int present = int(item.unitFactor.has_value()) + int(item.unitName.has_value()) +
                            int(item.grossIqd.has_value());
        if (present != 0 && present != 3)
            throw SaleFailure::imbalance(QStringLiteral("line ") + salePlanNumber(item.lineNo) +
                                         QStringLiteral(" has some of its unit columns and not "
                                                        "others"));
        if (item.unitFactor && item.grossIqd) {
            const std::int64_t factor = *item.unitFactor;
            // Multiplying by the factor avoids a division: the gross may differ from the exact
            // share by less than one dinar. With factor 3, price 1000 and 1 piece, 333 gives a gap
            // of -1 and 334 a gap of 2, both accepted, while 335 gives 5 and is refused. A factor
            // of 0 or less is refused whatever the gross.
            const std::int64_t gap = factor * *item.grossIqd - item.qty * item.unitPriceIqd;
            if ((gap < 0 ? -gap : gap) >= factor)
                throw SaleFailure::imbalance(
                    QStringLiteral("line ") + salePlanNumber(item.lineNo) +
                    QStringLiteral(": gross ") + salePlanNumber(*item.grossIqd) +
                    QStringLiteral(" is not ") + salePlanNumber(item.qty) +
                    QStringLiteral(" pieces at ") + salePlanNumber(item.unitPriceIqd) +
                    QStringLiteral(" per ") + salePlanNumber(factor));
        }
    }

    if (totalIqd != subtotalIqd + roundingIqd - discountIqd)
        throw SaleFailure::imbalance(QStringLiteral("total does not reconcile with rounding"));
    if (paidIqd > totalIqd)
        throw SaleFailure::imbalance(QStringLiteral("paid ") + salePlanNumber(paidIqd) +
                                     QStringLiteral(" exceeds total ") + salePlanNumber(totalIqd));
}

}  // namespace velora
