/*
 * Reads one product's movements, running balance and totals in a single live statement. Each
 * result row goes through ledgerRowOf, which pairs the movement with the totals repeated beside
 * it, and ledgerOf then folds the rows into one ProductLedger. The windows are computed before
 * LIMIT applies, so balances and totals also cover movements too old to be listed. The column
 * aliases in the SQL must match the names the mappers read, and its literal 300 must match
 * ProductLedger::kRowLimit.
 */
#include "data/inventory/product_ledger_repository.h"

#include <string>

#include "core/database/row.h"
#include "core/database/statement.h"

namespace velora {

namespace {

// The running balance is a window over every movement of the product; the
// totals ride on each row, so one statement reads both (an empty result is
// an empty ledger with every total 0).
const std::string kLedgerSql = std::string(
                                   "WITH base AS ("
                                   " SELECT m.id, m.movement_type, m.qty_delta, m.occurred_at,"
                                   " m.warehouse_id, m.doc_id,"
                                   " CASE WHEN ") +
                               kIsPackCorrectionLegSql +
                               " THEN 1 ELSE 0 END AS is_leg"
                               " FROM stock_movements m JOIN batches b ON b.id = m.batch_id"
                               " WHERE b.product_id = ?1),"
                               " ranked AS ("
                               " SELECT base.*,"
                               " SUM(COALESCE(qty_delta, 0)) OVER (ORDER BY occurred_at, id"
                               " ROWS UNBOUNDED PRECEDING) AS balance_after,"
                               " COUNT(*) OVER () AS total_rows,"
                               " SUM(CASE WHEN is_leg = 0 AND qty_delta > 0 THEN qty_delta"
                               " ELSE 0 END) OVER () AS total_in,"
                               " SUM(CASE WHEN is_leg = 0 AND qty_delta < 0 THEN -qty_delta"
                               " ELSE 0 END) OVER () AS total_out"
                               " FROM base)"
                               " SELECT r.id, r.movement_type, r.qty_delta, r.occurred_at,"
                               " r.balance_after, r.total_rows, r.total_in, r.total_out,"
                               " w.name AS warehouse_name, i.doc_no, i.id AS invoice_id,"
                               " COALESCE(NULLIF(i.customer_name_snapshot, ''), c.name, s.name)"
                               " AS party_name,"
                               " i.supplier_doc_no, i.supplier_doc_part,"
                               " CASE WHEN i.supplier_doc_no IS NULL THEN NULL ELSE"
                               " (SELECT COUNT(*) FROM invoices i2"
                               " WHERE i2.supplier_id IS i.supplier_id"
                               " AND i2.supplier_doc_no = i.supplier_doc_no) END"
                               " AS supplier_doc_parts"
                               " FROM ranked r"
                               " LEFT JOIN warehouses w ON w.id = r.warehouse_id"
                               " LEFT JOIN invoices i ON i.id = r.doc_id"
                               " LEFT JOIN customers c ON c.id = i.customer_id"
                               " LEFT JOIN suppliers s ON s.id = i.supplier_id"
                               " ORDER BY r.occurred_at DESC, r.id DESC"
                               " LIMIT 300";

ProductMovement movementOf(const db::Row& row) {
    ProductMovement m;
    m.id = row.get<QString>("id");
    m.movementType = row.get<QString>("movement_type");
    // The SQL balance also counts a NULL delta as 0, so a row and its balance agree: deltas of 10,
    // NULL and -3 give balances of 10, 10 and 7.
    m.qtyDelta = row.get<std::optional<std::int64_t>>("qty_delta").value_or(0);
    // Text that is not ISO 8601 gives an invalid QDateTime, but the row stays in the list and
    // keeps its place, because the SQL sorts by the stored text.
    m.occurredAt = QDateTime::fromString(row.get<QString>("occurred_at"), Qt::ISODateWithMs);
    m.balanceAfter = row.get<std::optional<std::int64_t>>("balance_after").value_or(0);
    // From here on the values stay optional: they come through LEFT JOINs, so a movement without a
    // matching warehouse or invoice is still listed.
    m.warehouseName = row.get<std::optional<QString>>("warehouse_name");
    m.docNo = row.get<std::optional<QString>>("doc_no");
    m.invoiceId = row.get<std::optional<QString>>("invoice_id");
    // A non-empty name snapshot on the invoice wins, then the customer's name, then the
    // supplier's.
    m.partyName = row.get<std::optional<QString>>("party_name");
    m.supplierDocNo = row.get<std::optional<QString>>("supplier_doc_no");
    m.supplierDocPart = row.get<std::optional<std::int64_t>>("supplier_doc_part");
    // Counts the invoices with this supplier and supplier document number, this one included. The
    // SQL compares suppliers with IS, so two NULL suppliers match; the count is NULL when the
    // invoice has no such number.
    m.supplierDocParts = row.get<std::optional<std::int64_t>>("supplier_doc_parts");
    return m;
}

// One ledger row with the totals every row carries.
struct ProductLedgerRepositoryRow {
    std::int64_t totalRows = 0;
    // Movements of +10, -4 and a pack-correction leg of +2 give 10 in and 4 out, while the balance
    // ends at 8 and the row count is 3.
    std::int64_t totalIn = 0;
    std::int64_t totalOut = 0;
    ProductMovement movement;
};

ProductLedgerRepositoryRow ledgerRowOf(const db::Row& row) {
    return ProductLedgerRepositoryRow{
        row.get<std::optional<std::int64_t>>("total_rows").value_or(0),
        row.get<std::optional<std::int64_t>>("total_in").value_or(0),
        row.get<std::optional<std::int64_t>>("total_out").value_or(0), movementOf(row)};
}

ProductLedger ledgerOf(std::vector<ProductLedgerRepositoryRow> rows) {
    ProductLedger ledger;
    // The totals have the same value on each row, so the first one is enough; front() on an empty
    // vector would be undefined, and the zero defaults stand instead.
    if (!rows.empty()) {
        // May exceed the number of listed rows: with 450 movements this is 450 while the list
        // holds 300.
        ledger.totalRows = rows.front().totalRows;
        ledger.totalIn = rows.front().totalIn;
        ledger.totalOut = rows.front().totalOut;
    }
    for (ProductLedgerRepositoryRow& row : rows)
        ledger.rows.append(std::move(row.movement));
    return ledger;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<ProductLedger>> ProductLedgerRepository::watchLedger(
    QString productId) const {
    return m_database->watchAll<ProductLedgerRepositoryRow>(kLedgerSql, {productId}, &ledgerRowOf,
                                                            &ledgerOf);
}

}  // namespace velora
