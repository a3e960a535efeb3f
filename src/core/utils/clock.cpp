/*
 * Runs a callback once after a delay and tells wall and monotonic time, either on Qt's event loop
 * and the real clocks or on a clock that moves when advance is called. In both, callAfter hands
 * back a handle that owns the wait: destroying it cancels the callback, so a caller must keep it
 * until the callback has run.
 */
#include "core/utils/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace velora {

namespace {
class QtTimer : public ClockTimer {
public:
    QtTimer(std::int64_t delayMs, QObject* context, std::function<void()> fn) {
        // The timer is the context's child, so it dies with it; without a
        // context it is its own (a null context would refuse the connection
        // and the timer would never fire).
        m_timer = new QTimer(context);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, context ? context : m_timer.data(),
                         [fn = std::move(fn)] { fn(); });
        // QTimer takes an int, so a negative delay becomes 0 and one above INT32_MAX ms (about
        // 24.8 days) fires at that limit.
        m_timer->start(static_cast<int>(std::clamp<std::int64_t>(delayMs, 0, INT32_MAX)));
    }
    ~QtTimer() override { cancel(); }
    void cancel() override {
        if (m_timer) {
            m_timer->stop();
            // The callback itself may cancel, while the timer is still emitting; deleting it at
            // once would destroy the running function.
            m_timer->deleteLater();
            m_timer = nullptr;
        }
    }

private:
    QPointer<QTimer> m_timer;
};

class SystemClock : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::int64_t monotonicMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<ClockTimer> callAfter(std::int64_t delayMs, QObject* context,
                                          std::function<void()> fn) override {
        return std::make_unique<QtTimer>(delayMs, context, std::move(fn));
    }

private:
    QElapsedTimer m_elapsed;
};
}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

class TestClock::Timer : public ClockTimer {
public:
    Timer(TestClock* clock, std::pair<std::int64_t, std::uint64_t> key)
        : m_clock(clock), m_alive(clock->m_alive), m_key(key) {}
    ~Timer() override { cancel(); }
    void cancel() override {
        // The handle may outlive the clock, so the flag is checked before m_clock is touched.
        // After firing, the key is gone and the erase does nothing.
        if (auto alive = m_alive.lock(); alive && *alive) {
            m_clock->m_timers.erase(m_key);
        }
        m_alive.reset();
    }

private:
    TestClock* m_clock;
    std::weak_ptr<bool> m_alive;
    std::pair<std::int64_t, std::uint64_t> m_key;
};

TestClock::TestClock(QDateTime start) : m_now(std::move(start)) {}

TestClock::~TestClock() {
    *m_alive = false;
}

std::unique_ptr<ClockTimer> TestClock::callAfter(std::int64_t delayMs, QObject* context,
                                                 std::function<void()> fn) {
    // Ordered by due time, then by id, so timers due together fire in the order they were added.
    const auto key = std::make_pair(m_monotonic + std::max<std::int64_t>(delayMs, 0), m_nextId++);
    m_timers.emplace(key, Entry{context, context != nullptr, std::move(fn)});
    return std::make_unique<Timer>(this, key);
}

void TestClock::advance(std::int64_t ms) {
    const std::int64_t target = m_monotonic + std::max<std::int64_t>(ms, 0);
    const QDateTime wallTarget = m_now.addMSecs(target - m_monotonic);
    // Fire due timers one at a time: a callback may add or cancel others.
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        auto it = m_timers.begin();
        const std::int64_t due = it->first.first;
        m_now = m_now.addMSecs(due - m_monotonic);
        m_monotonic = due;
        // Taken out of the map before the call, so a callback that cancels its own handle does not
        // destroy itself.
        Entry entry = std::move(it->second);
        m_timers.erase(it);
        if (!entry.hasContext || entry.context) {
            // Runs with the clock at the due time: in advance(100) from 0, a timer at 30 that adds
            // one of 50 ms gets it fired at 80, in the same call.
            entry.fn();
        }
    }
    m_now = wallTarget;
    m_monotonic = target;
}

void TestClock::advanceTo(const QDateTime& when) {
    // A time already past counts as 0: the clock stays put, but timers already due still fire.
    advance(std::max<qint64>(0, m_now.msecsTo(when)));
}

}  // namespace velora
