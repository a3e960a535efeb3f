#pragma once

#include "core/database/connection_pool.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "core/session/root_providers.h"
#include "core/utils/clock.h"
#include "domain/session/pharmacy.h"
#include "domain/session/posting_gate.h"
#include "domain/session/profile.h"
#include "domain/session/shift.h"
#include "domain/session/terminal.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// The unlocked staff member: the active profile named by device_state
// "profile_id", else by the backend user id (cloudUserIdProvider).
extern const StreamProvider<std::optional<Profile>> currentProfileProvider;
// The one pharmacies row of the database.
extern const StreamProvider<std::optional<Pharmacy>> pharmacyProvider;
// The active terminals row named by device_state "terminal_id".
extern const StreamProvider<std::optional<Terminal>> activeTerminalProvider;
// The open shift of that terminal.
extern const StreamProvider<std::optional<Shift>> openShiftProvider;
// Today's business date (YYYY-MM-DD); turns one second after each day start.
extern const Provider<QString> businessDateProvider;
// Whether a business date is sealed (a closure that has not been reopened).
extern const StreamProviderFamily<bool, QString> dayClosedProvider;
// The terminal's default warehouse, else the oldest active main warehouse.
extern const StreamProvider<std::optional<QString>> activeWarehouseIdProvider;
// Whether a document may be posted now, and the stamp to post with.
extern const Provider<PostingGate> postingGateProvider;
// Who settles where and when; none until the terminal is set up.
extern const Provider<std::optional<SettlementContext>> settlementContextProvider;
// The open shift when it was opened on an earlier business date.
extern const Provider<std::optional<Shift>> staleDrawerProvider;

// The first settled value of activeWarehouseIdProvider (a failed read counts
// as none). Watches it, so the caller is recomputed when it changes.
QCoro::Task<std::optional<QString>> settledWarehouseId(Ref ref);

}  // namespace velora
