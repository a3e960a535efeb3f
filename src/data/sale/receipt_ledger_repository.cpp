/*
 * Builds the SQL of the receipts ledger and maps its rows, for live queries on the pool and for
 * direct reads on a given connection. Each statement is assembled once into a static string, and
 * both ways of running it use the same text and row mapper, so they cannot drift apart. The list,
 * the search and the single document share one select list, whose column names must match those
 * rowOf reads. The list and the search first pick a limited set of ids and compute the costly
 * columns for those only.
 */
#include "data/sale/receipt_ledger_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"
#include "domain/sale/receipt_filters.h"

#include <QDate>

namespace velora {

namespace {

// The first name that is not NULL wins, so the one kept on the document goes before the current
// customer or supplier record. The search tests this same expression and thus finds what the list
// shows. A query using it must join customers as `c` and suppliers as `s`.
constexpr const char* kLedgerPartyName =
    "COALESCE(i.customer_name_snapshot, c.name, s.name, 'عميل عابر')";

// The select list over the documents `i`, joined to their party, author and
// shift. `from` is what `i` is read from: the table itself, or the ids an
// inner query picked, so that the sub-selects of the list run for the rows
// listed only, never for every document the ordering passes.
std::string ledgerSelect(const std::string& from) {
    // The joins are LEFT, so a document without a party, author or shift stays listed. Sums over
    // no rows give NULL, which rowOf turns into 0. A return's total less its paid part is what
    // went to the account: 10,000 with 4,000 paid back gives 6,000. The text ends in a space
    // because callers append a WHERE or ORDER BY to it.
    return std::string(
               "SELECT i.id, i.doc_no, i.doc_type, i.occurred_at, i.total_iqd, i.paid_iqd, "
               "i.shift_id, i.payment_method, i.business_date, i.supplier_doc_no, "
               "i.supplier_doc_part, i.customer_id, "
               "CASE WHEN i.supplier_id IS NULL OR i.supplier_doc_no IS NULL THEN 0 ELSE "
               "(SELECT COUNT(*) FROM invoices sp WHERE sp.supplier_id = i.supplier_id "
               "AND sp.supplier_doc_no = i.supplier_doc_no AND sp.doc_type = 'purchase' "
               "AND sp.status = 'posted') END AS supplier_doc_parts, ") +
           kLedgerPartyName +
           " AS party_name, COALESCE(p.full_name, '') AS user_name, "
           "(SELECT COUNT(*) FROM invoice_items ii WHERE ii.invoice_id = i.id) AS item_count, "
           "(SELECT SUM(ii.qty_base_units) FROM invoice_items ii WHERE ii.invoice_id = i.id) "
           "AS sold_pieces, "
           "CASE WHEN sh.status = 'open' THEN 1 ELSE 0 END AS shift_open, "
           "(SELECT SUM(r.total_iqd) FROM invoices r WHERE r.parent_invoice_id = i.id "
           "AND r.status = 'posted') AS returned_iqd, "
           "(SELECT SUM(r.total_iqd - r.paid_iqd) FROM invoices r "
           "WHERE r.parent_invoice_id = i.id AND r.doc_type = 'sale_return' "
           "AND r.status = 'posted') AS returned_to_account_iqd, "
           "(SELECT SUM(ri.qty_base_units) FROM invoices r "
           "JOIN invoice_items ri ON ri.invoice_id = r.id "
           "WHERE r.parent_invoice_id = i.id AND r.status = 'posted') AS returned_pieces "
           "FROM " +
           from +
           " LEFT JOIN customers c ON c.id = i.customer_id "
           "LEFT JOIN suppliers s ON s.id = i.supplier_id "
           "LEFT JOIN profiles p ON p.id = i.created_by "
           "LEFT JOIN shifts sh ON sh.id = i.shift_id ";
}

// Used twice in a list statement: inside, it decides which rows the LIMIT keeps; outside, it sorts
// the result, since a join does not promise to keep the inner order.
constexpr const char* kLedgerOrder = "ORDER BY i.occurred_at DESC, i.doc_no DESC";

// The ids of the listed documents, newest first, chosen before any column
// of the list is computed.
std::string ledgerPicked(const std::string& joins, const std::string& where, const char* limit) {
    // `joins` and `where` are pasted in as they are, so each must be empty or end in a space.
    // `limit` is a placeholder such as "?2", not a number. The inner `i` is out of scope outside
    // the brackets, which lets the outer join use the same name for the select list.
    return "(SELECT i.id FROM invoices i " + joins + where + kLedgerOrder + " LIMIT " + limit +
           ") picked JOIN invoices i ON i.id = picked.id";
}

std::int64_t ledgerInt(const db::Row& row, const char* name, std::int64_t fallback) {
    return row.get<std::optional<std::int64_t>>(name).value_or(fallback);
}
QString ledgerText(const db::Row& row, const char* name, const char* fallback = "") {
    return row.get<std::optional<QString>>(name).value_or(QString::fromUtf8(fallback));
}

// The row flagged oldest only sets the lower bound and is not added to the days, because it may
// lie before the cutoff; if it does not, the other half of the query delivers that day as well.
// With no posted document its day is NULL and is skipped, and the bound is the cutoff. Days
// compare as text, which suits ISO dates.
ReceiptDays ledgerDaysOf(std::vector<std::pair<std::optional<QString>, bool>> rows,
                         const QString& cutoff) {
    ReceiptDays out;
    std::optional<QString> oldest;
    for (auto& [day, isOldest] : rows) {
        if (!day)
            continue;
        if (isOldest)
            oldest = day;
        else
            out.days.insert(*day);
    }
    out.min = oldest && *oldest < cutoff ? *oldest : cutoff;
    return out;
}

std::pair<std::optional<QString>, bool> ledgerDayRowOf(const db::Row& row) {
    return {row.get<std::optional<QString>>("d"), row.get<std::int64_t>("oldest") == 1};
}

ReceiptTotals ledgerTotalsOf(const db::Row& row) {
    return ReceiptTotals{row.get<std::int64_t>("n"), row.get<std::int64_t>("sales"),
                         row.get<std::int64_t>("unpaid"), row.get<std::int64_t>("today")};
}

QString ledgerCutoff(const QString& today) {
    return receipt_ledger::daysCutoff(QDate::fromString(today, Qt::ISODate));
}

}  // namespace

// Ranged parameters are bound as from, to, limit; the plain form takes the limit alone. BETWEEN
// includes both end days.
const std::string& ReceiptLedgerRepository::ledgerSql(bool withRange) {
    static const std::string plain =
        ledgerSelect(ledgerPicked("", "WHERE i.status = 'posted' ", "?")) + kLedgerOrder;
    static const std::string ranged =
        ledgerSelect(ledgerPicked(
            "", "WHERE i.status = 'posted' AND i.business_date BETWEEN ? AND ? ", "?")) +
        kLedgerOrder;
    return withRange ? ranged : plain;
}

// Numbered parameters let one bound text serve three comparisons. The inner query needs its own
// party joins, as the name is tested before the ids are picked. An empty text would match each
// posted document, because the party name is not NULL.
const std::string& ReceiptLedgerRepository::searchSql() {
    static const std::string sql =
        ledgerSelect(ledgerPicked(
            "LEFT JOIN customers c ON c.id = i.customer_id "
            "LEFT JOIN suppliers s ON s.id = i.supplier_id ",
            std::string("WHERE i.status = 'posted' AND (i.doc_no LIKE '%' || ?1 || '%' OR "
                        "i.supplier_doc_no LIKE '%' || ?1 || '%' OR ") +
                kLedgerPartyName + " LIKE '%' || ?1 || '%') ",
            "?2")) +
        kLedgerOrder;
    return sql;
}

// Reads the table directly, since a single id needs no picking. A document that exists but is not
// posted gives no row.
const std::string& ReceiptLedgerRepository::byIdSql() {
    static const std::string sql =
        ledgerSelect("invoices i") + "WHERE i.id = ? AND i.status = 'posted' LIMIT 1";
    return sql;
}

// For a sale of 50,000 with 20,000 paid and a return that took 10,000 off the account, 20,000
// stays unpaid; had returns taken 40,000, MAX would hold the result at 0 so that it does not
// reduce other sales' debts. `n` and `today` count documents of all types, the latter by summing a
// comparison that yields 1 or 0.
const std::string& ReceiptLedgerRepository::totalsSql() {
    // A sale's unpaid rest less what its posted returns took off the
    // customer's account; the sub-select runs only for sales left owing.
    static const std::string sql =
        "SELECT COUNT(*) AS n, "
        "COALESCE(SUM(CASE WHEN i.doc_type = 'sale' THEN i.total_iqd END), 0) AS sales, "
        "COALESCE(SUM(CASE WHEN i.doc_type = 'sale' AND i.total_iqd > i.paid_iqd THEN "
        "MAX(0, i.total_iqd - i.paid_iqd - COALESCE((SELECT SUM(r.total_iqd - r.paid_iqd) "
        "FROM invoices r WHERE r.parent_invoice_id = i.id AND r.doc_type = 'sale_return' "
        "AND r.status = 'posted'), 0)) END), 0) AS unpaid, "
        "COALESCE(SUM(i.business_date = ?1), 0) AS today "
        "FROM invoices i WHERE i.status = 'posted'";
    return sql;
}

// The second half looks past the cutoff for the very first day. Its columns take the names of the
// first half, and the flag keeps the two apart when the same day comes from both.
const std::string& ReceiptLedgerRepository::daysSql() {
    static const std::string sql =
        "SELECT DISTINCT business_date AS d, 0 AS oldest FROM invoices "
        "WHERE status = 'posted' AND business_date >= ?1 "
        "UNION ALL SELECT MIN(business_date), 1 FROM invoices WHERE status = 'posted'";
    return sql;
}

// Only the id and the instant are read as required values; the other columns may be NULL and then
// take their fallback or stay empty.
ReceiptRow ReceiptLedgerRepository::rowOf(const db::Row& row) {
    ReceiptRow r;
    r.id = row.get<QString>("id");
    r.docNo = ledgerText(row, "doc_no");
    r.docType = ledgerText(row, "doc_type", "sale");
    r.partyName = ledgerText(row, "party_name");
    r.customerId = row.get<std::optional<QString>>("customer_id");
    // A stamp that cannot be parsed becomes an invalid QDateTime, and the row is still listed.
    r.occurredAt =
        parseInstant(row.get<QString>("occurred_at")).value_or(QDateTime()).toLocalTime();
    r.totalIqd = ledgerInt(row, "total_iqd", 0);
    r.paidIqd = ledgerInt(row, "paid_iqd", 0);
    r.itemCount = ledgerInt(row, "item_count", 0);
    r.userName = ledgerText(row, "user_name");
    r.shiftOpen = ledgerInt(row, "shift_open", 0) == 1;
    r.returnedIqd = ledgerInt(row, "returned_iqd", 0);
    r.paymentMethod = ledgerText(row, "payment_method", "cash");
    r.businessDate = ledgerText(row, "business_date");
    r.supplierDocNo = ledgerText(row, "supplier_doc_no");
    r.supplierDocPart = ledgerInt(row, "supplier_doc_part", 1);
    r.supplierDocParts = ledgerInt(row, "supplier_doc_parts", 1);
    r.returnedToAccountIqd = ledgerInt(row, "returned_to_account_iqd", 0);
    r.soldPieces = ledgerInt(row, "sold_pieces", 0);
    r.returnedPieces = ledgerInt(row, "returned_pieces", 0);
    return r;
}

std::shared_ptr<db::WatchedQuery<std::vector<ReceiptRow>>> ReceiptLedgerRepository::watchLedger(
    std::optional<QString> from, std::optional<QString> to, int limit) const {
    // A range needs both ends; with only one given it is ignored and the plain list is watched.
    // The values must follow the order of the placeholders.
    if (from && to)
        return m_database->watchAll<ReceiptRow>(ledgerSql(true), {*from, *to, limit}, &rowOf);
    return m_database->watchAll<ReceiptRow>(ledgerSql(false), {limit}, &rowOf);
}

std::shared_ptr<db::WatchedQuery<std::vector<ReceiptRow>>> ReceiptLedgerRepository::watchSearch(
    QString text, int limit) const {
    return m_database->watchAll<ReceiptRow>(searchSql(), {text.trimmed(), limit}, &rowOf);
}

std::shared_ptr<db::WatchedQuery<std::optional<ReceiptRow>>> ReceiptLedgerRepository::watchById(
    QString id) const {
    return m_database->watchOne<ReceiptRow>(byIdSql(), {id}, &rowOf);
}

std::shared_ptr<db::WatchedQuery<ReceiptDays>> ReceiptLedgerRepository::watchDays(
    QString today) const {
    // Worked out once per call, so a watch keeps its cutoff when the day changes; a new `today`
    // needs a new watch.
    const QString cutoff = ledgerCutoff(today);
    return m_database->watchAll<std::pair<std::optional<QString>, bool>>(
        daysSql(), {cutoff}, &ledgerDayRowOf,
        [cutoff](std::vector<std::pair<std::optional<QString>, bool>> rows) {
            return ledgerDaysOf(std::move(rows), cutoff);
        });
}

std::shared_ptr<db::WatchedQuery<ReceiptTotals>> ReceiptLedgerRepository::watchTotals(
    QString businessDate) const {
    // The aggregate gives one row even for an empty table; the default totals cover a result
    // without a row.
    return m_database->watchOne<ReceiptTotals>(
        totalsSql(), {businessDate}, &ledgerTotalsOf,
        [](std::optional<ReceiptTotals> totals) { return totals.value_or(ReceiptTotals{}); });
}

std::vector<ReceiptRow> ReceiptLedgerRepository::ledger(db::Connection& c,
                                                        const std::optional<QString>& from,
                                                        const std::optional<QString>& to,
                                                        int limit) {
    if (from && to)
        return c.queryAll(ledgerSql(true), {*from, *to, limit}, &rowOf);
    return c.queryAll(ledgerSql(false), {limit}, &rowOf);
}

std::vector<ReceiptRow> ReceiptLedgerRepository::search(db::Connection& c, const QString& text,
                                                        int limit) {
    return c.queryAll(searchSql(), {text.trimmed(), limit}, &rowOf);
}

ReceiptTotals ReceiptLedgerRepository::totals(db::Connection& c, const QString& businessDate) {
    return c.queryOne(totalsSql(), {businessDate}, &ledgerTotalsOf).value_or(ReceiptTotals{});
}

ReceiptDays ReceiptLedgerRepository::days(db::Connection& c, const QString& today) {
    // The statement and ledgerDaysOf must get the same cutoff, or the lower bound would not fit
    // the days that were read.
    const QString cutoff = ledgerCutoff(today);
    return ledgerDaysOf(c.queryAll(daysSql(), {cutoff}, &ledgerDayRowOf), cutoff);
}

}  // namespace velora
