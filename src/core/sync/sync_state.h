#pragma once

#include "core/sync/drain_report.h"
#include "core/sync/pull_scheduler.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora::sync {

// The sync_cursor row as read.
struct SyncCursor {
    std::optional<QString> cursorXid;
    std::optional<std::int64_t> cursorSeq;
    std::optional<std::int64_t> watermark;
    std::optional<QDateTime> pulledAt;
    std::optional<QDateTime> pushedAt;

    std::optional<QDateTime> lastServerContactAt() const;
    bool operator==(const SyncCursor&) const = default;
};

enum class SyncBadge { synced, offline, syncing, pending, blocked };

// How far this terminal is in step with the backend.
struct SyncState {
    bool reachedServer = false;
    bool pulling = false;
    bool uploading = false;
    bool firstPullDone = false;
    std::int64_t pendingUploads = 0;
    std::int64_t held = 0;
    bool noTenant = false;
    std::optional<QDateTime> lastServerContactAt;

    // From the inputs: the upload scheduler's last report, the latest pull
    // activity, the cursor and the counts.
    static SyncState derive(const std::optional<DrainReport>& lastDrain,
                            const std::optional<PullActivity>& pull, const SyncCursor& cursor,
                            std::int64_t pendingUploads, std::int64_t held);

    SyncBadge badge() const;
    bool operator==(const SyncState&) const = default;
};

// The Arabic text of a badge.
QString syncBadgeText(SyncBadge badge);

}  // namespace velora::sync
