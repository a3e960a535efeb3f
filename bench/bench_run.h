// Runs a task to its end on a local event loop, for the benchmarks' set-up
// and timed steps.
#pragma once

#include <qcoro/qcorotask.h>
#include <QEventLoop>

#include <optional>
#include <utility>

namespace velora::bench {

template <class T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::optional<T>& r) -> QCoro::Task<> {
        r.emplace(co_await std::move(t));
        d = true;
        l.quit();
    }(std::move(task), loop, done, result);
    if (!done)
        loop.exec();
    return std::move(*result);
}

inline void run(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    [](QCoro::Task<> t, QEventLoop& l, bool& d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
        l.quit();
    }(std::move(task), loop, done);
    if (!done)
        loop.exec();
}

}  // namespace velora::bench
