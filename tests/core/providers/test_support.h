#pragma once

#include "core/providers/state_holder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace velora::testing {

// Ends the current event-loop turn: queued calls, zero timers and deferred
// deletes all run.
inline void endTurn() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A value that a test hands to waiting coroutines when it chooses.
template <class T>
class Gate {
public:
    struct Awaiter {
        std::shared_ptr<std::optional<T>> value;
        std::shared_ptr<std::vector<std::coroutine_handle<>>> waiting;
        bool await_ready() const { return value->has_value(); }
        void await_suspend(std::coroutine_handle<> h) { waiting->push_back(h); }
        T await_resume() { return **value; }
    };

    Awaiter wait() const { return Awaiter{m_value, m_waiting}; }
    void open(T value) {
        m_value->emplace(std::move(value));
        auto waiting = std::move(*m_waiting);
        m_waiting->clear();
        for (auto h : waiting) {
            h.resume();
        }
    }
    int waiters() const { return static_cast<int>(m_waiting->size()); }

private:
    std::shared_ptr<std::optional<T>> m_value = std::make_shared<std::optional<T>>();
    std::shared_ptr<std::vector<std::coroutine_handle<>>> m_waiting =
        std::make_shared<std::vector<std::coroutine_handle<>>>();
};

// A state holder whose state a test sets directly.
template <class State>
class Cell : public StateHolder<State> {
public:
    using StateHolder<State>::StateHolder;
    void set(State next) { this->setState(std::move(next)); }
};

// A live source of events, counting who listens to it.
class Ticker : public QObject {
    Q_OBJECT

public:
    int listeners() const { return receivers(SIGNAL(ticked(int))); }

signals:
    void ticked(int value);
};

// Instances alive, for counting what a container releases.
class CountedTimer : public QTimer {
    Q_OBJECT

public:
    explicit CountedTimer(QObject* parent) : QTimer(parent) { ++alive; }
    ~CountedTimer() override { --alive; }
    static inline int alive = 0;
};

class CountedCell : public Cell<int> {
    Q_OBJECT

public:
    CountedCell() { ++alive; }
    ~CountedCell() override { --alive; }
    static inline int alive = 0;
};

}  // namespace velora::testing
