// Waits for the event loop's work the way the application's own loop does
// (asleep until an event arrives, never spinning) and times each turn of it
// by the work done alone: the time the thread sat blocked waiting for an
// event is left out. A turn is one pass of the loop: the events that were
// waiting when it woke, handled one after another. Beside the wall time it
// keeps the longest turn in this thread's own processor time, which the
// other work of a busy machine does not lengthen.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace velora::bench {

class TurnClock : public QObject {
public:
    TurnClock() {
        m_clock.start();
        // Emitted just before the loop calls what may block; the first event
        // handled after it is the wake-up.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] {
                    m_blockedAt = m_clock.nsecsElapsed();
                    m_blocked = true;
                });
        QCoreApplication::instance()->installEventFilter(this);
        // A wake-up now and then, so that a wait for a condition that never
        // comes true still ends at its deadline.
        m_tick.setInterval(1000);
        m_tick.start();
    }
    ~TurnClock() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Runs one turn, asleep first while nothing is waiting (unless `flags`
    // leave out WaitForMoreEvents); the time it worked, in nanoseconds.
    qint64 turn(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents |
                                                       QEventLoop::WaitForMoreEvents) {
        m_idle = 0;
        m_blocked = false;
        const qint64 cpu = threadCpu();
        const qint64 start = m_clock.nsecsElapsed();
        QCoreApplication::processEvents(flags);
        const qint64 end = m_clock.nsecsElapsed();
        m_longestCpu = std::max(m_longestCpu, threadCpu() - cpu);
        if (m_blocked) {
            // Blocked to the end: nothing was handled after the wait.
            m_idle += end - m_blockedAt;
            m_blocked = false;
        }
        return std::max<qint64>(0, end - start - m_idle);
    }

    // Runs turns until `done`, keeping the longest in `longest` (nanoseconds);
    // false when `done` never came within `deadlineMs`.
    template <class Done>
    bool until(Done done, qint64& longest, qint64 deadlineMs = 120000,
               QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents |
                                                      QEventLoop::WaitForMoreEvents) {
        QElapsedTimer total;
        total.start();
        while (!done()) {
            if (total.elapsed() > deadlineMs)
                return false;
            longest = std::max(longest, turn(flags));
        }
        return true;
    }

    // Times work done outside the loop as one turn of its own (what a key
    // press or a paint handled by the loop would be).
    template <class Work>
    void step(Work work, qint64& longest) {
        const qint64 cpu = threadCpu();
        const qint64 start = m_clock.nsecsElapsed();
        work();
        longest = std::max(longest, m_clock.nsecsElapsed() - start);
        m_longestCpu = std::max(m_longestCpu, threadCpu() - cpu);
    }

    // The longest turn in this thread's processor time since the last reset.
    double longestCpuMs() const { return static_cast<double>(m_longestCpu) / 1e6; }
    void resetCpu() { m_longestCpu = 0; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (m_blocked) {
            m_idle += m_clock.nsecsElapsed() - m_blockedAt;
            m_blocked = false;
        }
        return false;
    }

private:
    static qint64 threadCpu() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    QElapsedTimer m_clock;
    qint64 m_longestCpu = 0;
    QTimer m_tick;
    qint64 m_blockedAt = 0;
    qint64 m_idle = 0;
    bool m_blocked = false;
};

// Has `window` paint what is marked for painting, as its update request does
// in the application's loop: a step that marked more than it changed pays for
// it, where a whole repaint would charge every step alike.
inline void paintMarked(QObject& window) {
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &paint);
}

}  // namespace velora::bench
