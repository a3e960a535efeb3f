#pragma once

#include "core/database/connection_pool.h"
#include "domain/inventory/warehouse_batch.h"
#include "domain/inventory/warehouse_kind.h"
#include "domain/inventory/warehouse_movement.h"
#include "domain/inventory/warehouse_summary.h"
#include "domain/inventory/warehouse_usage.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// What the warehouse form saves.
struct WarehouseDraft {
    std::optional<QString> id;  // none for a new warehouse
    QString pharmacyId;         // written into a new warehouse only
    QString name;               // trimmed by the caller
    WarehouseKind kind = WarehouseKind::main;
    std::optional<QString> location;
    std::optional<QString> managerId;
    std::optional<std::int64_t> capacityUnits;
    bool isCooled = false;
};

// The pharmacy's warehouses: the main store, branches and cold rooms. Creates
// and edits them, says whether a name is free, deactivates one (never deletes
// it) once the page has asked what still uses it, and keeps three live views
// for the warehouses page.
//
// Stock here is the stock rule over every (warehouse, batch) pair, with
// quarantined batches counted and only pairs holding more than nothing
// counted; a pair whose batch is not in `batches` is left out.
//
// Writing needs `manageWarehouses`, checked inside the write
// (WarehouseFailure::notPermitted); an edit or deactivation of a warehouse
// that is not there is WarehouseFailure::warehouseGone, nothing written.
class WarehouseRepository {
public:
    WarehouseRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock);

    // One summary per active warehouse: main first, then cold rooms, then the
    // rest, by name within a kind. A warehouse holding nothing is listed with
    // zeros. Its movements are counted from 30 days before the moment the
    // query is made.
    std::shared_ptr<db::WatchedQuery<QList<WarehouseSummary>>> watchSummaries() const;
    // The warehouse's WarehouseBatchPage::kRowLimit largest batches of active
    // products, by pieces then earlier expiry.
    std::shared_ptr<db::WatchedQuery<WarehouseBatchPage>> watchLargestBatches(
        const QString& warehouseId) const;
    // The warehouse's WarehouseMovement::kRowLimit newest movements, by
    // occurred_at then id; movements whose batch or product is missing are
    // left out.
    std::shared_ptr<db::WatchedQuery<QList<WarehouseMovement>>> watchLatestMovements(
        const QString& warehouseId) const;

    // Whether another warehouse of the pharmacy has exactly this name
    // (letter case and inner spaces count; deactivated warehouses count too).
    QCoro::Task<bool> nameTaken(std::optional<QString> ownId, QString name,
                                QString pharmacyId) const;
    // Writes a new warehouse or edits one; its id. A cold room must be
    // cooled: WarehouseArgumentError before anything is written. An edit
    // leaves the pharmacy, the active flag and the creation time as they are.
    QCoro::Task<QString> save(WarehouseDraft draft, QString actorId) const;
    // The pieces still held in the warehouse and the terminals that sell from
    // it by default (active or not): their name, else code, else "—".
    QCoro::Task<WarehouseUsage> usage(QString warehouseId) const;
    // Deactivates the warehouse. Nothing activates one again.
    QCoro::Task<> setActive(QString warehouseId, QString actorId) const;

    // The statements as they run, for the benchmarks: the summaries take ?1
    // the cut-off instant of their movement count.
    static const char* summariesSql();

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
