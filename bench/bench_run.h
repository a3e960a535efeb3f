// Runs a task to its end on a local event loop, for the benchmarks' set-up
// and timed steps. A task that fails rethrows its error here, so that a
// failing set-up ends the run with its message instead of waiting forever.
#pragma once

#include <qcoro/qcorotask.h>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <utility>

namespace velora::bench {

template <class T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::optional<T>& r,
       std::exception_ptr& e) -> QCoro::Task<> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    }(std::move(task), loop, done, result, error);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    [](QCoro::Task<> t, QEventLoop& l, bool& d, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    }(std::move(task), loop, done, error);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

}  // namespace velora::bench
