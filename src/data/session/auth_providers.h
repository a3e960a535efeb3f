#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/state_holder_provider.h"
#include "core/providers/stream_provider.h"
#include "core/session/app_session.h"
#include "data/session/auth_repository.h"
#include "data/session/auth_repository_providers.h"
#include "data/session/session_actions.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

namespace velora {

// The active staff for the lock screen, by full name.
extern const StreamProvider<QList<StaffMember>> localStaffProvider;
// The end of the running PIN lockout of a profile, read once per member.
extern const FutureProviderFamily<std::optional<QDateTime>, QString> pinLockoutProvider;
// Where the device stands between launch and a working till.
extern const Provider<AppSession> appSessionProvider;
// The session actions and their progress.
extern const StateHolderProvider<SessionActions> sessionActionsProvider;

}  // namespace velora
