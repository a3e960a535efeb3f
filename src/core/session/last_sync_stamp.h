#pragma once

#include "core/database/database_index_store.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

namespace db {
class ConnectionPool;
}

// Whether a pull completed at `now` is written over the index's `last` time:
// when there is none, when it is an hour old or more, when the local day has
// changed since, or when it lies in the future (a clock set back). So the
// index file is rewritten at most about hourly, yet "today" stays true.
bool lastSyncDue(const std::optional<QDateTime>& last, const QDateTime& now);

// Records `at` as the last sync of `pharmacyId` in the index. A pharmacy the
// index does not list yet is first given `file` (with `name`). Throws as
// DatabaseIndexStore::write and assign.
void stampLastSync(const DatabaseIndexStore& store, const QString& file, const QString& pharmacyId,
                   const std::optional<QString>& name, const QDateTime& at);

// When the last pull of the database completed (sync_cursor), or none.
QCoro::Task<std::optional<QDateTime>> lastPulledAt(std::shared_ptr<db::ConnectionPool> pool);

}  // namespace velora
