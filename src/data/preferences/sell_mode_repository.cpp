#include "data/preferences/sell_mode_repository.h"

#include "core/database/device_state.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

QCoro::Task<> SellModeRepository::save(SellMode mode) const {
    const QString stored = storedText(mode);
    auto writeRow = [stored](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored);
    };
    const std::shared_ptr<db::ConnectionPool> pool = m_db;
    auto writing = pool->write(std::move(writeRow));
    co_await std::move(writing);
}

std::shared_ptr<db::WatchedQuery<SellMode>> SellModeRepository::watch() const {
    return m_db->watch<SellMode>(
        DisplayScaleRepository::kSql, db::SqlArgs{kKey}, [](db::Statement& statement) {
            if (!statement.step()) {
                return SellMode::full;
            }
            return normaliseSellMode(DisplayScaleRepository::storedValue(statement));
        });
}

}  // namespace velora
