/*
 * Runs pulls from a timer or on request and plans the next tick from how each one ended. A tick
 * enters pollOnce, which may read only the watermarks or go on to runNow; pullNow reaches runNow
 * too, unless it joins a pull in progress. A finished pull or idle check arms the next tick, so
 * the chain keeps itself going from start until stop. State can change during a co_await, so the
 * coroutines check it again before they touch members.
 */
#include "core/sync/pull_scheduler.h"

#include "core/utils/error_text.h"
#include "core/utils/logger.h"

#include <QPointer>

#include <algorithm>

namespace velora::sync {

namespace {
const Logger& pullSchedulerLog() {
    static const Logger logger(QStringLiteral("sync.pull.scheduler"));
    return logger;
}

QString orNone(const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : QStringLiteral("none");
}
}  // namespace

PullScheduler::PullScheduler(PullerSource source, Clock& clock, std::optional<std::uint64_t> seed,
                             QObject* parent)
    : QObject(parent),
      m_source(std::move(source)),
      m_runs(clock, seed ? SyncBackoff(3000, 60000, *seed) : SyncBackoff(3000, 60000), false) {}

PullScheduler::~PullScheduler() {
    dispose();
}

void PullScheduler::start() {
    m_runs.resume();
    m_idleCount = 0;
    schedule(0);
}

void PullScheduler::stop() {
    m_runs.stop();
}

void PullScheduler::dispose() {
    stop();
    m_disposed = true;
}

QCoro::Task<PullReport> PullScheduler::pullNow() {
    SharedTask<PullReport> running = isPulling() ? m_runs.running() : runNow();
    auto waiting = running.wait();
    auto awaited = co_await std::move(waiting);
    co_return awaited;
}

SharedTask<PullReport> PullScheduler::runNow() {
    m_idleCount = 0;
    auto task = pullOnce();
    return m_runs.start(std::move(task));
}

QCoro::Task<PullReport> PullScheduler::pullOnce() {
    QPointer<PullScheduler> self(this);
    m_runs.disarm();
    emitActivity(true);
    auto pulling =
        reportOfRun<PullReport>(m_source.pull, PullStatus::retryLater, pullSchedulerLog(),
                                QStringLiteral("Pull threw"), &pullFailureTextOf);
    const PullReport report = co_await std::move(pulling);
    // The scheduler may have been destroyed during the pull; the report lives in the coroutine
    // frame and can still be returned.
    if (!self) {
        co_return report;
    }
    m_lastReport = report;
    if (report.answeredByServer()) {
        m_lastAnsweredMs = m_runs.clock().monotonicMs();
    }
    m_runs.settle(report.status == PullStatus::retryLater);
    emitActivity(false);
    if (!m_runs.isStopped()) {
        switch (report.status) {
            case PullStatus::incomplete:
                schedule(kContinueMs);
                break;
            case PullStatus::retryLater:
                schedule(m_runs.backoff().next());
                break;
            default:
                schedule(kIdleBaseMs);
                break;
        }
    }
    co_return report;
}

QCoro::Task<> PullScheduler::pollOnce() {
    if (isStopped() || isPulling()) {
        co_return;
    }
    QPointer<PullScheduler> self(this);
    if (!m_source.hasSession()) {
        m_runs.backoff().reset();
        schedule(kIdleBaseMs);
        co_return;
    }
    // Only an answered pull renews this window, not a watermark read, so an unmoved watermark
    // still leads to a full pull once 60 s have passed. Before the first answer the check is
    // skipped and the tick pulls.
    if (m_lastAnsweredMs && m_runs.clock().monotonicMs() - *m_lastAnsweredMs < kAnswerWindowMs) {
        std::optional<std::int64_t> server;
        std::optional<QString> failure;
        // The callable is copied into the coroutine frame because m_source goes away with the
        // scheduler, possibly while the task is still suspended.
        auto readServer = m_source.serverWatermark;
        try {
            auto task = readServer();
            server = co_await std::move(task);
        } catch (...) {
            failure = pullFailureTextOf(std::current_exception());
        }
        // A pull started meanwhile by pullNow arms the next tick itself, so this one leaves
        // without scheduling.
        if (!self || isStopped() || isPulling()) {
            co_return;
        }
        if (failure) {
            const std::int64_t delay = m_runs.backoff().next();
            pullSchedulerLog().fine(QStringLiteral("Watermark check failed, retrying in ") +
                                    QString::number(delay / 1000) + QStringLiteral("s: ") +
                                    *failure);
            schedule(delay);
            co_return;
        }
        m_runs.backoff().reset();
        auto readSeen = m_source.seenWatermark;
        auto seenTask = readSeen();
        const std::optional<std::int64_t> seen = co_await std::move(seenTask);
        if (!self || isStopped() || isPulling()) {
            co_return;
        }
        // Equality is tested, not order: a lower server value also pulls, and none on both sides
        // counts as unmoved.
        if (seen == server) {
            schedule(idleDelay());
            co_return;
        }
        pullSchedulerLog().fine(QStringLiteral("Watermark moved (") + orNone(seen) +
                                QStringLiteral(" → ") + orNone(server) +
                                QStringLiteral("); pulling"));
    }
    SharedTask<PullReport> running = runNow();
    auto waiting = running.wait();
    co_await std::move(waiting);
}

// A count of 0 gives 3000 ms, 3 gives 24000, and 4 gives 48000, cut to 30000. Limiting the shift
// to 6 keeps it defined however long the idling lasts; start and runNow reset the count.
std::int64_t PullScheduler::idleDelay() {
    const int k = m_idleCount++;
    const std::int64_t factor = std::int64_t{1} << std::min(k, 6);
    return std::min(kIdleBaseMs * factor, kIdleCapMs);
}

void PullScheduler::schedule(std::int64_t delayMs) {
    m_runs.arm(delayMs, this, [this] {
        if (!isPulling()) {
            runUnawaited(pollOnce());
        }
    });
}

void PullScheduler::emitActivity(bool running) {
    if (m_disposed) {
        return;
    }
    // A start event still carries the previous pull's report, because m_lastReport is replaced
    // only when a pull ends.
    PullActivity event{running, m_lastReport};
    m_latest = event;
    emit activity(event);
}

}  // namespace velora::sync
