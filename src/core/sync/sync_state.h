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

// The one transaction the uploader keeps failing on, from its failure count
// in device_state ("upload_failures", "upload_failures_since" and
// "upload_failures_code", all naming the same transaction). It blocks every
// later transaction until it is taken or quarantined.
struct FailingUpload {
    QString txnId;
    // The last refusal's code (a SQLSTATE, an HTTP status, "PGRST…"), or
    // "UNKNOWN_STATUS" / "UNREADABLE_ANSWER" for an answer that was not a
    // verdict.
    QString code;
    QDateTime since;  // the first counted failure
    int attempts = 0;
    // The attempts are used up, but the code only says "not now": the
    // transaction waits for its day to pass before it is quarantined.
    bool waitingOutTheDay = false;

    // From the three device_state values; none unless all name one
    // transaction and the count and time read.
    static std::optional<FailingUpload> fromDeviceState(const std::optional<QString>& count,
                                                        const std::optional<QString>& since,
                                                        const std::optional<QString>& code,
                                                        int maxAttempts);
    bool operator==(const FailingUpload&) const = default;
};

// "عملية لم تُرفع بعد N محاولة منذ <time> — الرمز <code>" for the sync screens.
QString failingUploadText(const FailingUpload& failing);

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
    // The transaction that keeps failing, while there is one.
    std::optional<FailingUpload> failingUpload;

    // From the inputs: the upload scheduler's last report, the latest pull
    // activity, the cursor, the counts and the failing transaction.
    static SyncState derive(const std::optional<DrainReport>& lastDrain,
                            const std::optional<PullActivity>& pull, const SyncCursor& cursor,
                            std::int64_t pendingUploads, std::int64_t held,
                            std::optional<FailingUpload> failingUpload = std::nullopt);

    SyncBadge badge() const;
    bool operator==(const SyncState&) const = default;
};

// The Arabic text of a badge.
QString syncBadgeText(SyncBadge badge);

}  // namespace velora::sync
