/*
 * Corrects posted purchases and reads what is needed to edit one. load gathers the head, one line
 * per batch, the money state and the supplier numbers already in use. save repeats the deciding
 * checks inside its guarded write, because the data may have changed since the load, then applies
 * supplier, number and batch changes in that order. Supplier and number belong to the whole paper,
 * the posted purchases that share one supplier and supplier number, while batch edits are logged
 * on the one invoice. Refusals are thrown as PurchaseEditFailure; changes are logged as document
 * edits, which watchEdits streams back.
 */
#include "data/purchasing/purchase_edit_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "data/documents/document_edit_fields.h"
#include "data/documents/document_edit_row.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_dates.h"
#include "domain/purchasing/purchase_edit_failure.h"
#include "domain/sale/batch_number.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace velora {

namespace {

const Logger& purchaseEditLog() {
    static const Logger logger(QStringLiteral("purchase_edits"));
    return logger;
}

// The changes of one save share a single time, so the id is needed as a second key to keep their
// order stable. The LEFT JOIN keeps edits whose editor has no profile row.
constexpr const char* kPurchaseEditHistorySql =
    "SELECT e.field, e.old_value, e.new_value, e.occurred_at, e.line_name,"
    " COALESCE(p.full_name, '—') AS editor_name "
    "FROM document_edits e LEFT JOIN profiles p ON p.id = e.edited_by "
    "WHERE e.doc_id = ? ORDER BY e.occurred_at DESC, e.id DESC";

// The purchase and its supplier's name ("" when the row is missing).
constexpr const char* kEditHeadSql =
    "SELECT i.doc_no, i.status, i.supplier_id, i.supplier_doc_no, i.business_date,"
    " COALESCE(s.name, '') AS supplier_name "
    "FROM invoices i LEFT JOIN suppliers s ON s.id = i.supplier_id "
    "WHERE i.id = ? AND i.doc_type = 'purchase'";
// One row per batch of the purchase, in the order of its first line.
constexpr const char* kEditLinesSql =
    "SELECT b.id AS batch_id, b.product_id, b.batch_number, b.expiry_date, b.received_at,"
    " MIN(ii.product_name_snapshot) AS name, SUM(ii.qty_base_units) AS units,"
    " MAX(ii.unit_factor) AS factor, MAX(ii.unit_name_snapshot) AS unit_name,"
    " MIN(ii.line_no) AS first_line "
    "FROM invoice_items ii JOIN batches b ON b.id = ii.batch_id "
    "WHERE ii.invoice_id = ? GROUP BY b.id ORDER BY first_line, b.id";
// Finds the parts of one paper: a supplier's paper can be stored as several purchases, told apart
// by supplier_doc_part.
constexpr const char* kEditPaperSql =
    "SELECT id, doc_no FROM invoices WHERE doc_type = 'purchase' AND status = 'posted'"
    " AND supplier_id = ? AND supplier_doc_no = ? ORDER BY supplier_doc_part, occurred_at, id";
// ?1 the supplier, ?2 the paper's ids as a JSON array.
constexpr const char* kEditMoneySql =
    "SELECT COALESCE(SUM(CASE WHEN doc_id IN (SELECT value FROM json_each(?2))"
    " THEN amount_iqd END), 0) AS unpaid, COALESCE(SUM(amount_iqd), 0) AS balance "
    "FROM party_ledger WHERE party_kind = 'supplier' AND party_id = ?1";
// Most invoices have no parent, so the statistics make the parent index look
// useless and the planner would scan every invoice; a lookup by a parent id
// finds its few rows in the index.
constexpr const char* kEditReturnedSql =
    "SELECT 1 FROM invoices INDEXED BY lidx_invoices_parent_invoice_id"
    " WHERE doc_type = 'purchase_return' AND status = 'posted'"
    " AND parent_invoice_id IN (SELECT value FROM json_each(?)) LIMIT 1";
constexpr const char* kEditPromisedSql =
    "SELECT 1 FROM rep_bonus_commitments"
    " WHERE source_invoice_id IN (SELECT value FROM json_each(?)) LIMIT 1";
// Every other posted purchase's supplier number, per supplier: one pass over
// the invoices in table order. Walking the supplier index instead would visit
// the table once per row at random, and sorting or DISTINCT would build a
// temporary tree as large as the result; the caller's sets drop repeats.
constexpr const char* kEditUsedDocNosSql =
    "SELECT supplier_id, supplier_doc_no FROM invoices"
    " WHERE doc_type = 'purchase' AND status = 'posted' AND +supplier_id IS NOT NULL"
    " AND supplier_doc_no IS NOT NULL AND supplier_doc_no <> ''"
    " AND id NOT IN (SELECT value FROM json_each(?))";

// ?1 supplier, ?2 number, ?3 the paper's ids.
constexpr const char* kEditClashSql =
    "SELECT doc_no FROM invoices WHERE doc_type = 'purchase' AND status = 'posted'"
    " AND supplier_id = ?1 AND supplier_doc_no = ?2"
    " AND id NOT IN (SELECT value FROM json_each(?3))"
    " ORDER BY supplier_doc_part, occurred_at, id LIMIT 1";
constexpr const char* kEditSupplierNameSql = "SELECT name FROM suppliers WHERE id = ?";
// What one part still adds to the balance with a supplier, over the ledger rows that carry its id.
constexpr const char* kEditPartBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) FROM party_ledger"
    " WHERE party_kind = 'supplier' AND party_id = ? AND doc_id = ?";
constexpr const char* kEditSetSupplierSql =
    "UPDATE invoices SET supplier_id = ?, updated_at = ? WHERE id = ?";
// The cash entry is NULL because a transfer moves no cash. The row is typed as a purchase and
// carries the part's own id, so the sums above count the moved amount at the supplier who now
// holds it.
constexpr const char* kEditLedgerSql =
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, cash_entry_id, shift_id, occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, 'supplier', ?, ?, 'purchase', ?, NULL, ?, ?, ?, ?, ?, ?)";
// The batches bought only on this paper follow it to the new supplier. ?1
// the new supplier, ?2 the time, ?3 the old supplier, ?4 the paper's ids.
constexpr const char* kEditReownBatchesSql =
    "UPDATE batches SET supplier_id = ?1, updated_at = ?2 WHERE supplier_id = ?3"
    " AND id IN (SELECT batch_id FROM invoice_items"
    "  WHERE invoice_id IN (SELECT value FROM json_each(?4)))"
    " AND id NOT IN (SELECT ii.batch_id FROM invoice_items ii"
    "  JOIN invoices i ON i.id = ii.invoice_id WHERE i.doc_type = 'purchase'"
    "  AND ii.invoice_id NOT IN (SELECT value FROM json_each(?4)))";
constexpr const char* kEditSetDocNoSql =
    "UPDATE invoices SET supplier_doc_no = ?, updated_at = ? WHERE id = ?";
// ?1 the batch, ?2 the edited invoice.
constexpr const char* kEditBatchSql =
    "SELECT b.product_id, b.batch_number, b.expiry_date,"
    " (SELECT ii.product_name_snapshot FROM invoice_items ii"
    "   WHERE ii.invoice_id = ?2 AND ii.batch_id = b.id ORDER BY ii.line_no LIMIT 1) AS line_name "
    "FROM batches b WHERE b.id = ?1";
// The typed number arrives trimmed, the stored one may not be, so " ab1" in the table still
// matches "AB1". SQLite's UPPER folds ASCII letters only.
constexpr const char* kEditOtherBatchSql =
    "SELECT 1 FROM batches WHERE product_id = ? AND UPPER(TRIM(batch_number)) = UPPER(?)"
    " AND expiry_date = ? AND id <> ? LIMIT 1";
constexpr const char* kEditSetBatchSql =
    "UPDATE batches SET batch_number = ?, expiry_date = ?, updated_at = ? WHERE id = ?";

// The texts of the refusals, in the order the checks run.
QString editGone() {
    return QStringLiteral("لم تعد هذه القائمة موجودة");
}
QString editClash(const QString& number, const QString& otherDocNo) {
    return QStringLiteral("الرقم ") + number +
           QStringLiteral(" مُدخل على قائمة أخرى من نفس المذخر (") + otherDocNo + QLatin1Char(')');
}
QString editNoSupplier() {
    return QStringLiteral("هذه القائمة بلا مذخر");
}
QString editSupplierGone() {
    return QStringLiteral("لم يعد هذا المذخر موجوداً");
}
QString editReturnedLock(const QString& supplierName) {
    return QStringLiteral("أُرجع منها للمذخر ") + supplierName +
           QStringLiteral(" — يبقى مذخرها كما هو");
}
QString editPromisedLock() {
    return QStringLiteral("عليها وعد بونص من مندوب — يبقى مذخرها كما هو");
}
QString editPaidLock(const QString& supplierName) {
    return QStringLiteral("دُفع لـ ") + supplierName +
           QStringLiteral(" جزء منها — سوِّ الحساب معه أولاً ثم غيّر المذخر");
}
QString editOddBalance() {
    return QStringLiteral("رصيد هذه القائمة غير متوقع");
}
QString editNoOpenShift() {
    return QStringLiteral("لا توجد وردية مفتوحة — افتح وردية ثم غيّر المذخر");
}
QString editDaySealed() {
    return QStringLiteral("اليوم مختوم — لا يُنقل فيه رصيد");
}
QString editBatchGone() {
    return QStringLiteral("لم تعد إحدى الدفعات موجودة");
}
QString editBatchNumberNeeded(const QString& lineName) {
    return QStringLiteral("رقم الوجبة مطلوب — ") + lineName;
}
QString editExpiryTooEarly(const QString& lineName) {
    return QStringLiteral("الصلاحية يجب أن تكون بعد تاريخ القائمة — ") + lineName;
}
QString editSameBatchTwice(const QString& firstLineName) {
    return QStringLiteral("نفس دفعة السطر «") + firstLineName +
           QStringLiteral("» — رقم الوجبة والصلاحية متطابقان");
}
QString editWouldMerge(const QString& lineName) {
    return QStringLiteral("توجد دفعة أخرى من ") + lineName +
           QStringLiteral(" بهذا الرقم والصلاحية — لا تُدمج دفعتان بالتعديل");
}

// A correction needs the right the receipts page offers it under.
gate::Refuse purchaseEditRefusals() {
    // The gate's refusal is turned into the exception type that the other refusals of a save use.
    // The kind of refusal is ignored: the text names the missing permission in each case.
    return [](gate::Refusal, Permission permission, const QString&) {
        throw PurchaseEditFailure(
            SaleFailure::notPermitted(permissions::label(permission)).message());
    };
}

// The old and new values stay optional, because an empty side has a meaning of its own: no value
// before, or none after.
DocumentEdit purchaseEditOf(const db::Row& row) {
    DocumentEdit e;
    e.field = row.get<std::optional<QString>>("field").value_or(QString());
    e.oldValue = row.get<std::optional<QString>>("old_value");
    e.newValue = row.get<std::optional<QString>>("new_value");
    e.editorName =
        row.get<std::optional<QString>>("editor_name").value_or(document_fields::missingName());
    const auto text = row.get<std::optional<QString>>("occurred_at");
    const auto at = text ? parseInstant(*text) : std::nullopt;
    // A missing or unreadable time becomes the epoch, so the edit still shows up in the history
    // instead of being lost.
    e.occurredAt = (at ? *at : QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())).toLocalTime();
    e.lineName = row.get<std::optional<QString>>("line_name");
    return e;
}

QList<DocumentEdit> purchaseEditListOf(std::vector<DocumentEdit> rows) {
    return QList<DocumentEdit>(std::make_move_iterator(rows.begin()),
                               std::make_move_iterator(rows.end()));
}

// The stored head of a purchase.
struct EditHead {
    QString docNo;
    QString status;
    std::optional<QString> supplierId;
    QString supplierDocNo;  // "" when none
    QString businessDate;
    QString supplierName;  // "" when the supplier row is missing
};

// The query accepts purchases only, so the id of another kind of document gives nullopt just like
// an unknown one. The status is not filtered here; save checks it itself.
std::optional<EditHead> editHeadOf(db::Connection& c, const QString& invoiceId) {
    return c.queryOne(kEditHeadSql, {invoiceId}, [](const db::Row& row) {
        EditHead h;
        h.docNo = row.get<std::optional<QString>>("doc_no").value_or(QString());
        h.status = row.get<std::optional<QString>>("status").value_or(QString());
        h.supplierId = row.get<std::optional<QString>>("supplier_id");
        h.supplierDocNo = row.get<std::optional<QString>>("supplier_doc_no").value_or(QString());
        h.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
        h.supplierName = row.get<QString>("supplier_name");
        return h;
    });
}

// The batches a purchase brought in were received at its posting, so most
// lines share one received time: it is parsed once per run of equal texts.
struct EditReceivedTimes {
    QString text;
    std::optional<QDateTime> at;

    // In Qt a null string equals an empty one, so isNull is what tells "nothing parsed yet" from
    // an empty text. A text that fails to parse is remembered as well and not tried again while it
    // repeats.
    std::optional<QDateTime> of(const QString& received) {
        if (received != text || text.isNull()) {
            text = received;
            at = parseInstant(received);
        }
        return at;
    }
};

PurchaseEditLine editLineOf(const db::Row& row, EditReceivedTimes& received) {
    PurchaseEditLine l;
    l.batchId = row.get<QString>("batch_id");
    l.productId = row.get<QString>("product_id");
    l.name = row.get<std::optional<QString>>("name").value_or(QString());
    const std::int64_t units = row.get<std::optional<std::int64_t>>("units").value_or(0);
    const std::int64_t factor = row.get<std::optional<std::int64_t>>("factor").value_or(1);
    // Base units become whole packs: 30 units at factor 10 show as 3. A factor of 1 or less leaves
    // the units as they are, which also keeps a stored 0 from being divided by. The units are
    // summed over the batch's lines, and the factor is the largest among them.
    l.quantity = factor > 1 ? units / factor : units;
    l.unitName = row.get<std::optional<QString>>("unit_name").value_or(QString());
    l.batchNumber = row.get<std::optional<QString>>("batch_number").value_or(QString());
    // Only the first ten characters are read, so a value with a time after the day still parses.
    // An unreadable one gives a null date.
    l.expiry = purchase_dates::parseDay(
                   row.get<std::optional<QString>>("expiry_date").value_or(QString()).left(10))
                   .value_or(QDate());
    if (const auto text = row.get<std::optional<QString>>("received_at"))
        l.receivedAt = received.of(*text);
    return l;
}

// The ids of a paper's parts as one bound value, for
// "IN (SELECT value FROM json_each(?))".
template <class Parts>
QString purchaseEditPaperJson(const Parts& parts) {
    // Passing the ids as one JSON text, such as ["a","b"] for two parts, keeps the SQL the same
    // however many parts there are.
    QJsonArray array;
    for (const auto& part : parts)
        array.append(part.id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The numbers of the other papers, per supplier. Every posted purchase of
// the pharmacy passes through here on each opening. The rows are read whole
// before the sets are built: filling the sets between the steps measured a
// third slower (bench/purchase_edit_bench).
QHash<QString, QSet<QString>> editUsedDocNos(db::Connection& c, const QString& paperIds) {
    std::vector<std::pair<QString, QString>> rows =
        c.queryAll(kEditUsedDocNosSql, {paperIds}, [](const db::Row& row) {
            return std::pair(row.get<QString>("supplier_id"), row.get<QString>("supplier_doc_no"));
        });
    QHash<QString, QSet<QString>> numbers;
    for (auto& [supplier, number] : rows)
        numbers[supplier].insert(std::move(number));
    return numbers;
}

}  // namespace

// Returns the parts that must change together. Without a number or a supplier there is nothing to
// group by, and matching on an empty number would join unrelated purchases, so the invoice then
// stands alone. The query lists posted purchases only, so a posted invoice finds itself in the
// result; save checks the status before it calls this.
QList<PurchaseEditRepository::PaperPart> PurchaseEditRepository::_paperOf(
    db::Connection& c, const QString& docNo, const QString& id, const QString& supplierDocNo,
    const std::optional<QString>& supplierId) {
    if (supplierDocNo.isEmpty() || !supplierId)
        return {PaperPart{docNo, id}};
    const std::vector<PaperPart> parts =
        c.queryAll(kEditPaperSql, {*supplierId, supplierDocNo}, [](const db::Row& row) {
            return PaperPart{row.get<std::optional<QString>>("doc_no").value_or(QString()),
                             row.get<QString>("id")};
        });
    return QList<PaperPart>(parts.begin(), parts.end());
}

// Sums what the paper still adds to the supplier's balance and decides whether its supplier may
// change. The first lock that applies wins: goods returned, a bonus promised, then money paid. A
// payment shows when the whole balance is below the paper's own sum: a paper of 100,000 with
// 40,000 paid on account leaves 60,000, so it is locked. With another unpaid purchase of 50,000
// the balance is 110,000 and it stays free.
PurchaseEditRepository::MoneyGuard PurchaseEditRepository::_moneyOf(db::Connection& c,
                                                                    const QList<PaperPart>& parts,
                                                                    const QString& supplierId,
                                                                    const QString& supplierName) {
    const QString ids = purchaseEditPaperJson(parts);
    struct Sums {
        std::int64_t unpaid = 0;
        std::int64_t balance = 0;
    };
    const Sums sums =
        c.queryOne(kEditMoneySql, {supplierId, ids}, [](const db::Row& row) {
             return Sums{row.get<std::int64_t>("unpaid"), row.get<std::int64_t>("balance")};
         }).value_or(Sums{});
    MoneyGuard guard;
    guard.unpaid = sums.unpaid;
    // The queries select a constant, so having a row at all is the answer.
    if (c.queryOne<bool>(kEditReturnedSql, {ids}))
        guard.lock = editReturnedLock(supplierName);
    else if (c.queryOne<bool>(kEditPromisedSql, {ids}))
        guard.lock = editPromisedLock();
    else if (sums.balance < sums.unpaid)
        guard.lock = editPaidLock(supplierName);
    return guard;
}

// Runs in one read on one connection and gives nullopt when no such purchase exists. It does not
// ask for the posted status, so a document that loads can still be refused by save.
QCoro::Task<std::optional<PurchaseEditDoc>> PurchaseEditRepository::load(QString invoiceId) const {
    return m_database->read([invoiceId](db::Connection& c) -> std::optional<PurchaseEditDoc> {
        const std::optional<EditHead> head = editHeadOf(c, invoiceId);
        if (!head)
            return std::nullopt;
        PurchaseEditDoc doc;
        doc.id = invoiceId;
        doc.docNo = head->docNo;
        doc.supplierId = head->supplierId;
        doc.supplierName = head->supplierName;
        doc.supplierDocNo = head->supplierDocNo;
        doc.businessDate = head->businessDate;
        // Shared by the row callbacks of this load, since reuse of the last parsed time works only
        // if the object outlives a single row.
        EditReceivedTimes received;
        std::vector<PurchaseEditLine> lines =
            c.queryAll(kEditLinesSql, {invoiceId},
                       [&received](const db::Row& row) { return editLineOf(row, received); });
        doc.lines = QList<PurchaseEditLine>(std::make_move_iterator(lines.begin()),
                                            std::make_move_iterator(lines.end()));

        const QList<PaperPart> parts =
            _paperOf(c, head->docNo, invoiceId, head->supplierDocNo, head->supplierId);
        // A purchase without a supplier has no ledger to look at, so the unpaid sum and the lock
        // keep their defaults.
        if (head->supplierId) {
            const MoneyGuard guard = _moneyOf(c, parts, *head->supplierId, head->supplierName);
            doc.unpaid = guard.unpaid;
            doc.lock = guard.lock;
        }
        // The paper's own parts are left out, otherwise its present number would count as taken by
        // itself.
        doc.usedDocNos = editUsedDocNos(c, purchaseEditPaperJson(parts));
        return doc;
    });
}

// Applies the corrections and returns how many edit rows were logged, 0 when nothing differed. An
// absent supplier or number means leave it alone, while a blank number clears the stored one. Each
// stage checks before it writes, but batch edits are checked and written one by one, so a refusal
// can come after earlier writes of the same body. The exception must therefore leave the body and
// not be caught inside it.
QCoro::Task<int> PurchaseEditRepository::save(PostingContext context, QString invoiceId,
                                              PurchaseBatchEdits batchEdits,
                                              std::optional<QString> supplierDocNo,
                                              std::optional<QString> supplierId) const {
    const QString now = canonicalInstantText(m_clock->now());
    // A batch named twice is edited once, with the later values, where it was
    // first named.
    PurchaseBatchEdits edits;
    for (const auto& entry : batchEdits) {
        // Edits are matched by batch id in a linear search, which keeps the order they were given
        // in; the loop below depends on that order.
        auto it = std::find_if(edits.begin(), edits.end(),
                               [&](const auto& e) { return e.first == entry.first; });
        if (it == edits.end())
            edits.append(entry);
        else
            it->second = entry.second;
    }
    // Captures by copy: this method awaits nothing, so its parameters and locals end as soon as it
    // returns the task, while the body may still have to run.
    auto body = [=](db::Connection& c) -> int {
        const std::optional<EditHead> head = editHeadOf(c, invoiceId);
        // The head is read afresh, since the purchase may have lost its posted status after it was
        // loaded.
        if (!head || head->status != QStringLiteral("posted"))
            throw PurchaseEditFailure(editGone());
        const std::optional<QString>& oldSupplier = head->supplierId;
        const QString& oldNo = head->supplierDocNo;
        // The parts are found through the stored supplier and number, so this has to come before
        // either is updated; afterwards the old pair would no longer lead to them.
        const QList<PaperPart> parts = _paperOf(c, head->docNo, invoiceId, oldNo, oldSupplier);
        const QString paperIds = purchaseEditPaperJson(parts);

        // Passing the present supplier again is no change and skips the money checks altogether.
        const bool supplierChanges = supplierId && supplierId != oldSupplier;
        const std::optional<QString> effectiveSupplier = supplierChanges ? supplierId : oldSupplier;
        // A field of blanks becomes an empty text, which means clear the number; nullopt means it
        // was not touched.
        const std::optional<QString> typedNo =
            supplierDocNo ? std::optional<QString>(supplierDocNo->trimmed()) : std::nullopt;
        const bool numberChanges = typedNo && *typedNo != oldNo;
        const QString effectiveNo = typedNo.value_or(oldNo);

        // Tests the pair as it will stand after the save, so a supplier change alone can clash:
        // moving number 55 to a supplier who already has a 55 is refused. Without a number or a
        // supplier there is no pair to clash.
        if ((supplierChanges || numberChanges) && !effectiveNo.isEmpty() && effectiveSupplier) {
            if (const auto other =
                    c.queryOne<QString>(kEditClashSql, {*effectiveSupplier, effectiveNo, paperIds}))
                throw PurchaseEditFailure(editClash(effectiveNo, *other));
        }

        int written = 0;
        // Writes one history row and counts it. The count becomes the result of the save, so a
        // change that is stored without passing through here would go unreported.
        auto log = [&](const QString& docId, const QString& docNumber, const QString& field,
                       const std::optional<QString>& from, const std::optional<QString>& to,
                       const std::optional<QString>& batchId = std::nullopt,
                       const std::optional<QString>& lineName = std::nullopt) {
            DocumentEditRow row;
            row.at = now;
            row.pharmacyId = context.pharmacyId;
            row.editedBy = context.actorId;
            row.terminalId = context.terminalId;
            row.docId = docId;
            row.docNo = docNumber;
            row.field = field;
            row.batchId = batchId;
            row.lineName = lineName;
            row.oldValue = from;
            row.newValue = to;
            writeDocumentEditRow(c, row);
            ++written;
        };

        if (supplierChanges) {
            // With no old supplier there is no balance to transfer, so a supplier cannot be added
            // this way.
            if (!oldSupplier)
                throw PurchaseEditFailure(editNoSupplier());
            const QString oldName = c.queryOne<QString>(kEditSupplierNameSql, {*oldSupplier})
                                        .value_or(document_fields::missingName());
            // The debt must go to someone: a supplier id without its row is refused.
            const std::optional<QString> newName =
                c.queryOne<QString>(kEditSupplierNameSql, {*supplierId});
            if (!newName)
                throw PurchaseEditFailure(editSupplierGone());
            // The locks are worked out again here, because a payment, return or promise may have
            // been entered since the load.
            const MoneyGuard guard = _moneyOf(c, parts, *oldSupplier, oldName);
            if (guard.lock)
                throw PurchaseEditFailure(*guard.lock);
            // The paid lock does not catch this: with an unpaid sum of -5,000 and a balance of 0,
            // the balance is not the smaller of the two. A negative sum is not handed on to
            // another supplier.
            if (guard.unpaid < 0)
                throw PurchaseEditFailure(editOddBalance());

            // The balances are collected before the first write, because they decide whether the
            // shift and day checks below apply at all.
            std::vector<std::int64_t> balances;
            balances.reserve(parts.size());
            bool movesMoney = false;
            for (const PaperPart& part : parts) {
                balances.push_back(
                    c.queryOne<std::int64_t>(kEditPartBalanceSql, {*oldSupplier, part.id})
                        .value_or(0));
                // Looks at each part, not at the sum: parts of 5,000 and -5,000 add up to 0 but
                // still need ledger rows.
                movesMoney = movesMoney || balances.back() != 0;
            }
            // The ledger rows are stamped with the context's shift and day: a
            // dialog left open across a close must not write into either.
            if (movesMoney) {
                if (!gate::shiftOpenOnTerminal(c, context.shiftId, context.terminalId))
                    throw PurchaseEditFailure(editNoOpenShift());
                if (gate::daySealed(c, context.businessDate))
                    throw PurchaseEditFailure(editDaySealed());
            }

            // parts and balances run side by side, so index i must mean the same part in both.
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const PaperPart& part = parts[i];
                const std::int64_t balance = balances[static_cast<std::size_t>(i)];
                c.exec(kEditSetSupplierSql, {*supplierId, now, part.id});
                // The debt moves by two opposite rows instead of changing old ones. For a balance
                // of 75,000 the old supplier gets -75,000, which brings this part to 0 there, and
                // the new one gets 75,000, so the total owed stays the same. A part with a zero
                // balance changes its supplier without ledger rows.
                if (balance != 0) {
                    c.exec(kEditLedgerSql,
                           {newId(), context.pharmacyId, *oldSupplier, -balance, part.id,
                            context.shiftId, now, context.businessDate, now, context.actorId,
                            QStringLiteral("نقل رصيد ") + part.docNo + QStringLiteral(" إلى ") +
                                *newName});
                    c.exec(kEditLedgerSql,
                           {newId(), context.pharmacyId, *supplierId, balance, part.id,
                            context.shiftId, now, context.businessDate, now, context.actorId,
                            QStringLiteral("رصيد ") + part.docNo + QStringLiteral(" — من ") +
                                oldName});
                }
                // The history keeps names, not ids, so an entry still reads as it did when a
                // supplier is renamed later.
                log(part.id, part.docNo, document_fields::supplier, oldName, *newName);
            }
            // Runs once for the whole paper and not inside the loop. The statement skips batches
            // that also occur on a purchase outside the given ids, so with one part at a time a
            // batch shared by two parts would count as foreign for both and stay behind.
            c.exec(kEditReownBatchesSql, {*supplierId, now, *oldSupplier, paperIds});
        }

        if (numberChanges) {
            // An empty number is logged as no value, and a cleared one is stored as NULL, not as
            // an empty text.
            const std::optional<QString> before =
                oldNo.isEmpty() ? std::nullopt : std::optional<QString>(oldNo);
            const std::optional<QString> after = typedNo->isEmpty() ? std::nullopt : typedNo;
            // Every part takes the new number. If one kept the old number, the paper would fall
            // apart, since its parts are found by that number.
            for (const PaperPart& part : parts) {
                c.exec(kEditSetDocNoSql, {after, now, part.id});
                log(part.id, part.docNo, document_fields::supplierDocNo, before, after);
            }
        }

        // Year and month of the invoice, such as 2025-03, for the expiry check below.
        const QString invoiceMonth = head->businessDate.left(7);
        QHash<QString, QString> accepted;  // product|number|expiry -> line name
        // Each entry is checked and written before the next is looked at, so later entries see the
        // batches as the earlier ones left them.
        for (const auto& [batchId, edit] : edits) {
            struct Stored {
                QString productId;
                QString number;
                QString expiry;
                QString lineName;
            };
            const std::optional<Stored> stored =
                c.queryOne(kEditBatchSql, {batchId, invoiceId}, [](const db::Row& row) {
                    return Stored{
                        row.get<QString>("product_id"),
                        row.get<std::optional<QString>>("batch_number").value_or(QString()),
                        row.get<std::optional<QString>>("expiry_date").value_or(QString()),
                        row.get<std::optional<QString>>("line_name").value_or(QString())};
                });
            if (!stored)
                throw PurchaseEditFailure(editBatchGone());
            QString number = edit.batchNumber.trimmed();
            // A blank entry is accepted when the stored number already counts as unknown; that
            // number is kept, so the expiry can be corrected without making up a batch number.
            if (number.isEmpty() && isUnknownBatchNumber(stored->number))
                number = stored->number;
            if (number.isEmpty())
                throw PurchaseEditFailure(editBatchNumberNeeded(stored->lineName));
            const QString expiry = isoMonth(edit.expiry);
            // Year and month compare correctly as text. For an invoice of 2025-03 an expiry in
            // 2025-03 is refused and one in 2025-04 passes. The validity test catches a null date,
            // whose text could not be relied on.
            if (!edit.expiry.isValid() || expiry.left(7) <= invoiceMonth)
                throw PurchaseEditFailure(editExpiryTooEarly(stored->lineName));
            const QString key =
                stored->productId + QLatin1Char('|') + number + QLatin1Char('|') + expiry;
            // Finds two entries of this save that end up as the same product, number and expiry,
            // and names the line that came first. The match is exact, letter case included; the
            // query below is the one that ignores case.
            if (const auto first = accepted.constFind(key); first != accepted.constEnd())
                throw PurchaseEditFailure(editSameBatchTwice(*first));
            // Recorded before the test for no change, so an entry that stays as it is still blocks
            // a later one from taking the same number and expiry.
            accepted.insert(key, stored->lineName);
            // An unchanged batch gets no update, no history row and no search for a twin.
            if (number == stored->number && expiry == stored->expiry)
                continue;
            // Looks for a twin among all batches of the product, not just those of this purchase.
            // Edits made earlier in the loop are already stored, so a batch can take a number that
            // an earlier entry gave up, but not one that a later entry is still to release.
            if (c.queryOne<bool>(kEditOtherBatchSql, {stored->productId, number, expiry, batchId}))
                throw PurchaseEditFailure(editWouldMerge(stored->lineName));
            c.exec(kEditSetBatchSql, {number, expiry, now, batchId});
            // Number and expiry are logged as separate rows, so changing both on one batch adds 2
            // to the count. Both carry the batch id and line name, because the invoice alone would
            // not tell which line was meant.
            if (number != stored->number)
                log(invoiceId, head->docNo, document_fields::batchNumber, stored->number, number,
                    batchId, stored->lineName);
            if (expiry != stored->expiry)
                log(invoiceId, head->docNo, document_fields::expiryDate, stored->expiry, expiry,
                    batchId, stored->lineName);
        }

        // A save that changed nothing leaves no trace in the log file either.
        if (written > 0)
            purchaseEditLog().info(QStringLiteral("Purchase ") + head->docNo +
                                   QStringLiteral(" corrected: ") + QString::number(written) +
                                   QStringLiteral(" change(s) logged"));
        return written;
    };
    // The right to receive stock is required of the acting user; a refusal by the gate goes
    // through purchaseEditRefusals.
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::right(context.actorId, Permission::receiveStock, purchaseEditRefusals()),
        std::move(body));
}

std::shared_ptr<db::WatchedQuery<QList<DocumentEdit>>> PurchaseEditRepository::watchEdits(
    const QString& docId) const {
    // Covers the one document id. Supplier and number changes are logged on every part of a paper
    // and so appear in the history of each, while batch changes appear only under the invoice they
    // were made from.
    return m_database->watchAll<DocumentEdit>(kPurchaseEditHistorySql, {docId}, &purchaseEditOf,
                                              &purchaseEditListOf);
}

// save stores this text as the expiry and also compares it with the stored one. If the form
// changed, batches nobody touched would look edited and would be rewritten and logged.
QString PurchaseEditRepository::isoMonth(const QDate& date) {
    return document_fields::monthValue(date);
}

}  // namespace velora
