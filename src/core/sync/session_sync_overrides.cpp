/*
 * Feeds the session from the sync engine through two provider overrides. One copies three flags
 * out of the SyncState it watches; the other hands the session a function that runs
 * PullScheduler::pullNow and translates the status of its report.
 */
#include "core/sync/session_sync_overrides.h"

#include "core/session/session_sync.h"
#include "core/sync/sync_providers.h"

namespace velora {

namespace {
SessionPullStatus sessionStatusOf(sync::PullStatus status) {
    switch (status) {
        case sync::PullStatus::synced:
            return SessionPullStatus::synced;
        case sync::PullStatus::incomplete:
            return SessionPullStatus::incomplete;
        case sync::PullStatus::retryLater:
            return SessionPullStatus::retryLater;
        case sync::PullStatus::noSession:
            return SessionPullStatus::noSession;
        case sync::PullStatus::noTenant:
            return SessionPullStatus::noTenant;
    }
    // Reached only by a value outside the enum, which is treated as a pull to try again.
    return SessionPullStatus::retryLater;
}
}  // namespace

std::vector<ProviderOverride> sessionSyncOverrides() {
    std::vector<ProviderOverride> overrides;
    overrides.push_back(sessionSyncStateProvider.overrideWith([](Ref ref) {
        const sync::SyncState state = ref.watch(syncStateProvider);
        SessionSyncState session;
        session.serverReached = state.reachedServer;
        session.pulledOnce = state.firstPullDone;
        session.noTenant = state.noTenant;
        return session;
    }));
    overrides.push_back(sessionPullProvider.overrideWith([](Ref ref) -> SessionPull {
        // Held weakly, so a pull function the session keeps does not keep a disposed scheduler
        // alive; once it is gone, the function answers retryLater. The locked pointer holds the
        // scheduler until the pull ends.
        std::weak_ptr<sync::PullScheduler> weak = ref.watch(pullSchedulerProvider);
        return [weak]() -> QCoro::Task<SessionPullStatus> {
            auto scheduler = weak.lock();
            if (!scheduler) {
                co_return SessionPullStatus::retryLater;
            }
            auto pulling = scheduler->pullNow();
            const sync::PullReport report = co_await std::move(pulling);
            co_return sessionStatusOf(report.status);
        };
    }));
    return overrides;
}

}  // namespace velora
