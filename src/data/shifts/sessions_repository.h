#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

namespace db {
class Row;
}

// One shift of a terminal's drawer with its money: the figures of its cash
// entries and the number of sales posted in it.
struct CashSession {
    QString id;
    QString shiftNo;
    QString status;  // "open", "closed" or "reconciled"
    QString businessDate;
    QDateTime openedAt;                 // local time; the epoch when unreadable
    std::optional<QDateTime> closedAt;  // local time
    std::int64_t openingFloatIqd = 0;
    // Every cash entry of the shift, of any type.
    std::int64_t expected = 0;
    // Stored at the close; at a hand-over, a day-close settle and a forced
    // end it measures different things, so no difference is taken from it.
    std::optional<std::int64_t> expectedCashIqd;
    std::int64_t cashSales = 0;  // sales less cash refunds
    std::int64_t receipts = 0;   // customer payments, supplier refunds, cash brought in
    std::int64_t payments = 0;   // paid out, positive
    // The shift's 'over_short' entries: what its counts found against the drawer.
    std::int64_t overShortIqd = 0;
    // The parts of `receipts` and `payments` moved by hand (cash moves in and
    // out, the day's hand-in of its takings), the opening float the shift
    // itself booked (a day's later shifts book none) and the representatives'
    // cash: with them every kind of entry has its own line, and the lines add
    // up to `expected`.
    std::int64_t openingEntriesIqd = 0;
    std::int64_t movedInIqd = 0;
    std::int64_t movedOutIqd = 0;  // positive
    std::int64_t repBonusIqd = 0;
    std::int64_t invoices = 0;  // posted sales
    std::optional<QString> openedByName;
    std::optional<std::int64_t> countedCashIqd;

    bool isOpen() const { return status == QLatin1String("open"); }
    // What the count found, only for a counted shift: its over-or-short
    // entries (0 when the count matched).
    std::optional<std::int64_t> difference() const {
        return countedCashIqd ? std::optional<std::int64_t>(overShortIqd) : std::nullopt;
    }

    friend bool operator==(const CashSession&, const CashSession&) = default;
};

// Every shift stored in the pharmacy's database, newest opened first (same
// instant: the larger id first), with its cash figures. One grouped query
// over the cash ledger and the posted sales; reads only.
class SessionsRepository {
public:
    explicit SessionsRepository(std::shared_ptr<db::ConnectionPool> database)
        : m_database(std::move(database)) {}

    // Runs again whenever shifts, cash entries, invoices or profiles change.
    std::shared_ptr<db::WatchedQuery<QList<CashSession>>> watchSessions() const;
    // The same list once (the sessions export).
    QCoro::Task<QList<CashSession>> sessions() const;

    // The list query as it runs, for the benchmark beside the bare statement.
    static const char* const kSessionsSql;

private:
    // The session of one result row, with the fallbacks for missing cells.
    static CashSession read(const db::Row& row);
    // A non-empty ISO-8601 instant in local time; none otherwise.
    static std::optional<QDateTime> timeOrNull(const std::optional<QString>& text);
    // timeOrNull, or the epoch in local time.
    static QDateTime time(const std::optional<QString>& text);

    std::shared_ptr<db::ConnectionPool> m_database;
};

}  // namespace velora
