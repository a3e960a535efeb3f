#pragma once

#include "core/database/connection_pool.h"
#include "core/providers/ref.h"
#include "core/providers/stream_provider.h"
#include "core/utils/async.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace velora {

namespace reread_detail {

template <class T>
QCoro::Task<> deliver(Emitter<T> out, std::shared_ptr<std::int64_t> generation, std::int64_t mine,
                      QCoro::Task<T> task) {
    try {
        T value = co_await std::move(task);
        if (*generation == mine)
            out(std::move(value));
    } catch (...) {
        if (*generation == mine)
            out.error(std::current_exception());
    }
}

}  // namespace reread_detail

// The body of a stream provider that runs `read` now and again after every
// commit that touches one of `tables` (pulled ones included), and emits what
// each read answers. Only the latest read is heard: an older one that ends
// after it is dropped. A watched query would not do: it is heard only when
// its own result changes.
template <class T>
void rereadOnChanges(Ref& ref, Emitter<T> out, const std::shared_ptr<db::ConnectionPool>& database,
                     QSet<QString> tables, std::function<QCoro::Task<T>()> read) {
    auto generation = std::make_shared<std::int64_t>(0);
    auto run = [out, generation, read] {
        const std::int64_t mine = ++*generation;
        runUnawaited(reread_detail::deliver<T>(out, generation, mine, read()));
    };
    QObject::connect(database.get(), &db::ConnectionPool::tablesChanged, ref.lifetime(),
                     [run, tables](const QSet<QString>& changed) {
                         if (changed.intersects(tables))
                             run();
                     });
    run();
}

}  // namespace velora
