/*
 * Lists the batches that can go back to their supplier, posts returns, corrects them and voids
 * them, all through SQL on a shared connection pool. A caller takes batches from the returnable
 * list, wraps them in lines and hands those to the posting, which trusts their cost, supplier and
 * arrival invoice but reads the stock again. Each write is a body run by gate::guardedWrite with a
 * guard that states the right it needs; a refusal thrown in the body ends the write. Correction
 * and void first load the stored head and go on only while its status is 'posted'. The status, the
 * stock movements, the money rows and the edit log together carry a return's state, so a change to
 * one step usually concerns the others.
 */
#include "data/purchasing/purchase_return_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "core/utils/ready_task.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/documents/document_edit_fields.h"
#include "data/documents/document_edit_log.h"
#include "data/gate/guarded_write.h"
#include "data/inventory/stock_on_hand.h"
#include "data/purchasing/return_stock_p.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_return_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QHash>

#include <string>
#include <vector>

namespace velora {

namespace {

const Logger& returnsLog() {
    static const Logger logger(QStringLiteral("purchase_returns"));
    return logger;
}

// Bound as ?5 of the returnable statement. The cut comes after the ordering by expiry and name, so
// what falls off is the stock that expires last.
constexpr int kReturnableLimit = 60;
constexpr int kReturnsListLimit = 200;
constexpr std::int64_t kReturnableCutOffSeconds = 7776000;  // 90 days

// A void writes its movements under this same type with a positive quantity. A line of 6 pieces
// gives -6 when posted and +6 when voided, so the movements of one document sum to zero after a
// void.
const QString& returnsMovementType() {
    static const QString type = QStringLiteral("purchase_return_out");
    return type;
}
const QString& returnsDocType() {
    static const QString type = QStringLiteral("purchase_return");
    return type;
}

// The arrival of a batch is the latest posted purchase that carried it (by
// occurred_at, then id): a batch bought again is returned against the later
// invoice, at its price. It is one grouped pass over the purchase lines: the
// greatest occurred_at || char(1) || id of a batch orders as occurred_at then
// id (the separator sorts below every character of a timestamp), and the
// line's other columns are taken from that row.
//
// The batches are filtered, searched and ordered with only what the order
// and the search need (the products that match are found once, not once per
// batch); the 60 kept then get their names, their arrival's invoice and cost,
// and what already went back against that invoice (summed per batch and
// parent invoice through the parent's index). The search pattern ?2 comes
// escaped (returnsSearchText).
const std::string& returnsReturnableSql() {
    // Built once on first use, because the alias condition comes from a function and cannot be
    // part of a constant literal. Its argument 6 is the number of the placeholder that
    // returnableBatches fills last. A batch with no expiry date fails the ?4 comparison, so the
    // expiring flag leaves it out; without the flag SQLite sorts it first. The outer query orders
    // again because the joins after the kept rows do not promise to preserve their order. Only
    // posted returns count as already returned, so voiding one lowers that figure.
    static const std::string sql =
        std::string("WITH ") + VELORA_WAREHOUSE_ON_HAND_CTE +
        ", arrival AS (SELECT ii.batch_id, ii.id AS item_id, i.supplier_id,"
        "   MAX(i.occurred_at || char(1) || i.id) AS latest"
        "  FROM invoices i JOIN invoice_items ii ON ii.invoice_id = i.id"
        "  WHERE i.doc_type = 'purchase' AND i.status = 'posted' GROUP BY ii.batch_id)"
        ", kept AS (SELECT oh.batch_id, oh.qty, a.item_id, s.name AS supplier_name,"
        "   b.expiry_date AS sort_expiry, pr.name AS sort_name"
        "  FROM on_hand oh JOIN batches b ON b.id = oh.batch_id"
        "   JOIN products pr ON pr.id = b.product_id"
        "   JOIN arrival a ON a.batch_id = b.id"
        "   JOIN suppliers s ON s.id = a.supplier_id"
        "  WHERE oh.qty > 0 AND b.is_quarantined = 0"
        "   AND (?2 = '' OR b.batch_number LIKE '%' || ?2 || '%' ESCAPE '\\'"
        "    OR s.name LIKE '%' || ?2 || '%' ESCAPE '\\'"
        "    OR pr.id IN (SELECT pr.id FROM products pr"
        "     WHERE pr.name LIKE '%' || ?2 || '%' ESCAPE '\\'"
        "     OR pr.name_ar LIKE '%' || ?2 || '%' ESCAPE '\\'"
        "     OR pr.id IN (SELECT pb.product_id FROM product_barcodes pb"
        "      WHERE pb.barcode LIKE '%' || ?2 || '%' ESCAPE '\\')"
        "     OR " +
        CatalogueRepository::aliasSearchSql(6).toStdString() +
        "))"
        "   AND (?3 = 0 OR b.expiry_date <= ?4)"
        "  ORDER BY b.expiry_date, pr.name LIMIT ?5) "
        "SELECT b.id AS batch_id, b.batch_number, b.expiry_date, pr.id AS product_id,"
        " pr.name AS product_name, pr.name_ar AS product_name_ar, k.qty, ii.invoice_id,"
        " i.doc_no, ii.unit_cost_iqd, i.supplier_id, k.supplier_name,"
        " (SELECT COALESCE(SUM(ri.qty_base_units), 0) FROM invoices r"
        "   JOIN invoice_items ri ON ri.invoice_id = r.id"
        "   WHERE r.parent_invoice_id = ii.invoice_id AND r.doc_type = 'purchase_return'"
        "   AND r.status = 'posted' AND ri.batch_id = b.id) AS already_returned "
        "FROM kept k JOIN batches b ON b.id = k.batch_id"
        " JOIN products pr ON pr.id = b.product_id"
        " JOIN invoice_items ii ON ii.id = k.item_id"
        " JOIN invoices i ON i.id = ii.invoice_id "
        "ORDER BY k.sort_expiry, k.sort_name";
    return sql;
}

// The list: the latest returns first picked by the invoices' time index,
// then, for those only, their names, line figures and, for a void one, its
// latest "void" row through the edit log's document index. The instant of
// the ?1-th newest return bounds the walk down the time index; ordering by
// the id as well without that bound would read every return.
#define RETURNS_LISTED \
    " FROM invoices WHERE doc_type = 'purchase_return' AND status IN ('posted', 'void')"
// ?1 serves twice: with 200, OFFSET 199 finds the instant of the 200th newest return, and LIMIT
// 200 then cuts any others that share that instant. With fewer than 200 returns the subquery finds
// no row, and COALESCE is needed because a comparison with NULL would drop every return. CROSS
// JOIN makes SQLite start from the picked rows. The CASE has no ELSE, so a posted return joins no
// edit row and its void columns stay NULL.
constexpr const char* kReturnsDocsSql =
    "WITH picked AS MATERIALIZED (SELECT id, occurred_at" RETURNS_LISTED
    "  AND occurred_at >= COALESCE((SELECT occurred_at" RETURNS_LISTED
    "   ORDER BY occurred_at DESC LIMIT 1 OFFSET ?1 - 1), '')"
    "  ORDER BY occurred_at DESC, id DESC LIMIT ?1) "
    "SELECT d.id, d.doc_no, d.business_date, d.total_iqd, d.note, d.payment_method, d.status,"
    " d.supplier_id, d.supplier_doc_no, d.return_reason, s.name AS supplier_name,"
    " p.doc_no AS parent_doc_no,"
    " v.new_value AS void_why, v.occurred_at AS void_at, u.full_name AS void_by,"
    " (SELECT COUNT(*) FROM invoice_items ii WHERE ii.invoice_id = d.id) AS lines,"
    " (SELECT COALESCE(SUM(ii.qty_base_units), 0) FROM invoice_items ii"
    "   WHERE ii.invoice_id = d.id) AS units "
    "FROM picked CROSS JOIN invoices d ON d.id = picked.id"
    " LEFT JOIN suppliers s ON s.id = d.supplier_id"
    " LEFT JOIN invoices p ON p.id = d.parent_invoice_id"
    " LEFT JOIN document_edits v ON v.id = CASE WHEN d.status = 'void' THEN (SELECT e.id"
    "  FROM document_edits e WHERE e.doc_id = d.id AND e.field = 'void'"
    "  ORDER BY e.occurred_at DESC, e.id DESC LIMIT 1) END"
    " LEFT JOIN profiles u ON u.id = v.edited_by "
    "ORDER BY picked.occurred_at DESC, picked.id DESC";
#undef RETURNS_LISTED

// Discount, tax, rounding and cost of goods are fixed at 0, which is why subtotal and total are
// bound to the same value. The supplier's own return number is not among the columns; it is
// entered later through edit. The values are bound by position, so a new column must be added at
// the same place in the argument list in post.
constexpr const char* kReturnsInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, parent_invoice_id, subtotal_iqd, discount_iqd, tax_iqd, "
    "rounding_iqd, total_iqd, paid_iqd, payment_method, cogs_iqd, occurred_at, posted_at, "
    "created_at, updated_at, device_created_at, business_date, created_by, note, return_reason) "
    "VALUES (?, ?, 'purchase_return', ?, 'posted', ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, 0, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kReturnsItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)";
// The amount is positive because the refund comes into the drawer. Only a cash settlement writes
// this row, and a void leaves it as it is.
constexpr const char* kReturnsCashSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, party_kind, party_id, occurred_at, business_date, created_at, created_by, "
    "memo) VALUES (?, ?, ?, ?, 'purchase_return_in', ?, 'purchase_return', ?, 'supplier', ?, ?, "
    "?, ?, ?, ?)";
// The sign carries the meaning: a negative amount lowers what is owed to the supplier, a positive
// one raises it. A credit posting binds the negated total and a void binds the plain total, both
// under the return's own document id.
constexpr const char* kReturnsPartySql =
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, cash_entry_id, shift_id, occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, 'supplier', ?, ?, 'purchase_return', ?, NULL, ?, ?, ?, ?, ?, ?)";
// The type condition makes the id of a sale or a purchase look like a missing document, so neither
// a correction nor a void can touch one through this path.
constexpr const char* kReturnsHeadSql =
    "SELECT doc_no, status, supplier_id, supplier_doc_no, return_reason, note, warehouse_id,"
    " total_iqd FROM invoices WHERE id = ? AND doc_type = 'purchase_return'";
// The number has to be unique per supplier among posted returns only, so the number of a voided
// return can be used again. The last condition keeps a document from clashing with itself. With a
// NULL supplier the equality matches nothing, so no clash is found.
constexpr const char* kReturnsClashSql =
    "SELECT 1 FROM invoices WHERE doc_type = 'purchase_return' AND status = 'posted'"
    " AND supplier_id = ? AND supplier_doc_no = ? AND id <> ? LIMIT 1";
// Filters by id alone. It relies on the body having loaded the head first, which checks the
// document's type and status.
constexpr const char* kReturnsEditSql =
    "UPDATE invoices SET supplier_doc_no = ?, return_reason = ?, note = ?, updated_at = ?"
    " WHERE id = ?";
constexpr const char* kReturnsLinesSql =
    "SELECT id, batch_id, product_id, qty_base_units, unit_cost_iqd FROM invoice_items"
    " WHERE invoice_id = ? ORDER BY line_no";
constexpr const char* kReturnsVoidSql =
    "UPDATE invoices SET status = 'void', updated_at = ? WHERE id = ?";

// The texts of the refusals.
QString returnsNoLines() {
    return QStringLiteral("اختر دفعة واحدة على الأقل");
}
QString returnsQtyNotPositive() {
    return QStringLiteral("الكمية يجب أن تكون أكبر من صفر");
}
QString returnsGone() {
    return QStringLiteral("لم يعد هذا المستند موجوداً");
}

// A posting and a correction need the right to receive stock; the posting
// also an open shift on this terminal and an unsealed day.
gate::Refuse returnsPostingRefusals() {
    return [](gate::Refusal refusal, Permission, const QString&) {
        switch (refusal) {
            case gate::Refusal::notPermitted:
                throw PurchaseReturnFailure(
                    QStringLiteral("حسابك لا يُرجع المواد للمذخر — الإرجاع يحتاج صلاحية الاستلام."));
            case gate::Refusal::noOpenShift:
                throw PurchaseReturnFailure(
                    QStringLiteral("لا توجد وردية مفتوحة — افتح وردية ثم أصدر مستند الإرجاع"));
            case gate::Refusal::dayClosed:
                throw PurchaseReturnFailure(QStringLiteral("اليوم مختوم — لا يُسجَّل فيه إرجاع"));
        }
    };
}

// Unlike the posting texts, which name the receiving right outright, the refusal for a missing
// right here is built from the label of the permission the gate passes in.
gate::Refuse returnsVoidRefusals() {
    return [](gate::Refusal refusal, Permission permission, const QString&) {
        switch (refusal) {
            case gate::Refusal::notPermitted:
                throw PurchaseReturnFailure(
                    SaleFailure::notPermitted(permissions::label(permission)).message());
            case gate::Refusal::noOpenShift:
                throw PurchaseReturnFailure(
                    QStringLiteral("لا توجد وردية مفتوحة — افتح وردية ثم ألغِ المستند"));
            case gate::Refusal::dayClosed:
                throw PurchaseReturnFailure(QStringLiteral("اليوم مختوم — لا يُسجَّل فيه إلغاء"));
        }
    };
}

// The text as it goes into ?2 of the returnable list: trimmed, its "%", "_"
// and "\" taken literally by LIKE … ESCAPE '\'.
QString returnsSearchText(const QString& text) {
    // Example: " 50%_a " is trimmed and becomes "50\%\_a", which matches the literal text "50%_a"
    // only.
    QString escaped;
    const QString trimmed = text.trimmed();
    escaped.reserve(trimmed.size());
    for (const QChar ch : trimmed) {
        // The backslash is escaped as well, since it is the ESCAPE character of the pattern: left
        // alone, it would take the character after it as literal and vanish from the search.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped;
}

// Maps one row of the returnable statement. The batch, product and invoice ids are read as
// required values, while a NULL in the other columns becomes an empty text or 0. The cost and the
// invoice come from the arrival line, and post later copies them into the new document unchanged.
ReturnableBatch returnableOf(const db::Row& row) {
    ReturnableBatch b;
    b.batchId = row.get<QString>("batch_id");
    b.productId = row.get<QString>("product_id");
    b.productName = PurchaseReturnRepository::_name(row);
    b.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    b.onHand = row.get<std::optional<std::int64_t>>("qty").value_or(0);
    b.unitCost = row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0);
    b.arrivalInvoiceId = row.get<QString>("invoice_id");
    b.arrivalDocNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
    b.supplierId = row.get<std::optional<QString>>("supplier_id").value_or(QString());
    b.supplierName = row.get<std::optional<QString>>("supplier_name").value_or(QString());
    b.alreadyReturned = row.get<std::optional<std::int64_t>>("already_returned").value_or(0);
    b.expiry = returnable_batch::expiryOf(row.get<std::optional<QString>>("expiry_date"));
    return b;
}

// The current reason and note of a document. Returns posted before the
// reason had its own column kept the reason's label in the note.
struct ReturnsReasonAndNote {
    QString reason;
    std::optional<QString> note;
};

// Three cases, in order. A filled reason column wins and the note stands as it is. With no reason
// but a note that equals a known label, the note is the reason and the document has no note.
// Otherwise the reason is the missing mark and the note is kept. The list and the correction both
// read through this rule, so they agree on what the current values are.
ReturnsReasonAndNote returnsReasonRule(const std::optional<QString>& returnReason,
                                       const std::optional<QString>& note) {
    if (returnReason)
        return {*returnReason, note};
    if (note && purchase_return_reason::fromLabel(*note))
        return {*note, std::nullopt};
    return {document_fields::missingName(), note};
}

// The lines of one arrival invoice, in their order.
struct ReturnsGroup {
    QString arrivalInvoiceId;
    QList<PurchaseReturnLine> lines;
};

}  // namespace

const std::string& PurchaseReturnRepository::_returnableSql() {
    return returnsReturnableSql();
}

QString PurchaseReturnRepository::_name(const db::Row& row) {
    // A name made only of spaces counts as absent and gives way to the Arabic one. The Arabic name
    // is returned as stored, without trimming, and is empty when it is NULL too.
    const QString name =
        row.get<std::optional<QString>>("product_name").value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    return row.get<std::optional<QString>>("product_name_ar").value_or(QString());
}

std::optional<QString> PurchaseReturnRepository::_blankToNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Needs the columns of kReturnsDocsSql, including the joined names and counts. A supplier or
// parent document that is not found shows as the missing mark, and absent figures read as 0. The
// void details are read only for a void status, because the other rows carry NULL there.
PurchaseReturnDoc PurchaseReturnRepository::_readDoc(const db::Row& row) {
    PurchaseReturnDoc d;
    d.id = row.get<QString>("id");
    d.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
    d.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
    d.supplierName =
        row.get<std::optional<QString>>("supplier_name").value_or(document_fields::missingName());
    d.parentDocNo =
        row.get<std::optional<QString>>("parent_doc_no").value_or(document_fields::missingName());
    d.lines = row.get<std::optional<std::int64_t>>("lines").value_or(0);
    d.units = row.get<std::optional<std::int64_t>>("units").value_or(0);
    d.total = row.get<std::optional<std::int64_t>>("total_iqd").value_or(0);
    d.settlement =
        purchase_return_settlement::fromWire(row.get<std::optional<QString>>("payment_method"));
    const ReturnsReasonAndNote current = returnsReasonRule(
        row.get<std::optional<QString>>("return_reason"), row.get<std::optional<QString>>("note"));
    d.reason = current.reason;
    d.note = current.note;
    d.supplierId = row.get<std::optional<QString>>("supplier_id");
    d.supplierReturnNo = row.get<std::optional<QString>>("supplier_doc_no");
    if (row.get<std::optional<QString>>("status") == QStringLiteral("void"))
        d.voided = DocumentVoid::read(row);
    return d;
}

QCoro::Task<QList<ReturnableBatch>> PurchaseReturnRepository::returnableBatches(
    bool expiringOnly, QString query, QString warehouseId) const {
    // The cut-off is text because the statement compares it with expiry_date as text. The
    // year-first, zero-padded layout makes that comparison follow time. A plain date equal to the
    // cut-off's day is a prefix of this value, sorts before it, and so is still included.
    const QString cutOff = m_clock->now()
                               .addSecs(kReturnableCutOffSeconds)
                               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QString search = returnsSearchText(query);
    // The key is made from the raw trimmed text and not from the escaped pattern, whose added
    // backslashes would otherwise end up in it.
    const QString alias = aliasKey(query.trimmed());
    return m_database->read([=](db::Connection& c) {
        // The order of the list is the numbering of the placeholders: warehouse ?1, search ?2,
        // flag ?3, cut-off ?4, limit ?5, alias ?6.
        std::vector<ReturnableBatch> rows =
            c.queryAll(returnsReturnableSql(),
                       {warehouseId, search, std::int64_t{expiringOnly ? 1 : 0}, cutOff,
                        std::int64_t{kReturnableLimit}, alias},
                       &returnableOf);
        return QList<ReturnableBatch>(std::make_move_iterator(rows.begin()),
                                      std::make_move_iterator(rows.end()));
    });
}

// Works in two stages. The first checks the lines against the on-hand figures they carry and
// groups them, without touching the database; a refusal there comes back as a failed task. The
// second runs inside the guarded write, reads the real stock and writes each group as its own
// document. The carried figures may be out of date, so the first stage only gives an early answer
// and the second one decides.
QCoro::Task<QStringList> PurchaseReturnRepository::post(PostingContext context,
                                                        QList<PurchaseReturnLine> lines,
                                                        QString note, PurchaseReturnReason reason,
                                                        PurchaseReturnSettlement settlement) const {
    if (lines.isEmpty())
        return failedTask<QStringList>(PurchaseReturnFailure(returnsNoLines()));
    // Two lines of one batch draw on one stock: the cap holds for their sum.
    QHash<QString, std::int64_t> asked;
    // Example: with 10 on hand, lines of 6 and 5 from the same batch pass at 6 and are refused at
    // 11, though each alone would fit. A batch seen for the first time starts at 0 in the hash.
    for (const PurchaseReturnLine& line : lines) {
        if (line.qty < 1)
            return failedTask<QStringList>(PurchaseReturnFailure(returnsQtyNotPositive()));
        const std::int64_t sum = (asked[line.batch.batchId] += line.qty);
        if (sum > line.batch.onHand) {
            return failedTask<QStringList>(PurchaseReturnFailure(
                line.batch.productName + QStringLiteral(": الكمية أكبر من المتاح للإرجاع (") +
                QString::number(line.batch.onHand) + QLatin1Char(')')));
        }
    }
    // Lines from invoices A, B, A give the group A with the first and third line, then B with the
    // second. A list with a linear search keeps this first-seen order, which the returned ids
    // follow; a hash would lose it.
    QList<ReturnsGroup> groups;
    for (const PurchaseReturnLine& line : lines) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const ReturnsGroup& g) {
            return g.arrivalInvoiceId == line.batch.arrivalInvoiceId;
        });
        if (it == groups.end()) {
            groups.append(ReturnsGroup{line.batch.arrivalInvoiceId, {}});
            // The append may move the list's storage and invalidate the old iterator, so it is
            // taken afresh from the end.
            it = std::prev(groups.end());
        }
        it->lines.append(line);
    }
    // One instant is taken for the whole posting, so its documents, lines, movements and money
    // rows carry the same time.
    const QString now = canonicalInstantText(m_clock->now());
    const std::optional<QString> storedNote = _blankToNull(note);
    const QString reasonLabel = purchase_return_reason::label(reason);
    const Clock* clock = m_clock;
    // Captures by value, because the write may run after this call has returned and its parameters
    // are gone.
    auto body = [=](db::Connection& c) -> QStringList {
        QStringList ids;
        const db::DocNumbering numbering(context.terminalCode, *clock);
        for (const ReturnsGroup& group : groups) {
            for (const PurchaseReturnLine& line : group.lines) {
                // The whole sum asked of the batch is compared, not this line's share. The check
                // runs over the group before any of its lines is written, since the group's own
                // movements would already have lowered the figure for a batch that appears twice.
                const std::int64_t here = stock::onHand(c, context.warehouseId, line.batch.batchId);
                if (asked.value(line.batch.batchId) > here) {
                    throw PurchaseReturnFailure(
                        line.batch.productName + QStringLiteral(": الرصيد المتاح الآن ") +
                        QString::number(here) + QStringLiteral(" وحدة فقط"));
                }
            }
            const QString docId = newId();
            const QString docNo = numbering.next(c, db::DocSeries::purchaseReturn);
            std::int64_t total = 0;
            // The header total uses the same product as each line total, so the two agree.
            // Example: 3 pieces at 1500 and 2 at 2000 give 4500 + 4000 = 8500. In cash, paid is
            // 8500 and the drawer gets +8500; on account, paid is 0 and the supplier's account
            // gets -8500.
            for (const PurchaseReturnLine& line : group.lines)
                total += line.qty * line.batch.unitCost;
            const bool cash = settlement == PurchaseReturnSettlement::cash;
            // The first line can speak for the group: its lines share one arrival invoice, and the
            // returnable list takes the supplier from that invoice.
            const QString supplierId = group.lines.first().batch.supplierId;
            c.exec(kReturnsInvoiceSql, {docId,
                                        context.pharmacyId,
                                        docNo,
                                        context.warehouseId,
                                        context.shiftId,
                                        context.terminalId,
                                        supplierId,
                                        group.arrivalInvoiceId,
                                        total,
                                        total,
                                        cash ? total : std::int64_t{0},
                                        purchase_return_settlement::wire(settlement),
                                        now,
                                        now,
                                        now,
                                        now,
                                        now,
                                        context.businessDate,
                                        context.actorId,
                                        storedNote,
                                        reasonLabel});
            int lineNo = 0;
            for (const PurchaseReturnLine& line : group.lines) {
                const QString lineId = newId();
                // Price and cost are both the arrival's unit cost, as goods go back at what they
                // were bought for. Batch number, expiry and product name are stored as copies, so
                // the document keeps them if the batch or product is edited later.
                c.exec(kReturnsItemSql,
                       {lineId, context.pharmacyId, docId, std::int64_t{++lineNo},
                        line.batch.productId, line.batch.batchId, line.batch.batchNumber,
                        returnable_batch::expirySnapshot(line.batch.expiry), line.batch.productName,
                        line.qty, line.batch.unitCost, line.batch.unitCost,
                        line.qty * line.batch.unitCost, now});
                // The quantity is negated because the goods leave the warehouse. The movement
                // carries the ids of both the document and its line, which ties each change of
                // stock to the line that caused it.
                return_stock::writeMovement(
                    c, context, now,
                    return_stock::Movement{returnsMovementType(), context.warehouseId,
                                           line.batch.batchId, line.batch.productId, -line.qty,
                                           line.batch.unitCost, returnsDocType(), docId, lineId,
                                           QStringLiteral("مردود شراء ") + docNo});
            }
            // Each document gets exactly one money row, in the drawer or on the supplier's
            // account. Writing both would count the refund twice.
            if (cash) {
                c.exec(kReturnsCashSql,
                       {newId(), context.pharmacyId, context.shiftId, context.terminalId, total,
                        docId, supplierId, now, context.businessDate, now, context.actorId, docNo});
            } else {
                c.exec(kReturnsPartySql,
                       {newId(), context.pharmacyId, supplierId, -total, docId, context.shiftId,
                        now, context.businessDate, now, context.actorId, docNo});
            }
            returnsLog().info(QStringLiteral("Supplier return ") + docNo + QStringLiteral(": ") +
                              QString::number(group.lines.size()) + QStringLiteral(" line(s), ") +
                              QString::number(total) + QStringLiteral(" IQD ") +
                              purchase_return_settlement::wire(settlement));
            ids.append(docId);
        }
        return ids;
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::receiveStock, returnsPostingRefusals()),
        std::move(body));
}

std::shared_ptr<db::WatchedQuery<QList<PurchaseReturnDoc>>> PurchaseReturnRepository::watchReturns()
    const {
    return m_database->watchAll<PurchaseReturnDoc>(
        kReturnsDocsSql, {std::int64_t{kReturnsListLimit}}, &PurchaseReturnRepository::_readDoc,
        [](std::vector<PurchaseReturnDoc> rows) {
            return QList<PurchaseReturnDoc>(std::make_move_iterator(rows.begin()),
                                            std::make_move_iterator(rows.end()));
        });
}

namespace {

// The stored head of one return.
struct ReturnsHead {
    // The supplier number, reason and note stay optional so that a correction can tell NULL from a
    // text when it compares old and new. The warehouse and the total are there for the void.
    QString docNo;
    QString status;
    std::optional<QString> supplierId;
    std::optional<QString> supplierDocNo;
    std::optional<QString> returnReason;
    std::optional<QString> note;
    QString warehouseId;
    std::int64_t totalIqd = 0;
};

std::optional<ReturnsHead> returnsHeadOf(db::Connection& c, const QString& docId) {
    return c.queryOne(kReturnsHeadSql, {docId}, [](const db::Row& row) {
        ReturnsHead h;
        h.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
        h.status = row.get<std::optional<QString>>("status").value_or(QString());
        h.supplierId = row.get<std::optional<QString>>("supplier_id");
        h.supplierDocNo = row.get<std::optional<QString>>("supplier_doc_no");
        h.returnReason = row.get<std::optional<QString>>("return_reason");
        h.note = row.get<std::optional<QString>>("note");
        h.warehouseId = row.get<std::optional<QString>>("warehouse_id").value_or(QString());
        h.totalIqd = row.get<std::optional<std::int64_t>>("total_iqd").value_or(0);
        return h;
    });
}

// A reason as the edit compares it: "—" is no reason.
std::optional<QString> returnsKnownReason(const std::optional<QString>& reason) {
    // Old and new reasons both pass through here, so a form that sends back the displayed "—"
    // counts as no change.
    if (!reason || *reason == document_fields::missingName())
        return std::nullopt;
    return reason;
}

}  // namespace

// Reads the head, works out the three new values, compares them with the current ones, and only
// then writes the row and one log entry per changed field. A void document is refused. The guard
// asks for the receiving right alone, so no shift needs to be open.
QCoro::Task<int> PurchaseReturnRepository::edit(PostingContext context, QString note,
                                                QString reason, QString docId,
                                                QString supplierReturnNo) const {
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) -> int {
        const std::optional<ReturnsHead> head = returnsHeadOf(c, docId);
        if (!head)
            throw PurchaseReturnFailure(returnsGone());
        if (head->status != QStringLiteral("posted"))
            throw PurchaseReturnFailure(QStringLiteral("المستند ملغى — لا يُعدَّل"));
        const ReturnsReasonAndNote current = returnsReasonRule(head->returnReason, head->note);

        const std::optional<QString> newNo = _blankToNull(supplierReturnNo);
        const std::optional<QString> oldReason = returnsKnownReason(current.reason);
        std::optional<QString> newReason = returnsKnownReason(_blankToNull(reason));
        if (!newReason)
            newReason = oldReason;  // a reason is changed, never cleared
        const std::optional<QString> newNote = _blankToNull(note);

        // Asked only when the number changes, so a number already stored never blocks a correction
        // of the reason or the note. Finding a row is the answer in itself.
        if (newNo && newNo != head->supplierDocNo &&
            c.queryOne<bool>(kReturnsClashSql, {head->supplierId, *newNo, docId}))
            throw PurchaseReturnFailure(QStringLiteral("هذا الرقم مسجَّل على مستند آخر لنفس المذخر"));

        struct Change {
            QString field;
            std::optional<QString> before;
            std::optional<QString> after;
        };
        std::vector<Change> changes;
        if (newNo != head->supplierDocNo)
            changes.push_back({document_fields::supplierDocNo, head->supplierDocNo, newNo});
        if (newReason != oldReason)
            changes.push_back({document_fields::reason, oldReason, newReason});
        // Compared with the note as the reason rule reads it, not with the stored column.
        // Otherwise a reason label kept in the note would be logged as a note that someone
        // cleared.
        if (newNote != current.note)
            changes.push_back({document_fields::note, current.note, newNote});
        // Leaves before the update, so saving an unchanged form moves neither updated_at nor the
        // log.
        if (changes.empty())
            return 0;

        // Writes all three fields, changed or not. For a return whose reason label still sits in
        // the note, correcting only the supplier number therefore also moves the label into the
        // reason column and empties the note, while the log shows the number alone.
        c.exec(kReturnsEditSql, {newNo, newReason, newNote, now, docId});
        for (const Change& change : changes) {
            logDocumentEdit(c, now, context, docId, head->docNo, change.field, change.before,
                            change.after);
        }
        returnsLog().info(
            QStringLiteral("Supplier return ") + head->docNo + QStringLiteral(" corrected: ") +
            QString::number(static_cast<int>(changes.size())) + QStringLiteral(" field(s)"));
        return static_cast<int>(changes.size());
    };
    return gate::guardedWrite(*m_database,
                              gate::WriteGuard::right(context.actorId, Permission::receiveStock,
                                                      returnsPostingRefusals()),
                              std::move(body));
}

// Reverses a return by adding rows: movements with the opposite sign, a row on the supplier's
// account and a log entry. The rows of the original posting stay, and only the invoice's status
// and update time change.
QCoro::Task<std::int64_t> PurchaseReturnRepository::voidReturn(PostingContext context,
                                                               QString docId,
                                                               QString reason) const {
    const QString why = reason.trimmed();
    // Counted after trimming, so two letters padded with spaces are still refused.
    if (why.size() < 3)
        return failedTask<std::int64_t>(PurchaseReturnFailure(QStringLiteral("اكتب سبب الإلغاء")));
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) -> std::int64_t {
        const std::optional<ReturnsHead> head = returnsHeadOf(c, docId);
        if (!head)
            throw PurchaseReturnFailure(returnsGone());
        // This check keeps a second void from putting the goods and the value back twice. It reads
        // the status inside the write, where the first void has already set it.
        if (head->status != QStringLiteral("posted"))
            throw PurchaseReturnFailure(QStringLiteral("المستند ملغى مسبقاً"));
        struct Line {
            QString id;
            QString batchId;
            QString productId;
            std::int64_t qty;
            std::int64_t unitCost;
        };
        const std::vector<Line> docLines =
            c.queryAll(kReturnsLinesSql, {docId}, [](const db::Row& row) {
                return Line{row.get<QString>("id"), row.get<QString>("batch_id"),
                            row.get<QString>("product_id"),
                            row.get<std::optional<std::int64_t>>("qty_base_units").value_or(0),
                            row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0)};
            });
        std::int64_t putBack = 0;
        for (const Line& line : docLines) {
            // A line without a positive quantity is skipped, since its movement would add nothing
            // or take goods out. It does not count in the returned number of pieces either.
            if (line.qty <= 0)
                continue;
            // Back where the goods left from, whatever this terminal uses now.
            return_stock::writeMovement(
                c, context, now,
                return_stock::Movement{returnsMovementType(), head->warehouseId, line.batchId,
                                       line.productId, line.qty, line.unitCost, returnsDocType(),
                                       docId, line.id,
                                       QStringLiteral("إلغاء مردود شراء ") + head->docNo});
            putBack += line.qty;
        }
        // Both settlements: a credit return's −total is cancelled; a cash
        // return's refund stays in the drawer and is owed to the supplier
        // until paid back.
        if (head->totalIqd > 0) {
            // Example with a total of 8500: a return on account wrote -8500, and this +8500 brings
            // it to 0. A cash return wrote nothing on the account, so +8500 stands as owed to the
            // supplier.
            c.exec(kReturnsPartySql, {newId(), context.pharmacyId, head->supplierId, head->totalIqd,
                                      docId, context.shiftId, now, context.businessDate, now,
                                      context.actorId, QStringLiteral("إلغاء ") + head->docNo});
        }
        // The changed status is what takes the document out of the already-returned sums and the
        // number clash check, as both count posted returns only. The list still shows it.
        c.exec(kReturnsVoidSql, {now, docId});
        // The reason for the void is kept only in this log entry, not on the invoice, and the list
        // reads its reason, time and author from the log.
        logDocumentEdit(c, now, context, docId, head->docNo, document_fields::voidStamp,
                        document_fields::activeValue(), DocumentVoid::logValue(why));
        returnsLog().info(QStringLiteral("Supplier return ") + head->docNo +
                          QStringLiteral(" voided: ") + QString::number(putBack) +
                          QStringLiteral(" piece(s) back"));
        return putBack;
    };
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(context, Permission::voidPurchaseReturn, returnsVoidRefusals()),
        std::move(body));
}

}  // namespace velora
