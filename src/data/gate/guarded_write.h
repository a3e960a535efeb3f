#pragma once

#include "core/database/synced_transaction.h"
#include "data/gate/write_guard.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace velora::gate {

// The one way a repository writes the synchronised tables: one captured
// transaction (db::syncedTransaction) whose first step checks the guard on
// the body's own connection. A refusal throws the area's failure before the
// body runs, and the transaction rolls back: no row, no outbox entry.
//
// The body takes (Connection&) or (Connection&, const QString& txnId), as for
// db::syncedTransaction.
template <class F>
QCoro::Task<db::SyncedResult<F>> guardedWrite(db::ConnectionPool& pool, WriteGuard guard, F body) {
    using R = db::SyncedResult<F>;
    auto checked = [guard = std::move(guard), body = std::move(body)](
                       db::Connection& c, const QString& txnId) mutable -> R {
        guard.check(c);
        if constexpr (db::detail::takesTxnId<F>) {
            return body(c, txnId);
        } else {
            return body(c);
        }
    };
    return db::syncedTransaction(pool, std::move(checked));
}

// As guardedWrite, for a document posted under a kept id: `replay` reads, on
// the same connection and first, whether the document was already committed,
// and when it answers a result that result is returned without asking the
// guard, whoever asks and whatever became of the shift since. A replay writes
// nothing; a retry after a lost answer must not be refused for a right or a
// shift that only a new write needs.
template <class Replay, class F>
QCoro::Task<db::SyncedResult<F>> guardedWrite(db::ConnectionPool& pool, WriteGuard guard,
                                              Replay replay, F body) {
    using R = db::SyncedResult<F>;
    static_assert(std::is_same_v<std::invoke_result_t<Replay&, db::Connection&>, std::optional<R>>,
                  "a replay answers the body's own result, or nothing");
    auto checked = [guard = std::move(guard), replay = std::move(replay), body = std::move(body)](
                       db::Connection& c, const QString& txnId) mutable -> R {
        if (std::optional<R> stored = replay(c))
            return std::move(*stored);
        guard.check(c);
        if constexpr (db::detail::takesTxnId<F>) {
            return body(c, txnId);
        } else {
            return body(c);
        }
    };
    return db::syncedTransaction(pool, std::move(checked));
}

}  // namespace velora::gate
