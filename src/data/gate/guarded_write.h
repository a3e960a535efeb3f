#pragma once

#include "core/database/synced_transaction.h"
#include "data/gate/write_guard.h"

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

}  // namespace velora::gate
