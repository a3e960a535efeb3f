/*
 * Turns a purchase draft into the full set of batches, items, promises, settlements and totals to
 * be posted, or throws SaleFailure. build works in two passes over the draft lines: the first
 * refuses bad input and fixes one cost per batch key, the second creates the numbered items from
 * those costs. Totals, payment and variance are then summed from the finished items, and
 * assertBalanced checks the result before it is returned. That check recomputes sums and links
 * from the plan's own fields, without the draft, so a change to how build fills a field usually
 * needs a matching look there.
 */
#include "domain/purchasing/purchase_plan.h"

#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_money.h"
#include "domain/sale/sale_failure.h"

#include <QSet>
#include <QStringList>

namespace velora {

namespace {

QString purchasePlanNumber(std::int64_t n) {
    return QString::number(n);
}

QString purchasePlanLine(int lineNo) {
    return QStringLiteral("line ") + QString::number(lineNo);
}

[[noreturn]] void purchasePlanFail(const QString& what) {
    throw SaleFailure::imbalance(what);
}

// The text is read as UTF-8 because one of the messages passed in is Arabic.
[[noreturn]] void purchasePlanRefuseLine(const PurchaseDraftLine& line, const char* what) {
    throw SaleFailure::imbalance(line.productName + QString::fromUtf8(what));
}

// What the first pass learnt of one batch key.
struct PurchasePlanBatchCost {
    // Either a stored batch's id or a newly made one; the second pass treats both alike.
    QString batchId;
    std::int64_t unitCostIqd = 0;
};

}  // namespace

// With a pack, unitPriceIqd is the price of a whole entry unit while qtyBaseUnits counts pieces,
// so their product would be wrong. Two boxes of 30 at 6,000 have a gross of 12,000, not 60 ×
// 6,000.
std::int64_t PlannedPurchaseItem::gross() const {
    if (grossIqd)
        return *grossIqd;
    return purchase_money::mul(qtyBaseUnits, unitPriceIqd, productName);
}

// Can come out negative without throwing; assertBalanced is what refuses that.
std::int64_t PlannedPurchaseItem::net() const {
    return purchase_money::sub(gross(), discountIqd, productName);
}

// Uses the batch cost rather than the paper price, so free pieces add stock value here although
// they add nothing to the subtotal.
std::int64_t PurchasePlan::capitalisedIqd() const {
    std::int64_t sum = 0;
    for (const PlannedPurchaseItem& item : items) {
        sum = purchase_money::add(
            sum, purchase_money::mul(item.qtyBaseUnits, item.unitCostIqd, item.productName),
            item.productName);
    }
    return sum;
}

std::int64_t PurchasePlan::receivedUnits() const {
    std::int64_t sum = 0;
    for (const PlannedPurchaseItem& item : items)
        sum = purchase_money::add(sum, item.qtyBaseUnits, item.productName);
    return sum;
}

// Nothing is returned half built: a refusal at any step throws. Fresh ids are made for new batches
// and items, so two calls with the same draft give plans that differ in those ids.
PurchasePlan PurchasePlan::build(const QString& businessDate, const QString& docNo,
                                 const PurchaseDraft& draft, const QDateTime& createdAt,
                                 const QHash<BatchKey, ExistingBatch>& existing,
                                 int supplierDocPart) {
    using purchase_money::add;
    using purchase_money::mul;
    using purchase_money::sub;

    if (draft.isEmpty())
        throw SaleFailure::emptyCart();
    // Costs are held per key, so a repeated key would overwrite the first line's entry and leave
    // its new batch without items.
    const QList<BatchKey> repeats = draft.duplicateBatchKeys();
    if (!repeats.isEmpty()) {
        QStringList numbers;
        for (const BatchKey& key : repeats)
            numbers.push_back(key.batchNumber);
        throw SaleFailure::imbalance(
            QStringLiteral("the same batch appears on more than one line: ") +
            numbers.join(QStringLiteral(", ")));
    }

    PurchasePlan plan;
    plan.invoiceId = draft.id;
    plan.docNo = docNo;
    plan.supplierId = draft.supplierId;
    plan.settlement = draft.settlement;
    plan.createdAt = createdAt;
    plan.businessDate = businessDate;

    // First pass: refuse what cannot be posted, then cost every batch.
    QHash<BatchKey, PurchasePlanBatchCost> costs;
    for (const PurchaseDraftLine& line : draft.lines) {
        const QString& name = line.productName;
        if (line.qty < 0)
            purchasePlanRefuseLine(line, ": quantity must be > 0");
        // A line with no whole units passes only if it has loose pieces, which the next check
        // limits to opening stock.
        if (line.loosePieces < 0 || (line.qty == 0 && line.loosePieces == 0))
            purchasePlanRefuseLine(line, ": quantity must be > 0");
        if (line.loosePieces > 0 && !draft.opening)
            purchasePlanRefuseLine(line, ": loose pieces are an opening balance only");
        if (line.bonusQty < 0)
            purchasePlanRefuseLine(line, ": bonus cannot be < 0");
        if (line.unitCostIqd < 0 || line.discountIqd < 0)
            purchasePlanRefuseLine(line, ": negative money");
        // Every product the plan forms from this line must fit before any is
        // compared.
        const std::int64_t factor = line.unitFactor();
        // Price times whole units, before discount; loose pieces are not part of it.
        const std::int64_t paperValue = mul(line.qty, line.unitCostIqd, name);
        // The results of these two calls are dropped on purpose: they run only to throw when a
        // product does not fit.
        mul(add(line.qty, line.bonusQty, name), factor, name);
        mul(line.promisedBonusQty, factor, name);
        // Keeps the cost worked out below from going negative. A line of loose pieces alone has a
        // paper value of 0, so it can carry no discount.
        if (paperValue < line.discountIqd)
            purchasePlanRefuseLine(line, ": discount exceeds the line");
        if (line.promisedBonusQty < 0 || line.cashBonusIqd < 0)
            purchasePlanRefuseLine(line, ": negative bonus");
        if (line.promisedBonusQty > 0 && !line.hasRep())
            purchasePlanRefuseLine(line, ": a promised bonus needs a rep");
        if (line.cashBonusIqd > 0 && !line.hasRep())
            purchasePlanRefuseLine(line, ": بونص نقدي بلا مندوب");
        // Guarantees that the second pass creates a free item for the settlement to point at.
        if (line.settlesPromise() && line.bonusQty < 1)
            purchasePlanRefuseLine(line, ": nothing arrived to settle the promise");

        const BatchKey key = line.batchKey();
        const auto found = existing.constFind(key);
        if (found != existing.constEnd() && found->quarantined)
            throw SaleFailure::imbalance(name + QStringLiteral(": batch ") + key.batchNumber +
                                         QStringLiteral(" is quarantined"));
        // A stored batch keeps its own cost whatever this delivery charges; the difference ends up
        // in costVarianceIqd. No PlannedBatch is added, since only new ones are listed.
        if (found != existing.constEnd()) {
            costs.insert(key, PurchasePlanBatchCost{found->id, found->unitCostIqd});
            continue;
        }
        const std::int64_t d = mul(line.costableQty(), factor, name);
        // Division drops the fraction: 10,000 over 33 pieces gives 303 each, which books 9,999 and
        // leaves 1 for the variance. When there is nothing to spread the paper value over, the
        // quoted unit cost is split by the factor instead, so 1,000 for a pack of 30 gives 33 a
        // piece.
        const std::int64_t cost =
            d != 0 ? (paperValue - line.discountIqd) / d : line.unitCostIqd / factor;
        PlannedBatch batch;
        batch.id = newId();
        batch.productId = line.productId;
        batch.batchNumber = key.batchNumber;
        batch.expiry = key.expiry;
        batch.unitCostIqd = cost;
        batch.supplierId = draft.supplierId;
        batch.receivedAt = createdAt;
        costs.insert(key, PurchasePlanBatchCost{batch.id, cost});
        plan.batches.push_back(std::move(batch));
    }

    // Second pass: the items, promises and settlements.
    int lineNo = 1;
    for (const PurchaseDraftLine& line : draft.lines) {
        const QString& name = line.productName;
        const BatchKey key = line.batchKey();
        // The first pass either stored an entry for this key or threw, so the lookup cannot fall
        // back to a default.
        const PurchasePlanBatchCost batch = costs.value(key);
        const std::int64_t d = line.unitFactor();
        const std::optional<QString> unitName = line.unitName();
        // Each call takes the next line number, so the order of the calls below sets the
        // numbering. A draft line with paid and bonus units becomes items 1 and 2, and the next
        // draft line starts at 3.
        auto item = [&](std::int64_t pieces, std::int64_t price, std::int64_t discount, bool free) {
            PlannedPurchaseItem out;
            out.id = newId();
            out.lineNo = lineNo++;
            out.productId = line.productId;
            out.productName = name;
            out.batchId = batch.batchId;
            out.batchNumber = key.batchNumber;
            out.expiry = key.expiry;
            out.qtyBaseUnits = pieces;
            out.unitPriceIqd = price;
            out.unitCostIqd = batch.unitCostIqd;
            out.discountIqd = discount;
            out.free = free;
            return out;
        };

        // Promised goods produce no item, as nothing has arrived yet. The first pass has already
        // required a rep, so the empty fallback for repId is not reached.
        if (line.promisedBonusQty > 0) {
            plan.promises.push_back(PlannedBonusPromise{
                line.repId.value_or(QString()), line.productId, mul(d, line.promisedBonusQty, name),
                0, std::nullopt, false, mul(d, line.qty, name), line.promisedExpectedBy});
        }
        // Kept apart from the goods promise, so one draft line can record both. It counts as
        // received now unless the cash is still owed.
        if (line.cashBonusIqd > 0) {
            plan.promises.push_back(
                PlannedBonusPromise{line.repId.value_or(QString()), line.productId, 0,
                                    line.cashBonusIqd, line.cashSettlement, !line.cashBonusOwed,
                                    mul(d, line.qty, name), line.promisedExpectedBy});
        }
        if (line.qty > 0) {
            PlannedPurchaseItem paid =
                item(mul(d, line.qty, name), line.unitCostIqd, line.discountIqd, false);
            // The three unit columns must be set together: without grossIqd, gross() would
            // multiply pieces by the price of a whole unit.
            if (unitName) {
                paid.unitFactor = d;
                paid.unitName = unitName;
                paid.grossIqd = mul(line.qty, line.unitCostIqd, name);
            }
            plan.items.push_back(std::move(paid));
        }
        // Priced at the batch's cost per piece and given no unit columns, so its gross equals its
        // stock value and it adds nothing to the variance.
        if (line.loosePieces > 0)
            plan.items.push_back(item(line.loosePieces, batch.unitCostIqd, 0, false));
        if (line.bonusQty > 0) {
            PlannedPurchaseItem free = item(mul(d, line.bonusQty, name), 0, 0, true);
            // The settlement copies the item's id and piece count, so it has to be recorded before
            // the item is moved into the plan.
            if (line.settlesPromise()) {
                plan.settlements.push_back(PlannedBonusSettlement{
                    *line.settlesCommitmentId, free.qtyBaseUnits, free.id, line.productId});
            }
            if (unitName) {
                free.unitFactor = d;
                free.unitName = unitName;
                free.grossIqd = 0;
            }
            plan.items.push_back(std::move(free));
        }
    }

    // Summed from the items rather than the draft, which brings loose pieces into the subtotal at
    // cost.
    for (const PlannedPurchaseItem& it : plan.items) {
        plan.subtotalIqd = add(plan.subtotalIqd, it.gross(), it.productName);
        plan.discountIqd = add(plan.discountIqd, it.discountIqd, it.productName);
    }
    plan.totalIqd = sub(plan.subtotalIqd, plan.discountIqd, QStringLiteral("total"));

    // A cash purchase ignores the paid amount on the draft and takes the total.
    plan.paidIqd = draft.settlement == PurchaseSettlement::cash ? plan.totalIqd : draft.paidIqd;
    if (plan.paidIqd < 0 || plan.paidIqd > plan.totalIqd)
        throw SaleFailure::imbalance(QStringLiteral("paid ") + purchasePlanNumber(plan.paidIqd) +
                                     QStringLiteral(" is not between 0 and ") +
                                     purchasePlanNumber(plan.totalIqd));
    // Opening stock is exempt, so it may be on credit with no supplier.
    if (draft.settlement == PurchaseSettlement::credit && !draft.opening &&
        draft.supplierId.isEmpty())
        throw SaleFailure::imbalance(QStringLiteral("a credit purchase needs a supplier"));

    // Collects both rounding and price differences. If 33 pieces bought for 10,000 join a stored
    // batch costed at 300, 9,900 is booked and the variance is 100.
    plan.costVarianceIqd = sub(plan.totalIqd, plan.capitalisedIqd(), QStringLiteral("variance"));

    // A number made only of spaces counts as none, and then a supplierDocPart above 1 is refused
    // by the check below.
    const QString trimmedDoc = draft.supplierDocNo.value_or(QString()).trimmed();
    if (!trimmedDoc.isEmpty())
        plan.supplierDocNo = trimmedDoc;
    plan.supplierDocDate = draft.supplierDocDate;
    plan.supplierDocPart = supplierDocPart;

    plan.assertBalanced();
    return plan;
}

// The order of the checks decides which message is seen when several rules are broken. Wide is
// used where a sum, product or negation of stored figures might not fit 64 bits, so the comparison
// itself cannot wrap.
void PurchasePlan::assertBalanced() const {
    using Wide = purchase_money::Wide;

    // 1
    if (Wide(totalIqd) != Wide(subtotalIqd) - discountIqd)
        purchasePlanFail(QStringLiteral("total ") + purchasePlanNumber(totalIqd) +
                         QStringLiteral(" != subtotal ") + purchasePlanNumber(subtotalIqd) +
                         QStringLiteral(" - discount ") + purchasePlanNumber(discountIqd));
    // 2
    if (supplierDocPart < 1 || (supplierDocPart > 1 && !supplierDocNo))
        purchasePlanFail(QStringLiteral("part ") + QString::number(supplierDocPart) +
                         QStringLiteral(" of paper ") +
                         supplierDocNo.value_or(QStringLiteral("none")));
    // 3 to 6, item by item
    for (const PlannedPurchaseItem& item : items) {
        const int present = int(item.unitFactor.has_value()) + int(item.unitName.has_value()) +
                            int(item.grossIqd.has_value());
        if (present != 0 && present != 3)
            purchasePlanFail(purchasePlanLine(item.lineNo) +
                             QStringLiteral(" has some of its unit columns and not others"));
        if (item.unitFactor && item.grossIqd) {
            const Wide factor = *item.unitFactor;
            // Both sides are scaled by the factor to avoid dividing. For two boxes of 30 at 6,000,
            // 30 × 12,000 equals 60 × 6,000 and the gap is 0; a gross of 12,001 gives a gap of 30,
            // which reaches the factor and is refused.
            Wide gap = factor * *item.grossIqd - Wide(item.qtyBaseUnits) * item.unitPriceIqd;
            if (gap < 0)
                gap = -gap;
            if (gap >= factor)
                purchasePlanFail(purchasePlanLine(item.lineNo) + QStringLiteral(": gross ") +
                                 purchasePlanNumber(*item.grossIqd) +
                                 QStringLiteral(" does not follow its price"));
        }
        if (item.net() < 0)
            purchasePlanFail(purchasePlanLine(item.lineNo) + QStringLiteral(" is negative"));
        if (item.qtyBaseUnits <= 0)
            purchasePlanFail(purchasePlanLine(item.lineNo) + QStringLiteral(" has no quantity"));
    }
    // 7
    std::int64_t lineSum = 0;
    // Items are added up again here, so a subtotal changed without its items is caught.
    for (const PlannedPurchaseItem& item : items)
        lineSum = purchase_money::add(lineSum, item.gross(), item.productName);
    if (subtotalIqd != lineSum)
        purchasePlanFail(QStringLiteral("subtotal ") + purchasePlanNumber(subtotalIqd) +
                         QStringLiteral(" != line sum ") + purchasePlanNumber(lineSum));
    // 8
    if (paidIqd > totalIqd)
        purchasePlanFail(QStringLiteral("paid ") + purchasePlanNumber(paidIqd) +
                         QStringLiteral(" exceeds total ") + purchasePlanNumber(totalIqd));
    // 9
    const std::int64_t capitalised = capitalisedIqd();
    if (Wide(totalIqd) != Wide(capitalised) + costVarianceIqd)
        purchasePlanFail(QStringLiteral("total ") + purchasePlanNumber(totalIqd) +
                         QStringLiteral(" != capitalised ") + purchasePlanNumber(capitalised) +
                         QStringLiteral(" + variance ") + purchasePlanNumber(costVarianceIqd));
    // 10
    {
        const Wide variance = costVarianceIqd < 0 ? -Wide(costVarianceIqd) : Wide(costVarianceIqd);
        // With a total of 10,000, stock booked at 18,000 passes (variance -8,000) but 25,000 does
        // not (-15,000). A total of 0 is exempt, because goods costing nothing can still join a
        // batch that has a cost.
        if (variance > totalIqd && totalIqd >= 1)
            purchasePlanFail(QStringLiteral("variance ") + purchasePlanNumber(costVarianceIqd) +
                             QStringLiteral(" is implausible against total ") +
                             purchasePlanNumber(totalIqd));
    }
    // 11 to 13
    QSet<QString> settled;
    for (const PlannedBonusSettlement& s : settlements) {
        const PlannedPurchaseItem* free = nullptr;
        for (const PlannedPurchaseItem& item : items) {
            // The id must belong to a free item; a paid line with that id does not count.
            if (item.id == s.itemId && item.free) {
                free = &item;
                break;
            }
        }
        if (!free)
            purchasePlanFail(
                QStringLiteral("a bonus settlement names no free line of this document"));
        // A settlement covers the whole free line, neither part of it nor more.
        if (s.units != free->qtyBaseUnits)
            purchasePlanFail(QStringLiteral("settlement of ") + purchasePlanNumber(s.units) +
                             QStringLiteral(" against ") + purchasePlanNumber(free->qtyBaseUnits) +
                             QStringLiteral(" units received"));
        if (settled.contains(s.commitmentId))
            purchasePlanFail(QStringLiteral("one obligation is settled twice on this document"));
        settled.insert(s.commitmentId);
    }
    // 14, 15
    for (const PlannedBonusPromise& p : promises) {
        // Either pieces or cash is enough, since each kind of promise leaves the other amount at
        // 0.
        if (p.promisedUnits < 1 && p.cashAmountIqd < 1)
            purchasePlanFail(QStringLiteral("a promise of nothing was recorded"));
        if (p.repId.isEmpty())
            purchasePlanFail(QStringLiteral("a promise with no rep was recorded"));
    }
    // 16 to 18
    for (const PlannedPurchaseItem& item : items) {
        if (!item.free)
            continue;
        const PlannedPurchaseItem* paid = nullptr;
        for (const PlannedPurchaseItem& other : items) {
            // Any item not marked free will do, so on opening stock a loose-pieces item can stand
            // as the paid line for a bonus.
            if (!other.free && other.batchId == item.batchId) {
                paid = &other;
                break;
            }
        }
        const QString bonusLine = QStringLiteral("bonus line ") + QString::number(item.lineNo);
        if (!paid)
            purchasePlanFail(bonusLine + QStringLiteral(" has no paid line for its batch"));
        if (paid->unitCostIqd != item.unitCostIqd)
            purchasePlanFail(bonusLine + QStringLiteral(" is costed differently from its batch"));
        if (item.unitPriceIqd != 0)
            purchasePlanFail(bonusLine + QStringLiteral(" is not free"));
    }
    // 19, 20
    for (const PlannedBatch& batch : batches) {
        // Looks only at batches this plan creates; items joining a stored batch have no entry in
        // this list to compare with.
        bool carried = false;
        for (const PlannedPurchaseItem& item : items) {
            if (item.batchId != batch.id)
                continue;
            carried = true;
            if (item.unitCostIqd != batch.unitCostIqd)
                purchasePlanFail(purchasePlanLine(item.lineNo) +
                                 QStringLiteral(" disagrees with batch ") + batch.batchNumber +
                                 QStringLiteral(" on cost"));
        }
        if (!carried)
            purchasePlanFail(QStringLiteral("batch ") + batch.batchNumber +
                             QStringLiteral(" has no lines"));
    }
    // 21
    if (settlement == PurchaseSettlement::cash && paidIqd != totalIqd)
        purchasePlanFail(QStringLiteral("a cash purchase must be paid in full"));
}

}  // namespace velora
