#pragma once

#include "core/sync/checksum_verifier.h"
#include "core/sync/puller.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora::db {
class ConnectionPool;
}

namespace velora::sync {

enum class ResyncStatus { rebuilt, refusedPending, incomplete, refusedUnreachable };

QString resyncStatusName(ResyncStatus status);

struct ResyncOutcome {
    ResyncStatus status = ResyncStatus::incomplete;
    // Queued transactions that refused the rebuild.
    std::int64_t pending = 0;
    // Rows pulled by the refetch.
    std::int64_t rows = 0;
    // The pull's error (incomplete), or why the backend could not be reached.
    std::optional<QString> error;

    // "ResyncOutcome(rebuilt, rows: 1200)"
    QString toString() const;
    bool operator==(const ResyncOutcome&) const = default;
};

// Rebuilds the local copy of the synchronised tables from the backend: the
// tables are emptied and everything is pulled again from the start of the
// change stream. The check, the wipe and the refetch run in the puller's
// chain, so no other pull and no half-checked state comes between them:
//   queued transactions      → refusedPending, nothing touched;
//   the backend not answering a checksum call just before the wipe
//                            → refusedUnreachable, nothing touched (a wiped
//                              terminal that cannot refetch could not even
//                              unlock by PIN);
//   otherwise the wipe (rows of open held transactions stay, the cursor and
//   the pull's held-back and rejected-row keys go), then the pull: synced
//   → rebuilt and the stored divergence removed; anything else → incomplete,
//   and later pulls go on from where the refetch stopped.
// `progress` tells the pages and rows received as the refetch goes.
class ResyncService : public QObject {
    Q_OBJECT

public:
    ResyncService(std::shared_ptr<db::ConnectionPool> pool, std::shared_ptr<Puller> puller,
                  std::shared_ptr<ChecksumSource> source, QObject* parent = nullptr);

    QCoro::Task<ResyncOutcome> run();

signals:
    void progress(int pages, qint64 rows);

private:
    std::shared_ptr<db::ConnectionPool> m_pool;
    std::shared_ptr<Puller> m_puller;
    std::shared_ptr<ChecksumSource> m_source;
};

}  // namespace velora::sync
