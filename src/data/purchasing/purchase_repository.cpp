/*
 * Posts supplier deliveries and opening stock, and reads back what was posted. Both posting
 * methods fix one instant, copy their input into a body and hand it to gate::guardedWrite; the
 * body looks up existing batches, lets PurchasePlan::build compute the result, then writes the
 * planned rows with the SQL constants below. Batches go in first because item and movement rows
 * carry their ids, and prices are updated last. A repeated delivery is recognised by its invoice
 * id, a repeated opening line by a movement id derived from draft and line number. The remaining
 * methods are a one-off read of a supplier document's parts and three watched queries.
 */
#include "data/purchasing/purchase_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/price_change_log.h"
#include "data/gate/guarded_write.h"
#include "data/parties/rep_bonus_repository.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_dates.h"
#include "domain/purchasing/purchase_plan.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QSet>
#include <QStringList>

namespace velora {

// Every opening movement id is hashed from this value. With another namespace, posting an old
// draft again would miss its stored movements and write them a second time.
const char* const PurchaseRepository::kOpeningNamespace = "3f2a91c6-5d84-4b17-9a0e-6c1d8e5b7f42";

namespace {

// The logger is built on the first call, which keeps it independent of static initialisation order
// between source files.
const Logger& purchasesLog() {
    static const Logger log(QStringLiteral("purchases"));
    return log;
}

constexpr const char* kPurchasePriorSql =
    "SELECT doc_no, total_iqd, cost_variance_iqd FROM invoices WHERE id = ?";
constexpr const char* kPurchaseSupplierSql = "SELECT is_active FROM suppliers WHERE id = ?";
// Only posted invoices count towards a paper number. The ascending order matters: purchaseDocPart
// takes the last row as the highest part and names the first row in its refusal.
constexpr const char* kPurchasePartsSql =
    "SELECT doc_no, supplier_doc_part FROM invoices WHERE supplier_id = ? AND supplier_doc_no = ? "
    "AND status = 'posted' ORDER BY supplier_doc_part";
// Only the stored batch number is upper-cased and trimmed here, so the bound one must already be
// in that form to match. If several batches share product, number and expiry, the lowest rowid
// wins.
constexpr const char* kPurchaseBatchSql =
    "SELECT id, unit_cost_iqd, is_quarantined FROM batches WHERE product_id = ? "
    "AND UPPER(TRIM(batch_number)) = ? AND expiry_date = ? ORDER BY rowid LIMIT 1";
constexpr const char* kPurchaseInsertBatchSql =
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, supplier_id, "
    "unit_cost_iqd, received_at, is_quarantined, created_at, created_by, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)";
// Tax, rounding and cost of goods are fixed at 0 and the note at NULL, so the bound arguments skip
// those columns. Keep the list in purchaseWriteInvoice in step with the question marks here.
constexpr const char* kPurchaseInsertInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, subtotal_iqd, discount_iqd, tax_iqd, rounding_iqd, "
    "cost_variance_iqd, total_iqd, paid_iqd, payment_method, cogs_iqd, supplier_doc_no, "
    "supplier_doc_date, supplier_doc_part, occurred_at, business_date, posted_at, created_at, "
    "created_by, updated_at, device_created_at, note) "
    "VALUES (?, ?, 'purchase', ?, 'posted', ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, NULL)";
constexpr const char* kPurchaseInsertItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, created_at, "
    "unit_factor, unit_name_snapshot, gross_iqd) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)";
constexpr const char* kPurchaseInsertMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by) "
    "VALUES (?, ?, ?, ?, ?, 'purchase_in', ?, ?, 'purchase', ?, ?, ?, ?, ?, ?, ?, ?)";
// Unlike a delivery's movement, this row names no document. Its id is the only link back to the
// draft, which is why postOpening derives it instead of drawing a new one.
constexpr const char* kPurchaseInsertOpeningSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, shift_id, terminal_id, occurred_at, business_date, "
    "created_at, created_by, note) "
    "VALUES (?, ?, ?, ?, ?, 'opening', ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kPurchaseInsertCashSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, party_kind, party_id, occurred_at, business_date, created_at, created_by, "
    "memo) VALUES (?, ?, ?, ?, 'purchase_cash_out', ?, 'purchase', ?, 'supplier', ?, ?, ?, ?, ?, "
    "?)";
// The amount is positive for money the pharmacy owes the supplier. The cash entry stays NULL
// because this row holds only the unpaid part.
constexpr const char* kPurchaseInsertPartySql =
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, cash_entry_id, shift_id, occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, 'supplier', ?, ?, 'purchase', ?, NULL, ?, ?, ?, ?, ?, ?)";
constexpr const char* kPurchasePricesSql =
    "SELECT default_price_iqd, box_price_iqd FROM products WHERE id = ?";
constexpr const char* kPurchaseDocPartsSql =
    "SELECT id, doc_no, supplier_doc_part, business_date, total_iqd FROM invoices "
    "WHERE supplier_id = ? AND supplier_doc_no = ? AND status = 'posted' "
    "ORDER BY supplier_doc_part, occurred_at";
// Without GROUP BY the aggregate yields one row even when no opening movement exists. SUM would
// then be NULL, hence the COALESCE; last_at stays NULL and leaves the progress without a last
// time.
constexpr const char* kPurchaseOpeningProgressSql =
    "SELECT COUNT(DISTINCT product_id) AS products, COALESCE(SUM(qty_delta), 0) AS pieces, "
    "COALESCE(SUM(qty_delta * unit_cost_iqd), 0) AS value, MAX(occurred_at) AS last_at "
    "FROM stock_movements WHERE movement_type = 'opening'";
// A product without opening movements has no row, so it is missing from the result rather than
// present with 0.
constexpr const char* kPurchaseOpeningQtySql =
    "SELECT product_id, COALESCE(SUM(qty_delta), 0) AS qty FROM stock_movements "
    "WHERE movement_type = 'opening' GROUP BY product_id";

struct PurchasePrior {
    QString docNo;
    std::int64_t totalIqd = 0;
    std::int64_t costVarianceIqd = 0;
};

PurchasePrior purchasePriorOf(const db::Row& row) {
    return PurchasePrior{row.get<std::optional<QString>>("doc_no").value_or(QString()),
                         row.get<std::optional<std::int64_t>>("total_iqd").value_or(0),
                         row.get<std::optional<std::int64_t>>("cost_variance_iqd").value_or(0)};
}

// Refuses a delivery by throwing, before anything has been written for it.
void purchaseSupplierCheck(db::Connection& c, const QString& supplierId) {
    // The result is an optional inside an optional: the outer one is empty when there is no such
    // supplier, the inner one when the flag is NULL. Only a stored 0 counts as inactive; NULL
    // passes.
    const auto active = c.queryOne(kPurchaseSupplierSql, {supplierId}, [](const db::Row& row) {
        return row.get<std::optional<std::int64_t>>("is_active");
    });
    if (!active)
        throw SaleFailure::imbalance(QStringLiteral("that supplier no longer exists"));
    if (*active == std::optional<std::int64_t>(0))
        throw SaleFailure::imbalance(QStringLiteral("that supplier is no longer active"));
}

struct PurchasePostedPart {
    QString docNo;
    int part = 1;
};

// Gives the part number of this delivery within the supplier's paper document. With parts 1 and 2
// already posted, a draft that continues the document gets 3, while one that does not is refused
// with the first posting's number. A blank or unused paper number gives 1.
int purchaseDocPart(db::Connection& c, const PurchaseDraft& draft) {
    // Trimmed so that a number of spaces counts as blank and outer spaces cannot hide an earlier
    // posting from the exact comparison in the query.
    const QString number = draft.supplierDocNo.value_or(QString()).trimmed();
    if (number.isEmpty())
        return 1;
    const auto parts =
        c.queryAll(kPurchasePartsSql, {draft.supplierId, number}, [](const db::Row& row) {
            return PurchasePostedPart{
                row.get<std::optional<QString>>("doc_no").value_or(QString()),
                static_cast<int>(
                    row.get<std::optional<std::int64_t>>("supplier_doc_part").value_or(1))};
        });
    if (parts.empty())
        return 1;
    // One past the highest part, not the count of parts: if only part 2 is still posted, the next
    // is 3.
    if (draft.continuesSupplierDoc)
        return parts.back().part + 1;
    throw SaleFailure::duplicateSupplierDoc(parts.front().docNo, number);
}

// Maps each batch key of the draft to the batch already stored for it. A key without a stored
// batch gets no entry, and that absence is what the plan builder receives for it.
QHash<BatchKey, ExistingBatch> purchaseExistingBatches(db::Connection& c,
                                                       const PurchaseDraft& draft) {
    QHash<BatchKey, ExistingBatch> found;
    // Remembers misses as well as hits. Checking the result map alone would repeat the query for
    // every further line of a batch that is not stored yet.
    QSet<BatchKey> looked;
    for (const PurchaseDraftLine& line : draft.lines) {
        const BatchKey key = line.batchKey();
        if (looked.contains(key))
            continue;
        looked.insert(key);
        // The expiry is compared as the same month text that purchaseWriteBatches stores; a
        // different format on either side would make known batches look new.
        const auto batch =
            c.queryOne(kPurchaseBatchSql,
                       {key.productId, key.batchNumber, purchase_dates::monthText(key.expiry)},
                       [](const db::Row& row) {
                           return ExistingBatch{
                               row.get<QString>("id"),
                               row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0),
                               row.get<std::optional<std::int64_t>>("is_quarantined") ==
                                   std::optional<std::int64_t>(1)};
                       });
        if (batch)
            found.insert(key, *batch);
    }
    return found;
}

// Inserts the batches the plan adds, under ids the plan has already given them, so item and
// movement rows can refer to them. It does nothing when the plan adds none.
void purchaseWriteBatches(db::Connection& c, const PostingContext& context,
                          const PurchasePlan& plan, const QString& now) {
    for (const PlannedBatch& batch : plan.batches) {
        c.exec(
            kPurchaseInsertBatchSql,
            {batch.id, context.pharmacyId, batch.productId, batch.batchNumber,
             purchase_dates::monthText(batch.expiry),
             batch.supplierId.isEmpty() ? std::optional<QString>()
                                        : std::optional<QString>(batch.supplierId),
             batch.unitCostIqd, canonicalInstantText(batch.receivedAt), now, context.actorId, now});
    }
}

// The new selling prices of the draft's products: the first priced line of a
// product wins. Returns nothing; the price history rows go with them.
void purchaseUpdatePrices(db::Connection& c, const PostingContext& context,
                          const PurchaseDraft& draft, const QString& now,
                          const std::optional<QString>& invoiceId) {
    // A product is added only once a line with a usable price is found. With lines priced none,
    // 5000 and 6000 for one product, the first is passed over, 5000 is applied and 6000 is
    // ignored.
    QSet<QString> handled;
    for (const PurchaseDraftLine& line : draft.lines) {
        // Zero is accepted as a price; a missing or negative one leaves the product as it is.
        if (!line.suggestedPriceIqd || *line.suggestedPriceIqd < 0)
            continue;
        if (handled.contains(line.productId))
            continue;
        handled.insert(line.productId);
        const std::int64_t suggested = *line.suggestedPriceIqd;
        // The suggestion counts as a box price only for a box-level line whose pack holds more
        // than one strip. In every other case it is taken as the strip price, and the stored box
        // price stays untouched.
        const bool byBox =
            line.level == PackLevel::box && line.pack && line.pack->stripsPerBox() > 1;
        const std::int64_t strip =
            byBox ? stripPriceOfBox(suggested, line.pack->stripsPerBox()) : suggested;

        using Prices = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
        // The old prices must be read before the update below, or the history would record the new
        // price as both old and new.
        const auto old = c.queryOne(kPurchasePricesSql, {line.productId}, [](const db::Row& row) {
            return Prices{row.get<std::optional<std::int64_t>>("default_price_iqd"),
                          row.get<std::optional<std::int64_t>>("box_price_iqd")};
        });
        if (byBox)
            c.exec(
                "UPDATE products SET default_price_iqd = ?, box_price_iqd = ?, updated_at = ? "
                "WHERE id = ?",
                {strip, suggested, now, line.productId});
        else
            c.exec("UPDATE products SET default_price_iqd = ?, updated_at = ? WHERE id = ?",
                   {strip, now, line.productId});
        // No product row was found, so the update matched nothing and there is no change to
        // record.
        if (!old)
            continue;
        // The strip price is part of every record; the box price joins it only when this line set
        // one. An old price that was NULL is passed on as empty, not as 0.
        PriceChanges changes{{PriceField::strip, PricePair{old->first, strip}}};
        if (byBox)
            changes.push_back({PriceField::box, PricePair{old->second, suggested}});
        // The invoice id decides the recorded source: postPurchase passes one, postOpening passes
        // none.
        PriceChangeLog::record(
            c, context, now, changes, line.productId,
            invoiceId ? PriceChangeSource::purchase : PriceChangeSource::openingBalance, invoiceId);
    }
}

// Writes the invoice, then each item with its stock movement, then the money. One instant fills
// all the time columns, while the business date comes from the plan and may be a different day.
void purchaseWriteInvoice(db::Connection& c, const PostingContext& context,
                          const PurchasePlan& plan, const QString& now) {
    // Stays empty for a missing or invalid date, so the column holds NULL rather than unusable
    // text.
    std::optional<QString> docDate;
    if (plan.supplierDocDate && plan.supplierDocDate->isValid())
        docDate = purchase_dates::dayText(*plan.supplierDocDate);
    // The arguments are positional and must follow the question marks of the statement; the
    // repeated instants at the end fill the posted, created, updated and device times.
    c.exec(kPurchaseInsertInvoiceSql, {plan.invoiceId,
                                       context.pharmacyId,
                                       plan.docNo,
                                       context.warehouseId,
                                       context.shiftId,
                                       context.terminalId,
                                       plan.supplierId,
                                       plan.subtotalIqd,
                                       plan.discountIqd,
                                       plan.costVarianceIqd,
                                       plan.totalIqd,
                                       plan.paidIqd,
                                       purchase_settlement::wire(plan.settlement),
                                       plan.supplierDocNo,
                                       docDate,
                                       std::int64_t{plan.supplierDocPart},
                                       now,
                                       plan.businessDate,
                                       now,
                                       now,
                                       context.actorId,
                                       now,
                                       now});
    // One stock movement goes with each item, with the same batch, quantity and unit cost, so
    // stock and invoice agree line by line.
    for (const PlannedPurchaseItem& item : plan.items) {
        c.exec(
            kPurchaseInsertItemSql,
            {item.id, context.pharmacyId, plan.invoiceId, std::int64_t{item.lineNo}, item.productId,
             item.batchId, item.batchNumber, purchase_dates::monthText(item.expiry),
             item.productName, item.qtyBaseUnits, item.unitPriceIqd, item.unitCostIqd,
             item.discountIqd, item.net(), now, item.unitFactor, item.unitName, item.grossIqd});
        // The movement carries the invoice id and the item id, which lets a stock change be traced
        // to the exact line that caused it.
        c.exec(kPurchaseInsertMovementSql,
               {newId(), context.pharmacyId, context.warehouseId, item.batchId, item.productId,
                item.qtyBaseUnits, item.unitCostIqd, plan.invoiceId, item.id, context.shiftId,
                context.terminalId, now, plan.businessDate, now, context.actorId});
    }
    // Cash leaving the drawer is booked as a negative amount. For a total of 100000 with 30000
    // paid, this row holds -30000 and the supplier's row below holds 70000.
    if (plan.paidIqd > 0)
        c.exec(kPurchaseInsertCashSql,
               {newId(), context.pharmacyId, context.shiftId, context.terminalId, -plan.paidIqd,
                plan.invoiceId, plan.supplierId, now, plan.businessDate, now, context.actorId,
                QStringLiteral("شراء ") + plan.docNo});
    // A fully paid delivery leaves 0 here and adds no debt row; an unpaid one books the whole
    // total as debt and no cash.
    const std::int64_t owed = plan.totalIqd - plan.paidIqd;
    if (owed > 0)
        c.exec(
            kPurchaseInsertPartySql,
            {newId(), context.pharmacyId, plan.supplierId, owed, plan.invoiceId, context.shiftId,
             now, plan.businessDate, now, context.actorId, QStringLiteral("رصيد ") + plan.docNo});
}

QString purchaseCount(std::int64_t n) {
    return QString::number(n);
}

}  // namespace

QString PurchaseRepository::openingMovementId(const QString& draftId, int lineNo) {
    return uuidV5(QString::fromLatin1(kOpeningNamespace),
                  draftId + QStringLiteral(":opening:") + QString::number(lineNo));
}

// This is no coroutine, so its parameters are gone once the task is returned; both lambdas
// therefore hold their own copies. The clock is held by pointer and must outlive the task.
QCoro::Task<PostedPurchase> PurchaseRepository::postPurchase(PostingContext context,
                                                             PurchaseDraft draft) const {
    // Read once, so every row of the posting bears the same instant however long the transaction
    // waits or runs.
    const QDateTime at = m_clock->now().toUTC();
    const Clock* clock = m_clock;
    auto body = [context, draft, at, clock](db::Connection& c) -> PostedPurchase {
        const QString now = canonicalInstantText(at);
        // The refusals come first and throw, so a refused draft reaches neither the document
        // number nor the first insert.
        if (draft.isEmpty())
            throw SaleFailure::emptyCart();
        if (draft.supplierId.isEmpty())
            throw SaleFailure::imbalance(QStringLiteral("a delivery needs a supplier"));
        purchaseSupplierCheck(c, draft.supplierId);
        const int part = purchaseDocPart(c, draft);
        const auto existing = purchaseExistingBatches(c, draft);
        // The number is drawn on the transaction's own connection, and only after the supplier and
        // paper number checks have passed.
        const QString docNo =
            db::DocNumbering(context.terminalCode, *clock).next(c, db::DocSeries::purchase);
        // The plan takes everything read so far and is complete before the first write; the steps
        // below only store what it holds, apart from the prices, which come from the draft.
        const PurchasePlan plan =
            PurchasePlan::build(context.businessDate, docNo, draft, at, existing, part);

        purchaseWriteBatches(c, context, plan, now);
        purchaseWriteInvoice(c, context, plan, now);
        // Promises and settlements carry the invoice id, so they follow the invoice itself.
        RepBonusRepository::writePromises(c, context, at, plan.promises, plan.invoiceId,
                                          plan.supplierId.isEmpty()
                                              ? std::optional<QString>()
                                              : std::optional<QString>(plan.supplierId));
        RepBonusRepository::writeSettlements(c, context, plan.invoiceId, at, plan.settlements);
        purchaseUpdatePrices(c, context, draft, now, plan.invoiceId);

        purchasesLog().info(QStringLiteral("Posted ") + docNo + QStringLiteral(":") +
                            purchaseCount(plan.receivedUnits()) + QStringLiteral(" units, ") +
                            purchaseCount(plan.totalIqd) + QStringLiteral(" IQD, ") +
                            purchaseCount(plan.batches.size()) +
                            QStringLiteral(" new batch(es), variance ") +
                            purchaseCount(plan.costVarianceIqd) + QStringLiteral(", ") +
                            purchaseCount(plan.promises.size()) + QStringLiteral(" promise(s), ") +
                            purchaseCount(plan.settlements.size()) + QStringLiteral(" settled"));
        return PostedPurchase{docNo, plan.totalIqd, plan.receivedUnits(), plan.costVarianceIqd,
                              false, false,         plan.supplierDocNo,   plan.supplierDocPart};
    };
    // A delivery posted under this id already answers what it posted.
    auto replay = [draftId = draft.id](db::Connection& c) -> std::optional<PostedPurchase> {
        // The draft id doubles as the invoice id, so a plain lookup tells whether this draft went
        // through before.
        const auto prior = c.queryOne(kPurchasePriorSql, {draftId}, &purchasePriorOf);
        if (!prior)
            return std::nullopt;
        purchasesLog().info(QStringLiteral("Purchase ") + draftId +
                            QStringLiteral(" is already posted; no-op"));
        // Only the document number, total and variance are read back. Received units stay 0, and
        // the supplier document number stays empty even if the invoice has one.
        return PostedPurchase{prior->docNo, prior->totalIqd, 0, prior->costVarianceIqd, true,
                              false,        std::nullopt,    1};
    };
    // Receiving a delivery needs the receiveStock permission. The replay is handed over beside the
    // body, so a repeat can be answered from the stored invoice instead of running the checks and
    // writes again.
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::receiveStock, gate::saleRefusals()),
        std::move(replay), std::move(body));
}

QCoro::Task<PostedPurchase> PurchaseRepository::postOpening(PostingContext context,
                                                            PurchaseDraft draft) const {
    const QDateTime at = m_clock->now().toUTC();
    // An opening post is an opening balance whatever the flag says.
    draft.opening = true;
    // There is no replay lookup here, since no invoice exists to be found. Repeats are caught line
    // by line inside the body instead.
    auto body = [context, draft, at](db::Connection& c) -> PostedPurchase {
        const QString now = canonicalInstantText(at);
        if (draft.isEmpty())
            throw SaleFailure::emptyCart();
        const auto existing = purchaseExistingBatches(c, draft);
        // Opening stock has no document number and is not part of a supplier document, hence the
        // empty text and the fixed part 1.
        const PurchasePlan plan =
            PurchasePlan::build(context.businessDate, QString(), draft, at, existing, 1);
        purchaseWriteBatches(c, context, plan, now);
        // Counts the movements really inserted; 0 at the end is reported as already posted.
        std::int64_t written = 0;
        for (const PlannedPurchaseItem& item : plan.items) {
            const QString id = openingMovementId(draft.id, item.lineNo);
            // A movement with this id was stored by an earlier posting of the same draft, so it is
            // kept and the line is skipped.
            if (c.queryOne<bool>("SELECT 1 FROM stock_movements WHERE id = ?", {id}))
                continue;
            c.exec(kPurchaseInsertOpeningSql,
                   {id, context.pharmacyId, context.warehouseId, item.batchId, item.productId,
                    item.qtyBaseUnits, item.unitCostIqd, context.shiftId, context.terminalId, now,
                    context.businessDate, now, context.actorId, QStringLiteral("رصيد افتتاحي")});
            ++written;
        }
        // With no invoice id, the price history marks these changes as coming from the opening
        // balance.
        purchaseUpdatePrices(c, context, draft, now, std::nullopt);
        purchasesLog().info(QStringLiteral("Posted opening balance:") +
                            purchaseCount(plan.receivedUnits()) + QStringLiteral(" units over ") +
                            purchaseCount(plan.items.size()) + QStringLiteral(" line(s), ") +
                            purchaseCount(plan.batches.size()) +
                            QStringLiteral(" new batch(es), ") + purchaseCount(written) +
                            QStringLiteral(" movement(s) written"));
        // Total and units describe the whole plan, even when some or all of its movements were
        // already there.
        return PostedPurchase{QString(),    plan.totalIqd, plan.receivedUnits(), 0,
                              written == 0, true,          std::nullopt,         1};
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::manageSettings, gate::saleRefusals()),
        std::move(body));
}

// Reads in two steps: the matching invoices first, then the items of all of them in one query,
// which are joined in memory by invoice id.
QCoro::Task<QList<SupplierDocPart>> PurchaseRepository::supplierDocParts(
    QString supplierId, QString supplierDocNo) const {
    const QString number = supplierDocNo.trimmed();
    // A blank number is answered at once with an empty list, without touching the database.
    if (number.isEmpty())
        return readyTask(QList<SupplierDocPart>());
    return m_database->read([supplierId, number](db::Connection& c) {
        // Keeps the invoice id beside the part, because the id is needed to attach the lines.
        struct Head {
            QString id;
            SupplierDocPart part;
        };
        const auto heads =
            c.queryAll(kPurchaseDocPartsSql, {supplierId, number}, [](const db::Row& row) {
                SupplierDocPart part;
                part.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
                part.part = static_cast<int>(
                    row.get<std::optional<std::int64_t>>("supplier_doc_part").value_or(1));
                part.businessDate =
                    row.get<std::optional<QString>>("business_date").value_or(QString());
                part.totalIqd = row.get<std::optional<std::int64_t>>("total_iqd").value_or(0);
                return Head{row.get<QString>("id"), part};
            });
        QList<SupplierDocPart> out;
        // Leaving here also avoids building a query with an empty IN list.
        if (heads.empty())
            return out;
        // One question mark is added per invoice. Only the marks go into the SQL text; the ids
        // themselves are bound.
        QStringList marks;
        db::SqlArgs ids;
        for (const Head& head : heads) {
            marks.push_back(QStringLiteral("?"));
            ids.push_back(head.id);
        }
        const std::string sql =
            "SELECT invoice_id, product_name_snapshot, qty_base_units, unit_factor, "
            "unit_name_snapshot FROM invoice_items WHERE invoice_id IN (" +
            marks.join(QStringLiteral(", ")).toStdString() + ") ORDER BY invoice_id, line_no";
        QHash<QString, QList<SupplierDocLine>> lines;
        c.queryAll(sql, ids, [&lines](const db::Row& row) {
            SupplierDocLine line;
            line.productName =
                row.get<std::optional<QString>>("product_name_snapshot").value_or(QString());
            const std::int64_t pieces =
                row.get<std::optional<std::int64_t>>("qty_base_units").value_or(0);
            const std::int64_t factor =
                row.get<std::optional<std::int64_t>>("unit_factor").value_or(0);
            // Whole packs are shown in their unit: 30 pieces with factor 10 become 3 with the unit
            // name. 25 pieces do not divide evenly and stay 25 without a name. Testing the factor
            // first also keeps a missing one, read as 0, out of the remainder.
            if (factor >= 2 && pieces % factor == 0) {
                line.qty = pieces / factor;
                line.unitName = row.get<std::optional<QString>>("unit_name_snapshot");
            } else {
                line.qty = pieces;
            }
            // Rows arrive in line order within each invoice, so appending keeps the lines as they
            // were entered.
            lines[row.get<QString>("invoice_id")].push_back(line);
            // The row callback has to return something; the lines are collected through the
            // captured map and this value is dropped.
            return 0;
        });
        // Walks the invoices again because a hash has no order; this restores the part order of
        // the first query. An invoice without items gets an empty list.
        for (const Head& head : heads) {
            SupplierDocPart part = head.part;
            part.lines = lines.value(head.id);
            out.push_back(part);
        }
        return out;
    });
}

std::shared_ptr<db::WatchedQuery<OpeningProgress>> PurchaseRepository::watchOpeningProgress()
    const {
    return m_database->watchOne<OpeningProgress>(
        kPurchaseOpeningProgressSql, {},
        [](const db::Row& row) {
            OpeningProgress progress;
            progress.products = row.get<std::optional<std::int64_t>>("products").value_or(0);
            progress.pieces = row.get<std::optional<std::int64_t>>("pieces").value_or(0);
            progress.valueIqd = row.get<std::optional<std::int64_t>>("value").value_or(0);
            // Left unset while no opening movement exists, which tells "nothing entered" apart
            // from a real time.
            if (const auto last = row.get<std::optional<QString>>("last_at"))
                progress.lastAt = parseInstant(*last);
            return progress;
        },
        [](std::optional<OpeningProgress> progress) {
            return progress.value_or(OpeningProgress{});
        });
}

std::shared_ptr<db::WatchedQuery<QHash<QString, std::int64_t>>>
PurchaseRepository::watchOpeningQtyByProduct() const {
    using Row = std::pair<QString, std::int64_t>;
    return m_database->watchAll<Row>(
        kPurchaseOpeningQtySql, {},
        [](const db::Row& row) {
            return Row{row.get<QString>("product_id"),
                       row.get<std::optional<std::int64_t>>("qty").value_or(0)};
        },
        [](std::vector<Row> rows) {
            // The query groups by product, so each id occurs once and no insert replaces an
            // earlier sum.
            QHash<QString, std::int64_t> out;
            for (const Row& row : rows)
                out.insert(row.first, row.second);
            return out;
        });
}

// Only the existence of a row matters, so one is enough and its value is ignored. The status is
// not tested: an invoice of this type counts whatever its state.
std::shared_ptr<db::WatchedQuery<bool>> PurchaseRepository::watchHasReceivedDelivery() const {
    return m_database->watchOne<bool>(
        "SELECT 1 FROM invoices WHERE doc_type = 'purchase' LIMIT 1", {},
        [](const db::Row&) { return true; },
        [](std::optional<bool> found) { return found.has_value(); });
}

}  // namespace velora
