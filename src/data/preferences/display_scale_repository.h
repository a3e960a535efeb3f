#pragma once

#include <qcoro/qcorotask.h>
#include <QVariant>

#include <memory>

#include "core/database/connection_pool.h"
#include "core/database/row.h"
#include "core/utils/clock.h"

#include <optional>

namespace velora {

// The "display_scale" row of `device_state`: the interface scale of this
// screen in percent. Whatever is stored reads as 100, 110 or 125; a missing
// row reads as 100. Errors of the database itself reach the caller.
class DisplayScaleRepository {
public:
    static inline const QString kKey = QStringLiteral("display_scale");
    static constexpr const char* kSql = "SELECT value FROM device_state WHERE id = ?";

    DisplayScaleRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // Read once, for the start-up code.
    static QCoro::Task<int> read(std::shared_ptr<db::ConnectionPool> db);
    QCoro::Task<int> read() const { return read(m_db); }

    // Stores normaliseDisplayScale(percent) as decimal text with the current
    // time (a value not allowed is stored as "100"). A plain write:
    // device_state is per device and never synchronised. A failure reaches
    // the caller.
    QCoro::Task<> save(int percent) const;

    // The same query, re-run after every write to `device_state`.
    std::shared_ptr<db::WatchedQuery<int>> watch() const;

    // The stored "value" as a QVariant (integer, real or text; invalid for
    // NULL).
    static QVariant storedValue(const db::Row& row);
    static int scaleOf(const std::optional<QVariant>& stored);

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
