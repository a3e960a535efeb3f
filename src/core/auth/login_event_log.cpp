/*
 * Turns a sign-in or lock event into one row of login_events. record() first converts its
 * arguments to database values, then runs a single INSERT ... SELECT in a synced transaction, and
 * logs a skipped or failed write. Because the SELECT reads the profile's row, the pharmacy comes
 * from the local database and not from the caller.
 */
#include "core/auth/login_event_log.h"

#include "core/database/synced_transaction.h"
#include "core/utils/logger.h"
#include "domain/common/new_id.h"

namespace velora {

namespace {

const Logger kEventLogLog(QStringLiteral("login_events"));

// Converts to UTC before formatting: 14:05:00.250 at +02:00 becomes 12:05:00.250Z.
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

// The pool is shared, but the clock is only pointed to and must outlive this object.
LoginEventLog::LoginEventLog(std::shared_ptr<db::ConnectionPool> database, Clock& clock)
    : m_database(std::move(database)), m_clock(&clock) {}

QCoro::Task<> LoginEventLog::record(LoginEventKind kind, QString profileId,
                                    std::optional<std::int64_t> attempt, bool forApproval,
                                    std::optional<QDateTime> lockedUntil) {
    const QString wire = loginEventWire(kind);
    // Read once, ahead of the transaction, so occurred_at and created_at are equal and a slow
    // write does not shift them.
    const QString now = isoUtc(m_clock->now());
    const QString id = newId();
    // Tests presence, not value: an attempt of 0 is stored as 0, a missing one as NULL.
    const db::SqlValue attemptValue = attempt ? db::SqlValue(*attempt) : db::SqlValue(nullptr);
    const db::SqlValue lockedText =
        lockedUntil ? db::SqlValue(isoUtc(*lockedUntil)) : db::SqlValue(nullptr);
    const db::SqlValue approval = std::int64_t(forApproval ? 1 : 0);
    try {
        // The profile's row (active or not) gives the pharmacy; without it
        // nothing is inserted. The terminal is the row that device_state
        // "terminal_id" names, NULL when there is none.
        auto body = [=](db::Connection& c) -> bool {
            c.exec(
                "INSERT INTO login_events (id, pharmacy_id, profile_id, terminal_id, kind, "
                "attempt, locked_until, for_approval, occurred_at, created_at) "
                "SELECT ?, p.pharmacy_id, p.id, "
                "(SELECT t.id FROM terminals t JOIN device_state d ON d.id = 'terminal_id' "
                "AND t.id = d.value), ?, ?, ?, ?, ?, ? FROM profiles p WHERE p.id = ?",
                {id, wire, attemptValue, lockedText, approval, now, now, profileId});
            // With no matching profile the SELECT yields no row, so changes() is 0 and the body
            // returns false without throwing.
            return c.changes() == 1;
        };
        // A named local, since GCC 12 destroys temporaries of a co_await expression twice.
        auto task = db::syncedTransaction(*m_database, std::move(body));
        const bool written = co_await task;
        if (!written) {
            kEventLogLog.info(QStringLiteral("No local profile ") + profileId +
                              QStringLiteral(" yet; ") + wire + QStringLiteral(" not recorded"));
        }
    } catch (...) {
        kEventLogLog.warning(
            QStringLiteral("Could not record ") + wire + QStringLiteral(" for ") + profileId,
            std::current_exception());
    }
}

}  // namespace velora
