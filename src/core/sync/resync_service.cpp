/*
 * Rebuilds the synchronised tables from the backend, refusing while local work is queued or the
 * backend does not answer. run() passes the checks and the wipe to Puller::pullAfter() as a step,
 * which throws ResyncRefusal to stop; run() turns that back into an ordinary outcome. The outbox
 * is counted twice, first cheaply and then inside the wipe's transaction, and the second count is
 * the one that decides whether rows may be deleted. A shared flag set after the wipe opens
 * progress reporting.
 */
#include "core/sync/resync_service.h"

#include "core/database/connection_pool.h"
#include "core/database/synced_transaction.h"
#include "core/sync/bundle_applier.h"
#include "core/utils/logger.h"

#include <QPointer>

namespace velora::sync {

using json = nlohmann::ordered_json;

namespace {
const Logger& resyncLog() {
    static const Logger logger(QStringLiteral("sync.resync"));
    return logger;
}

// Counts transactions: three queued operations under one txn_id give 1.
constexpr const char* kResyncPendingSql = "SELECT count(DISTINCT txn_id) AS n FROM outbox";

// The keys of open held transactions: their rows exist only here.
constexpr const char* kResyncOpenHeldCte =
    "WITH held(tbl, pk) AS (SELECT CASE WHEN o.type = 'object' THEN json_extract(o.value, "
    "'$.table') END, CASE WHEN o.type = 'object' THEN json_extract(o.value, '$.pk') END FROM "
    "sync_failures f, json_each(CASE WHEN json_valid(f.payload) THEN f.payload ELSE '{}' END, "
    "'$.ops') o WHERE f.resolved_at IS NULL) ";

// Ends the rebuild before the wipe, carried out of the puller's chain.
struct ResyncRefusal {
    // Becomes the return value of run() unchanged, so it must be complete when thrown.
    ResyncOutcome outcome;
};

std::int64_t resyncPending(db::Connection& c) {
    return c.queryOne<std::int64_t>(kResyncPendingSql).value_or(0);
}

// Serves both the early and the late count, so either refusal is logged and reported alike, with
// no rows and no error text.
ResyncOutcome refusedPending(std::int64_t pending) {
    resyncLog().warning(QStringLiteral("Resync refused: ") + QString::number(pending) +
                        QStringLiteral(" operation(s) still queued"));
    return ResyncOutcome{ResyncStatus::refusedPending, pending, 0, std::nullopt};
}
}  // namespace

QString resyncStatusName(ResyncStatus status) {
    switch (status) {
        case ResyncStatus::rebuilt:
            return QStringLiteral("rebuilt");
        case ResyncStatus::refusedPending:
            return QStringLiteral("refusedPending");
        case ResyncStatus::incomplete:
            return QStringLiteral("incomplete");
        case ResyncStatus::refusedUnreachable:
            return QStringLiteral("refusedUnreachable");
    }
    return QStringLiteral("incomplete");
}

// The pending and error parts appear only when there is something to show: two waiting
// transactions give "ResyncOutcome(refusedPending, rows: 0, pending: 2)".
QString ResyncOutcome::toString() const {
    QString text = QStringLiteral("ResyncOutcome(") + resyncStatusName(status) +
                   QStringLiteral(", rows: ") + QString::number(rows);
    if (pending >= 1) {
        text += QStringLiteral(", pending: ") + QString::number(pending);
    }
    if (error) {
        text += QStringLiteral(", error: ") + *error;
    }
    return text + QLatin1Char(')');
}

ResyncService::ResyncService(std::shared_ptr<db::ConnectionPool> pool,
                             std::shared_ptr<Puller> puller, std::shared_ptr<ChecksumSource> source,
                             QObject* parent)
    : QObject(parent),
      m_pool(std::move(pool)),
      m_puller(std::move(puller)),
      m_source(std::move(source)) {}

QCoro::Task<ResyncOutcome> ResyncService::run() {
    // Shared copies in the coroutine frame keep these objects alive across suspensions and let the
    // step below capture them without using `this`.
    auto pool = m_pool;
    auto puller = m_puller;
    auto source = m_source;
    QPointer<ResyncService> self(this);
    // Cheap first look, so that a queued sale never costs a backend call.
    auto counting = pool->read([](db::Connection& c) { return resyncPending(c); });
    const std::int64_t queued = co_await std::move(counting);
    if (queued > 0) {
        co_return refusedPending(queued);
    }

    // Pages of this refetch only, not of a run that was queued before it.
    auto wiped = std::make_shared<bool>(false);
    const auto connection = QObject::connect(puller.get(), &Puller::pageApplied, this,
                                             [this, wiped](int pages, qint64 rows) {
                                                 if (*wiped) {
                                                     emit progress(pages, rows);
                                                 }
                                             });
    // A lambda coroutine reads its captures from the closure object, not from its own frame, so
    // the closure must live until the coroutine ends. Keep `step` a named local that outlasts the
    // awaited pull.
    std::function<QCoro::Task<>()> step = [pool, source, wiped]() -> QCoro::Task<> {
        if (!source->hasSession()) {
            throw ResyncRefusal{{ResyncStatus::refusedUnreachable, 0, 0,
                                 QStringLiteral("no session: the backend cannot be asked")}};
        }
        // Asks for the checksum only as a probe, and discards the parsed result. Clearing the
        // tables before knowing that the backend answers could leave the device without data; an
        // answer that fails to parse refuses the rebuild in the same way.
        std::optional<QString> unreachable;
        try {
            auto call = source->checksum();
            const json answer = co_await std::move(call);
            ChecksumVerifier::parse(answer);
        } catch (...) {
            unreachable = pullFailureTextOf(std::current_exception());
        }
        if (unreachable) {
            resyncLog().warning(QStringLiteral("Resync refused: the backend did not answer: ") +
                                *unreachable);
            throw ResyncRefusal{{ResyncStatus::refusedUnreachable, 0, 0, unreachable}};
        }
        resyncLog().severe(QStringLiteral("Rebuilding local data: clearing the ") +
                           QString::number(BundleApplier::allowedTables().size()) +
                           QStringLiteral(" synchronised tables and pulling everything again"));
        auto wipe = db::applyTransaction(*pool, [](db::Connection& c) -> std::int64_t {
            // Checked again in the wipe's own transaction: a sale posted
            // during the backend call would otherwise be lost.
            if (const std::int64_t pending = resyncPending(c); pending > 0) {
                // Leaves before the first DELETE, so a refusal at this point has changed nothing.
                return pending;
            }
            for (const QString& name : BundleApplier::allowedTables()) {
                const std::string table = name.toStdString();
                // Rows named by an open held transaction are kept, because the backend refused
                // them and a pull could not bring them back. A held payload that is not valid JSON
                // is read as '{}' and contributes no keys, so it does not make the statement fail.
                c.exec(std::string(kResyncOpenHeldCte) + "DELETE FROM " + table +
                       " WHERE id NOT IN (SELECT pk FROM held WHERE tbl = '" + table + "')");
            }
            // Must be in the same transaction as the deletes: with emptied tables and the old
            // cursor, the next pull would continue from its earlier position and the deleted rows
            // would not return.
            c.exec(
                "UPDATE sync_cursor SET cursor_xid = NULL, cursor_seq = NULL, watermark = NULL, "
                "pulled_at = NULL WHERE id = 1");
            c.exec("DELETE FROM device_state WHERE id IN ('sync_pull_held', 'sync_pull_rejects')");
            return 0;
        });
        const std::int64_t pending = co_await std::move(wipe);
        if (pending > 0) {
            // Thrown only after the transaction has ended, since the lambda reports the count as
            // its result instead of failing.
            throw ResyncRefusal{refusedPending(pending)};
        }
        *wiped = true;
    };
    // The result, refusal or failure is stored first, so that the disconnect below runs on each of
    // these paths before anything is returned or rethrown.
    std::optional<ResyncOutcome> refused;
    PullReport report;
    std::exception_ptr failure;
    try {
        auto refetch = puller->pullAfter(step);
        report = co_await std::move(refetch);
    } catch (const ResyncRefusal& refusal) {
        refused = refusal.outcome;
    } catch (...) {
        failure = std::current_exception();
    }
    // Without this, later pulls would keep emitting progress, because the flag stays true. If the
    // service has been destroyed, Qt has already removed the connection along with its receiver.
    if (self) {
        QObject::disconnect(connection);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (refused) {
        co_return *refused;
    }
    // Only a pull that ends as synced counts as rebuilt, and only then is the stored checksum
    // state cleared. Any other status returns `incomplete` with the report's own row count and
    // error.
    if (report.status == PullStatus::synced) {
        auto clearing = pool->write([](db::Connection& c) { ChecksumVerifier::clear(c); });
        co_await std::move(clearing);
        resyncLog().info(QStringLiteral("Resync complete: ") + QString::number(report.rows) +
                         QStringLiteral(" row(s) in ") + QString::number(report.pages) +
                         QStringLiteral(" page(s)"));
        co_return ResyncOutcome{ResyncStatus::rebuilt, 0, report.rows, std::nullopt};
    }
    resyncLog().warning(QStringLiteral("Resync refetch did not complete: ") + report.toString());
    co_return ResyncOutcome{ResyncStatus::incomplete, 0, report.rows, report.error};
}

}  // namespace velora::sync
