#pragma once

#include "core/database/connection_pool.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// The kinds of login_events rows; the wire value is the `kind` column and the
// table's CHECK list admits exactly these.
enum class LoginEventKind { passwordSignIn, pinUnlock, pinFailed, lock, signOut };

QString loginEventWire(LoginEventKind kind);

// Leaves one login_events row per sign-in, unlock, wrong PIN, lock and
// sign-out on this terminal. Recording never fails its caller: the outcomes are
// a row written, the event skipped because the profile is not local yet (info
// on "login_events"), or a failed transaction (warning on "login_events").
class LoginEventLog {
public:
    LoginEventLog(std::shared_ptr<db::ConnectionPool> database, Clock& clock);

    QCoro::Task<> record(LoginEventKind kind, QString profileId,
                         std::optional<std::int64_t> attempt = std::nullopt,
                         bool forApproval = false,
                         std::optional<QDateTime> lockedUntil = std::nullopt);

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    Clock* m_clock;
};

}  // namespace velora
