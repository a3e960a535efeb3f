#pragma once

#include "core/sync/shared_task.h"
#include "core/sync/sync_backoff.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace velora::sync {

// What the pull and the upload scheduler share: one re-armed one-shot timer,
// the stopped flag that keeps it disarmed, the run that a caller arriving
// while it runs joins, and the back-off between failed runs.
template <class Report>
class ScheduledRuns {
public:
    ScheduledRuns(Clock& clock, SyncBackoff backoff, bool stopped)
        : m_clock(clock), m_backoff(std::move(backoff)), m_stopped(stopped) {}

    Clock& clock() const { return m_clock; }
    SyncBackoff& backoff() { return m_backoff; }
    const SyncBackoff& backoff() const { return m_backoff; }

    bool isStopped() const { return m_stopped; }
    bool hasTimer() const { return static_cast<bool>(m_timer); }
    bool isRunning() const { return m_running.valid() && !m_running.done(); }

    void resume() { m_stopped = false; }
    void stop() {
        m_stopped = true;
        disarm();
    }
    // Cancels the pending tick, if any.
    void disarm() {
        if (m_timer) {
            m_timer->cancel();
            m_timer.reset();
        }
    }
    // Replaces the pending tick: `tick` runs on `context`'s thread after
    // `delayMs` of the clock's time. Nothing is armed while stopped.
    void arm(std::int64_t delayMs, QObject* context, std::function<void()> tick) {
        disarm();
        if (m_stopped) {
            return;
        }
        m_timer = m_clock.callAfter(delayMs, context, [this, tick = std::move(tick)] {
            m_timer.reset();
            tick();
        });
    }

    // `task` as the run in progress.
    SharedTask<Report> start(QCoro::Task<Report> task) {
        m_running = SharedTask<Report>::start(std::move(task));
        return m_running;
    }
    // The run in progress; check isRunning() first.
    const SharedTask<Report>& running() const { return m_running; }

    // After a run: the back-off starts over unless the run asked to be
    // retried later.
    void settle(bool retryLater) {
        if (!retryLater) {
            m_backoff.reset();
        }
    }

private:
    Clock& m_clock;
    SyncBackoff m_backoff;
    std::unique_ptr<ClockTimer> m_timer;
    SharedTask<Report> m_running;
    bool m_stopped;
};

// The report of one run: what `run()` answered, or, when it threw, a report
// that asks to be retried later and carries textOf(the error), logged at
// SEVERE on `log` as `what`. `run` is kept alive for the whole run.
template <class Report, class Run, class Status, class TextOf>
QCoro::Task<Report> reportOfRun(Run run, Status retryLater, Logger log, QString what,
                                TextOf textOf) {
    Report report;
    std::exception_ptr failure;
    try {
        auto task = run();
        report = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log.severe(what, failure);
        report = Report{};
        report.status = retryLater;
        report.error = textOf(failure);
    }
    co_return report;
}

}  // namespace velora::sync
