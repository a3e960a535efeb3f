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

UploadScheduler::UploadScheduler(DrainFn drain, CountFn pendingCount, Clock& clock,
                                 std::optional<std::uint64_t> seed, QObject* parent)
    : QObject(parent),
      m_drain(std::make_shared<DrainFn>(std::move(drain))),
      m_count(std::make_shared<CountFn>(std::move(pendingCount))),
      m_clock(clock),
      m_backoff(seed ? SyncBackoff(2000, 300000, *seed) : SyncBackoff(2000, 300000)) {}

UploadScheduler::~UploadScheduler() {
    stop();
}

void UploadScheduler::start() {
    m_stopped = false;
    schedule(0);
}

void UploadScheduler::stop() {
    m_stopped = true;
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
}

QCoro::Task<DrainReport> UploadScheduler::kick() {
    SharedTask<DrainReport> running = isDraining() ? m_running : runNow();
    auto waiting = running.wait();
    auto awaited = co_await std::move(waiting);
    co_return awaited;
}

SharedTask<DrainReport> UploadScheduler::runNow() {
    auto task = drainOnce();
    m_running = SharedTask<DrainReport>::start(std::move(task));
    return m_running;
}

QCoro::Task<DrainReport> UploadScheduler::drainOnce() {
    QPointer<UploadScheduler> self(this);
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    emit activityChanged();
    auto drain = m_drain;  // kept alive for the whole drain
    DrainReport report;
    std::exception_ptr failure;
    try {
        auto task = (*drain)();
        report = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        uploadSchedulerLog().severe(QStringLiteral("Drain threw"), failure);
        report = DrainReport{};
        report.status = DrainStatus::retryLater;
        report.error = errorTextOf(failure);
    }
    if (!self) {
        co_return report;
    }
    m_lastReport = report;
    if (report.status != DrainStatus::retryLater) {
        m_backoff.reset();
    }
    if (!m_stopped) {
        auto delayTask = nextDelay(report);
        const std::int64_t delay = co_await std::move(delayTask);
        if (!self) {
            co_return report;
        }
        if (!m_stopped) {
            schedule(delay);
        }
    }
    emit activityChanged();
    co_return report;
}

QCoro::Task<std::int64_t> UploadScheduler::nextDelay(DrainReport report) {
    switch (report.status) {
        case DrainStatus::retryLater: {
            const std::int64_t delay = m_backoff.next();
            uploadSchedulerLog().info(
                QStringLiteral("Retrying in ") + QString::number(delay / 1000) +
                QStringLiteral("s (failure ") + QString::number(m_backoff.attempt()) +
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
    std::int64_t pending = 0;
    try {
        auto task = (*count)();
        pending = co_await std::move(task);
    } catch (...) {
        uploadSchedulerLog().warning(QStringLiteral("Counting the outbox failed"),
                                     std::current_exception());
    }
    co_return pending < 1 ? kIdleIntervalMs : kFollowUpMs;
}

void UploadScheduler::schedule(std::int64_t delayMs) {
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    if (m_stopped) {
        return;
    }
    m_timer = m_clock.callAfter(delayMs, this, [this] {
        m_timer.reset();
        if (!isDraining()) {
            runNow();
        }
    });
}

QCoro::Task<> UploadScheduler::flush(std::int64_t budgetMs) {
    QPointer<UploadScheduler> self(this);
    const std::int64_t deadline = m_clock.monotonicMs() + budgetMs;
    std::int64_t queued = 0;
    auto count = m_count;
    try {
        while (true) {
            auto counting = (*count)();
            queued = co_await std::move(counting);
            if (queued < 1) {
                co_return;
            }
            const std::int64_t left = deadline - m_clock.monotonicMs();
            if (left <= 0 || !self) {
                uploadSchedulerLog().warning(QStringLiteral("Flush out of time: ") +
                                             QString::number(queued) +
                                             QStringLiteral(" queued, left for the next launch"));
                co_return;
            }
            SharedTask<DrainReport> running = isDraining() ? m_running : runNow();
            auto waiting = running.waitFor(m_clock, left);
            const std::optional<DrainReport> report = co_await std::move(waiting);
            if (!report) {
                throw std::runtime_error("the drain did not end within " + std::to_string(left) +
                                         " ms");
            }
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
        uploadSchedulerLog().warning(QStringLiteral("Flush stopped: ") + QString::number(queued) +
                                     QStringLiteral(" queued, left for the next launch — ") +
                                     errorTextOf(std::current_exception()));
    }
}

}  // namespace velora::sync
