#pragma once

#include "core/sync/sync_bundle.h"
#include "core/utils/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace velora::db {
class ConnectionPool;
}

namespace velora::sync {

// The result of one applied bundle.
struct ApplyReport {
    std::int64_t rows = 0;        // rows of known tables handed to upserts
    std::int64_t tombstones = 0;  // local rows deleted by tombstones
    std::int64_t unmatched = 0;   // tombstones that deleted nothing
    std::vector<QString> unknownTables;
    std::vector<std::pair<QString, std::vector<QString>>> unknownColumns;
    // Rows and tombstones not written because the row has local changes
    // waiting in the outbox.
    std::int64_t heldBack = 0;
    // Rows a local constraint refused; skipped and recorded.
    std::int64_t rejected = 0;

    bool sawDrift() const { return !unknownTables.empty() || !unknownColumns.empty(); }
    QString toString() const;
};

// Writes one checked bundle into the local database in one apply-mode
// transaction: the tenant guard, an upsert per row of every known table, the
// tombstones unless the local row is newer, and the cursor. A tenant
// mismatch, unknown columns that leave nothing to write, or a database error
// other than a row's own constraint roll the whole bundle back.
//
// Two rules keep local work safe:
// - a pulled row (or tombstone) for a row that still has changes waiting in
//   the outbox is held back with its copy (PullHolds); once the row's last
//   local change has been taken, the copy is written if it is newer than the
//   local row (bringBackHeld, and every page before its own rows);
// - a row a local constraint refuses is skipped, logged severe and recorded
//   in device_state "sync_pull_rejects" (the newest kRejectLimit), so that
//   one bad row cannot stop every later pull.
// Every row is written with its own columns; a row whose table has a tenant
// column must name its pharmacy as a string.
// Pulled instants ("…_at" columns) are stored in the canonical instant form.
class BundleApplier {
public:
    static constexpr int kRejectLimit = 50;

    BundleApplier(std::shared_ptr<db::ConnectionPool> pool, Clock& clock);

    QCoro::Task<ApplyReport> apply(SyncBundle bundle, bool complete);

    // Settles the holds whose rows have no change left in the outbox (after
    // the uploader's acknowledgements): writes each kept copy that is newer
    // than the local row, in one apply transaction. Returns the rows written.
    static QCoro::Task<int> bringBackHeld(db::ConnectionPool& pool, Clock& clock);

    // The synchronised tables a pull may write, in their fixed order.
    static const std::vector<QString>& allowedTables();
    static bool isAllowed(const QString& table);

    struct LocalTable {
        QString name;
        std::set<std::string> columns;
        std::vector<std::string> primaryKey;
    };

private:
    QCoro::Task<> loadShapes(std::vector<QString> names);

    std::shared_ptr<db::ConnectionPool> m_pool;
    Clock& m_clock;
    std::map<QString, LocalTable> m_shapes;
};

}  // namespace velora::sync
