#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace velora {

// A task that has already finished with `value` (or with nothing): for a
// method that returns another task as it is, when there is nothing to wait
// for:
//   if (costs.isEmpty())
//       return readyTask();
//   return db::syncedTransaction(*m_database, std::move(body));
inline QCoro::Task<> readyTask() {
    co_return;
}

template <class T>
QCoro::Task<std::decay_t<T>> readyTask(T value) {
    co_return std::move(value);
}

// A task that has already failed with `error`: awaiting it throws the error.
// For a method that returns another task as it is, when its arguments are
// refused before that task starts; the caller hears the refusal where it
// awaits, as it would from a coroutine that threw:
//   if (amount < 1)
//       return failedTask<>(ShiftFailure::notPositive());
//   return db::syncedTransaction(*m_database, std::move(body));
// With an exception_ptr (as caught by `catch (...)`), the task rethrows that
// exception itself.
template <class T = void>
QCoro::Task<T> failedTask(std::exception_ptr error) {
    if (error)
        std::rethrow_exception(error);
    if constexpr (std::is_void_v<T>) {
        co_return;
    } else {
        co_return T{};
    }
}

template <class T = void, class E>
requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) QCoro::Task<T> failedTask(E error) {
    return failedTask<T>(std::make_exception_ptr(std::move(error)));
}

}  // namespace velora
