#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace velora {

// Cancels its timer when destroyed or when cancel() is called.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
};

// Every time-dependent part takes a Clock, so that business-date boundaries,
// back-off, lockouts and expiry are tested without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // The wall time as a local date and time.
    virtual QDateTime now() const = 0;
    // Offset of local time from UTC at now(), in seconds.
    virtual int utcOffsetSeconds() const { return now().offsetFromUtc(); }
    // A monotonic reading in milliseconds; only differences mean anything.
    virtual std::int64_t monotonicMs() const = 0;

    // Calls `fn` once on `context`'s thread after `delayMs` of this clock's
    // time, unless the returned timer is dropped or cancelled first, or
    // `context` is destroyed.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> callAfter(std::int64_t delayMs,
                                                                QObject* context,
                                                                std::function<void()> fn) = 0;

    // The real clock, shared by the process.
    static Clock& system();
};

// A clock that stands still until a test moves it. Timers fire, in due order,
// while advance() passes their moment.
class TestClock : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    ~TestClock() override;

    QDateTime now() const override { return m_now; }
    std::int64_t monotonicMs() const override { return m_monotonic; }
    std::unique_ptr<ClockTimer> callAfter(std::int64_t delayMs, QObject* context,
                                          std::function<void()> fn) override;

    void advance(std::int64_t ms);
    void advanceTo(const QDateTime& when);
    // Sets the wall time without moving the monotonic reading (a clock change).
    void setNow(const QDateTime& when) { m_now = when; }
    int pendingTimers() const { return static_cast<int>(m_timers.size()); }

private:
    class Timer;
    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> fn;
    };
    QDateTime m_now;
    std::int64_t m_monotonic = 0;
    std::uint64_t m_nextId = 0;
    std::map<std::pair<std::int64_t, std::uint64_t>, Entry> m_timers;  // (due, id) -> entry
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velora
