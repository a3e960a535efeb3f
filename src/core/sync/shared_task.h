/*
 * Runs one coroutine once and lets many callers wait for its outcome. start() launches drive(),
 * which stores the value or the exception in a State shared by the copies of the handle, then
 * wakes the waiters in the order they came. wait() and waitFor() suspend through Awaiter, which
 * registers a waiter and, for a time limit, a timer that races it. There is no locking, so
 * waiting, timing out and finishing belong on one thread.
 */
#pragma once

#include "core/utils/async.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velora::sync {

// A running asynchronous step that several callers may await: the drain every
// kick joins, the pull every pullNow joins. Started once; each wait() gets
// the same result or the same exception.
template <class T>
class SharedTask {
public:
    SharedTask() = default;

    static SharedTask start(QCoro::Task<T> task) {
        SharedTask shared;
        shared.m_state = std::make_shared<State>();
        runUnawaited(drive(std::move(task), shared.m_state));
        return shared;
    }

    bool valid() const { return static_cast<bool>(m_state); }
    bool done() const { return m_state && m_state->done; }
    bool operator==(const SharedTask& other) const { return m_state == other.m_state; }

    // The task must be valid(), since the awaiter reads the state. The local copy keeps the state
    // alive even if this handle goes while the caller is suspended.
    QCoro::Task<T> wait() const {
        auto state = m_state;
        Awaiter awaiter{state, nullptr, 0, nullptr, std::make_shared<TimerSlot>()};
        co_await std::move(awaiter);
        co_return state->take();
    }

    // The result, or none when `ms` of `clock`'s time pass first (the step
    // itself goes on).
    QCoro::Task<std::optional<T>> waitFor(Clock& clock, std::int64_t ms) const {
        auto state = m_state;
        auto timedOut = std::make_shared<bool>(false);
        Awaiter awaiter{state, &clock, ms, timedOut, std::make_shared<TimerSlot>()};
        co_await std::move(awaiter);
        if (*timedOut) {
            co_return std::nullopt;
        }
        co_return std::optional<T>(state->take());
    }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::function<void()>> waiters;

        // Returns a copy, so the value stays for the other waiters.
        T take() const {
            if (error) {
                std::rethrow_exception(error);
            }
            return *value;
        }
        void finish() {
            done = true;
            // done is set first, so a wait() begun by a resumed caller returns at once; the list
            // is moved out so that nothing can change it during the loop.
            auto waiting = std::move(waiters);
            waiters.clear();
            for (auto& resume : waiting) {
                resume();
            }
        }
    };

    struct TimerSlot {
        std::unique_ptr<ClockTimer> timer;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        Clock* clock;
        std::int64_t ms;
        std::shared_ptr<bool> timedOut;
        std::shared_ptr<TimerSlot> slot;

        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) {
            // Shared by the waiter and the timer: whichever comes first sets it and resumes the
            // handle, and the other does nothing, as resuming the same suspension twice is
            // undefined.
            auto fired = std::make_shared<bool>(false);
            state->waiters.push_back([fired, handle] {
                if (!*fired) {
                    *fired = true;
                    handle.resume();
                }
            });
            if (clock) {
                auto flag = timedOut;
                slot->timer = clock->callAfter(ms, nullptr, [fired, flag, handle] {
                    if (!*fired) {
                        *fired = true;
                        *flag = true;
                        handle.resume();
                    }
                });
            }
        }
        void await_resume() {
            // A result that beat the time limit leaves the timer armed, so it is cancelled here.
            if (slot->timer) {
                slot->timer->cancel();
                slot->timer.reset();
            }
        }
    };

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            T value = co_await std::move(task);
            state->value.emplace(std::move(value));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finish();
    }

    std::shared_ptr<State> m_state;
};

}  // namespace velora::sync
