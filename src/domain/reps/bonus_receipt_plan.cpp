/*
 * Turns received free goods into a complete purchase plan in memory: new batches, item lines and
 * the entries that settle the commitments. A first pass over the lines validates them and settles
 * on one batch and one cost per lot; a second pass writes the items and entries from that result.
 * The cost variance then offsets the value put into stock, and the finished plan is checked as a
 * whole before it is returned. Each refusal is thrown, so a caller gets a full plan or none. A
 * separate check refuses samples that are expired or too close to expiry.
 */
#include "domain/reps/bonus_receipt_plan.h"

#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_money.h"
#include "domain/reps/bonus_commitment.h"
#include "domain/sale/sale_failure.h"

#include <QSet>

namespace velora {

namespace {

QString bonusPlanName(const BonusReceiptLine& line) {
    return line.productName;
}

QString bonusPlanNumber(std::int64_t n) {
    return QString::number(n);
}

}  // namespace

// Both passes of build go through here, which is what makes their batch keys agree.
QString bonusLotNumber(const QString& text) {
    return text.trimmed().toUpper();
}

// Values the items at the cost of their lot, not at their price, which is zero. 10 pieces at 250
// and 5 at 1000 give 7500.
std::int64_t BonusReceiptPlan::capitalisedIqd() const {
    std::int64_t sum = 0;
    for (const PlannedPurchaseItem& item : items)
        sum = purchase_money::add(
            sum, purchase_money::mul(item.qtyBaseUnits, item.unitCostIqd, item.productName),
            item.productName);
    return sum;
}

std::int64_t BonusReceiptPlan::receivedUnits() const {
    std::int64_t sum = 0;
    for (const PlannedPurchaseItem& item : items)
        sum += item.qtyBaseUnits;
    return sum;
}

BonusReceiptPlan BonusReceiptPlan::build(const QString& businessDate, const QString& docNo,
                                         const QString& receiptId,
                                         const QList<BonusReceiptLine>& lines,
                                         const QDateTime& createdAt, const QString& repId,
                                         const QHash<BatchKey, ExistingBatch>& existing) {
    if (lines.isEmpty())
        throw SaleFailure::emptyCart();
    // The owed limit below is tested per line, so one commitment on two lines could be
    // oversettled: with 10 owed, two lines of 6 would each pass and together settle 12.
    QSet<QString> commitments;
    for (const BonusReceiptLine& line : lines) {
        if (commitments.contains(line.commitmentId))
            throw SaleFailure::imbalance(bonusPlanName(line) +
                                         QStringLiteral(": the same obligation is on two lines"));
        commitments.insert(line.commitmentId);
    }

    BonusReceiptPlan plan;
    plan.receiptId = receiptId;
    plan.docNo = docNo;
    plan.repId = repId;
    plan.createdAt = createdAt;
    plan.businessDate = businessDate;

    struct Lot {
        QString batchId;
        std::int64_t unitCostIqd = 0;
    };
    // One batch id and cost per product, lot and expiry, shared by all lines with that key.
    QHash<BatchKey, Lot> lots;
    for (const BonusReceiptLine& line : lines) {
        const QString n = bonusPlanName(line);
        if (line.pieces < 1)
            throw SaleFailure::imbalance(n + QStringLiteral(": nothing arrived"));
        // A line may settle part of what is owed but never more than it.
        if (line.owedPieces < line.pieces)
            throw SaleFailure::imbalance(n + QStringLiteral(": ") + bonusPlanNumber(line.pieces) +
                                         QStringLiteral(" arrived against ") +
                                         bonusPlanNumber(line.owedPieces) +
                                         QStringLiteral(" owed"));
        if (line.unitCostIqd < 0)
            throw SaleFailure::imbalance(n + QStringLiteral(": negative cost"));
        const QString lot = bonusLotNumber(line.batchNumber);
        if (lot.isEmpty())
            throw SaleFailure::imbalance(n + QStringLiteral(": no lot number"));
        const BatchKey key = BatchKey::of(line.productId, lot, line.expiry);
        // A lot seen on an earlier line keeps the batch and cost fixed there, and this line's own
        // cost is not used. The skip comes after the checks above, so repeated lots are still
        // validated.
        if (lots.contains(key))
            continue;
        const auto found = existing.constFind(key);
        // A batch already in stock keeps its id and unit cost, whatever cost the line brings.
        // Nothing is added to the new batches for it.
        if (found != existing.constEnd()) {
            if (found->quarantined)
                throw SaleFailure::imbalance(n + QStringLiteral(": batch ") + lot +
                                             QStringLiteral(" is quarantined"));
            lots.insert(key, Lot{found->id, found->unitCostIqd});
            continue;
        }
        PlannedBatch batch;
        batch.id = newId();
        batch.productId = line.productId;
        batch.batchNumber = lot;
        // Taken from the key and not from the line, so the batch carries the same expiry it is
        // looked up by.
        batch.expiry = key.expiry;
        batch.unitCostIqd = line.unitCostIqd;
        batch.receivedAt = createdAt;
        plan.newBatches.push_back(batch);
        lots.insert(key, Lot{batch.id, batch.unitCostIqd});
    }

    int lineNo = 0;
    for (const BonusReceiptLine& line : lines) {
        // Must be built exactly as in the first pass. The lookup below returns an empty batch id
        // and zero cost for an absent key instead of failing.
        const BatchKey key =
            BatchKey::of(line.productId, bonusLotNumber(line.batchNumber), line.expiry);
        const Lot lot = lots.value(key);
        PlannedPurchaseItem item;
        item.id = newId();
        item.lineNo = ++lineNo;
        item.productId = line.productId;
        item.productName = line.productName;
        item.batchId = lot.batchId;
        item.batchNumber = key.batchNumber;
        item.expiry = key.expiry;
        item.qtyBaseUnits = line.pieces;
        // The lot's cost, which can differ from the line's. assertBalanced relies on this for new
        // batches.
        item.unitCostIqd = lot.unitCostIqd;
        item.free = true;
        plan.items.push_back(item);
        // Each item gets one entry for the same pieces, tied to it by the item id created above.
        plan.entries.push_back(
            PlannedBonusEntry{newId(), line.commitmentId, repId, line.pieces, item.id});
    }
    // Needs the items in place. The document totals 0, so goods worth 7500 give a variance of
    // -7500, and 0 = 7500 - 7500 holds in the check that follows.
    plan.costVarianceIqd = -plan.capitalisedIqd();
    plan.assertBalanced();
    return plan;
}

// Checks the plan from its own contents, without the original lines, and throws at the first rule
// broken. It changes nothing, so it can be called again on a plan at any time.
void BonusReceiptPlan::assertBalanced() const {
    if (items.isEmpty())
        throw SaleFailure::imbalance(QStringLiteral("empty_cart"));
    for (const PlannedPurchaseItem& item : items) {
        const QString n = QStringLiteral("line ") + QString::number(item.lineNo);
        if (item.unitPriceIqd != 0 || item.discountIqd != 0)
            throw SaleFailure::imbalance(n + QStringLiteral(" is not free"));
        // The discount is known to be 0 here, so this demands a gross of 0 as well.
        if (item.gross() != item.discountIqd)
            throw SaleFailure::imbalance(n + QStringLiteral(" has a total"));
        if (item.qtyBaseUnits < 1)
            throw SaleFailure::imbalance(n + QStringLiteral(" has no quantity"));
        if (item.unitCostIqd < 0)
            throw SaleFailure::imbalance(n + QStringLiteral(" is costed negative"));
        if (!item.free)
            throw SaleFailure::imbalance(n + QStringLiteral(" is not a bonus line"));
    }
    const std::int64_t capitalised = capitalisedIqd();
    if (totalIqd() != capitalised + costVarianceIqd)
        throw SaleFailure::imbalance(QStringLiteral("total ") + bonusPlanNumber(totalIqd()) +
                                     QStringLiteral(" != capitalised ") +
                                     bonusPlanNumber(capitalised) + QStringLiteral(" + variance ") +
                                     bonusPlanNumber(costVarianceIqd));
    // Zero is allowed, for goods whose cost basis is 0.
    if (costVarianceIqd >= 1)
        throw SaleFailure::imbalance(QStringLiteral("a free document cannot cost the pharmacy ") +
                                     bonusPlanNumber(costVarianceIqd));
    // Equal counts alone do not show that entries and items belong together, so the loop below
    // also looks up each entry's item and compares the pieces.
    if (entries.size() != items.size())
        throw SaleFailure::imbalance(bonusPlanNumber(items.size()) + QStringLiteral(" lines but ") +
                                     bonusPlanNumber(entries.size()) +
                                     QStringLiteral(" bonus entries"));
    for (const PlannedBonusEntry& entry : entries) {
        const PlannedPurchaseItem* item = nullptr;
        for (const PlannedPurchaseItem& candidate : items) {
            if (candidate.id == entry.itemId) {
                item = &candidate;
                break;
            }
        }
        if (!item)
            throw SaleFailure::imbalance(
                QStringLiteral("a bonus entry names no line of this document"));
        if (entry.pieces != item->qtyBaseUnits)
            throw SaleFailure::imbalance(
                QStringLiteral("entry settles ") + bonusPlanNumber(entry.pieces) +
                QStringLiteral(" against ") + bonusPlanNumber(item->qtyBaseUnits) +
                QStringLiteral(" received"));
        if (entry.repId != repId)
            throw SaleFailure::imbalance(QStringLiteral("a bonus entry is against another rep"));
    }
    // Covers only batches this plan creates; the cost of a batch already in stock is not part of
    // the plan. An item of a new batch must carry that batch's cost, or the stock value and the
    // batch would disagree.
    for (const PlannedBatch& batch : newBatches) {
        for (const PlannedPurchaseItem& item : items) {
            if (item.batchId != batch.id || item.unitCostIqd == batch.unitCostIqd)
                continue;
            throw SaleFailure::imbalance(
                QStringLiteral("batch ") + batch.batchNumber + QStringLiteral(" is costed at ") +
                bonusPlanNumber(batch.unitCostIqd) + QStringLiteral(" but line ") +
                QString::number(item.lineNo) + QStringLiteral(" at ") +
                bonusPlanNumber(item.unitCostIqd));
        }
    }
}

std::optional<QString> bonusSampleRefusal(const QDate& expiry, std::int64_t minimumDays,
                                          const QDate& today) {
    // Like a purchased batch, a sample is good to the last day of its expiry
    // month, and its shelf life is counted to that day.
    const QDate lastDay = QDate(expiry.year(), expiry.month(), 1).addMonths(1).addDays(-1);
    // For an expiry anywhere in March the count runs to 31 March: seen on 1 March, 30 days are
    // left.
    const std::int64_t d = bonusWholeDaysBetween(today, lastDay);
    // On the last day itself 0 days are left, which is not expired but is still refused below when
    // the minimum is 1 or more.
    if (d < 0)
        return QStringLiteral("انتهت صلاحيتها");
    if (d < minimumDays)
        return QStringLiteral(
            "صلاحية قصيرة — تُرفض العيّنة عند الاستلام كما تُرفض أي بضاعة قريبة الانتهاء");
    return std::nullopt;
}

}  // namespace velora
