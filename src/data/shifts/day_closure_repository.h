#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "data/documents/open_terminal.h"
#include "data/documents/z_report.h"
#include "data/shifts/day_status.h"
#include "domain/session/day_closure_failure.h"
#include "domain/session/posting_gate.h"

namespace velora {

class Clock;

// The sealed business dates: the seal with its Z report, the reopen, and what
// the day close must know of every open and sealed day.
//
// A date is in one of three states:
//   not sealed  no day_closures row
//   sealed      one live row (reopened_at NULL)
//   reopened    reopened rows only; sealed again by the next closeDay
// closeDay moves a date that is not sealed (or reopened) to sealed; reopenDay
// moves a sealed date to reopened. Neither ever deletes a row.
//
// Every write is one synchronised transaction whose checks run inside it, so
// a refusal or a failure leaves the database as it was. Refusals are
// DayClosureFailure; a figure that does not fit in 64 bits fails a seal as
// "close_failed" and a report as "report_failed"; other database errors pass
// through unchanged. Every instant comes from the clock.
class DayClosureRepository {
public:
    DayClosureRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // Seals the context's business date and returns its Z report (without a
    // closing float: that lives in the stored row). `isOwner`: the acting
    // profile's role is "owner", which a forced close needs. Days are sealed
    // oldest first: while an earlier trading date of any terminal has no live
    // closure, the seal is refused as "earlier_day_unsealed" naming it.
    QCoro::Task<ZReport> closeDay(QString closedByName, SettlementContext context, bool isOwner,
                                  CloseDayRequest request = {}) const;

    // The figures of a date from its documents, cash entries, shifts, stock
    // movements and overrides (the live report).
    QCoro::Task<ZReport> buildReport(QString businessDate, QString closedByName,
                                     SettlementContext context, ZReportRequest request = {}) const;
    // The report of a sealed date from its live row; none while the date is
    // not sealed. The pharmacy and the closer's names are read anew. Its
    // terminal is the one whose shift was ended by the seal (the counted
    // drawer), else "—": the same on every terminal that reads it. A date
    // sealed again after a reopen counts its earlier closures.
    QCoro::Task<std::optional<ZReport>> frozenReport(QString businessDate) const;
    // Its statement (?1 the date, ?2 the duplicate closures' reason), for the
    // benchmarks.
    static const char* const kFrozenSql;
    // The live report's statements over one business date (its only
    // argument), in the order the report runs them: the documents, the cash,
    // the shifts, the last count, the stock and the approvals.
    static const char* const kReportDateSql[6];

    // The owner's reopen of a sealed date. `accountMayReopen`: the backend
    // account signed in on this device holds the reopen right. The acting
    // owner's own reopenDay right is checked inside the transaction.
    QCoro::Task<> reopenDay(QString businessDate, SettlementContext context, bool isOwner,
                            QString reason, bool accountMayReopen) const;

    // The unsealed trading dates before `before` and where an open drawer
    // blocks them.
    QCoro::Task<PastDaysPlan> outstandingDays(QString before) const;
    // The dates before `before` without a live closure on which a shift was
    // opened, cash was booked or a document was posted, ascending.
    QCoro::Task<QList<QString>> unclosedTradingDates(QString before) const;
    // The date of the oldest open shift; none when no shift is open.
    QCoro::Task<std::optional<QString>> earliestOpenDrawerDate() const;
    // Who handed over the date's last drawer: among its closed shifts, else
    // among the closed shifts whose cash or documents carry the date, the one
    // closed last.
    QCoro::Task<std::optional<LastDrawerCloser>> lastDrawerCloser(QString businessDate) const;
    // When each listed shift last showed activity: its opening, its latest
    // cash entry or its latest document, whichever is latest.
    QCoro::Task<QMap<QString, QDateTime>> lastHeardFrom(QList<QString> shiftIds) const;
    // Duplicate closures that arrived by sync and disagree with the live one,
    // by date.
    QCoro::Task<QList<ClosureMismatch>> closureMismatches() const;
    // The date has reopened rows and no live one.
    QCoro::Task<bool> wasReopened(QString businessDate) const;
    // The live closures, newest date first, at most 90.
    QCoro::Task<QList<ClosedDaySummary>> recentClosures() const;

    // Every shift still open on or before `businessDate` ("YYYY-MM-DD"), on
    // any terminal, in the order of the terminals' codes. A missing terminal
    // reads as code "?", a missing opener as "—".
    QCoro::Task<QList<OpenTerminal>> openDrawers(QString businessDate) const;
    // The same list kept live: it runs again after every change to the shifts,
    // terminals or profiles and is heard only when the list differs.
    std::shared_ptr<db::WatchedQuery<QList<OpenTerminal>>> watchOpenDrawers(
        const QString& businessDate) const;
    // Whether the shift has booked cash on a business date after
    // `businessDate`, kept live.
    std::shared_ptr<db::WatchedQuery<bool>> watchTradedSince(const QString& shiftId,
                                                             const QString& businessDate) const;

    // This device's switch of automatic sealing (device_state
    // "auto_close_day"): on without a row, off with an empty value, on with
    // any other value; kept live.
    std::shared_ptr<db::WatchedQuery<bool>> watchAutoClose() const;
    // Switches automatic sealing on this device on (the terminal id is
    // stored) or off (the empty value). False, changing nothing, on a device
    // without a terminal id.
    QCoro::Task<bool> designateAutoClose(bool on) const;
    // Whether today may be sealed from this device: true without a terminal
    // id, else whether this terminal ever had a shift; kept live.
    std::shared_ptr<db::WatchedQuery<bool>> watchSealsTodayHere() const;

private:
    // The same on a given connection (inside a seal's own transaction).
    static QList<OpenTerminal> openDrawersOn(db::Connection& c, const QString& businessDate);
    static ZReport reportOn(db::Connection& c, const QString& businessDate,
                            const QString& closedByName, const SettlementContext& context,
                            const ZReportRequest& request, const QDateTime& now);
    // Books the count's over/short and the hand-in of the takings, or, without
    // a count, a negative balance back to 0; ends the counted shift. Returns
    // the closing float to store.
    static std::int64_t settleDrawer(db::Connection& c, const QString& stamp,
                                     const QString& businessDate, const CloseDayRequest& request,
                                     const SettlementContext& context,
                                     std::int64_t expectedCashIqd);

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
