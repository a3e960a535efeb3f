/*
 * Posts a sale as one guarded write and reads a customer's credit position. postSale checks the
 * draft, takes one instant and passes a replay and a body to the gate. The body, salesPostOn,
 * verifies the approvers, allocates stock for each line, builds a SalePlan from the slices and
 * tests cost, discount and credit limits. Only then do the writers run, all from that one plan, so
 * that invoice, items, movements, tenders and ledgers agree. A refusal is thrown as a SaleFailure
 * before any of these rows is written.
 */
#include "data/sale/sales_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/session/permission_providers.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "data/sale/inventory_repository.h"
#include "data/staff/staff_rights.h"
#include "domain/common/new_id.h"
#include "domain/sale/override_request.h"
#include "domain/sale/sale_failure.h"
#include "domain/sale/sale_plan.h"
#include "domain/staff/permission.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include <map>

namespace velora {

namespace {

using json = nlohmann::ordered_json;
// A 128-bit integer for the discount ceiling test, whose products could pass the 64-bit range.
// __extension__ keeps the compiler from warning about a non-standard type in pedantic builds.
__extension__ typedef __int128 SalesWide;

constexpr const char* kSalesReplaySql = "SELECT doc_no, total_iqd FROM invoices WHERE id = ?";
// Three scalar subqueries without a FROM clause, so there is one row even for an unknown customer:
// limit and grace are then null where no row matches, and the balance is 0.
constexpr const char* kSalesCreditPositionSql =
    "SELECT (SELECT credit_limit_iqd FROM customers WHERE id = ?1) AS limit_iqd, "
    "(SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger "
    "WHERE party_kind = 'customer' AND party_id = ?1) AS balance_iqd, "
    "(SELECT credit_grace_iqd FROM pharmacies WHERE id = ?2) AS grace_iqd";

// Plain marks bind by position, so the stamp is passed once for each time column. A column added
// or moved here needs the same change in salesWriteInvoice.
constexpr const char* kSalesInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, customer_id, customer_name_snapshot, subtotal_iqd, discount_iqd, tax_iqd, "
    "rounding_iqd, total_iqd, paid_iqd, payment_method, cogs_iqd, occurred_at, business_date, "
    "posted_at, created_at, created_by, updated_at, device_created_at, note) "
    "VALUES (?, ?, 'sale', ?, 'posted', ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?)";
constexpr const char* kSalesItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, created_at, "
    "unit_factor, unit_name_snapshot, gross_iqd) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)";
constexpr const char* kSalesMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by, note) "
    "VALUES (?, ?, ?, ?, ?, 'sale_out', ?, ?, 'sale', ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kSalesTenderSql =
    "INSERT INTO invoice_tenders (id, pharmacy_id, invoice_id, kind, amount_iqd, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kSalesCashSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, occurred_at, business_date, created_at, created_by) "
    "VALUES (?, ?, ?, ?, 'sale_cash_in', ?, 'sale', ?, ?, ?, ?, ?)";
constexpr const char* kSalesPartySql =
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, shift_id, occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, 'customer', ?, ?, 'sale', ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kSalesOverrideSql =
    "INSERT INTO document_overrides (id, pharmacy_id, invoice_id, invoice_item_id, kind, "
    "approved_by, requested_by, reason, detail, occurred_at, business_date, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const QString kSalesOversoldNote = QStringLiteral("oversold — attributed for reconciliation");

// A grant's detail as the JSON text of document_overrides.detail, keys in
// their order; none without a detail.
std::optional<QString> salesDetailJson(const std::optional<DetailMap>& detail) {
    if (!detail)
        return std::nullopt;
    json out = json::object();
    // A number stays a JSON number, a text becomes a string, and an entry holding neither becomes
    // null. The ordered json type keeps the keys as inserted; the default one would sort them.
    for (const DetailEntry& entry : detail->entries()) {
        const std::string key = entry.key.toStdString();
        if (const auto* number = std::get_if<std::int64_t>(&entry.value))
            out[key] = *number;
        else if (const auto* text = std::get_if<QString>(&entry.value))
            out[key] = text->toStdString();
        else
            out[key] = nullptr;
    }
    return QString::fromStdString(out.dump());
}

std::optional<QString> salesExpiryText(const std::optional<QDate>& expiry) {
    if (!expiry || !expiry->isValid())
        return std::nullopt;
    return expiry->toString(QStringLiteral("yyyy-MM-dd"));
}

struct SalesStoredInvoice {
    QString docNo;
    std::int64_t totalIqd = 0;
};

// One posting: the context, the draft and the one instant of the sale.
struct SalesPosting {
    // The members are references to what postSale's body captured or to locals of its call, so a
    // posting is valid only while that body runs.
    const PostingContext& context;
    const SaleDraft& draft;
    const QDateTime& now;
    const QString& stamp;  // `now` as stored
    const InventoryRepository& inventory;
};

// The slices of one draft line: FIFO over what is on hand, and, with a
// negative-stock grant, the shortfall on the overflow batch.
QList<AllocationSlice> salesAllocateLine(db::Connection& c, const SalesPosting& p,
                                         const SaleDraftLine& line) {
    const bool allowExpired = p.draft.allowsExpired(line.productId);
    // The draft's grant is not enough by itself: the posting context must also allow expired stock
    // to be overridden.
    if (allowExpired && !p.context.allowExpiredOverride)
        throw SaleFailure::expiredOverrideDisabled();
    const std::int64_t pieces = line.pieces();
    if (allowExpired) {
        // The grant lets expired stock serve only as many pieces as it was
        // approved for: what fresh stock alone would leave blocked.
        const Allocation fresh =
            p.inventory.allocate(c, false, line.productId, pieces, p.now, p.context.warehouseId);
        // If fresh stock leaves 4 pieces short and 4 expired ones blocked, the grant must cover 4.
        // When fresh stock serves the whole line, the grant's figure is not tested.
        if (fresh.shortfall > 0 && fresh.blockedExpired > 0 &&
            !coveringGrant(p.draft.overrides, OverrideKind::expiredDispense, line.productId,
                           fresh.blockedExpired))
            throw SaleFailure::expiredBlocked(fresh.blockedExpired, line.productId);
    }
    Allocation allocation =
        p.inventory.allocate(c, allowExpired, line.productId, pieces, p.now, p.context.warehouseId);
    if (allocation.shortfall <= 0)
        return allocation.slices;
    // This comes before the negative-stock test on purpose: while expired pieces are blocked and
    // not allowed, the line is refused as expired, even if the draft also carries a negative-stock
    // grant.
    if (allocation.blockedExpired >= 1 && !allowExpired)
        throw SaleFailure::expiredBlocked(allocation.blockedExpired, line.productId);
    // The grant must cover the shortfall, not the whole line: with 10 pieces asked and 7 allocated
    // it has to cover 3.
    if (!coveringGrant(p.draft.overrides, OverrideKind::negativeStock, line.productId,
                       allocation.shortfall))
        throw SaleFailure::insufficientStock(allocation.allocatedQty(), line.productId, pieces);
    const auto batch = p.inventory.overflowBatch(c, allowExpired, line.productId, p.now);
    if (!batch)
        throw SaleFailure::noBatchToAttribute(line.productId);
    // The batch's stock may go below 0 here; the movement's note marks the
    // pieces for the next count to reconcile.
    AllocationSlice overflow;
    // The oversold pieces form a slice of their own at the overflow batch's cost. Its overflow
    // flag keeps them out of salesOnHand.
    overflow.batchId = batch->batchId;
    overflow.batchNumber = batch->batchNumber;
    overflow.expiryDate = batch->expiryDate;
    overflow.unitCostIqd = batch->unitCostIqd;
    overflow.qty = allocation.shortfall;
    overflow.expired = !batch->isDispensableOn(p.now);
    overflow.overflow = true;
    allocation.slices.push_back(std::move(overflow));
    return allocation.slices;
}

// The allocation of the line's pieces that stock on hand serves: the slices
// without the oversold ones, as the counter saw it when it asked.
Allocation salesOnHand(const QList<AllocationSlice>& slices) {
    // Leaving the oversold slices out keeps their batch's cost from shifting the average used by
    // the below-cost test.
    Allocation onHand;
    for (const AllocationSlice& slice : slices) {
        if (!slice.overflow)
            onHand.slices.push_back(slice);
    }
    return onHand;
}

// Refuses a line sold below its cost or a discount above the seller's ceiling
// unless the draft carries a grant approved for that figure: the counter asks
// for these, and no other caller may post around them.
void salesRequireLimits(db::Connection& c, const SalesPosting& p,
                        const QHash<QString, QList<AllocationSlice>>& slices) {
    const SaleDraft& draft = p.draft;
    for (const SaleDraftLine& line : draft.lines) {
        const Allocation onHand = salesOnHand(slices.value(line.productId));
        const std::int64_t pieces = line.pieces();
        // Price applies to sold units, cost to pieces. Two units at 5,000 less 1,000 give a net of
        // 9,000; if they hold 20 pieces costing 500 each, the floor is 10,000 and a grant is
        // needed. A net equal to the cost passes.
        const std::int64_t net = line.qty * line.unitPriceIqd - line.discountIqd;
        const auto unitCost = weightedUnitCost(onHand.costIqd(), onHand.allocatedQty());
        // A line for which no unit cost can be worked out has nothing to be compared with and is
        // passed over.
        if (pieces <= 0 || !unitCost || net >= pieces * *unitCost)
            continue;
        if (!coveringGrant(draft.overrides, OverrideKind::belowCost, line.productId,
                           belowCostFigure(net, pieces)))
            throw SaleFailure::notPermitted(
                permissions::label(override_kind::approvalRight(OverrideKind::belowCost)));
    }
    const std::int64_t discount = draft.discountIqd();
    const std::int64_t subtotal = draft.subtotalIqd();
    // A grant that covers the discount settles the matter before the seller's own ceiling is read.
    if (discount <= 0 || subtotal <= 0 ||
        coveringGrant(draft.overrides, OverrideKind::discountOverCeiling, std::nullopt, discount))
        return;
    const int ceiling = discountCeilingOn(c, p.context.actorId);
    // Compares percentages without dividing, so nothing is lost to rounding. With a ceiling of 10
    // and a subtotal of 50,000, a discount of 5,000 passes (500,000 against 500,000) and 5,001 is
    // refused (500,000 against 500,100).
    if (static_cast<SalesWide>(ceiling) * subtotal < static_cast<SalesWide>(discount) * 100)
        throw SaleFailure::notPermitted(
            permissions::label(override_kind::approvalRight(OverrideKind::discountOverCeiling)));
}

// Refuses an approval that its approver could not give.
void salesRequireApprovers(db::Connection& c, const SaleDraft& draft) {
    for (const OverrideGrant& grant : draft.overrides) {
        // The checkout lets a seller without the right oversell and records
        // nothing; such a grant approves nothing.
        if (!grant.recorded && grant.kind == OverrideKind::negativeStock)
            continue;
        // The right is looked up on the posting's own connection, for the kind of each grant, so
        // an approver who no longer holds it is refused here.
        if (!staff_rights::actorHolds(c, grant.approvedBy,
                                      override_kind::approvalRight(grant.kind)))
            throw SaleFailure::overrideNotAuthorised(grant.approvedBy);
    }
}

void salesWriteInvoice(db::Connection& c, const SalesPosting& p, const SalePlan& plan) {
    const PostingContext& ctx = p.context;
    c.exec(kSalesInvoiceSql, {plan.invoiceId,
                              ctx.pharmacyId,
                              plan.docNo,
                              ctx.warehouseId,
                              ctx.shiftId,
                              ctx.terminalId,
                              p.draft.customerId,
                              p.draft.customerName,
                              plan.subtotalIqd,
                              plan.discountIqd,
                              plan.roundingIqd,
                              plan.totalIqd,
                              plan.paidIqd,
                              payment_kind::wire(plan.paymentKind),
                              plan.cogsIqd,
                              p.stamp,
                              ctx.businessDate,
                              p.stamp,
                              p.stamp,
                              ctx.actorId,
                              p.stamp,
                              p.stamp,
                              p.draft.note});
}

// Returns the new item id of every line number.
std::map<int, QString> salesWriteItems(db::Connection& c, const SalesPosting& p,
                                       const SalePlan& plan) {
    // Movements and overrides look up their item by line number in this map with at(), which
    // throws on an unknown number. They must therefore be written from the same plan, after the
    // items.
    std::map<int, QString> ids;
    for (const PlannedItem& item : plan.items) {
        const QString id = newId();
        c.exec(kSalesItemSql,
               {id, p.context.pharmacyId, plan.invoiceId, item.lineNo, item.productId, item.batchId,
                item.batchNumber, salesExpiryText(item.expiryDate).value_or(QString()),
                item.productName, item.qty, item.unitPriceIqd, item.unitCostIqd, item.discountIqd,
                item.lineTotalIqd(), p.stamp, item.unitFactor, item.unitName, item.grossIqd});
        ids.emplace(item.lineNo, id);
    }
    return ids;
}

// Stock leaves, so the delta is the item's quantity negated: 3 pieces sold are stored as -3. Only
// an oversold item carries the note.
void salesWriteMovements(db::Connection& c, const SalesPosting& p, const SalePlan& plan,
                         const std::map<int, QString>& itemIds) {
    const PostingContext& ctx = p.context;
    for (const PlannedItem& item : plan.items) {
        c.exec(kSalesMovementSql,
               {newId(), ctx.pharmacyId, ctx.warehouseId, item.batchId, item.productId, -item.qty,
                item.unitCostIqd, plan.invoiceId, itemIds.at(item.lineNo), ctx.shiftId,
                ctx.terminalId, p.stamp, ctx.businessDate, p.stamp, ctx.actorId,
                item.oversold ? std::optional<QString>(kSalesOversoldNote) : std::nullopt});
    }
}

void salesWriteTenders(db::Connection& c, const SalesPosting& p, const SalePlan& plan) {
    for (const PlannedTender& tender : plan.tenders)
        c.exec(kSalesTenderSql, {newId(), p.context.pharmacyId, plan.invoiceId, tender.kind,
                                 tender.amountIqd, p.stamp});
}

// The entry is the amount paid, not the sale's total, and a sale wholly on account makes none.
void salesWriteCashEntry(db::Connection& c, const SalesPosting& p, const SalePlan& plan) {
    if (plan.paidIqd <= 0)
        return;
    const PostingContext& ctx = p.context;
    c.exec(kSalesCashSql, {newId(), ctx.pharmacyId, ctx.shiftId, ctx.terminalId, plan.paidIqd,
                           plan.invoiceId, p.stamp, ctx.businessDate, p.stamp, ctx.actorId});
}

// What is not paid now becomes a positive ledger entry, which raises the balance creditPosition
// reads: a total of 25,000 with 10,000 paid adds 15,000. A fully paid sale adds nothing.
void salesWritePartyEntry(db::Connection& c, const SalesPosting& p, const SalePlan& plan) {
    const std::int64_t owed = plan.totalIqd - plan.paidIqd;
    if (owed <= 0)
        return;
    const PostingContext& ctx = p.context;
    c.exec(kSalesPartySql,
           {newId(), ctx.pharmacyId, plan.customerId, owed, plan.invoiceId, ctx.shiftId, p.stamp,
            ctx.businessDate, p.stamp, ctx.actorId, plan.docNo});
}

// Stores the recorded grants. One for the whole bill gives a single row without an item; one for a
// product gives a row for each item it applies to.
void salesWriteOverrides(db::Connection& c, const SalesPosting& p, const SalePlan& plan,
                         const std::map<int, QString>& itemIds) {
    const auto write = [&](const OverrideGrant& grant, const std::optional<QString>& itemId) {
        c.exec(kSalesOverrideSql,
               {newId(), p.context.pharmacyId, plan.invoiceId, itemId,
                override_kind::wire(grant.kind), grant.approvedBy, grant.requestedBy, grant.why,
                salesDetailJson(grant.detail), p.stamp, p.context.businessDate, p.stamp});
    };
    for (const OverrideGrant& grant : p.draft.overrides) {
        if (!grant.recorded)
            continue;
        if (!override_kind::isPerProduct(grant.kind)) {
            write(grant, std::nullopt);
            continue;
        }
        for (const PlannedItem& item : plan.items) {
            if (item.productId != grant.productId)
                continue;
            // A below-cost grant applies to all items of its product, the other two only to the
            // items that needed them. If a product is split into three items and one is expired, a
            // below-cost grant writes three rows and an expired one writes one.
            const bool applies = grant.kind == OverrideKind::belowCost ||
                                 (grant.kind == OverrideKind::expiredDispense && item.expired) ||
                                 (grant.kind == OverrideKind::negativeStock && item.oversold);
            if (applies)
                write(grant, itemIds.at(item.lineNo));
        }
    }
}

// Answers from the stored invoice when the draft's id is already there. The last field is true
// here and false for a fresh posting, so the caller can tell them apart.
std::optional<PostedSale> salesReplay(db::Connection& c, const QString& draftId) {
    const auto stored = c.queryOne(kSalesReplaySql, {draftId}, [](const db::Row& row) {
        return SalesStoredInvoice{row.get<QString>("doc_no"),
                                  row.get<std::optional<std::int64_t>>("total_iqd").value_or(0)};
    });
    if (!stored)
        return std::nullopt;
    return PostedSale{draftId, stored->docNo, stored->totalIqd, true};
}

// Runs after the gate: the seller's right, the open shift on this terminal and
// the unsealed day are already checked on this connection.
PostedSale salesPostOn(db::Connection& c, const SalesPosting& p, const Clock& clock) {
    const PostingContext& ctx = p.context;
    const SaleDraft& draft = p.draft;

    // Runs first because the steps below accept a grant by what it covers and do not ask again who
    // gave it.
    salesRequireApprovers(c, draft);

    const QString docNo = db::DocNumbering(ctx.terminalCode, clock).next(c, db::DocSeries::sale);

    // Held by product id, the key by which salesRequireLimits fetches a line's slices again.
    QHash<QString, QList<AllocationSlice>> slices;
    for (const SaleDraftLine& line : draft.lines)
        slices.insert(line.productId, salesAllocateLine(c, p, line));

    const SalePlan plan = SalePlan::build(slices, ctx.cashRounding, docNo, draft);
    salesRequireLimits(c, p, slices);

    // The checkout asked against the balance it read then; another posting may
    // have raised it since.
    const std::int64_t onAccount = plan.totalIqd - plan.paidIqd;
    // Only the part left unpaid counts against the limit, and a grant covering that part makes
    // reading the balance unnecessary.
    if (onAccount > 0 && plan.customerId &&
        !coveringGrant(draft.overrides, OverrideKind::creditLimit, std::nullopt, onAccount)) {
        const CreditPosition position =
            SalesRepository::creditPosition(c, *plan.customerId, ctx.pharmacyId);
        if (position.needsApproval(onAccount))
            throw SaleFailure::creditLimitExceeded(position.balanceIqd + onAccount,
                                                   position.limitIqd.value_or(0));
    }

    // All checks are done by now. The items come before movements and overrides, since both store
    // the item ids that salesWriteItems returns.
    salesWriteInvoice(c, p, plan);
    const std::map<int, QString> itemIds = salesWriteItems(c, p, plan);
    salesWriteMovements(c, p, plan, itemIds);
    salesWriteTenders(c, p, plan);
    salesWriteCashEntry(c, p, plan);
    salesWritePartyEntry(c, p, plan);
    salesWriteOverrides(c, p, plan, itemIds);
    return PostedSale{plan.invoiceId, plan.docNo, plan.totalIqd, false};
}

}  // namespace

QCoro::Task<PostedSale> SalesRepository::postSale(PostingContext context, SaleDraft draft) const {
    if (draft.isEmpty())
        return failedTask<PostedSale>(SaleFailure::emptyCart());
    for (const OverrideGrant& grant : draft.overrides) {
        // Only recorded grants need a reason, of at least three characters once trimmed. The
        // trimming is for the count alone; the text is stored as given.
        if (grant.recorded && grant.why.trimmed().size() < 3)
            return failedTask<PostedSale>(SaleFailure::overrideNotAuthorised(grant.approvedBy));
    }
    // Taken once, so that the expiry tests and all the stored times of the sale use the same
    // instant.
    const QDateTime now = m_clock->now();
    const QString stamp = canonicalInstantText(now);
    const InventoryRepository* inventory = m_inventory;
    const Clock* clock = m_clock;
    // Captures copies, because the body may run after this call has returned. Inventory and clock
    // are captured as pointers, so both must live until the task is done.
    auto body = [context, draft, now, stamp, inventory, clock](db::Connection& c) {
        const SalesPosting posting{context, draft, now, stamp, *inventory};
        return salesPostOn(c, posting, *clock);
    };
    auto replay = [draftId = draft.id](db::Connection& c) { return salesReplay(c, draftId); };
    return gate::guardedWrite(
        *m_database, gate::WriteGuard::posting(context, Permission::sell, gate::saleRefusals()),
        std::move(replay), std::move(body));
}

// Reads on the caller's connection, which lets salesPostOn judge the balance inside its own
// transaction. An unset limit or grace stays unset and is not turned into 0.
CreditPosition SalesRepository::creditPosition(db::Connection& c, const QString& customerId,
                                               const QString& pharmacyId) {
    return c
        .queryOne(kSalesCreditPositionSql, {customerId, pharmacyId},
                  [](const db::Row& row) {
                      return CreditPosition{row.get<std::optional<std::int64_t>>("limit_iqd"),
                                            row.get<std::int64_t>("balance_iqd"),
                                            row.get<std::optional<std::int64_t>>("grace_iqd")};
                  })
        .value_or(CreditPosition{});
}

// The same read for callers outside a transaction. The ids are copied into the lambda, while the
// pool is only referenced and must outlive the task.
QCoro::Task<CreditPosition> SalesRepository::creditPosition(db::ConnectionPool& database,
                                                            QString customerId,
                                                            QString pharmacyId) {
    return database.read([customerId, pharmacyId](db::Connection& c) {
        return SalesRepository::creditPosition(c, customerId, pharmacyId);
    });
}

}  // namespace velora
