#pragma once

#include "core/database/connection_pool.h"
#include "core/database/row.h"
#include "core/database/watched_query.h"
#include "domain/session/pharmacy_profile.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// The pharmacy's one row of the synchronised table pharmacies: read live as
// a PharmacyProfile, and written back group by group. Each save checks its
// arguments first (a wrong value is reported even before the row has
// arrived), then runs one guarded synchronised transaction that asks whether
// the acting person holds manageSettings, that the row is there, and writes
// a fixed assignment list with its values bound and updated_at last. Every
// refusal is a SettingsFailure and leaves the row and the outbox as they
// were; database errors pass through unchanged. The time zone is fixed when
// the pharmacy is created and is never written here.
class PharmacySettingsRepository {
public:
    PharmacySettingsRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // The first row of pharmacies; none while the table is empty.
    std::shared_ptr<db::WatchedQuery<std::optional<PharmacyProfile>>> watch() const;

    // The name trimmed (refused when blank), every other text trimmed and
    // stored as NULL when blank.
    QCoro::Task<> saveIdentity(QString name, QString legalName, QString licenseNo, QString taxNo,
                               QString phone, QString address, QString city, QString actorId) const;
    // 1..100000 dinars; 1 means no rounding.
    QCoro::Task<> saveCashRounding(std::int64_t step, QString actorId) const;
    // 0..1000 percent.
    QCoro::Task<> savePieceMargin(std::int64_t percent, QString actorId) const;
    QCoro::Task<> saveGroupThousands(bool on, QString actorId) const;
    // The day start is "HH:MM" (00:00..23:59, nothing around it); a grace,
    // when given, is not negative. A changed day start is refused while any
    // shift of the pharmacy is open, checked inside the same transaction.
    QCoro::Task<> saveSelling(bool allowExpiredOverride, std::optional<std::int64_t> creditGraceIqd,
                              QString dayStart, QString actorId) const;
    // "cash" or "credit".
    QCoro::Task<> saveDefaultPaymentMethod(QString method, QString actorId) const;
    // The floor is not negative; both windows are 1..3650 days.
    QCoro::Task<> saveAlerts(std::int64_t debtOverdueDays, std::int64_t expiryWarningDays,
                             std::int64_t lowStockFloorUnits, QString actorId) const;

    // One row of the profile select, a NULL column read as its default.
    static PharmacyProfile profileOf(const db::Row& row);
    // Whether `text` is a day start "HH:MM", anchored at both ends.
    static bool isDayStart(const QString& text);

private:
    // "UPDATE pharmacies SET " + assignments + ", updated_at = ?N" on the
    // one row, the values bound in order and the current instant last.
    QCoro::Task<> update(const char* assignments, db::SqlArgs values, QString actorId) const;

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
