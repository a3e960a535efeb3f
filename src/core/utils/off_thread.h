#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace velora {

// The threads that take CPU work off the UI thread (parsing and checking
// large answers): a pool of their own, so that such work never queues behind
// an export or a PIN hash on the global pool.
QThreadPool& offThreadPool();

namespace detail {
void startOffThread(std::function<void()> work);
void startOnGlobalPool(std::function<void()> work);
}  // namespace detail

// Runs `fn` on the global thread pool (a PIN's key derivation, a logo's
// scaling); the coroutine that awaits the future resumes on its own thread
// with fn's result or its exception.
template <typename T, typename Fn>
QFuture<T> onWorker(Fn fn) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    detail::startOnGlobalPool([promise, fn = std::move(fn)]() mutable {
        try {
            promise->addResult(fn());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Runs `fn` on offThreadPool() and resumes the awaiting coroutine on its own
// thread with fn's result, moved and never copied, or with fn's exception
// unchanged. `fn` and what it captures are destroyed on the worker, so a
// large value moved into it is freed there too.
template <class Fn>
QCoro::Task<std::invoke_result_t<Fn&>> offThread(Fn fn) {
    using T = std::invoke_result_t<Fn&>;
    static_assert(!std::is_void_v<T>, "offThread returns a value");
    auto promise = std::make_shared<QPromise<std::shared_ptr<T>>>();
    // A named local: GCC 12 destroys temporaries of a co_await
    // full-expression twice.
    QFuture<std::shared_ptr<T>> future = promise->future();
    promise->start();
    detail::startOffThread([promise, fn = std::move(fn)]() mutable {
        try {
            promise->addResult(std::make_shared<T>(fn()));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    std::shared_ptr<T> result = co_await future;
    co_return std::move(*result);
}

}  // namespace velora
