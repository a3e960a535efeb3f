#include "data/preferences/home_skip_repository.h"

#include "core/database/device_state.h"
#include "core/database/synced_transaction.h"
#include "core/display/display_preferences.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

namespace {

// The tender pad's flag rule is the one rule of stored flags.
bool skipOfRow(db::Statement& statement) {
    return statement.step() &&
           normaliseShowTenderPad(DisplayScaleRepository::storedValue(statement));
}

}  // namespace

QCoro::Task<bool> HomeSkipRepository::read(std::shared_ptr<db::ConnectionPool> db) {
    auto readRow = [](db::Connection& connection) {
        db::Statement statement = connection.prepare(DisplayScaleRepository::kSql.toStdString());
        statement.bind(1, kKey);
        return skipOfRow(statement);
    };
    auto reading = db->read(std::move(readRow));
    const bool skip = co_await std::move(reading);
    co_return skip;
}

std::shared_ptr<db::WatchedQuery<bool>> HomeSkipRepository::watch() const {
    return m_db->watch<bool>(DisplayScaleRepository::kSql, db::SqlArgs{kKey}, &skipOfRow);
}

QCoro::Task<> HomeSkipRepository::save(bool skip) const {
    const QString stored = skip ? QStringLiteral("1") : QStringLiteral("0");
    auto writeRow = [stored](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored);
    };
    const std::shared_ptr<db::ConnectionPool> pool = m_db;
    auto writing = db::syncedTransaction(*pool, std::move(writeRow));
    co_await std::move(writing);
}

}  // namespace velora
