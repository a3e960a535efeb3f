#pragma once

// Waiting in tests: for a coroutine's result, for a condition, or for the
// event loop to run what it has queued.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <exception>
#include <optional>

namespace velora::testing {

namespace detail {
template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}
inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}
}  // namespace detail

// Waits for `task` in a nested event loop and returns its result or rethrows
// its failure. (QCoro::waitFor never returns when the task throws.)
template <class T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), result, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

// Runs the event loop until `done` holds or `ms` have passed; answers
// whether it holds. The bound is generous on purpose: it only ends a test
// that has already failed, so a loaded machine never fails a sound one.
template <class Pred>
bool waitUntil(Pred&& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Runs what the event loop has queued, a few rounds deep (a queued call that
// queues another).
inline void drainEvents(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

}  // namespace velora::testing
