/*
 * Stores two on/off flags of this device as rows of device_state and offers each as a live query.
 * The public methods only choose a key; write and watchFlag do the work for both, so the two flags
 * share one text form and one rule for reading it.
 */
#include "data/purchasing/opening_balance_access_repository.h"

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/gate/guarded_write.h"

namespace velora {

namespace {
constexpr const char* kOpeningAllowKey = "allow_opening_balance";
constexpr const char* kOpeningInProgressKey = "opening_in_progress";
}  // namespace

QCoro::Task<> OpeningBalanceAccessRepository::save(bool allowed) const {
    return write(kOpeningAllowKey, allowed);
}

std::shared_ptr<db::WatchedQuery<bool>> OpeningBalanceAccessRepository::watch() const {
    return watchFlag(kOpeningAllowKey);
}

QCoro::Task<> OpeningBalanceAccessRepository::setInProgress(bool inProgress) const {
    return write(kOpeningInProgressKey, inProgress);
}

std::shared_ptr<db::WatchedQuery<bool>> OpeningBalanceAccessRepository::watchInProgress() const {
    return watchFlag(kOpeningInProgressKey);
}

QCoro::Task<> OpeningBalanceAccessRepository::write(const char* key, bool on) const {
    const QString now = canonicalInstantText(m_clock->now());
    const QString id = QString::fromLatin1(key);
    // The captures are copies, so the body needs neither the key pointer nor this object when it
    // runs.
    auto body = [id, on, now](db::Connection& c) {
        // The first save inserts the row and later ones overwrite it, so a flag never has more
        // than one row.
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, ?) "
            "ON CONFLICT (id) DO UPDATE SET value = excluded.value, updated_at = "
            "excluded.updated_at",
            {id, on ? QStringLiteral("1") : QStringLiteral("0"), now});
    };
    // Flags of this device, set after an opening post or by the settings
    // screen that asked for them.
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::system(QStringLiteral("this device's opening-balance flag ") + id),
        std::move(body));
}

std::shared_ptr<db::WatchedQuery<bool>> OpeningBalanceAccessRepository::watchFlag(
    const char* key) const {
    return m_database->watchOne<QString>(
        "SELECT value FROM device_state WHERE id = ?", {QString::fromLatin1(key)},
        [](const db::Row& row) {
            return row.get<std::optional<QString>>("value").value_or(QString());
        },
        [](std::optional<QString> value) {
            // A missing row, a NULL value and "0" all read as off; " 1 " reads as on.
            return value && value->trimmed() == QLatin1String("1");
        });
}

}  // namespace velora
