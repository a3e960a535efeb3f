#include "data/preferences/home_skip_repository.h"

#include "core/database/device_state.h"
#include "core/display/display_preferences.h"
#include "data/gate/guarded_write.h"
#include "data/preferences/display_scale_repository.h"

namespace velora {

namespace {

// The tender pad's flag rule is the one rule of stored flags.
bool skipOf(const std::optional<QVariant>& stored) {
    return stored && normaliseShowTenderPad(*stored);
}

}  // namespace

QCoro::Task<bool> HomeSkipRepository::read(std::shared_ptr<db::ConnectionPool> db) {
    return db->read([](db::Connection& connection) {
        return skipOf(connection.queryOne(DisplayScaleRepository::kSql, {kKey},
                                          &DisplayScaleRepository::storedValue));
    });
}

std::shared_ptr<db::WatchedQuery<bool>> HomeSkipRepository::watch() const {
    return m_db->watchOne<QVariant>(DisplayScaleRepository::kSql, {kKey},
                                    &DisplayScaleRepository::storedValue, &skipOf);
}

QCoro::Task<> HomeSkipRepository::save(bool skip) const {
    const QString stored = skip ? QStringLiteral("1") : QStringLiteral("0");
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    // A setting of this device, not of a person: no right is asked.
    return gate::guardedWrite(*m_db,
                              gate::WriteGuard::system(QStringLiteral("this device's home skip")),
                              std::move(writeRow));
}

}  // namespace velora
