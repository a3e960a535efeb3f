#pragma once

#include "core/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace velora {

// What the session needs of the sync engine, behind a seam of its own: the
// three facts it reads of the sync state, an immediate pull and the push
// registrar's sign-out step. The defaults describe a device with nothing to
// download (a pull has completed, the server was reached) and a pull that is
// done at once; the container of the open database overrides them with the
// sync engine's providers.
struct SessionSyncState {
    // The last upload pass ended drained or idle, else the last pull reached
    // the server; false when neither is known.
    bool serverReached = false;
    // A pull has completed in this database (sync_cursor's pulled time set).
    bool pulledOnce = false;
    // The last pull report said the account belongs to no pharmacy.
    bool noTenant = false;

    bool operator==(const SessionSyncState&) const = default;
};

enum class SessionPullStatus { synced, incomplete, retryLater, noSession, noTenant };

// Starts a pull now, or joins the one running, and gives its status. Never
// throws: failures come back as a status.
using SessionPull = std::function<QCoro::Task<SessionPullStatus>()>;
// The push registrar's sign-out step; never throws.
using SessionPushSignOut = std::function<QCoro::Task<>()>;

extern const Provider<SessionSyncState> sessionSyncStateProvider;
extern const Provider<SessionPull> sessionPullProvider;
extern const Provider<SessionPushSignOut> sessionPushSignOutProvider;

}  // namespace velora
