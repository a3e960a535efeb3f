#include "data/preferences/rail_keys_repository.h"

#include "core/database/device_state.h"
#include "core/database/synced_transaction.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

namespace {

std::optional<RailList> savedOfRow(db::Statement& statement) {
    if (!statement.step()) {
        return std::nullopt;
    }
    return normaliseRailKeys(DisplayScaleRepository::storedValue(statement));
}

}  // namespace

QCoro::Task<RailList> RailKeysRepository::read(std::shared_ptr<db::ConnectionPool> db,
                                               QString key) {
    auto readRow = [key](db::Connection& connection) {
        db::Statement statement = connection.prepare(DisplayScaleRepository::kSql.toStdString());
        statement.bind(1, key);
        return savedOfRow(statement).value_or(destinations::railItems());
    };
    auto reading = db->read(std::move(readRow));
    const RailList keys = co_await std::move(reading);
    co_return keys;
}

std::shared_ptr<db::WatchedQuery<RailList>> RailKeysRepository::watch() const {
    return m_db->watch<RailList>(
        DisplayScaleRepository::kSql, db::SqlArgs{m_key}, [](db::Statement& statement) {
            return savedOfRow(statement).value_or(destinations::railItems());
        });
}

std::shared_ptr<db::WatchedQuery<std::optional<RailList>>> RailKeysRepository::watchSaved() const {
    return m_db->watch<std::optional<RailList>>(DisplayScaleRepository::kSql, db::SqlArgs{m_key},
                                                &savedOfRow);
}

QCoro::Task<> RailKeysRepository::save(RailList list) const {
    const QString stored = encodeRailKeys(list);
    const QString key = m_key;
    auto writeRow = [key, stored](db::Connection& connection) {
        db::DeviceStateStore::set(connection, key, stored);
    };
    const std::shared_ptr<db::ConnectionPool> pool = m_db;
    auto writing = db::syncedTransaction(*pool, std::move(writeRow));
    co_await std::move(writing);
}

}  // namespace velora
