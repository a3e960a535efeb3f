#include "core/auth/login_event_log.h"

#if __has_include("core/database/synced_transaction.h") && __has_include("domain/common/new_id.h")

#include "core/database/synced_transaction.h"
#include "core/utils/logger.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

const Logger kLog(QStringLiteral("login_events"));

QString isoUtc(const QDateTime& instant) {
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

QString loginEventWire(LoginEventKind kind) {
    switch (kind) {
        case LoginEventKind::passwordSignIn:
            return QStringLiteral("password_sign_in");
        case LoginEventKind::pinUnlock:
            return QStringLiteral("pin_unlock");
        case LoginEventKind::pinFailed:
            return QStringLiteral("pin_failed");
        case LoginEventKind::lock:
            return QStringLiteral("lock");
        case LoginEventKind::signOut:
            return QStringLiteral("sign_out");
    }
    return {};
}

LoginEventLog::LoginEventLog(std::shared_ptr<db::ConnectionPool> database, Clock& clock)
    : m_database(std::move(database)), m_clock(&clock) {}

QCoro::Task<> LoginEventLog::record(LoginEventKind kind, QString profileId,
                                    std::optional<std::int64_t> attempt, bool forApproval,
                                    std::optional<QDateTime> lockedUntil) {
    const QString wire = loginEventWire(kind);
    const QString now = isoUtc(m_clock->now());
    const QString id = newId();
    db::SqlValue lockedText = nullptr;
    if (lockedUntil)
        lockedText = isoUtc(*lockedUntil);
    db::SqlValue attemptValue = nullptr;
    if (attempt)
        attemptValue = *attempt;
    try {
        auto task = db::syncedTransaction(*m_database, [=](db::Connection& c) -> bool {
            const auto pharmacyId =
                c.queryValue("SELECT pharmacy_id FROM profiles WHERE id = ?", {profileId});
            if (!pharmacyId)
                return false;
            const auto terminalId = c.queryValue(
                "SELECT t.id FROM terminals t JOIN device_state d ON d.id = 'terminal_id' "
                "AND t.id = d.value",
                {});
            // Assigned, not value_or(SqlValue(nullptr)): GCC 12 reports the
            // temporary variant as maybe-uninitialized under -O1 with ASan.
            db::SqlValue terminalValue = nullptr;
            if (terminalId)
                terminalValue = *terminalId;
            c.exec(
                "INSERT INTO login_events (id, pharmacy_id, profile_id, terminal_id, kind, "
                "attempt, locked_until, for_approval, occurred_at, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, *pharmacyId, profileId, terminalValue, wire, attemptValue, lockedText,
                 std::int64_t(forApproval ? 1 : 0), now, now});
            return true;
        });
        const bool written = co_await task;
        if (!written) {
            kLog.info(QStringLiteral("No local profile ") + profileId + QStringLiteral(" yet; ") +
                      wire + QStringLiteral(" not recorded"));
        }
    } catch (...) {
        kLog.warning(
            QStringLiteral("Could not record ") + wire + QStringLiteral(" for ") + profileId,
            std::current_exception());
    }
}

}  // namespace velora

#endif
