#pragma once

#if __has_include("core/providers/stream_provider.h") && \
                  __has_include("core/database/connection_pool.h")

#include "core/database/connection_pool.h"
#include "core/providers/stream_provider.h"

#include <functional>
#include <memory>

namespace velora {

// Feeds a live provider from a watched query for the length of one run: every
// result and every failure goes to `out`, and the query stops when the run
// ends (its last reference is the disposer's).
template <class T>
void watchInto(Ref& ref, Emitter<T> out, db::ConnectionPool& database, QString sql,
               db::SqlArgs args, std::function<T(db::Statement&)> map) {
    auto query = database.watch<T>(std::move(sql), std::move(args), std::move(map));
    const int token = query->listen([out](const T& value) { out(value); },
                                    [out](std::exception_ptr error) { out.error(error); });
    ref.onDispose([query, token] { query->unlisten(token); });
}

}  // namespace velora

#endif
