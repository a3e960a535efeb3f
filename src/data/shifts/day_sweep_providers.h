#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/documents/z_report.h"
#include "data/shifts/day_status.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <functional>
#include <variant>

namespace velora {

// What the sealing of past days reads: the device's switch, the catch-up
// with the backend, the plan of past days and the reports of past dates.

// This device seals its own past days by itself ("auto_close_day").
extern const StreamProvider<bool> autoCloseTerminalProvider;
// The sync state says the backend was reached (an upload pass or a pull).
extern const Provider<bool> sweepOnlineProvider;

// The catch-up with the backend before any seal of a past day: at most five
// pulls (joining the one that runs); true only when a pull reports synced.
using ServerCatchUp = std::function<QCoro::Task<bool>()>;
extern const Provider<ServerCatchUp> serverCatchUpProvider;

// The unsealed past days of the settlement context's business date, read
// again on every change to shifts or day_closures; the empty plan without a
// context.
extern const StreamProvider<PastDaysPlan> pastDaysProvider;
// Whether today may be sealed from this device.
extern const StreamProvider<bool> sealsTodayHereProvider;

// What is known here of a chosen past date.
struct PastReportSealed {
    ZReport report;
    bool operator==(const PastReportSealed&) const = default;
};
// Sealed once and reopened, with no live closure now.
struct PastReportVoid {
    bool operator==(const PastReportVoid&) const = default;
};
// No closure of the date is known on this device.
struct PastReportMissing {
    bool operator==(const PastReportMissing&) const = default;
};
using PastReport = std::variant<PastReportSealed, PastReportVoid, PastReportMissing>;
// The report of a past date, read again whenever day_closures changes (a
// pull that brings the date's closure turns it sealed).
extern const StreamProviderFamily<PastReport, QString> pastReportProvider;

// The sealable past days this device will not seal by itself: those handed
// over on other terminals, and its own while automatic sealing is off here.
extern const FutureProvider<QList<UnsweptDay>> unsweptDaysProvider;
// Duplicate closures from other terminals that disagree with the live one.
extern const StreamProvider<QList<ClosureMismatch>> closureMismatchesProvider;

}  // namespace velora
