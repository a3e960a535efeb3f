#pragma once

#include "core/sync/drain_report.h"
#include "core/sync/scheduled_runs.h"
#include "core/sync/shared_task.h"
#include "core/sync/sync_backoff.h"
#include "core/utils/clock.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velora::sync {

// Decides when the outbox is drained, on one re-armed one-shot timer.
// States:
//   stopped  (before start, after stop)  nothing is scheduled
//   waiting  a timer is set               its expiry drains, unless one runs
//   draining a drain runs                 kick and flush join it
// After each drain exactly one timer is set, unless stopped:
//   idle/drained, outbox empty -> 15 s; rows remain -> 250 ms;
//   noSession -> 15 s; retryLater (or a drain that threw) -> back-off.
class UploadScheduler : public QObject {
    Q_OBJECT

public:
    using DrainFn = std::function<QCoro::Task<DrainReport>()>;
    using CountFn = std::function<QCoro::Task<std::int64_t>()>;

    static constexpr std::int64_t kIdleIntervalMs = 15000;
    static constexpr std::int64_t kFollowUpMs = 250;

    UploadScheduler(DrainFn drain, CountFn pendingCount, Clock& clock,
                    std::optional<std::uint64_t> seed = std::nullopt, QObject* parent = nullptr);
    ~UploadScheduler() override;

    void start();
    void stop();
    // The running drain, or a new one started now.
    QCoro::Task<DrainReport> kick();
    // Drains until the outbox is empty or the budget is spent. Never throws.
    QCoro::Task<> flush(std::int64_t budgetMs = 6000);

    const std::optional<DrainReport>& lastReport() const { return m_lastReport; }
    bool isDraining() const { return m_runs.isRunning(); }
    bool isStopped() const { return m_runs.isStopped(); }
    bool hasTimer() const { return m_runs.hasTimer(); }
    const SyncBackoff& backoff() const { return m_runs.backoff(); }

signals:
    // A drain has started or ended (lastReport may have changed).
    void activityChanged();

private:
    SharedTask<DrainReport> runNow();
    QCoro::Task<DrainReport> drainOnce();
    QCoro::Task<std::int64_t> nextDelay(DrainReport report);
    void schedule(std::int64_t delayMs);

    std::shared_ptr<DrainFn> m_drain;
    std::shared_ptr<CountFn> m_count;
    ScheduledRuns<DrainReport> m_runs;
    std::optional<DrainReport> m_lastReport;
};

}  // namespace velora::sync
