/*
 * Stand-alone defaults for the session's view of syncing, which work without an engine because
 * each one answers immediately.
 */
#include "core/session/session_sync.h"

namespace velora {

const Provider<SessionSyncState> sessionSyncStateProvider{
    QStringLiteral("sessionSyncStateProvider"), [](Ref&) {
        SessionSyncState state;
        // Both flags are false by default in the struct, so they are set here; noTenant keeps its
        // false.
        state.serverReached = true;
        state.pulledOnce = true;
        return state;
    }};

const Provider<SessionPull> sessionPullProvider{
    QStringLiteral("sessionPullProvider"), [](Ref&) -> SessionPull {
        return []() -> QCoro::Task<SessionPullStatus> { co_return SessionPullStatus::synced; };
    }};

const Provider<SessionPushSignOut> sessionPushSignOutProvider{
    QStringLiteral("sessionPushSignOutProvider"),
    [](Ref&) -> SessionPushSignOut { return []() -> QCoro::Task<> { co_return; }; }};

}  // namespace velora
