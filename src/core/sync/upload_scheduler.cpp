/*
 * Runs the drain callback on a timer or on request, and picks the wait before the next run from
 * the report of the last one. A timer expiry, kick and flush start a drain through runNow, which
 * hands the drainOnce coroutine to m_runs; kick and flush join a drain that is already running.
 * drainOnce stores the report, asks nextDelay for the wait and calls schedule, so runs follow one
 * another until stop. The scheduler may be destroyed while a coroutine is suspended, so drainOnce
 * and flush watch it through a QPointer.
 */
#include "core/sync/upload_scheduler.h"

#include "core/utils/error_text.h"
#include "core/utils/logger.h"

#include <QPointer>

namespace velora::sync {

namespace {
const Logger& uploadSchedulerLog() {
    static const Logger logger(QStringLiteral("sync.scheduler"));
    return logger;
}

}  // namespace

// Both callbacks live behind shared pointers so that a suspended coroutine can hold its own
// reference and not depend on the scheduler's members.
UploadScheduler::UploadScheduler(DrainFn drain, CountFn pendingCount, Clock& clock,
                                 std::optional<std::uint64_t> seed, QObject* parent)
    : QObject(parent),
      m_drain(std::make_shared<DrainFn>(std::move(drain))),
      m_count(std::make_shared<CountFn>(std::move(pendingCount))),
      m_runs(clock, seed ? SyncBackoff(2000, 300000, *seed) : SyncBackoff(2000, 300000), true) {}

UploadScheduler::~UploadScheduler() {
    stop();
}

// The first drain also goes through the timer, with a wait of 0 ms.
void UploadScheduler::start() {
    m_runs.resume();
    schedule(0);
}

void UploadScheduler::stop() {
    m_runs.stop();
}

QCoro::Task<DrainReport> UploadScheduler::kick() {
    SharedTask<DrainReport> running = isDraining() ? m_runs.running() : runNow();
    auto waiting = running.wait();
    auto awaited = co_await std::move(waiting);
    co_return awaited;
}

SharedTask<DrainReport> UploadScheduler::runNow() {
    auto task = drainOnce();
    return m_runs.start(std::move(task));
}

QCoro::Task<DrainReport> UploadScheduler::drainOnce() {
    QPointer<UploadScheduler> self(this);
    // A kick can get here while a timer is still pending; the wait chosen after this drain
    // replaces it.
    m_runs.disarm();
    emit activityChanged();
    auto drain = m_drain;  // kept alive for the whole drain
    auto draining =
        reportOfRun<DrainReport>([drain] { return (*drain)(); }, DrainStatus::retryLater,
                                 uploadSchedulerLog(), QStringLiteral("Drain threw"), &errorTextOf);
    const DrainReport report = co_await std::move(draining);
    // The scheduler went away during the drain: the caller still gets its report, but no member
    // may be touched.
    if (!self) {
        co_return report;
    }
    m_lastReport = report;
    // The flag is true for retryLater alone; noSession is settled in the same way as idle and
    // drained.
    m_runs.settle(report.status == DrainStatus::retryLater);
    if (!isStopped()) {
        auto delayTask = nextDelay(report);
        const std::int64_t delay = co_await std::move(delayTask);
        if (!self) {
            co_return report;
        }
        // Asked a second time because stop may have been called while nextDelay was counting.
        if (!isStopped()) {
            schedule(delay);
        }
    }
    emit activityChanged();
    co_return report;
}

QCoro::Task<std::int64_t> UploadScheduler::nextDelay(DrainReport report) {
    switch (report.status) {
        case DrainStatus::retryLater: {
            const std::int64_t delay = m_runs.backoff().next();
            // The division drops the fraction: a delay of 2500 ms is logged as 2s.
            uploadSchedulerLog().info(
                QStringLiteral("Retrying in ") + QString::number(delay / 1000) +
                QStringLiteral("s (failure ") + QString::number(m_runs.backoff().attempt()) +
                QStringLiteral("): ") + report.error.value_or(QString()));
            co_return delay;
        }
        case DrainStatus::noSession:
            co_return kIdleIntervalMs;
        case DrainStatus::idle:
        case DrainStatus::drained:
            break;
    }
    auto count = m_count;
    // Stays 0 if the count throws, so a failed count leads to the idle interval and not to quick
    // repeats.
    std::int64_t pending = 0;
    try {
        auto task = (*count)();
        pending = co_await std::move(task);
    } catch (...) {
        uploadSchedulerLog().warning(QStringLiteral("Counting the outbox failed"),
                                     std::current_exception());
    }
    // With 3 rows left the next drain comes after 250 ms, with 0 after 15000 ms.
    co_return pending < 1 ? kIdleIntervalMs : kFollowUpMs;
}

void UploadScheduler::schedule(std::int64_t delayMs) {
    m_runs.arm(delayMs, this, [this] {
        // kick or flush may have started a drain since the timer was armed.
        if (!isDraining()) {
            runNow();
        }
    });
}

QCoro::Task<> UploadScheduler::flush(std::int64_t budgetMs) {
    QPointer<UploadScheduler> self(this);
    Clock& clock = m_runs.clock();
    // One deadline covers all rounds: with a budget of 6000 ms and 2500 ms spent on the first
    // round, the second has 3500 ms left.
    const std::int64_t deadline = clock.monotonicMs() + budgetMs;
    std::int64_t queued = 0;
    auto count = m_count;
    try {
        while (true) {
            auto counting = (*count)();
            queued = co_await std::move(counting);
            if (queued < 1) {
                co_return;
            }
            const std::int64_t left = deadline - clock.monotonicMs();
            if (left <= 0 || !self) {
                uploadSchedulerLog().warning(QStringLiteral("Flush out of time: ") +
                                             QString::number(queued) +
                                             QStringLiteral(" queued, left for the next launch"));
                co_return;
            }
            SharedTask<DrainReport> running = isDraining() ? m_runs.running() : runNow();
            auto waiting = running.waitFor(clock, left);
            const std::optional<DrainReport> report = co_await std::move(waiting);
            if (!report) {
                // Caught at the end of this method, where it becomes a log line.
                throw std::runtime_error("the drain did not end within " + std::to_string(left) +
                                         " ms");
            }
            // A good report does not prove the outbox empty, so the rows are counted again.
            if (report->status == DrainStatus::idle || report->status == DrainStatus::drained) {
                continue;
            }
            QString text = QStringLiteral("Flush stopped (") + drainStatusName(report->status) +
                           QStringLiteral("): ") + QString::number(queued) +
                           QStringLiteral(" queued, left for the next launch");
            if (report->error) {
                text += QStringLiteral(" — ") + *report->error;
            }
            uploadSchedulerLog().warning(text);
            co_return;
        }
    } catch (...) {
        // The number is from the last count that succeeded, or 0 if none did.
        uploadSchedulerLog().warning(QStringLiteral("Flush stopped: ") + QString::number(queued) +
                                     QStringLiteral(" queued, left for the next launch — ") +
                                     errorTextOf(std::current_exception()));
    }
}

}  // namespace velora::sync
