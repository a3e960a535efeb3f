/*
 * Reduces raw sync inputs to one SyncState value, then to a single badge and its Arabic text. The
 * derive step merges the last drain report, the latest pull activity, the cursor and the counts;
 * badge() reads only the fields of that result. Stored failure strings are parsed separately into
 * a FailingUpload, which derive keeps only while uploads are pending. Nothing here keeps state
 * between calls.
 */
#include "core/sync/sync_state.h"

#include "core/utils/instant_text.h"

namespace velora::sync {

// The later of the two times; with only one set, that one, and with neither, nullopt.
std::optional<QDateTime> SyncCursor::lastServerContactAt() const {
    if (pulledAt && pushedAt) {
        return *pulledAt < *pushedAt ? pushedAt : pulledAt;
    }
    return pulledAt ? pulledAt : pushedAt;
}

SyncState SyncState::derive(const std::optional<DrainReport>& lastDrain,
                            const std::optional<PullActivity>& pull, const SyncCursor& cursor,
                            std::int64_t pendingUploads, std::int64_t held,
                            std::optional<FailingUpload> failingUpload) {
    SyncState state;
    // Only while something waits: the count of a transaction already taken
    // is cleared with it, a stale one means nothing.
    if (pendingUploads > 0) {
        state.failingUpload = std::move(failingUpload);
    }
    // A drained or idle pass settles this by itself. After any other status, or before the first
    // drain, the pull activity decides, and no activity counts as not reached.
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

// The order of the checks is the precedence: 2 held transactions give blocked even when the server
// was not reached.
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
    // A derived state gets here when, say, 3 uploads wait after a retryLater drain while an idle
    // pull did reach the server.
    return SyncBadge::pending;
}

std::optional<FailingUpload> FailingUpload::fromDeviceState(const std::optional<QString>& count,
                                                            const std::optional<QString>& since,
                                                            const std::optional<QString>& code,
                                                            int maxAttempts) {
    if (!count || !since || !code) {
        return std::nullopt;
    }
    const qsizetype bar = count->indexOf(QLatin1Char('|'));
    // Rejects both a missing separator (-1) and an empty transaction id (0).
    if (bar <= 0) {
        return std::nullopt;
    }
    FailingUpload failing;
    failing.txnId = count->left(bar);
    // The bar stays in the prefix so that id "t1" cannot match a value stored for "t12".
    const QString prefix = failing.txnId + QLatin1Char('|');
    bool counted = false;
    failing.attempts = count->mid(bar + 1).toInt(&counted);
    if (!counted || failing.attempts < 1 || !since->startsWith(prefix) ||
        !code->startsWith(prefix)) {
        return std::nullopt;
    }
    const auto first = parseInstant(since->mid(prefix.size()));
    if (!first) {
        return std::nullopt;
    }
    failing.since = *first;
    failing.code = code->mid(prefix.size());
    // With maxAttempts 5, "t1|5" sets this and "t1|4" does not.
    failing.waitingOutTheDay = failing.attempts >= maxAttempts;
    return failing;
}

QString failingUploadText(const FailingUpload& failing) {
    return QStringLiteral("عملية لم تُرفع بعد ") + QString::number(failing.attempts) +
           QStringLiteral(" محاولة منذ ") +
           failing.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(" — الرمز ") + failing.code;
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
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about a badge that has no text.
    return QString();
}

}  // namespace velora::sync
