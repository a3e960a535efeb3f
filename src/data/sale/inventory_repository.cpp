#include "data/sale/inventory_repository.h"

#include "core/utils/instant_text.h"
#include "domain/sale/fifo_allocator.h"

namespace velora {

namespace {

// One pass over the product's snapshot rows in the warehouse, grouped by
// batch: SQLite takes the bare qty_base_units of a MAX() group from the row
// that holds the maximum, so each batch gets its newest snapshot once (two
// rows with the same newest stamp cannot count twice). The movements since
// are summed per batch from the covering index on (warehouse_id, batch_id,
// occurred_at, qty_delta) as one range from the snapshot's stamp (from the
// empty text, before every stamp, without a snapshot), once per batch: the
// sum is materialised before it is filtered, so the filter does not run it a
// second time.
constexpr const char* kAvailableBatchesSql = R"(
WITH on_hand AS MATERIALIZED (
  SELECT b.id AS batch_id, b.batch_number, b.expiry_date, b.received_at, b.unit_cost_iqd,
         COALESCE(s.qty_base_units, 0) +
         COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m
                    WHERE m.warehouse_id = ?1 AND m.batch_id = b.id
                      AND m.occurred_at >= COALESCE(s.as_of, '')), 0) AS qty_on_hand
    FROM batches b
    LEFT JOIN (SELECT batch_id, MAX(as_of) AS as_of, qty_base_units
                 FROM stock_snapshots
                WHERE warehouse_id = ?1
                  AND batch_id IN (SELECT id FROM batches WHERE product_id = ?2)
                GROUP BY batch_id) s ON s.batch_id = b.id
   WHERE b.product_id = ?2 AND b.is_quarantined = 0)
SELECT batch_id, batch_number, expiry_date, received_at, unit_cost_iqd, qty_on_hand
  FROM on_hand
 WHERE qty_on_hand > 0
 ORDER BY received_at, expiry_date, batch_id)";

// Every batch of the product that could carry oversold pieces, newest first.
constexpr const char* kOverflowBatchesSql =
    "SELECT id AS batch_id, batch_number, expiry_date, received_at, unit_cost_iqd, "
    "0 AS qty_on_hand FROM batches WHERE product_id = ? AND is_quarantined = 0 "
    "ORDER BY received_at DESC, expiry_date DESC, id DESC";

// A stored expiry: "YYYY-MM-DD" (anything after the day is ignored) or
// "YYYY-MM". None for a missing or unreadable one: such a batch never expires.
std::optional<QDate> inventoryExpiryOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!date.isValid() && trimmed.size() == 7)
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

BatchAvailability inventoryBatchOf(const db::Row& row) {
    const auto received = parseInstant(row.get<QString>("received_at"));
    return BatchAvailability{
        row.get<QString>("batch_id"),
        row.get<std::optional<QString>>("batch_number").value_or(QString()),
        inventoryExpiryOf(row.get<std::optional<QString>>("expiry_date")),
        received.value_or(QDateTime()),
        row.get<std::optional<std::int64_t>>("unit_cost_iqd").value_or(0),
        row.get<std::optional<std::int64_t>>("qty_on_hand").value_or(0),
    };
}

}  // namespace

const char* InventoryRepository::availableBatchesSql() {
    return kAvailableBatchesSql;
}

std::vector<BatchAvailability> InventoryRepository::availableBatches(
    db::Connection& c, const QString& productId, const QString& warehouseId) const {
    // The statement's order is the text order of the stored stamps; the
    // allocator's own order settles what text cannot (a batch without an
    // expiry date goes last).
    return FifoAllocator::order(
        c.queryAll(kAvailableBatchesSql, {warehouseId, productId}, &inventoryBatchOf));
}

QCoro::Task<std::vector<BatchAvailability>> InventoryRepository::availableBatches(
    db::ConnectionPool& database, QString productId, QString warehouseId) const {
    // Stateless: the body makes its own instance rather than hold this one.
    return database.read([productId, warehouseId](db::Connection& c) {
        return InventoryRepository().availableBatches(c, productId, warehouseId);
    });
}

QCoro::Task<QHash<QString, std::vector<BatchAvailability>>> InventoryRepository::availableBatchesOf(
    db::ConnectionPool& database, QStringList productIds, QString warehouseId) const {
    return database.read([productIds, warehouseId](db::Connection& c) {
        QHash<QString, std::vector<BatchAvailability>> out;
        for (const QString& productId : productIds) {
            if (!out.contains(productId))
                out.insert(productId,
                           InventoryRepository().availableBatches(c, productId, warehouseId));
        }
        return out;
    });
}

std::optional<BatchAvailability> InventoryRepository::overflowBatch(
    db::Connection& c, bool allowExpired, const QString& productId,
    const QDateTime& saleTime) const {
    const std::vector<BatchAvailability> batches =
        c.queryAll(kOverflowBatchesSql, {productId}, &inventoryBatchOf);
    if (batches.empty())
        return std::nullopt;
    if (allowExpired)
        return batches.front();
    for (const BatchAvailability& batch : batches) {
        if (batch.isDispensableOn(saleTime))
            return batch;
    }
    return std::nullopt;
}

Allocation InventoryRepository::allocate(db::Connection& c, bool allowExpired,
                                         const QString& productId, std::int64_t wanted,
                                         const QDateTime& saleTime,
                                         const QString& warehouseId) const {
    return FifoAllocator::allocate(allowExpired, availableBatches(c, productId, warehouseId),
                                   wanted, saleTime);
}

QCoro::Task<Allocation> InventoryRepository::allocate(db::ConnectionPool& database,
                                                      bool allowExpired, QString productId,
                                                      std::int64_t wanted, QDateTime saleTime,
                                                      QString warehouseId) const {
    return database.read(
        [allowExpired, productId, wanted, saleTime, warehouseId](db::Connection& c) {
            return InventoryRepository().allocate(c, allowExpired, productId, wanted, saleTime,
                                                  warehouseId);
        });
}

}  // namespace velora
