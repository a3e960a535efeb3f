#pragma once

#include "core/auth/access_claims.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/state_holder_provider.h"
#include "core/providers/stream_provider.h"
#include "core/session/app_session.h"
#include "core/session/cloud_identity.h"
#include "domain/staff/permission.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velora {

// The signed-in account's local profile: its pharmacy and role.
struct SessionAccount {
    QString pharmacyId;
    QString role;
    bool operator==(const SessionAccount&) const = default;
};

// The unlocked flag; false in every new container.
extern const StateHolderProvider<SessionUnlocked> sessionUnlockedProvider;
// The backend's account service as the session sees it.
extern const Provider<std::shared_ptr<CloudIdentity>> cloudIdentityProvider;
// The backend user id, or none. Recomputed only when a sign-in state change
// shows another user (a token refresh changes nothing).
extern const Provider<std::optional<QString>> cloudUserIdProvider;
// The claims of the access token, read again when the user changes.
extern const Provider<AccessClaims> accessClaimsProvider;
// device_state "profile_id" and "terminal_id".
extern const StreamProvider<std::optional<QString>> activeProfileIdProvider;
extern const StreamProvider<std::optional<QString>> provisionedTerminalIdProvider;
// Row counts of the first pull, read at most once every 500 ms.
extern const StreamProvider<FirstSyncCounts> firstSyncCountsProvider;
// The codes of the active terminals, in order.
extern const StreamProvider<QStringList> usedTerminalCodesProvider;
// The local profile of the backend account, or none.
extern const StreamProvider<std::optional<SessionAccount>> sessionAccountProvider;
// What the backend account (not the unlocked person) is granted.
extern const StreamProvider<PermissionSet> sessionAccountPermissionsProvider;
// Whether the backend account holds a permission; false while loading.
extern const ProviderFamily<bool, Permission> sessionAccountCanProvider;

}  // namespace velora
