#pragma once

#include "core/database/connection.h"
#include "core/database/connection_pool.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace velora::db {

// The only two ways code writes the synchronised tables. Both are write
// transactions of the pool; the switch the triggers read is the one row of
// sync_context, whose committed state is always (txn_id NULL, mode 'local'):
//
//   idle       mode 'local', txn_id NULL   captured writes are refused
//   capturing  mode 'local', txn_id = id   captured writes land in the outbox
//   applying   mode 'apply'                no trigger fires
//
// Only the two wrappers below leave the idle state, and only inside their own
// transaction, so no reader ever sees anything but idle.

namespace detail {

// A new version-7 UUID for one synchronised transaction.
QString newTransactionId();
void beginCapture(Connection& db, const QString& txnId);
void beginApply(Connection& db);
// Back to idle inside the running transaction.
void endCapture(Connection& db);
void endApply(Connection& db);
// Cleanup on a failing body: never masks the body's own failure.
void endQuietly(void (*end)(Connection&), Connection& db) noexcept;

template <class F>
constexpr bool takesTxnId = std::is_invocable_v<F&, Connection&, const QString&>;

template <class F>
struct SyncedResultOf {
    using type = std::invoke_result_t<F&, Connection&, const QString&>;
};
template <class F>
requires(!takesTxnId<F>) struct SyncedResultOf<F> {
    using type = std::invoke_result_t<F&, Connection&>;
};

}  // namespace detail

template <class F>
using SyncedResult = typename detail::SyncedResultOf<F>::type;

// Runs body(Connection&) — or body(Connection&, const QString& txnId) — as one
// captured write transaction: every row it writes to a captured table is
// appended to the outbox under a fresh transaction id, taken at the call (so
// ids of queued transactions follow the calls). Commits when the body returns;
// a throwing body is rolled back whole, data and outbox rows alike, and its
// exception reaches the awaiter unchanged. The body must not start another
// transaction on the pool.
template <class F>
QCoro::Task<SyncedResult<F>> syncedTransaction(ConnectionPool& pool, F body) {
    using R = SyncedResult<F>;
    QString txnId = detail::newTransactionId();
    return pool.write(
        [body = std::move(body), txnId = std::move(txnId)](Connection& db) mutable -> R {
            detail::beginCapture(db, txnId);
            try {
                auto run = [&]() -> R {
                    if constexpr (detail::takesTxnId<F>) {
                        return body(db, std::as_const(txnId));
                    } else {
                        return body(db);
                    }
                };
                if constexpr (std::is_void_v<R>) {
                    run();
                    detail::endCapture(db);
                } else {
                    R result = run();
                    detail::endCapture(db);
                    return result;
                }
            } catch (...) {
                detail::endQuietly(&detail::endCapture, db);
                throw;
            }
        });
}

// Runs body(Connection&) as one write transaction with capture switched off:
// no capture trigger and no pull-only guard fires. For pulled data, local
// rebuilds and undoing held transactions. Commits or rolls back like
// syncedTransaction.
template <class F>
QCoro::Task<std::invoke_result_t<F&, Connection&>> applyTransaction(ConnectionPool& pool, F body) {
    using R = std::invoke_result_t<F&, Connection&>;
    return pool.write([body = std::move(body)](Connection& db) mutable -> R {
        detail::beginApply(db);
        try {
            if constexpr (std::is_void_v<R>) {
                body(db);
                detail::endApply(db);
            } else {
                R result = body(db);
                detail::endApply(db);
                return result;
            }
        } catch (...) {
            detail::endQuietly(&detail::endApply, db);
            throw;
        }
    });
}

}  // namespace velora::db
