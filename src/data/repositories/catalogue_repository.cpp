/*
 * Runs one SQL statement as a live list of the active products of a warehouse, with the pieces on
 * hand and the nearest expiry of each. The products are left-joined to their batches, so a product
 * without any still gets a row, with 0 pieces and no expiry.
 */
#include "data/repositories/catalogue_repository.h"

namespace velora {

namespace {

// Per batch: the latest snapshot in the warehouse (ties broken by id) and the
// movements after it. Movements of a batch without a snapshot all count.
const QString kCatalogueSql = QStringLiteral(
    "WITH snap AS ("
    "  SELECT batch_id, qty_base_units AS qty, as_of FROM ("
    "    SELECT batch_id, qty_base_units, as_of, ROW_NUMBER() OVER ("
    "      PARTITION BY batch_id ORDER BY as_of DESC, id DESC) AS rn"
    "    FROM stock_snapshots WHERE warehouse_id = ?1) WHERE rn = 1),"
    " held AS ("
    "  SELECT b.id, b.product_id, b.expiry_date,"
    "    COALESCE((SELECT qty FROM snap WHERE snap.batch_id = b.id), 0)"
    "    + COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"
    "        WHERE m.warehouse_id = ?1 AND m.batch_id = b.id AND m.occurred_at > "
    "        COALESCE((SELECT as_of FROM snap WHERE snap.batch_id = b.id), '')), 0) AS qty"
    "  FROM batches b WHERE b.is_quarantined = 0)"
    " SELECT p.id, p.name, COALESCE(SUM(h.qty), 0),"
    "  MIN(CASE WHEN h.qty > 0 AND h.expiry_date >= ?2 THEN h.expiry_date END)"
    " FROM products p LEFT JOIN held h ON h.product_id = p.id"
    " WHERE p.is_active = 1 GROUP BY p.id ORDER BY p.name, p.id");

}  // namespace

std::shared_ptr<db::WatchedQuery<QList<CatalogueItem>>> CatalogueRepository::watchCatalogue(
    const QString& warehouseId, QDate today) const {
    // Computed once per call, so the watch keeps this month for as long as it lives. A `today` of
    // 2026-03-17 binds 2026-03-01, and a batch expiring on 2026-03-05 still counts.
    const QString monthStart = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
    return m_database->watch<QList<CatalogueItem>>(
        kCatalogueSql, {warehouseId, monthStart}, [](db::Statement& s) {
            QList<CatalogueItem> items;
            while (s.step()) {
                // Filled by position: the statement's columns must stay in the order of the
                // struct's fields.
                items.append(CatalogueItem{s.columnText(0), s.columnText(1), s.columnInt(2),
                                           s.columnTextOrNull(3)});
            }
            return items;
        });
}

}  // namespace velora
