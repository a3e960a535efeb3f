#pragma once

#include "core/sync/late_post.h"
#include "core/sync/quarantined_transaction.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velora::db {
class ConnectionPool;
class Connection;
}  // namespace velora::db

namespace velora::sync {

// Why a cancel of a held transaction was refused. `pendingEdits`: a later
// change of one of its rows still waits (in the outbox or in another open
// held transaction), which the cancel would leave pointing at nothing.
enum class CancelBlock {
    notOpen,
    editsExistingRows,
    usedSince,
    drawerClosed,
    daySealed,
    pendingEdits
};

namespace cancel_block {
QString name(CancelBlock block);
}

// A check run on the connection of a repair's own transaction before it
// changes anything (the right of the person who asked for it); it throws to
// refuse. Empty for the system's own repairs (healing, resending after a
// reopen), which nobody asks for.
using HeldRightCheck = std::function<void(db::Connection&)>;

// Held transactions (sync_failures): the review listing and the repairs.
// A row is open while resolved_at is NULL and is closed by a resolution
// ('reposted' or 'discarded'), never deleted:
//
//   open --repost / late post--> reposted   (requeued, or taken by the backend)
//   open --discard / cancel-----> discarded (never sent; a cancel also takes
//                                            its rows out of this database)
//   reposted --refused again----> a new open row of the same transaction
//
// Every time written is the repository clock's instant in UTC.
class QuarantineRepository {
public:
    static constexpr const char* kOpenCountSql =
        "SELECT count(*) AS n FROM sync_failures WHERE resolved_at IS NULL";
    static constexpr int kReviewLimit = 500;
    // Automatic healing: reposts per transaction, the least time between
    // two of them, and how long the ledger remembers one.
    static constexpr int kAutoHealMax = 3;
    static constexpr std::int64_t kAutoHealSpacingSeconds = 600;
    static constexpr std::int64_t kAutoHealMemorySeconds = 30LL * 24 * 60 * 60;

    QuarantineRepository(std::shared_ptr<db::ConnectionPool> pool, Clock& clock)
        : m_pool(std::move(pool)), m_clock(clock) {}

    static std::int64_t openCount(db::Connection& c);
    QCoro::Task<std::int64_t> openCount();

    // Open rows (oldest first), then discarded ones, at most 500, with their
    // attempts, names, products, sealed days, session numbers and blockers.
    QCoro::Task<std::vector<QuarantinedTransaction>> openForReview();
    static std::vector<QuarantinedTransaction> openForReview(db::Connection& c,
                                                             const QDateTime& now);

    // Puts the transaction back into the outbox under its own id; false when
    // the row is not open or holds no transaction.
    QCoro::Task<bool> repost(QString rowId, HeldRightCheck check = {});
    // Never sends it; the local rows and the record stay.
    QCoro::Task<bool> discard(QString rowId, HeldRightCheck check = {});
    // Takes the transaction's rows out of this database, when that is safe;
    // none on success, else what refused it (and nothing changed).
    QCoro::Task<std::optional<CancelBlock>> cancelAndUndo(QString rowId, HeldRightCheck check = {});

    // Posts a closedShift refusal into the session it was recorded in. The
    // check runs before the backend is called.
    QCoro::Task<LatePostOutcome> latePost(QString rowId, std::shared_ptr<LatePostSink> sink,
                                          std::optional<QString> terminalId,
                                          HeldRightCheck check = {});
    // After a reopening: a late post under the transaction's earlier
    // closed-session refusal when it has one, else a plain repost (none).
    QCoro::Task<std::optional<LatePostOutcome>> resendAfterReopen(
        QString rowId, std::shared_ptr<LatePostSink> sink, std::optional<QString> terminalId);
    // Whether an operation on day_closures still waits in the outbox.
    QCoro::Task<bool> isQueued();

    // Whether the cause of a listed transaction passes by itself.
    static bool healsItself(const QuarantinedTransaction& txn);
    // Reposts what heals by itself, at most three times a transaction and
    // ten minutes apart; the row ids reposted.
    QCoro::Task<std::vector<QString>> autoHeal();
    // Transactions whose last automatic repost is after `instant`.
    QCoro::Task<int> autoHealedSince(QDateTime instant);

    struct HealEntry {
        int count = 0;
        QDateTime at;
        bool operator==(const HealEntry&) const = default;
    };
    using HealLedger = std::map<QString, HealEntry>;
    // The "quarantine_autoheal" ledger: unreadable entries are skipped, a
    // value that is not JSON reads as empty.
    static HealLedger readHealLedger(const std::optional<QString>& stored);

private:
    QCoro::Task<LatePostOutcome> latePostParsed(QuarantinedTransaction txn,
                                                std::shared_ptr<LatePostSink> sink,
                                                std::optional<QString> terminalId);
    QString nowText() const;

    std::shared_ptr<db::ConnectionPool> m_pool;
    Clock& m_clock;
};

}  // namespace velora::sync
