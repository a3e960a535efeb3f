/*
 * Reads, watches and saves one percentage held in a key-value row. The single read and the watched
 * query share the same SQL, row mapper and fallback, so both give the same number for the same
 * row. The value is normalised before it is stored and again after it is read.
 */
#include "data/preferences/display_scale_repository.h"

#include "core/database/device_state.h"
#include "core/display/display_preferences.h"

namespace velora {

QVariant DisplayScaleRepository::storedValue(const db::Row& row) {
    const auto v = row.get<db::SqlValue>("value");
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        // std::int64_t can be long, which is ambiguous among QVariant's constructors, hence the
        // explicit qlonglong.
        return QVariant::fromValue<qlonglong>(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* t = std::get_if<QString>(&v)) {
        return *t;
    }
    // NULL still counts as a found row: its invalid QVariant goes through normaliseDisplayScale,
    // not the missing-row branch of scaleOf.
    return {};
}

int DisplayScaleRepository::scaleOf(const std::optional<QVariant>& stored) {
    if (!stored) {
        return kDefaultDisplayScale;
    }
    return normaliseDisplayScale(*stored);
}

QCoro::Task<int> DisplayScaleRepository::read(std::shared_ptr<db::ConnectionPool> db) {
    return db->read([](db::Connection& connection) {
        return scaleOf(connection.queryOne(kSql, {kKey}, &storedValue));
    });
}

QCoro::Task<> DisplayScaleRepository::save(int percent) const {
    const QString stored = QString::number(normaliseDisplayScale(QVariant(percent)));
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    return m_db->write(std::move(writeRow));
}

std::shared_ptr<db::WatchedQuery<int>> DisplayScaleRepository::watch() const {
    return m_db->watchOne<QVariant>(kSql, {kKey}, &storedValue, &scaleOf);
}

}  // namespace velora
