/*
 * Decides whether a finished pull is worth recording, writes its time into the database index, and
 * reads the last pull time from an open database. The index is rebuilt and written whole, with one
 * entry changed.
 */
#include "core/session/last_sync_stamp.h"

#include "core/database/connection_pool.h"
#include "core/utils/instant_text.h"

#include <vector>

namespace velora {

bool lastSyncDue(const std::optional<QDateTime>& last, const QDateTime& now) {
    if (!last || !last->isValid()) {
        return true;
    }
    if (*last > now) {
        return true;
    }
    if (last->secsTo(now) >= 3600) {
        return true;
    }
    // Less than an hour apart can still be due: 23:50 and 00:05 local time are 900 seconds apart
    // but on different days.
    return last->toLocalTime().date() != now.toLocalTime().date();
}

void stampLastSync(const DatabaseIndexStore& store, const QString& file, const QString& pharmacyId,
                   const std::optional<QString>& name, const QDateTime& at) {
    DatabaseIndex index = store.read();
    // An unlisted pharmacy must be assigned first, or the loop below would match no entry and the
    // time would be lost.
    if (!index.forPharmacy(pharmacyId)) {
        index = store.assign(file, pharmacyId, name);
    }
    std::vector<KnownDatabase> entries;
    entries.reserve(index.entries().size());
    for (const KnownDatabase& entry : index.entries()) {
        if (entry.pharmacyId() == pharmacyId) {
            entries.emplace_back(entry.pharmacyId(), entry.file(), entry.name(), at.toUTC());
        } else {
            entries.push_back(entry);
        }
    }
    store.write(DatabaseIndex(std::move(entries), index.unassigned(), index.lastActive()));
}

QCoro::Task<std::optional<QDateTime>> lastPulledAt(std::shared_ptr<db::ConnectionPool> pool) {
    return pool->read([](db::Connection& c) -> std::optional<QDateTime> {
        const auto text = c.queryOne<QString>("SELECT pulled_at FROM sync_cursor WHERE id = 1");
        return text ? parseInstant(*text) : std::nullopt;
    });
}

}  // namespace velora
