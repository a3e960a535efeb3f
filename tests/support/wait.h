#pragma once

// Waiting in tests: for a coroutine's result, for a condition, or for the
// event loop to run what it has queued.

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <source_location>
#include <string>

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

// Ends the running test at `where`: records `what` as its failure there and
// unwinds out of the test body, however deep the helper that calls it sits,
// so nothing runs on a state the test never reached and no later wait sits
// out its own bound. GoogleTest takes the unwinding as a failure already
// reported.
[[noreturn]] inline void stopTest(const std::string& what, const std::source_location& where) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << what;
    throw ::testing::AssertionException(
        ::testing::TestPartResult(::testing::TestPartResult::kFatalFailure, where.file_name(),
                                  static_cast<int>(where.line()), what.c_str()));
}

// Waits as waitUntil does for a condition the test goes on from; when the
// bound passes first the test stops there.
template <class Pred>
void waitOrStop(Pred&& done, int ms, const std::source_location& where) {
    if (!waitUntil(done, ms))
        stopTest("the wait ran out after " + std::to_string(ms) + " ms", where);
}

// Runs what the event loop has queued, a few rounds deep (a queued call that
// queues another).
inline void drainEvents(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

}  // namespace velora::testing
