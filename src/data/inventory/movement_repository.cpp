/*
 * Reads stock movements as live queries: one product's ledger, or the net movement per product.
 * SQL does the arithmetic, a row function turns each result row into a plain struct, and a closing
 * function folds the rows into the ledger or map that listeners receive. Both queries run through
 * the shared connection pool, and nothing is kept between refreshes.
 */
#include "data/inventory/movement_repository.h"

#include "core/database/row.h"
#include "core/database/statement.h"

#include <string>
#include <vector>

namespace velora {

namespace {

// The running balance and the totals are windows over every movement of the
// product, taken before the newest rows are cut out; the documents are
// joined to those rows only. Movements of one posting share one instant, and
// their version-7 ids keep the order they were made in.
const std::string kMovementLedgerSql =
    std::string(
        "WITH base AS MATERIALIZED ("
        " SELECT m.id, m.movement_type, m.qty_delta, m.occurred_at, m.warehouse_id, m.doc_id,"
        "        CASE WHEN ") +
    kIsPackCorrectionLegSql +
    " THEN 1 ELSE 0 END AS is_leg"
    "   FROM stock_movements m JOIN batches b ON b.id = m.batch_id"
    "  WHERE b.product_id = ?1),"
    " ranked AS MATERIALIZED ("
    " SELECT base.*,"
    "        SUM(COALESCE(qty_delta, 0)) OVER (ORDER BY occurred_at, id"
    "                                         ROWS UNBOUNDED PRECEDING) AS balance_after,"
    "        COUNT(*) OVER () AS total_rows,"
    "        SUM(CASE WHEN is_leg = 0 AND qty_delta > 0 THEN qty_delta ELSE 0 END) OVER ()"
    "          AS total_in,"
    "        SUM(CASE WHEN is_leg = 0 AND qty_delta < 0 THEN -qty_delta ELSE 0 END) OVER ()"
    "          AS total_out"
    "   FROM base),"
    " newest AS MATERIALIZED ("
    " SELECT * FROM ranked ORDER BY occurred_at DESC, id DESC LIMIT ?2)"
    " SELECT r.id, r.movement_type, r.qty_delta, r.occurred_at, r.balance_after, r.total_rows,"
    "        r.total_in, r.total_out, w.name AS warehouse_name, i.doc_no, i.id AS invoice_id,"
    "        COALESCE(i.customer_name_snapshot, c.name, s.name) AS party_name,"
    "        i.supplier_doc_no, i.supplier_doc_part,"
    "        CASE WHEN i.supplier_id IS NULL OR i.supplier_doc_no IS NULL THEN 0"
    "             ELSE (SELECT COUNT(*) FROM invoices i2"
    "                    WHERE i2.supplier_id = i.supplier_id"
    "                      AND i2.supplier_doc_no = i.supplier_doc_no"
    "                      AND i2.doc_type = 'purchase' AND i2.status = 'posted') END"
    "          AS supplier_doc_parts"
    "   FROM newest r"
    "   LEFT JOIN warehouses w ON w.id = r.warehouse_id"
    "   LEFT JOIN invoices i ON i.id = r.doc_id"
    "   LEFT JOIN customers c ON c.id = i.customer_id"
    "   LEFT JOIN suppliers s ON s.id = i.supplier_id"
    "  ORDER BY r.occurred_at DESC, r.id DESC";

// Sums every movement, pack correction legs included: +10 and -4 give 6. The inner join and
// grouping leave out a product without movements, so a missing key means no history, whereas 0
// means movements that cancel out.
constexpr const char* kMovementNetSql =
    "SELECT b.product_id, COALESCE(SUM(m.qty_delta), 0) AS net"
    "  FROM stock_movements m JOIN batches b ON b.id = m.batch_id"
    " GROUP BY b.product_id ORDER BY b.product_id";

// The left joins give NULL where a movement has no matching warehouse, document or party, and
// those fields stay empty. A NULL delta reads as 0, the same value the running balance gives it.
ProductMovement movementRowOf(const db::Row& row) {
    ProductMovement m;
    m.id = row.get<QString>("id");
    m.movementType = row.get<std::optional<QString>>("movement_type").value_or(QString());
    m.qtyDelta = row.get<std::optional<std::int64_t>>("qty_delta").value_or(0);
    // Text that does not parse gives an invalid QDateTime instead of an error, so the row still
    // appears in the ledger.
    m.occurredAt = QDateTime::fromString(row.get<QString>("occurred_at"), Qt::ISODateWithMs);
    m.balanceAfter = row.get<std::optional<std::int64_t>>("balance_after").value_or(0);
    m.warehouseName = row.get<std::optional<QString>>("warehouse_name");
    m.docNo = row.get<std::optional<QString>>("doc_no");
    m.invoiceId = row.get<std::optional<QString>>("invoice_id");
    m.partyName = row.get<std::optional<QString>>("party_name");
    m.supplierDocNo = row.get<std::optional<QString>>("supplier_doc_no");
    m.supplierDocPart = row.get<std::optional<std::int64_t>>("supplier_doc_part").value_or(1);
    // The statement yields 0, not NULL, for a movement without a supplier document, so 0 is what
    // arrives here; the fallback of 1 covers only a NULL.
    m.supplierDocParts = row.get<std::optional<std::int64_t>>("supplier_doc_parts").value_or(1);
    return m;
}

// One ledger row with the totals every row carries.
struct MovementLedgerRow {
    // Stays optional so that movementLedgerOf can fall back on the number of rows it received.
    std::optional<std::int64_t> totalRows;
    std::int64_t totalIn = 0;
    std::int64_t totalOut = 0;
    ProductMovement movement;
};

MovementLedgerRow movementLedgerRowOf(const db::Row& row) {
    return MovementLedgerRow{row.get<std::optional<std::int64_t>>("total_rows"),
                             row.get<std::optional<std::int64_t>>("total_in").value_or(0),
                             row.get<std::optional<std::int64_t>>("total_out").value_or(0),
                             movementRowOf(row)};
}

// Window totals repeat on every row, so the front row speaks for the whole history. Movements of
// +10, -4 and a correction leg of +2 give a newest balance of 8, but totalIn 10 and totalOut 4,
// because the leg counts only in the balance.
ProductLedger movementLedgerOf(std::vector<MovementLedgerRow> rows) {
    // Must come before the reads of front(), which is undefined on an empty vector.
    if (rows.empty())
        return ProductLedger::empty();
    ProductLedger ledger;
    // Counted before the row limit is applied, so it can exceed the number of rows listed; a
    // screen can tell from the difference that older movements were cut off.
    ledger.totalRows = rows.front().totalRows.value_or(static_cast<std::int64_t>(rows.size()));
    ledger.totalIn = rows.front().totalIn;
    ledger.totalOut = rows.front().totalOut;
    ledger.rows.reserve(static_cast<qsizetype>(rows.size()));
    for (MovementLedgerRow& row : rows)
        ledger.rows.append(std::move(row.movement));
    return ledger;
}

struct MovementNetRow {
    QString productId;
    std::int64_t net = 0;
};

MovementNetRow movementNetRowOf(const db::Row& row) {
    return MovementNetRow{row.get<QString>("product_id"),
                          row.get<std::optional<std::int64_t>>("net").value_or(0)};
}

// The statement groups by product, so each key arrives once and no insert overwrites another.
QMap<QString, MovementListEntry> movementNetMapOf(std::vector<MovementNetRow> rows) {
    QMap<QString, MovementListEntry> out;
    for (const MovementNetRow& row : rows)
        out.insert(row.productId, MovementListEntry{row.net});
    return out;
}

}  // namespace

// The pointer stays valid until the program's statics are destroyed. The string is built during
// static initialisation, so initialisers in other source files must not call this.
const char* MovementRepository::ledgerSql() {
    return kMovementLedgerSql.c_str();
}

std::shared_ptr<db::WatchedQuery<ProductLedger>> MovementRepository::watchLedger(
    QString productId) const {
    // Parameters bind by position: the product is ?1 and the limit ?2. The limit trims only the
    // rows returned; each refresh still reads the product's whole history, since balances and
    // totals need it.
    return m_database->watchAll<MovementLedgerRow>(
        kMovementLedgerSql, {std::move(productId), std::int64_t{ProductLedger::kRowLimit}},
        &movementLedgerRowOf, &movementLedgerOf);
}

std::shared_ptr<db::WatchedQuery<QMap<QString, MovementListEntry>>>
MovementRepository::watchNetByProduct() const {
    return m_database->watchAll<MovementNetRow>(kMovementNetSql, {}, &movementNetRowOf,
                                                &movementNetMapOf);
}

}  // namespace velora
