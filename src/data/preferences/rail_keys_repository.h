#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "core/display/rail_keys.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// One rail list of `device_state`: "rail_keys" for the desktop and tablet
// rail, "rail_keys_m" for the phone bottom bar. Whatever is stored reads as a
// rail list in normal form; a missing row reads as the default rail (or, for
// watchSaved, as none). Errors of the database itself reach the caller.
class RailKeysRepository {
public:
    static inline const QString kRailKeys = QStringLiteral("rail_keys");
    static inline const QString kPhoneRailKeys = QStringLiteral("rail_keys_m");

    RailKeysRepository(std::shared_ptr<db::ConnectionPool> db, QString key, const Clock& clock)
        : m_db(std::move(db)), m_key(std::move(key)), m_clock(&clock) {}

    const QString& key() const { return m_key; }

    // Read once, for the start-up code.
    static QCoro::Task<RailList> read(std::shared_ptr<db::ConnectionPool> db, QString key);
    QCoro::Task<RailList> read() const { return read(m_db, m_key); }

    // The row re-read after every write to `device_state`.
    std::shared_ptr<db::WatchedQuery<RailList>> watch() const;
    // As watch, but a missing row gives none instead of the default rail.
    std::shared_ptr<db::WatchedQuery<std::optional<RailList>>> watchSaved() const;

    // Stores the list in normal form (a list of more than 11 entries is stored
    // as the default rail) with the current time.
    QCoro::Task<> save(RailList list) const;

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    QString m_key;
    const Clock* m_clock;
};

}  // namespace velora
