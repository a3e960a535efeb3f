#pragma once

#include "core/database/connection_pool.h"
#include "domain/session/shift_failure.h"
#include "domain/session/shift_figures.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;

// The one place where cash shifts are opened and handed over and cash is
// moved by hand, and the live cash reads of the counter and the day close.
// Holds the open database and the clock that stamps its rows. Every write is one synchronised
// transaction whose guard queries run inside it; refusals are ShiftFailure (argument checks before
// the transaction, state checks inside it before any write); database errors pass through
// unchanged. Each write first asks whether the actor holds its right (staff_rights): openShift,
// moveCash, and for a hand-over closeOwnShift on one's own shift or closeAnyShift on another's;
// without it "not_allowed" with the right's name.
//
// The drawer is one per business date for the whole pharmacy: its balance is
// the signed sum of that date's cash_ledger rows, money in positive.
class ShiftRepository {
public:
    ShiftRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Opens a shift on this terminal and books the day's opening float once.
    // The typed float counts only on the very first opening of the pharmacy.
    // Returns the new shift's id.
    QCoro::Task<QString> openShift(QString businessDate, std::optional<std::int64_t> typedFloat,
                                   QString pharmacyId, QString actorId, QString terminalCode,
                                   QString terminalId) const;

    // One cash_pickup (+) or cash_drop (−) row with the trimmed reason; a drop
    // may empty the drawer, never overdraw it. Refused on a sealed date.
    QCoro::Task<> moveCash(std::int64_t amountIqd, QString businessDate, CashDirection direction,
                           QString pharmacyId, QString actorId, QString reason, QString shiftId,
                           QString terminalId) const;

    // Hands an open shift over; a count that differs from the drawer balance
    // of the shift's date books the difference as 'over_short'.
    QCoro::Task<ShiftHandOver> closeShift(std::optional<std::int64_t> countedIqd,
                                          std::optional<QString> note, QString actorId,
                                          QString shiftId) const;

    QCoro::Task<DrawerOpening> drawerOpening(QString businessDate) const;

    // The drawer balance of a business date; 0 without rows.
    std::shared_ptr<db::WatchedQuery<std::int64_t>> watchDrawerBalance(
        const QString& businessDate) const;

    // The shift's summary, re-read when its ledger, its sales or the shift
    // change; none while the shift does not exist.
    std::shared_ptr<db::WatchedQuery<std::optional<ShiftSummary>>> watchSummary(
        const QString& shiftId) const;

    QCoro::Task<std::optional<ShiftSummary>> summarise(QString shiftId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
