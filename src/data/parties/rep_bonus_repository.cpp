/*
 * Keeps the bonuses representatives promise, in goods or cash, and what has been received against
 * them. A commitment row holds the promise; what was settled or written off is appended as
 * entries, and the shared SELECT sums these on every read, so no running total is stored. Writes
 * read the commitment back first, refuse what does not fit it, then append through
 * repBonusInsertEntry. writePromises and writeSettlements work on a caller's connection, while the
 * other writes go through gate::guardedWrite, two of them with a replay that recognises an id
 * already posted.
 */
#include "data/parties/rep_bonus_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_dates.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QSet>

#include <string>
#include <vector>

namespace velora {

namespace {

// Built on first use and shared afterwards, which avoids depending on the initialisation order of
// globals in other translation units.
const Logger& repBonusLog() {
    static const Logger logger(QStringLiteral("rep-bonus"));
    return logger;
}

// The one SELECT every read of commitments shares; each use adds its tail.
constexpr const char* kRepBonusCommitmentBaseSql =
    "SELECT c.id, c.rep_id, c.kind, c.supplier_id, c.source_invoice_id, c.product_id, "
    "c.promised_qty, c.promised_amount_iqd, c.basis_qty, c.basis_note, c.promised_on, "
    "c.expected_by, c.memo, c.cash_settlement, "
    "COALESCE(e.settled_qty, 0) AS settled_qty, "
    "COALESCE(e.settled_amount, 0) AS settled_amount_iqd, "
    "COALESCE(e.closed, 0) AS closed_by_decision, "
    "p.name AS product_name, p.dosage_form AS dosage_form, p.units_per_pack AS units_per_pack, "
    "p.units_per_strip AS units_per_strip, r.name AS rep_name, r.company AS rep_company, "
    "i.doc_no AS source_doc_no "
    "FROM rep_bonus_commitments c "
    "LEFT JOIN (SELECT commitment_id, "
    "SUM(qty_delta)        AS settled_qty, "
    "SUM(amount_delta_iqd) AS settled_amount, "
    "MAX(CASE WHEN entry_type IN ('write_off', 'cancel') THEN 1 ELSE 0 END) AS closed "
    "FROM rep_bonus_entries GROUP BY commitment_id) e ON e.commitment_id = c.id "
    "LEFT JOIN products p ON p.id = c.product_id "
    "LEFT JOIN reps r ON r.id = c.rep_id "
    "LEFT JOIN invoices i ON i.id = c.source_invoice_id ";

// "IS NULL" yields 0 or 1, so commitments with an expected day come first, earliest day on top,
// and undated ones last. Commitments due on the same day are ordered by the day they were
// promised.
constexpr const char* kRepBonusOrderSql =
    "ORDER BY c.expected_by IS NULL, c.expected_by, c.promised_on";

// The tail can be appended directly because the shared SELECT ends in a space. The joined text is
// built once and kept for the life of the program.
const std::string& repBonusOneSql() {
    static const std::string sql = std::string(kRepBonusCommitmentBaseSql) + "WHERE c.id = ?";
    return sql;
}
const std::string& repBonusAllSql() {
    static const std::string sql = std::string(kRepBonusCommitmentBaseSql) + kRepBonusOrderSql;
    return sql;
}
const std::string& repBonusForRepSql() {
    static const std::string sql =
        std::string(kRepBonusCommitmentBaseSql) + "WHERE c.rep_id = ? " + kRepBonusOrderSql;
    return sql;
}
// Filters only on what the table stores. Whether a commitment is still open depends on its summed
// entries, so openGoodsFor applies that test afterwards in repBonusOpenOf.
const std::string& repBonusGoodsOfProductSql() {
    static const std::string sql = std::string(kRepBonusCommitmentBaseSql) +
                                   "WHERE c.kind = 'goods' AND c.product_id = ? " +
                                   kRepBonusOrderSql;
    return sql;
}

// Values are bound by position, so the list in writePromises must keep exactly this column order.
// The memo is not set here; reschedule writes to it later.
constexpr const char* kRepBonusInsertCommitmentSql =
    "INSERT INTO rep_bonus_commitments (id, pharmacy_id, rep_id, source_invoice_id, supplier_id, "
    "kind,  product_id, promised_qty, promised_amount_iqd, cash_settlement,  basis_qty, "
    "promised_on, expected_by, created_at, created_by,  updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Entries are only ever added by this code. A settlement or a write-off is a new row, and the
// shared SELECT takes its effect from the sums over qty_delta and amount_delta_iqd.
constexpr const char* kRepBonusInsertEntrySql =
    "INSERT INTO rep_bonus_entries (id, pharmacy_id, commitment_id, rep_id, entry_type, "
    "qty_delta, amount_delta_iqd, doc_id, doc_line_id, cash_entry_id, occurred_at, "
    "business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* kRepBonusDrawerSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd,  "
    "occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, 'rep_bonus_cash_in', ?, ?, ?, ?, ?, ?)";

// The stored number is trimmed and upper-cased for the comparison, so a batch saved as " ab12 " is
// found by the key "AB12". If several rows match, the one with the lowest rowid is taken each
// time.
constexpr const char* kRepBonusReceiptBatchSql =
    "SELECT id, unit_cost_iqd, is_quarantined FROM batches WHERE product_id = ? AND "
    "UPPER(TRIM(batch_number)) = ? AND expiry_date = ? ORDER BY rowid LIMIT 1";
// The supplier is null because the goods come from a representative. A new batch starts out of
// quarantine.
constexpr const char* kRepBonusInsertBatchSql =
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, supplier_id, "
    "unit_cost_iqd, received_at, is_quarantined, created_at, created_by, updated_at) "
    "VALUES (?, ?, ?, ?, ?, NULL, ?, ?, 0, ?, ?, ?)";
// A bonus receipt is posted as a purchase whose money columns are all 0 apart from the cost
// variance, since nothing is paid. The representative takes the place of the supplier, whose
// column stays null; purchase counts that require a supplier therefore leave these receipts out.
constexpr const char* kRepBonusInsertInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, rep_id, subtotal_iqd, discount_iqd, tax_iqd, rounding_iqd, "
    "total_iqd, paid_iqd, cogs_iqd, cost_variance_iqd, payment_method, occurred_at, posted_at, "
    "created_at, updated_at, device_created_at, business_date, created_by, note) "
    "VALUES (?, ?, 'purchase', ?, 'posted', ?, ?, ?, NULL, ?, 0, 0, 0, 0, 0, 0, 0, ?, 'cash', "
    "?, ?, ?, ?, ?, ?, ?, NULL)";
// The price and the line total are fixed at 0, but the unit cost is bound, so free goods still
// carry a value in stock. The zero price is also what lets the cost look-ups below skip such
// lines.
constexpr const char* kRepBonusInsertItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, 0, ?)";
constexpr const char* kRepBonusInsertMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by) "
    "VALUES (?, ?, ?, ?, ?, 'purchase_in', ?, ?, 'purchase', ?, ?, ?, ?, ?, ?, ?, ?)";

// Only lines with a price above 0 count, because a free line of the same product on the invoice
// says nothing about what was paid. With several paid lines the lowest line number wins.
constexpr const char* kRepBonusCostOnSourceSql =
    "SELECT unit_cost_iqd FROM invoice_items  WHERE invoice_id = ? AND product_id = ? AND "
    "unit_price_iqd > 0  ORDER BY line_no LIMIT 1";
// The most recent posted purchase in which the product was actually paid for. Bonus receipts are
// purchases too, but their zero price keeps them out.
constexpr const char* kRepBonusCostLatestSql =
    "SELECT ii.unit_cost_iqd AS cost FROM invoice_items ii  JOIN invoices i ON i.id = "
    "ii.invoice_id  WHERE ii.product_id = ? AND i.doc_type = 'purchase'    AND i.status = "
    "'posted' AND ii.unit_price_iqd > 0  ORDER BY i.occurred_at DESC LIMIT 1";
// Last resort for costBasisFor. It does not look at prices, so a batch that arrived free can
// supply the cost here.
constexpr const char* kRepBonusCostNewestBatchSql =
    "SELECT unit_cost_iqd FROM batches WHERE product_id = ?  ORDER BY received_at DESC, "
    "created_at DESC, id DESC LIMIT 1";

// reschedule puts this mark at the head of each line it adds to a memo, and deferralCount counts
// it. Memos already stored contain this exact text, so changing it would make their earlier lines
// uncounted.
constexpr const char* kRepBonusDeferralMark = "[تأجيل]";

BonusCommitment repBonusCommitmentOf(const db::Row& row) {
    BonusCommitment c;
    c.id = row.get<QString>("id");
    c.repId = row.get<QString>("rep_id");
    c.kind = bonus_kind::fromWire(row.get<std::optional<QString>>("kind").value_or(QString()));
    c.sourceInvoiceId = row.get<std::optional<QString>>("source_invoice_id");
    c.sourceDocNo = row.get<std::optional<QString>>("source_doc_no");
    c.productId = row.get<std::optional<QString>>("product_id");
    c.productName = row.get<std::optional<QString>>("product_name");
    // A cash promise has no product, so the joined product columns are null and the pack stays
    // unset. When there is a product, missing pack sizes count as 1.
    if (const auto form = row.get<std::optional<QString>>("dosage_form")) {
        c.pack = PackConfig::splitOrNull(
            dosage_form::fromWire(form),
            row.get<std::optional<std::int64_t>>("units_per_pack").value_or(1),
            row.get<std::optional<std::int64_t>>("units_per_strip").value_or(1));
    }
    c.repName = row.get<std::optional<QString>>("rep_name");
    c.repCompany = row.get<std::optional<QString>>("rep_company");
    c.promisedQty = row.get<std::optional<std::int64_t>>("promised_qty").value_or(0);
    c.promisedAmountIqd = row.get<std::optional<std::int64_t>>("promised_amount_iqd").value_or(0);
    c.settledQty = row.get<std::optional<std::int64_t>>("settled_qty").value_or(0);
    c.settledAmountIqd = row.get<std::optional<std::int64_t>>("settled_amount_iqd").value_or(0);
    c.basisQty = row.get<std::optional<std::int64_t>>("basis_qty");
    // An unreadable promise day becomes an invalid QDate rather than failing the whole list. Code
    // that computes with promisedOn has to allow for that.
    c.promisedOn = purchase_dates::parseDay(row.get<QString>("promised_on")).value_or(QDate());
    const auto expected = row.get<std::optional<QString>>("expected_by");
    // An empty text counts as no expected day, the same as null.
    if (expected && !expected->isEmpty())
        c.expectedBy = purchase_dates::parseDay(*expected);
    c.memo = row.get<std::optional<QString>>("memo");
    if (const auto settlement = row.get<std::optional<QString>>("cash_settlement"))
        c.cashSettlement = cash_settlement::fromWire(*settlement);
    // The SELECT yields 1 once any write_off or cancel entry exists, and 0 for a commitment with
    // no entries. Comparing optionals makes a null read as not closed.
    c.closedByDecision = row.get<std::optional<std::int64_t>>("closed_by_decision") ==
                         std::optional<std::int64_t>(1);
    return c;
}

QList<BonusCommitment> repBonusListOf(std::vector<BonusCommitment> rows) {
    return QList<BonusCommitment>(std::make_move_iterator(rows.begin()),
                                  std::make_move_iterator(rows.end()));
}

// Keeps the statement's order, since rows are passed over one by one and only the open ones are
// moved out. The filter runs in C++ so that isOpen() stays the single definition of open.
QList<BonusCommitment> repBonusOpenOf(std::vector<BonusCommitment> rows) {
    QList<BonusCommitment> out;
    for (BonusCommitment& c : rows) {
        if (c.isOpen())
            out.push_back(std::move(c));
    }
    return out;
}

// Sums the entries at the moment of the call. Within one transaction that includes entries the
// same connection has just written, which writeSettlements depends on.
std::optional<BonusCommitment> repBonusReadOne(db::Connection& c, const QString& id) {
    return c.queryOne(repBonusOneSql(), {id}, &repBonusCommitmentOf);
}

// The drawer row of money a representative hands over; returns its id.
QString repBonusWriteDrawerEntry(db::Connection& c, const PostingContext& context,
                                 std::int64_t amountIqd, const QString& at) {
    // The id is made here rather than by the database because the caller stores it in the bonus
    // entry's cash_entry_id, which ties the entry to the money in the drawer.
    const QString id = newId();
    c.exec(kRepBonusDrawerSql,
           {id, context.pharmacyId, context.shiftId, context.terminalId, amountIqd, at,
            context.businessDate, at, context.actorId, QStringLiteral("بونص نقدي من مندوب")});
    return id;
}

// One row to append. The callers here set either pieces or amountIqd, according to the kind of
// commitment, and leave the other at 0. The type defaults to goodsIn, so goods settlements do not
// set it.
struct RepBonusEntry {
    QString id;  // empty for a new one
    QString commitmentId;
    QString repId;
    BonusEntryType type = BonusEntryType::goodsIn;
    std::int64_t pieces = 0;
    std::int64_t amountIqd = 0;
    std::optional<QString> docId;
    std::optional<QString> docLineId;
    std::optional<QString> cashEntryId;
    std::optional<QString> memo;
};

// The business date is a separate argument because postReceipt passes the one from its plan; the
// other callers pass the context's. The same instant fills both occurred_at and created_at.
void repBonusInsertEntry(db::Connection& c, const PostingContext& context,
                         const QString& businessDate, const QString& at, const RepBonusEntry& e) {
    c.exec(kRepBonusInsertEntrySql,
           {e.id.isEmpty() ? newId() : e.id, context.pharmacyId, e.commitmentId, e.repId,
            bonus_entry_type::wire(e.type), e.pieces, e.amountIqd, e.docId, e.docLineId,
            e.cashEntryId, at, businessDate, at, context.actorId, e.memo});
}

QString repBonusNumber(std::int64_t n) {
    return QString::number(n);
}

// Awaits the task and discards its flag, turning it into a task without a value. An exception from
// the write still reaches the awaiting caller through co_await.
QCoro::Task<> repBonusDrop(QCoro::Task<bool> task) {
    co_await std::move(task);
}

}  // namespace

// Records the promises made with a purchase. It opens no transaction and checks no permission
// itself, so the caller must already be inside the write that posts the purchase; the promises
// then stand or fall with that invoice.
void RepBonusRepository::writePromises(db::Connection& c, const PostingContext& context,
                                       const QDateTime& at,
                                       const QList<PlannedBonusPromise>& promises,
                                       const QString& purchaseInvoiceId,
                                       const std::optional<QString>& supplierId) {
    const QString now = canonicalInstantText(at);
    for (const PlannedBonusPromise& promise : promises) {
        const QString id = newId();
        // The amount alone decides the kind. A promise of 25000 dinars is stored as cash with a
        // null product, while an amount of 0 makes it a goods promise for promise.productId.
        const bool cash = promise.cashAmountIqd >= 1;
        std::optional<QString> settlement;
        if (promise.cashSettlement)
            settlement = cash_settlement::wire(*promise.cashSettlement);
        std::optional<QString> expectedBy;
        // An invalid date is stored as null rather than as text, so the promise is treated as
        // undated and sorts last.
        if (promise.expectedBy && promise.expectedBy->isValid())
            expectedBy = purchase_dates::dayText(*promise.expectedBy);
        c.exec(kRepBonusInsertCommitmentSql,
               {id, context.pharmacyId, promise.repId, purchaseInvoiceId, supplierId,
                cash ? QStringLiteral("cash") : QStringLiteral("goods"),
                cash ? std::optional<QString>() : std::optional<QString>(promise.productId),
                promise.promisedUnits, promise.cashAmountIqd, settlement, promise.basisUnits,
                context.businessDate, expectedBy, now, context.actorId, now});
        // Goods promises, and cash that has not been handed over yet, end here with no entry and
        // so nothing settled. Cash received with the purchase goes on to be settled at once.
        if (!cash || !promise.receivedNow)
            continue;
        // With no method given, the money counts as off the invoice, and no drawer row is written.
        const CashSettlement how = promise.cashSettlement.value_or(CashSettlement::offInvoice);
        std::optional<QString> drawerId;
        // The drawer row comes first because the entry below needs its id. For any other method
        // the id stays null and the drawer is not touched.
        if (how == CashSettlement::toDrawer)
            drawerId = repBonusWriteDrawerEntry(c, context, promise.cashAmountIqd, now);
        RepBonusEntry entry;
        entry.commitmentId = id;
        entry.repId = promise.repId;
        entry.type = BonusEntryType::cashIn;
        // The entry covers the whole promised amount: a promise of 25000 received now is stored
        // together with an entry of 25000.
        entry.amountIqd = promise.cashAmountIqd;
        entry.cashEntryId = drawerId;
        entry.memo = cash_settlement::label(how);
        repBonusInsertEntry(c, context, context.businessDate, now, entry);
    }
}

// Settles commitments with free goods that arrived on a purchase. Like writePromises it works
// inside the caller's transaction. Each line is checked against its commitment and then appended
// as an entry that points to the invoice and to the line that carried the goods.
void RepBonusRepository::writeSettlements(db::Connection& c, const PostingContext& context,
                                          const QString& purchaseInvoiceId, const QDateTime& at,
                                          const QList<PlannedBonusSettlement>& settlements) {
    const QString now = canonicalInstantText(at);
    for (const PlannedBonusSettlement& settlement : settlements) {
        // Read afresh for every line, not once before the loop, because two lines may settle the
        // same commitment. If 10 pieces were promised and the first line brings 6, the second
        // line's read already has a settled quantity of 6. Reading everything up front would let
        // the two lines together exceed the promise.
        const auto commitment = repBonusReadOne(c, settlement.commitmentId);
        if (!commitment)
            throw SaleFailure::imbalance(QStringLiteral("الالتزام الذي يسدده هذا السطر غير موجود"));
        // Free goods settle only a goods promise of the same product.
        if (!commitment->isGoods())
            throw SaleFailure::imbalance(QStringLiteral("هذا التزام نقدي ولا يُسدَّد ببضاعة مجانية"));
        // A commitment without a product compares as an empty string, so it matches no line that
        // names one.
        if (commitment->productId.value_or(QString()) != settlement.productId)
            throw SaleFailure::imbalance(
                QStringLiteral("المادة المجانية ليست مادة الالتزام الذي يسدده هذا السطر"));
        if (!commitment->isOpen())
            throw SaleFailure::imbalance(QStringLiteral("الالتزام مغلق ولا يقبل تسديداً"));
        // Settling exactly what remains is allowed. With 4 remaining, 4 units pass and 5 are
        // refused, and the message names the 4.
        if (commitment->remaining() < settlement.units)
            throw SaleFailure::imbalance(QStringLiteral("باقي ") +
                                         repBonusNumber(commitment->remaining()) +
                                         QStringLiteral(" فقط على هذا الالتزام"));
        RepBonusEntry entry;
        entry.commitmentId = settlement.commitmentId;
        entry.repId = commitment->repId;
        entry.pieces = settlement.units;
        entry.docId = purchaseInvoiceId;
        entry.docLineId = settlement.itemId;
        repBonusInsertEntry(c, context, context.businessDate, now, entry);
    }
}

// Records money received against a cash commitment. entryId is chosen by the caller and becomes
// the id of the entry, which is how a repeated call with the same id is recognised.
QCoro::Task<> RepBonusRepository::recordCashSettlement(std::int64_t amountIqd, QString commitmentId,
                                                       PostingContext context,
                                                       CashSettlement settlement,
                                                       QString entryId) const {
    // Refused before any database work. The failure is returned as a failed task instead of being
    // thrown here, so the caller meets it in the same place as the others, when awaiting.
    if (amountIqd < 1)
        return failedTask<>(
            SaleFailure::imbalance(QStringLiteral("المبلغ يجب أن يكون أكبر من صفر")));
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) -> bool {
        // The commitment is read inside the write, so the remaining amount includes settlements
        // made since the screen was loaded.
        const auto commitment = repBonusReadOne(c, commitmentId);
        if (!commitment)
            throw SaleFailure::imbalance(QStringLiteral("الالتزام غير موجود"));
        if (commitment->isGoods())
            throw SaleFailure::imbalance(QStringLiteral("هذا التزام عيني ولا يُسدَّد نقداً"));
        if (!commitment->isOpen())
            throw SaleFailure::imbalance(QStringLiteral("الالتزام مغلق"));
        // Part payments are accepted as long as they do not exceed the rest. With 15000 remaining,
        // 10000 passes and 20000 is refused.
        if (commitment->remaining() < amountIqd)
            throw SaleFailure::imbalance(QStringLiteral("باقي ") +
                                         repBonusNumber(commitment->remaining()) +
                                         QStringLiteral(" دينار فقط على هذا الالتزام"));
        std::optional<QString> drawerId;
        if (settlement == CashSettlement::toDrawer)
            drawerId = repBonusWriteDrawerEntry(c, context, amountIqd, now);
        RepBonusEntry entry;
        // This is the id the replay below looks for. An empty one makes repBonusInsertEntry draw a
        // new id, and such a call cannot be recognised if it is repeated.
        entry.id = entryId;
        entry.commitmentId = commitmentId;
        entry.repId = commitment->repId;
        entry.type = BonusEntryType::cashIn;
        entry.amountIqd = amountIqd;
        entry.cashEntryId = drawerId;
        entry.memo = cash_settlement::label(settlement);
        repBonusInsertEntry(c, context, context.businessDate, now, entry);
        return true;
    };
    // An empty optional means no earlier entry was found, and a value means the settlement is
    // already in the table. Without this check, sending the same entry again would collide with
    // the existing id instead of ending quietly.
    auto replay = [entryId](db::Connection& c) -> std::optional<bool> {
        if (entryId.isEmpty() ||
            !c.queryOne<bool>("SELECT 1 FROM rep_bonus_entries WHERE id = ?", {entryId}))
            return std::nullopt;
        repBonusLog().info(QStringLiteral("Cash settlement ") + entryId +
                           QStringLiteral(" is already recorded; no-op"));
        return false;
    };
    return repBonusDrop(gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::receiveStock, gate::saleRefusals()),
        std::move(replay), std::move(body)));
}

// Moves the expected day and adds a line about the move to the memo. Only the commitment row
// changes; no entry is written, so the settled amounts stay as they are.
QCoro::Task<> RepBonusRepository::reschedule(QString commitmentId, QDate newDate,
                                             QString actorId) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) {
        // Wrapping both columns separates a missing row, which gives an empty optional, from a row
        // whose columns are null, which is normal for a commitment without a day or memo.
        struct Stored {
            std::optional<QString> expectedBy;
            std::optional<QString> memo;
        };
        const auto stored =
            c.queryOne("SELECT expected_by, memo FROM rep_bonus_commitments WHERE id = ?",
                       {commitmentId}, [](const db::Row& row) {
                           return Stored{row.get<std::optional<QString>>("expected_by"),
                                         row.get<std::optional<QString>>("memo")};
                       });
        if (!stored)
            throw SaleFailure::imbalance(QStringLiteral("الالتزام غير موجود"));
        const QString date = purchase_dates::dayText(newDate);
        // Choosing the day already stored changes nothing, so saving twice does not add a second
        // line to the memo.
        if (stored->expectedBy == date)
            return;
        const QString mark = QString::fromUtf8(kRepBonusDeferralMark);
        const bool dated = stored->expectedBy && !stored->expectedBy->isEmpty();
        // The old day is written into the line because the UPDATE overwrites it; afterwards the
        // memo is the only place on the row that still shows it. Without an old day, the line
        // states just the one that was set.
        const QString line = dated ? mark + QStringLiteral(" أُجّل من ") + *stored->expectedBy +
                                         QStringLiteral(" إلى ") + date
                                   : mark + QStringLiteral(" حُدّد الموعد ") + date;
        // Earlier text is kept and the new line goes below it. The separator is left out for an
        // empty memo, so it does not start with a blank line.
        const QString memo = stored->memo && !stored->memo->isEmpty()
                                 ? *stored->memo + QLatin1Char('\n') + line
                                 : line;
        c.exec(
            "UPDATE rep_bonus_commitments    SET expected_by = ?, memo = ?, updated_at = ?  "
            "WHERE id = ?",
            {date, memo, now, commitmentId});
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::right(actorId, Permission::receiveStock, gate::saleRefusals()),
        std::move(body));
}

// Counts how often the mark occurs in the memo, so a memo holding two lines from reschedule gives
// 2. The count comes from the text alone: editing the memo changes it.
int RepBonusRepository::deferralCount(const std::optional<QString>& memo) {
    if (!memo)
        return 0;
    return static_cast<int>(memo->count(QString::fromUtf8(kRepBonusDeferralMark)));
}

// Ends a commitment by writing off whatever is left of it. The promise itself is not altered; the
// shared SELECT reports it as closed by decision once it has a write_off entry.
QCoro::Task<> RepBonusRepository::close(QString commitmentId, PostingContext context) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) {
        const auto commitment = repBonusReadOne(c, commitmentId);
        if (!commitment)
            throw SaleFailure::imbalance(QStringLiteral("الالتزام غير موجود"));
        // Closing a commitment that is already settled or closed succeeds without writing, so a
        // second call cannot add a second write-off.
        if (!commitment->isOpen())
            return;
        RepBonusEntry entry;
        entry.commitmentId = commitmentId;
        entry.repId = commitment->repId;
        entry.type = BonusEntryType::writeOff;
        // Goods are counted in pieces and cash in dinars, in separate columns. With 4 pieces
        // remaining, the entry carries 4 pieces and an amount of 0.
        if (commitment->isGoods())
            entry.pieces = commitment->remaining();
        else
            entry.amountIqd = commitment->remaining();
        repBonusInsertEntry(c, context, context.businessDate, now, entry);
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::writeOffRepBonus, gate::saleRefusals()),
        std::move(body));
}

// Posts goods a representative delivers against open promises as one zero-price purchase. The body
// checks every line, finds the lots already in stock, draws a number, builds the plan and then
// writes what the plan says. receiptId becomes the invoice id, which lets the replay recognise a
// receipt sent twice.
QCoro::Task<PostedBonusReceipt> RepBonusRepository::postReceipt(PostingContext context,
                                                                QString receiptId,
                                                                QList<BonusReceiptLine> lines,
                                                                Rep rep) const {
    // The time is taken once, so all rows of the receipt share it. The clock pointer is copied to
    // a local so that the body does not capture this: it may run after the repository is gone,
    // though the clock itself must still exist.
    const QDateTime at = m_clock->now().toUTC();
    const Clock* clock = m_clock;
    auto body = [=](db::Connection& c) -> PostedBonusReceipt {
        const QString now = canonicalInstantText(at);
        if (lines.isEmpty())
            throw SaleFailure::emptyCart();
        // Only the presence of the row matters here. The outer optional is empty when there is no
        // such representative, whereas a null is_active still counts as found.
        if (!c.queryOne("SELECT is_active FROM reps WHERE id = ?", {rep.id},
                        [](const db::Row& row) {
                            return row.get<std::optional<std::int64_t>>("is_active");
                        }))
            throw SaleFailure::imbalance(QStringLiteral("لا يوجد مندوب بهذا المعرّف"));

        QList<BonusReceiptLine> kept;
        // Every line is checked before anything is written, and the messages start with the
        // product name so the person can tell which line was refused.
        for (const BonusReceiptLine& line : lines) {
            const auto commitment = repBonusReadOne(c, line.commitmentId);
            if (!commitment)
                throw SaleFailure::imbalance(line.productName +
                                             QStringLiteral(": الالتزام لم يعد موجوداً"));
            if (!commitment->isOpen())
                throw SaleFailure::imbalance(line.productName + QStringLiteral(": الالتزام مغلق"));
            // Goods received settle only a goods promise of that very product.
            if (!commitment->isGoods())
                throw SaleFailure::imbalance(line.productName +
                                             QStringLiteral(": الالتزام نقدي وليس بضاعة"));
            if (commitment->productId.value_or(QString()) != line.productId)
                throw SaleFailure::imbalance(line.productName +
                                             QStringLiteral(": ليست مادة هذا الالتزام"));
            // The amount owed is replaced with the stored figure, because the one that came with
            // the line may be out of date. The lot number is normalised and the expiry cut to its
            // month, so that the look-up, the plan and the stored rows all use one form of them.
            BonusReceiptLine copy = line;
            copy.owedPieces = commitment->remaining();
            copy.batchNumber = bonusLotNumber(line.batchNumber);
            copy.expiry = purchase_dates::monthOf(line.expiry);
            kept.push_back(copy);
        }

        // Each lot is looked up once, even when several lines share it. The separate set also
        // remembers lots that were not found, which the hash cannot show, so they are not queried
        // again.
        QHash<BatchKey, ExistingBatch> existing;
        QSet<BatchKey> looked;
        for (const BonusReceiptLine& line : kept) {
            const BatchKey key = BatchKey::of(line.productId, line.batchNumber, line.expiry);
            if (looked.contains(key))
                continue;
            looked.insert(key);
            const auto batch = c.queryOne(
                kRepBonusReceiptBatchSql,
                {key.productId, key.batchNumber, purchase_dates::monthText(key.expiry)},
                [](const db::Row& row) {
                    return ExistingBatch{
                        row.get<QString>("id"),
                        row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0),
                        row.get<std::optional<std::int64_t>>("is_quarantined") ==
                            std::optional<std::int64_t>(1)};
                });
            if (batch)
                existing.insert(key, *batch);
        }

        // The number is drawn only after all checks have passed, so a refused line never gets as
        // far as taking one from the series.
        const QString docNo =
            db::DocNumbering(context.terminalCode, *clock).next(c, db::DocSeries::bonusReceipt);
        // From here on the rows are written from the plan rather than from the lines. It receives
        // the known lots with their cost and quarantine state, and lists the new batches, items
        // and entries to write.
        const BonusReceiptPlan plan = BonusReceiptPlan::build(
            context.businessDate, docNo, receiptId, kept, at, rep.id, existing);

        // Parents are written before the rows that name them: items refer to a batch and to the
        // invoice, and movements and entries refer to an item. With foreign keys checked
        // immediately, another order would be refused.
        for (const PlannedBatch& batch : plan.newBatches) {
            c.exec(kRepBonusInsertBatchSql,
                   {batch.id, context.pharmacyId, batch.productId, batch.batchNumber,
                    purchase_dates::monthText(batch.expiry), batch.unitCostIqd, now, now,
                    context.actorId, now});
        }
        // The same instant fills all five time columns, from occurred_at to device_created_at.
        // They are bound by position, so the repeated values must match their number in the
        // statement.
        c.exec(kRepBonusInsertInvoiceSql,
               {plan.receiptId, context.pharmacyId, plan.docNo, context.warehouseId,
                context.shiftId, context.terminalId, plan.repId, plan.costVarianceIqd, now, now,
                now, now, now, plan.businessDate, context.actorId});
        for (const PlannedPurchaseItem& item : plan.items) {
            c.exec(kRepBonusInsertItemSql,
                   {item.id, context.pharmacyId, plan.receiptId, std::int64_t{item.lineNo},
                    item.productId, item.batchId, item.batchNumber,
                    purchase_dates::monthText(item.expiry), item.productName, item.qtyBaseUnits,
                    item.unitCostIqd, now});
            // Each item gets a movement of the same quantity and cost, pointing back to it. The
            // item documents the receipt and the movement records the stock coming in; writing one
            // without the other would make the two disagree.
            c.exec(kRepBonusInsertMovementSql,
                   {newId(), context.pharmacyId, context.warehouseId, item.batchId, item.productId,
                    item.qtyBaseUnits, item.unitCostIqd, plan.receiptId, item.id, context.shiftId,
                    context.terminalId, now, plan.businessDate, now, context.actorId});
        }
        // Settles the commitments. Each entry names the item that brought the goods, and its type
        // stays at the default goodsIn.
        for (const PlannedBonusEntry& planned : plan.entries) {
            RepBonusEntry entry;
            entry.id = planned.id;
            entry.commitmentId = planned.commitmentId;
            entry.repId = plan.repId;
            entry.pieces = planned.pieces;
            entry.docId = plan.receiptId;
            entry.docLineId = planned.itemId;
            repBonusInsertEntry(c, context, plan.businessDate, now, entry);
        }
        repBonusLog().info(QStringLiteral("Posted ") + plan.docNo + QStringLiteral(": ") +
                           repBonusNumber(plan.receivedUnits()) + QStringLiteral(" units from ") +
                           rep.name + QStringLiteral(", ") + repBonusNumber(plan.capitalisedIqd()) +
                           QStringLiteral(" IQD capitalised against nothing paid"));
        return PostedBonusReceipt{plan.docNo};
    };
    // A receipt posted under this id already answers its number.
    auto replay = [receiptId](db::Connection& c) -> std::optional<PostedBonusReceipt> {
        // A stored invoice without a number still counts as found and answers an empty one,
        // because only a missing row gives an empty optional.
        const auto prior = c.queryOne(
            "SELECT doc_no FROM invoices WHERE id = ?", {receiptId}, [](const db::Row& row) {
                return row.get<std::optional<QString>>("doc_no").value_or(QString());
            });
        if (!prior)
            return std::nullopt;
        repBonusLog().info(QStringLiteral("Bonus receipt ") + receiptId +
                           QStringLiteral(" is already posted; no-op"));
        return PostedBonusReceipt{*prior};
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::receiveStock, gate::saleRefusals()),
        std::move(replay), std::move(body));
}

// Finds a unit cost for valuing bonus goods, trying the closest source first: the paid line on the
// purchase that brought the promise, then the latest paid purchase, then the newest batch. A cost
// of 0 does not end the search in the first two steps. If the source line has 0 and the latest
// purchase has 1200, the answer is 1200.
QCoro::Task<std::int64_t> RepBonusRepository::costBasisFor(
    QString productId, std::optional<QString> sourceInvoiceId) const {
    return m_database->read([productId, sourceInvoiceId](db::Connection& c) -> std::int64_t {
        if (sourceInvoiceId) {
            const auto cost =
                c.queryOne<std::int64_t>(kRepBonusCostOnSourceSql, {*sourceInvoiceId, productId});
            if (cost && *cost > 0)
                return *cost;
        }
        const auto latest = c.queryOne<std::int64_t>(kRepBonusCostLatestSql, {productId});
        if (latest && *latest > 0)
            return *latest;
        // The batch cost is taken as it is, even when it is 0. A product with no batch also gives
        // 0, so callers cannot tell an unknown cost from a zero one.
        return c.queryOne<std::int64_t>(kRepBonusCostNewestBatchSql, {productId}).value_or(0);
    });
}

// Watches all commitments and drops those no longer open when the list is built, so a commitment
// leaves the list once its entries settle or close it.
std::shared_ptr<db::WatchedQuery<QList<BonusCommitment>>> RepBonusRepository::watchOpen() const {
    return m_database->watchAll<BonusCommitment>(repBonusAllSql(), {}, &repBonusCommitmentOf,
                                                 &repBonusOpenOf);
}

std::shared_ptr<db::WatchedQuery<QList<BonusCommitment>>> RepBonusRepository::watchForRep(
    const QString& repId) const {
    return m_database->watchAll<BonusCommitment>(repBonusForRepSql(), {repId},
                                                 &repBonusCommitmentOf, &repBonusListOf);
}

// A single read rather than a watched query: the list does not follow later settlements, and
// writeSettlements and postReceipt check the commitment again for that reason.
QCoro::Task<QList<BonusCommitment>> RepBonusRepository::openGoodsFor(QString productId) const {
    return m_database->read([productId](db::Connection& c) {
        return repBonusOpenOf(
            c.queryAll(repBonusGoodsOfProductSql(), {productId}, &repBonusCommitmentOf));
    });
}

// Uses the same statement as watchOpen but keeps settled and closed commitments, which a report on
// past promises also needs.
QCoro::Task<QList<BonusCommitment>> RepBonusRepository::allForReport() const {
    return m_database->read([](db::Connection& c) {
        return repBonusListOf(c.queryAll(repBonusAllSql(), {}, &repBonusCommitmentOf));
    });
}

}  // namespace velora
