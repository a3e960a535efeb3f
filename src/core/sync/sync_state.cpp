#include "core/sync/sync_state.h"

namespace velora::sync {

std::optional<QDateTime> SyncCursor::lastServerContactAt() const {
    if (pulledAt && pushedAt) {
        return *pulledAt < *pushedAt ? pushedAt : pulledAt;
    }
    return pulledAt ? pulledAt : pushedAt;
}

SyncState SyncState::derive(const std::optional<DrainReport>& lastDrain,
                            const std::optional<PullActivity>& pull, const SyncCursor& cursor,
                            std::int64_t pendingUploads, std::int64_t held) {
    SyncState state;
    if (lastDrain &&
        (lastDrain->status == DrainStatus::drained || lastDrain->status == DrainStatus::idle)) {
        state.reachedServer = true;
    } else {
        state.reachedServer = pull && pull->reachedServer();
    }
    state.pulling = pull && pull->running;
    // Nothing uploads after a pass that found no session or failed: rows
    // then wait, they are not being sent.
    state.uploading =
        pendingUploads > 0 && (!lastDrain || (lastDrain->status != DrainStatus::retryLater &&
                                              lastDrain->status != DrainStatus::noSession));
    state.firstPullDone = cursor.pulledAt.has_value();
    state.pendingUploads = pendingUploads;
    state.held = held;
    state.noTenant = pull && pull->report && pull->report->status == PullStatus::noTenant;
    state.lastServerContactAt = cursor.lastServerContactAt();
    return state;
}

SyncBadge SyncState::badge() const {
    if (held > 0) {
        return SyncBadge::blocked;
    }
    if (!reachedServer) {
        return SyncBadge::offline;
    }
    if (uploading || pulling) {
        return SyncBadge::syncing;
    }
    if (pendingUploads == 0) {
        return SyncBadge::synced;
    }
    return SyncBadge::pending;
}

QString syncBadgeText(SyncBadge badge) {
    switch (badge) {
        case SyncBadge::synced:
            return QStringLiteral("متزامن");
        case SyncBadge::offline:
            return QStringLiteral("بدون اتصال — العمل مستمر");
        case SyncBadge::syncing:
            return QStringLiteral("جارٍ المزامنة");
        case SyncBadge::pending:
            return QStringLiteral("بانتظار الرفع");
        case SyncBadge::blocked:
            return QStringLiteral("عمليات موقوفة");
    }
    return QString();
}

}  // namespace velora::sync
