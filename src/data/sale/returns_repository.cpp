/*
 * Reads what can still be given back on an invoice and writes customer returns against posted
 * sales. postSaleReturn checks the draft, fixes the time stamp and hands a replay and a body to
 * the guarded write. The body, returnsPostOn, reads the sale again, gathers number, rounding and
 * refund split in one ReturnsPosting, and only then calls the writers. Earlier returns are summed
 * from the same tables the writers fill, so those reads must come before the first insert. The
 * static overloads take an open connection, which lets a posting and a plain read use the same
 * queries.
 */
#include "data/sale/returns_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/common/new_id.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QHash>

namespace velora {

namespace {

constexpr const char* kReturnsFindSql =
    "SELECT id, doc_no FROM invoices WHERE doc_no = ? AND status = 'posted' LIMIT 1";

// returned_qty sums the posted return lines whose parent_item_id names this line: returns of 3 and
// 2 pieces give 5, and a line without returns gives 0. The left join keeps a line whose product
// row is missing; its pack columns then read as null.
constexpr const char* kReturnsLinesSql =
    "SELECT ii.id AS invoice_item_id, ii.line_no, ii.product_id, ii.product_name_snapshot, "
    "ii.batch_id, ii.batch_number_snapshot, ii.expiry_date_snapshot, ii.unit_price_iqd, "
    "ii.unit_cost_iqd, ii.discount_iqd, ii.qty_base_units AS sold_qty, ii.gross_iqd, "
    "ii.unit_factor, ii.unit_name_snapshot, p.dosage_form, p.units_per_pack, p.units_per_strip, "
    "COALESCE((SELECT SUM(r.qty_base_units) FROM invoice_items r "
    "JOIN invoices ri ON ri.id = r.invoice_id "
    "WHERE r.parent_item_id = ii.id AND ri.status = 'posted'), 0) AS returned_qty "
    "FROM invoice_items ii LEFT JOIN products p ON p.id = ii.product_id "
    "WHERE ii.invoice_id = ? ORDER BY ii.line_no";

constexpr const char* kReturnsSaleStandingSql =
    "SELECT customer_id, total_iqd, paid_iqd FROM invoices WHERE id = ?";
// total_iqd - paid_iqd is the part of a return not given in cash, because returnsWriteInvoice
// stores only the cash part as paid. A return of 10,000 with 4,000 in cash adds 6,000 to
// to_account. The net sum leaves the rounding out.
constexpr const char* kReturnsEarlierSql =
    "SELECT COALESCE(SUM(total_iqd - paid_iqd), 0) AS to_account, "
    "COALESCE(SUM(subtotal_iqd - discount_iqd), 0) AS net FROM invoices "
    "WHERE parent_invoice_id = ? AND doc_type = 'sale_return' AND status = 'posted'";
constexpr const char* kReturnsBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) AS n FROM party_ledger "
    "WHERE party_kind = 'customer' AND party_id = ?";

constexpr const char* kReturnsReplaySql =
    "SELECT doc_no, total_iqd, paid_iqd FROM invoices WHERE id = ?";
constexpr const char* kReturnsReplayUnitsSql =
    "SELECT COALESCE(SUM(qty_base_units), 0) AS n FROM invoice_items WHERE invoice_id = ?";
constexpr const char* kReturnsParentSql =
    "SELECT customer_id, customer_name_snapshot, subtotal_iqd, discount_iqd, rounding_iqd "
    "FROM invoices WHERE id = ? AND doc_type = 'sale' AND status = 'posted'";

// Numbered parameters let the one stamp, ?16, fill five time columns. The numbers must keep
// matching the order of the values in returnsWriteInvoice.
constexpr const char* kReturnsInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, customer_id, parent_invoice_id, subtotal_iqd, discount_iqd, tax_iqd, "
    "rounding_iqd, total_iqd, paid_iqd, payment_method, cogs_iqd, occurred_at, posted_at, "
    "created_at, updated_at, device_created_at, business_date, created_by, "
    "customer_name_snapshot, note) "
    "VALUES (?1, ?2, 'sale_return', ?3, 'posted', ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?11, ?12, ?13, "
    "?14, ?15, ?16, ?16, ?16, ?16, ?16, ?17, ?18, ?19, ?20)";
constexpr const char* kReturnsItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, parent_item_id, "
    "created_at, unit_factor, unit_name_snapshot, gross_iqd) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)";
constexpr const char* kReturnsMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 'sale_return_in', ?6, ?7, 'sale_return', ?8, ?9, ?10, ?11, ?12, "
    "?13, ?12, ?14, ?15)";
constexpr const char* kReturnsTenderSql =
    "INSERT INTO invoice_tenders (id, pharmacy_id, invoice_id, kind, amount_iqd, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kReturnsCashSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, reverses_doc_id, occurred_at, created_at, business_date, created_by, "
    "memo) VALUES (?1, ?2, ?3, ?4, 'sale_return_cash_out', ?5, 'sale_return', ?6, ?7, ?8, ?8, "
    "?9, ?10, ?11)";
constexpr const char* kReturnsPartySql =
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, shift_id, occurred_at, created_at, business_date, created_by, memo) "
    "VALUES (?1, ?2, 'customer', ?3, ?4, 'sale_return', ?5, ?6, ?7, ?7, ?8, ?9, ?10)";

// Gives a pack only when it has two or more levels. Missing unit counts are read as 1, and figures
// that fromPieces rejects with PackArgumentError give no pack instead of an error, so one
// product's pack data cannot stop the whole invoice from loading.
std::optional<PackConfig> returnsPackOf(const db::Row& row) {
    const DosageForm form = dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form"));
    const std::int64_t perPack = row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1);
    const std::int64_t perStrip =
        row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1);
    try {
        PackConfig pack = PackConfig::fromPieces(form, perPack, perStrip);
        if (pack.levels().size() >= 2)
            return pack;
    } catch (const PackArgumentError&) {
    }
    return std::nullopt;
}

// Maps one row of kReturnsLinesSql, so the names read here must match that query's aliases. Only
// the line's id is required; null texts become empty strings and null amounts 0, while unit factor
// and unit name stay unset.
ReturnableLine returnsLineOf(const db::Row& row) {
    ReturnableLine l;
    l.pack = returnsPackOf(row);
    l.invoiceItemId = row.get<QString>("invoice_item_id");
    l.productId = row.get<std::optional<QString>>("product_id").value_or(QString());
    l.productNameSnapshot =
        row.get<std::optional<QString>>("product_name_snapshot").value_or(QString());
    l.batchId = row.get<std::optional<QString>>("batch_id").value_or(QString());
    l.batchNumberSnapshot =
        row.get<std::optional<QString>>("batch_number_snapshot").value_or(QString());
    // A null expiry is parsed as empty text and gives an invalid QDate, which returnsWriteLines
    // tests for before formatting.
    l.expiryDateSnapshot = QDate::fromString(
        row.get<std::optional<QString>>("expiry_date_snapshot").value_or(""), Qt::ISODate);
    l.unitPriceIqd = row.get<std::optional<std::int64_t>>("unit_price_iqd").value_or(0);
    l.soldQty = row.get<std::optional<std::int64_t>>("sold_qty").value_or(0);
    // A row without gross_iqd takes price times pieces: 250 a piece for 12 pieces gives 3,000.
    l.grossIqd =
        row.get<std::optional<std::int64_t>>("gross_iqd").value_or(l.unitPriceIqd * l.soldQty);
    l.unitFactor = row.get<std::optional<std::int64_t>>("unit_factor");
    l.unitNameSnapshot = row.get<std::optional<QString>>("unit_name_snapshot");
    l.unitCostIqd = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
    l.discountIqd = row.get<std::optional<std::int64_t>>("discount_iqd").value_or(0);
    l.returnedQty = row.get<std::optional<std::int64_t>>("returned_qty").value_or(0);
    return l;
}

struct ReturnsEarlier {
    std::int64_t toAccountIqd = 0;
    std::int64_t netIqd = 0;
};

// The query aggregates without grouping, so a sale with no returns still yields a row, of zeros.
// Once a return's invoice row is inserted it is counted here too, so a posting must call this
// before returnsWriteInvoice.
ReturnsEarlier returnsEarlierOf(db::Connection& c, const QString& saleId) {
    return c
        .queryOne(kReturnsEarlierSql, {saleId},
                  [](const db::Row& row) {
                      return ReturnsEarlier{row.get<std::int64_t>("to_account"),
                                            row.get<std::int64_t>("net")};
                  })
        .value_or(ReturnsEarlier{});
}

// What a posting needs from the sale's header. netIqd is the subtotal less the discount, before
// the rounding held in roundingIqd; customerId is unset when the sale names no customer.
struct ReturnsParent {
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::int64_t netIqd = 0;
    std::int64_t roundingIqd = 0;
};

// The return as it is written: the draft's quantities on the sale's lines as
// read inside the transaction.
struct ReturnsPosting {
    // The references point to arguments and locals of returnsPostOn, so a ReturnsPosting must not
    // outlive that call.
    const PostingContext& context;
    const ReturnDraft& draft;  // lines are the fresh ones
    const ReturnsParent& parent;
    const QString& stamp;
    QString docNo;
    std::int64_t roundingIqd = 0;
    std::int64_t totalIqd = 0;
    RefundSplit split;
    QString memo;
};

// The customer comes from the sale, not from the draft. The draft's id becomes the invoice id, by
// which returnsReplay finds the return again. paid_iqd gets only the cash part, so that total less
// paid stays the account part for later reads.
void returnsWriteInvoice(db::Connection& c, const ReturnsPosting& p) {
    const PostingContext& ctx = p.context;
    c.exec(kReturnsInvoiceSql, {p.draft.id,
                                ctx.pharmacyId,
                                p.docNo,
                                ctx.warehouseId,
                                ctx.shiftId,
                                ctx.terminalId,
                                p.parent.customerId,
                                p.draft.saleId,
                                p.draft.subtotalIqd(),
                                p.draft.discountIqd(),
                                p.roundingIqd,
                                p.totalIqd,
                                p.split.cashIqd,
                                payment_kind::wire(p.split.paymentMethod()),
                                p.draft.cogsIqd(),
                                p.stamp,
                                ctx.businessDate,
                                ctx.actorId,
                                p.parent.customerName,
                                p.draft.note});
}

// Writes each returned line as an item row and a stock movement tied to it by itemId. The quantity
// is positive in both; in the movement that adds the pieces back to the batch, where a sale's
// movement is negative.
void returnsWriteLines(db::Connection& c, const ReturnsPosting& p) {
    const PostingContext& ctx = p.context;
    int lineNo = 0;
    for (const ReturnDraftLine& l : p.draft.lines) {
        const QString itemId = newId();
        // A line may come back in part, so it carries shares of the sold line's amounts. A gross
        // share of 6,000 and a discount share of 500 give a line total of 5,500.
        const std::int64_t gross = return_shares::grossShare(l);
        const std::int64_t discount = return_shares::discountShare(l);
        // Without a unit factor both unit name and gross are stored as null, and returnsLineOf
        // falls back to price times pieces when it reads such a row.
        const bool hasUnit = l.line.unitFactor.has_value();
        c.exec(kReturnsItemSql,
               {itemId, ctx.pharmacyId, p.draft.id, ++lineNo, l.line.productId, l.line.batchId,
                l.line.batchNumberSnapshot,
                l.line.expiryDateSnapshot.isValid()
                    ? l.line.expiryDateSnapshot.toString(QStringLiteral("yyyy-MM-dd"))
                    : QString(),
                l.line.productNameSnapshot, l.qty, l.line.unitPriceIqd, l.line.unitCostIqd,
                discount, gross - discount, l.line.invoiceItemId, p.stamp, l.line.unitFactor,
                hasUnit ? l.line.unitNameSnapshot : std::nullopt,
                hasUnit ? std::optional<std::int64_t>(gross) : std::nullopt});
        c.exec(kReturnsMovementSql,
               {newId(), ctx.pharmacyId, ctx.warehouseId, l.line.batchId, l.line.productId, l.qty,
                l.line.unitCostIqd, p.draft.id, itemId, ctx.shiftId, ctx.terminalId, p.stamp,
                ctx.businessDate, ctx.actorId, p.memo});
    }
}

// Each part of the refund above 0 gets its own row. With 4,000 in cash and 6,000 to account both
// rows are written, with positive amounts; the minus signs belong to the ledger entries.
void returnsWriteTenders(db::Connection& c, const ReturnsPosting& p) {
    if (p.split.cashIqd > 0)
        c.exec(kReturnsTenderSql,
               {newId(), p.context.pharmacyId, p.draft.id, "cash", p.split.cashIqd, p.stamp});
    if (p.split.toAccountIqd > 0)
        c.exec(kReturnsTenderSql, {newId(), p.context.pharmacyId, p.draft.id, "credit_note",
                                   p.split.toAccountIqd, p.stamp});
}

// Money leaves the drawer, so 4,000 in cash is entered as -4,000; a refund wholly to account makes
// no entry. doc_id names the return and reverses_doc_id the sale.
void returnsWriteCashEntry(db::Connection& c, const ReturnsPosting& p) {
    if (p.split.cashIqd <= 0)
        return;
    const PostingContext& ctx = p.context;
    c.exec(kReturnsCashSql,
           {newId(), ctx.pharmacyId, ctx.shiftId, ctx.terminalId, -p.split.cashIqd, p.draft.id,
            p.draft.saleId, p.stamp, ctx.businessDate, ctx.actorId, p.memo});
}

// The entry is negative because the customer's balance is the sum of these amounts and a sale on
// account adds a positive one: 6,000 to account lowers the balance by 6,000.
void returnsWritePartyEntry(db::Connection& c, const ReturnsPosting& p) {
    if (p.split.toAccountIqd <= 0 || !p.parent.customerId)
        return;
    const PostingContext& ctx = p.context;
    c.exec(kReturnsPartySql,
           {newId(), ctx.pharmacyId, p.parent.customerId, -p.split.toAccountIqd, p.draft.id,
            ctx.shiftId, p.stamp, ctx.businessDate, ctx.actorId, p.memo});
}

// The draft's quantities on the lines read now; refuses a line that is not
// the sale's or asks more than remains of it.
QList<ReturnDraftLine> returnsFreshLines(db::Connection& c, const ReturnDraft& draft) {
    // Of an asked line only the item id and the quantity are used, plus the product id for a
    // refusal. Prices, costs and remaining pieces come from the lines just read.
    QHash<QString, ReturnableLine> byId;
    for (ReturnableLine& l : ReturnsRepository::returnableLines(c, draft.saleId))
        byId.insert(l.invoiceItemId, std::move(l));
    QList<ReturnDraftLine> fresh;
    for (const ReturnDraftLine& asked : draft.lines) {
        const auto it = byId.constFind(asked.line.invoiceItemId);
        if (it == byId.constEnd())
            throw SaleFailure::allocationMismatch(0, asked.line.productId, asked.qty);
        // Asking for exactly what remains passes: with 3 pieces left, 3 are accepted and 4 are
        // refused.
        if (asked.qty > it->remainingQty())
            throw SaleFailure::returnExceedsOriginal(it->productNameSnapshot, it->remainingQty(),
                                                     asked.qty);
        fresh.push_back(ReturnDraftLine{*it, asked.qty});
    }
    return fresh;
}

// Rebuilds the answer of an earlier posting from its stored rows, with the account part as total
// less paid. The unit count is not in the header row, so it starts at 0 and is filled from the
// item rows. An id not yet stored gives no value.
std::optional<PostedReturn> returnsReplay(db::Connection& c, const QString& draftId) {
    auto stored = c.queryOne(kReturnsReplaySql, {draftId}, [](const db::Row& row) {
        const std::int64_t total = row.get<std::optional<std::int64_t>>("total_iqd").value_or(0);
        const std::int64_t paid = row.get<std::optional<std::int64_t>>("paid_iqd").value_or(0);
        return PostedReturn{row.get<QString>("doc_no"), total, total - paid, 0};
    });
    if (stored)
        stored->unitCount = c.queryOne<std::int64_t>(kReturnsReplayUnitsSql, {draftId}).value_or(0);
    return stored;
}

// Runs after the gate: the right to return, the open shift on this terminal
// and the unsealed day are already checked on this connection.
PostedReturn returnsPostOn(db::Connection& c, const PostingContext& ctx, const ReturnDraft& asked,
                           const QString& stamp, const Clock& clock) {
    const auto parent = c.queryOne(kReturnsParentSql, {asked.saleId}, [](const db::Row& row) {
        const auto amount = [&](const char* name) {
            return row.get<std::optional<std::int64_t>>(name).value_or(0);
        };
        return ReturnsParent{row.get<std::optional<QString>>("customer_id"),
                             row.get<std::optional<QString>>("customer_name_snapshot"),
                             amount("subtotal_iqd") - amount("discount_iqd"),
                             amount("rounding_iqd")};
    });
    if (!parent)
        throw SaleFailure::imbalance(asked.saleDocNo + QStringLiteral(" is not a posted sale"));
    // A sale without a customer can be refunded only in cash, since any other kind needs an
    // account to book it on.
    if (asked.refundKind != PaymentKind::cash && !parent->customerId)
        throw SaleFailure::refundNeedsCustomer();

    ReturnDraft draft = asked;
    draft.lines = returnsFreshLines(c, asked);

    ReturnsPosting p{ctx, draft, *parent, stamp, {}, 0, 0, {}, QString()};
    p.docNo = db::DocNumbering(ctx.terminalCode, clock).next(c, db::DocSeries::saleReturn);
    // The basis and the split below look at earlier returns and the customer's balance. Both must
    // be read before the writers run, or this return would count as one of the earlier ones.
    const ReturnRoundingBasis basis{parent->netIqd, parent->roundingIqd,
                                    returnsEarlierOf(c, draft.saleId).netIqd};
    // Rounding is worked out on the bare refund and then added, and the split divides the rounded
    // total: a refund of 9,900 with a rounding of 100 is split as 10,000.
    p.roundingIqd = basis.roundingOf(draft.refundIqd());
    p.totalIqd = draft.refundIqd() + p.roundingIqd;
    p.split = ReturnsRepository::refundSplit(c, draft.saleId, p.totalIqd, draft.refundKind);
    p.memo = QStringLiteral("مردود ") + draft.saleDocNo;

    returnsWriteInvoice(c, p);
    returnsWriteLines(c, p);
    returnsWriteTenders(c, p);
    returnsWriteCashEntry(c, p);
    returnsWritePartyEntry(c, p);
    return PostedReturn{p.docNo, p.totalIqd, p.split.toAccountIqd, draft.unitCount()};
}

}  // namespace

QCoro::Task<std::optional<PostedDocRef>> ReturnsRepository::findPostedByDocNo(QString docNo) const {
    return m_database->read([docNo](db::Connection& c) {
        return c.queryOne(kReturnsFindSql, {docNo}, [](const db::Row& row) {
            return PostedDocRef{row.get<QString>("doc_no"), row.get<QString>("id")};
        });
    });
}

// Reads on the caller's connection, so a posting sees the state of its own transaction. An invoice
// without lines gives an empty list.
QList<ReturnableLine> ReturnsRepository::returnableLines(db::Connection& tx,
                                                         const QString& invoiceId) {
    const std::vector<ReturnableLine> rows =
        tx.queryAll(kReturnsLinesSql, {invoiceId}, &returnsLineOf);
    return QList<ReturnableLine>(rows.begin(), rows.end());
}

QCoro::Task<QList<ReturnableLine>> ReturnsRepository::returnableLines(QString invoiceId) const {
    return m_database->read([invoiceId](db::Connection& c) {
        return ReturnsRepository::returnableLines(c, invoiceId);
    });
}

// Gathers the customer's standing for a cash refund and lets RefundSplit::of decide. The standing
// is the sale's total and paid amounts, what earlier returns put to account, and the customer's
// present balance. An unknown sale and one without a customer are treated alike: the standing
// keeps its defaults.
RefundSplit ReturnsRepository::refundSplit(db::Connection& tx, const QString& saleId,
                                           std::int64_t refundIqd, PaymentKind refundKind) {
    if (refundIqd < 1 || refundKind != PaymentKind::cash)
        return RefundSplit::of(refundIqd, refundKind, {});
    RefundStanding standing;
    const auto sale = tx.queryOne(kReturnsSaleStandingSql, {saleId}, [](const db::Row& row) {
        return std::make_tuple(row.get<std::optional<QString>>("customer_id"),
                               row.get<std::optional<std::int64_t>>("total_iqd").value_or(0),
                               row.get<std::optional<std::int64_t>>("paid_iqd").value_or(0));
    });
    if (sale && std::get<0>(*sale)) {
        standing.hasCustomer = true;
        standing.saleTotalIqd = std::get<1>(*sale);
        standing.salePaidIqd = std::get<2>(*sale);
        standing.earlierToAccountIqd = returnsEarlierOf(tx, saleId).toAccountIqd;
        standing.customerBalanceIqd =
            tx.queryOne<std::int64_t>(kReturnsBalanceSql, {*std::get<0>(*sale)}).value_or(0);
    }
    return RefundSplit::of(refundIqd, refundKind, standing);
}

// Gives the same three figures that returnsPostOn builds for itself. A sale with subtotal 20,000,
// discount 1,000 and rounding 250 gives 19,000 and 250, followed by the net of its posted returns.
ReturnRoundingBasis ReturnsRepository::roundingBasis(db::Connection& tx, const QString& saleId) {
    const auto parent = tx.queryOne(kReturnsParentSql, {saleId}, [](const db::Row& row) {
        const auto amount = [&](const char* name) {
            return row.get<std::optional<std::int64_t>>(name).value_or(0);
        };
        return std::pair(amount("subtotal_iqd") - amount("discount_iqd"), amount("rounding_iqd"));
    });
    if (!parent)
        return {};
    return ReturnRoundingBasis{parent->first, parent->second, returnsEarlierOf(tx, saleId).netIqd};
}

QCoro::Task<ReturnRoundingBasis> ReturnsRepository::roundingBasis(QString saleId) const {
    return m_database->read(
        [saleId](db::Connection& c) { return ReturnsRepository::roundingBasis(c, saleId); });
}

QCoro::Task<RefundSplit> ReturnsRepository::refundSplit(QString saleId, std::int64_t refundIqd,
                                                        PaymentKind refundKind) const {
    // Answers without a database read where no standing is needed. The static overload repeats the
    // test because returnsPostOn calls it directly.
    if (refundIqd < 1 || refundKind != PaymentKind::cash)
        return readyTask(RefundSplit::of(refundIqd, refundKind, {}));
    return m_database->read([saleId, refundIqd, refundKind](db::Connection& c) {
        return ReturnsRepository::refundSplit(c, saleId, refundIqd, refundKind);
    });
}

QCoro::Task<PostedReturn> ReturnsRepository::postSaleReturn(PostingContext context,
                                                            ReturnDraft draft) const {
    if (draft.isEmpty())
        return failedTask<PostedReturn>(SaleFailure::emptyCart());
    // Trimmed before both the check and the capture below, so the stored note is the trimmed one:
    // "ab " counts as 2 characters and is refused, " abc " is stored as "abc".
    draft.note = draft.note.trimmed();
    if (draft.note.size() <= 2)
        return failedTask<PostedReturn>(SaleFailure::returnReasonRequired());
    const QString stamp = canonicalInstantText(m_clock->now());
    // The lambdas may run after this call has returned, so they copy what they need. The clock is
    // held by pointer and must live until the task is done.
    const Clock* clock = m_clock;
    auto body = [context, draft, stamp, clock](db::Connection& c) {
        return returnsPostOn(c, context, draft, stamp, *clock);
    };
    // Looks up the same id the body writes under, which is how a repeated call with one draft
    // finds the return already stored.
    auto replay = [draftId = draft.id](db::Connection& c) { return returnsReplay(c, draftId); };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::returnSale, gate::saleRefusals()),
        std::move(replay), std::move(body));
}

}  // namespace velora
