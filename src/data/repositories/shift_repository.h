#pragma once

#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// What the drawer holds when a business date's first shift opens.
struct DrawerOpening {
    // The float the last sealed day left in the drawer (IQD).
    std::int64_t closingFloatIqd = 0;
    // No opening float has ever been recorded on this database.
    bool firstEver = false;
    // The date already has an opening float.
    bool alreadyOpened = false;
    // The sealed day the float comes from.
    std::optional<QString> fromBusinessDate;

    friend bool operator==(const DrawerOpening&, const DrawerOpening&) = default;
};

// One shift with the totals of its cash movements.
struct ShiftSummary {
    QString shiftId;
    QString shiftNo;
    QString status;
    std::int64_t openingFloatIqd = 0;
    std::int64_t movementCount = 0;
    std::int64_t cashInIqd = 0;   // sum of the positive movements
    std::int64_t cashOutIqd = 0;  // sum of the negative movements, as a positive amount
    std::int64_t balanceIqd = 0;  // the signed sum of all movements

    friend bool operator==(const ShiftSummary&, const ShiftSummary&) = default;
};

// The cash drawer and shift reads behind the drawer providers. Holds only the
// open database.
class ShiftRepository {
public:
    explicit ShiftRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // The signed sum of cash_ledger.amount_iqd on a business date; 0 without rows.
    std::shared_ptr<db::WatchedQuery<std::int64_t>> watchDrawerBalance(
        const QString& businessDate) const;

    // Read once: already opened when the date has an 'opening_float' row;
    // else the float of the latest sealed day before the date; else nothing,
    // first ever exactly when no opening float exists at all.
    QCoro::Task<DrawerOpening> drawerOpening(QString businessDate) const;

    // The shift row and its cash movements; none when the shift does not exist.
    std::shared_ptr<db::WatchedQuery<std::optional<ShiftSummary>>> watchSummary(
        const QString& shiftId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
