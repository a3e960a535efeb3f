#pragma once

#include "core/database/database_index_store.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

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

}  // namespace velora
