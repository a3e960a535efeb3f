#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/documents/open_terminal.h"
#include "data/documents/z_report.h"
#include "data/shifts/day_closure_repository.h"
#include "data/shifts/day_status.h"
#include "domain/session/day_closure_failure.h"
#include "domain/session/posting_gate.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

// What the day close reads of the open database.

extern const Provider<std::shared_ptr<DayClosureRepository>> dayClosureRepositoryProvider;
// The business date a day close works on: today's, except while this
// terminal's open shift belongs to an earlier date that is not yet sealed
// (also while that is still being read); then the shift's date.
extern const Provider<QString> eodDateProvider;
// Every drawer still open on or before the day-close date, on any terminal,
// in the order of the terminals' codes; heard again only when it changes.
extern const StreamProvider<QList<OpenTerminal>> openDrawersTodayProvider;
// Whether this terminal's open shift booked cash after the day-close date,
// so that its drawer cannot be counted for that day alone. False without an
// open shift and while the day-close date is today's.
extern const StreamProvider<bool> drawerTradedSinceProvider;

// The settlement context moved to the day-close date; none without one.
extern const Provider<std::optional<SettlementContext>> eodContextProvider;
// Why the person at the till may not close the day: the person lacks
// closeDay ("close_not_permitted"), else the backend account signed in on
// this device lacks it ("close_session_account"); none when both hold it.
extern const Provider<std::optional<DayClosureFailure>> closeDayRefusalProvider;
// A counter that moves (0, 1, 2, …) on every commit to the tables the Z
// report is made of: invoices, cash, stock movements and overrides.
extern const StreamProvider<std::int64_t> dayLedgerChangesProvider;
// When each open drawer of the day-close date was last heard from, by shift
// id; read again on every change to cash or documents.
extern const StreamProvider<QMap<QString, QDateTime>> openDrawerLastHeardProvider;
// The live Z report of the day-close date, closed by the person at the till;
// none without a context or a profile. Rebuilt when the open drawers or the
// day's ledgers change.
extern const FutureProvider<std::optional<ZReport>> todayReportProvider;
// The frozen Z report of the day-close date once it is sealed, else none.
extern const FutureProvider<std::optional<ZReport>> frozenTodayReportProvider;
// The live drawer balance of the day-close date.
extern const StreamProvider<std::int64_t> eodDrawerBalanceProvider;
// The latest live closures, newest first (at most 90), read again on every
// change to day_closures.
extern const StreamProvider<QList<ClosedDaySummary>> recentClosuresProvider;

}  // namespace velora
