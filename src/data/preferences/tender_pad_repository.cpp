#include "data/preferences/tender_pad_repository.h"

#include "core/database/device_state.h"
#include "core/display/display_preferences.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

QCoro::Task<> TenderPadRepository::save(bool show) const {
    const QString stored = show ? QStringLiteral("1") : QStringLiteral("0");
    auto writeRow = [stored](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored);
    };
    const std::shared_ptr<db::ConnectionPool> pool = m_db;
    auto writing = pool->write(std::move(writeRow));
    co_await std::move(writing);
}

std::shared_ptr<db::WatchedQuery<bool>> TenderPadRepository::watch() const {
    return m_db->watch<bool>(
        DisplayScaleRepository::kSql, db::SqlArgs{kKey}, [](db::Statement& statement) {
            if (!statement.step()) {
                return false;
            }
            return normaliseShowTenderPad(DisplayScaleRepository::storedValue(statement));
        });
}

}  // namespace velora
