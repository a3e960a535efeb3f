#pragma once

#include "core/sync/pull_report.h"
#include "core/sync/scheduled_runs.h"
#include "core/sync/shared_task.h"
#include "core/utils/clock.h"

#include <QMetaType>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velora::sync {

// What the pull scheduler needs of the pull side.
struct PullerSource {
    std::function<bool()> hasSession;
    std::function<QCoro::Task<std::optional<std::int64_t>>()> seenWatermark;
    std::function<QCoro::Task<std::optional<std::int64_t>>()> serverWatermark;
    std::function<QCoro::Task<PullReport>()> pull;
};

// One event of the pull activity: a pull started (running) or ended.
struct PullActivity {
    bool running = false;
    std::optional<PullReport> report;

    bool reachedServer() const {
        return report &&
               (report->status == PullStatus::synced || report->status == PullStatus::incomplete);
    }
    bool operator==(const PullActivity&) const = default;
};

// Decides when the puller runs, on one re-armed one-shot timer. While the
// server answered a pull within the last 60 s a tick only reads the
// watermark and pulls when it moved; otherwise a tick pulls.
// States:
//   stopped  (after stop/dispose)   nothing is scheduled
//   waiting  a timer is set          its expiry ticks, unless a pull runs
//   pulling  a pull runs             pullNow joins it, ticks skip
// Next tick: incomplete 250 ms; retryLater back-off (3 s base, 60 s max);
// synced, noSession, noTenant 3 s; an idle watermark check 3, 6, 12, 24,
// then 30 s.
class PullScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kIdleBaseMs = 3000;
    static constexpr std::int64_t kIdleCapMs = 30000;
    static constexpr std::int64_t kAnswerWindowMs = 60000;
    static constexpr std::int64_t kContinueMs = 250;

    PullScheduler(PullerSource source, Clock& clock,
                  std::optional<std::uint64_t> seed = std::nullopt, QObject* parent = nullptr);
    ~PullScheduler() override;

    void start();
    void stop();
    // stop, then no further activity events.
    void dispose();
    // The running pull, or a new one. Never fails: failures are statuses.
    QCoro::Task<PullReport> pullNow();
    QCoro::Task<> pollOnce();

    const std::optional<PullReport>& lastReport() const { return m_lastReport; }
    // The latest event, for readers that come after it.
    const std::optional<PullActivity>& latestActivity() const { return m_latest; }
    bool isPulling() const { return m_runs.isRunning(); }
    bool isStopped() const { return m_runs.isStopped(); }
    bool hasTimer() const { return m_runs.hasTimer(); }

signals:
    void activity(const velora::sync::PullActivity& event);

private:
    SharedTask<PullReport> runNow();
    QCoro::Task<PullReport> pullOnce();
    std::int64_t idleDelay();
    void schedule(std::int64_t delayMs);
    void emitActivity(bool running);

    PullerSource m_source;
    ScheduledRuns<PullReport> m_runs;
    int m_idleCount = 0;
    std::optional<PullReport> m_lastReport;
    std::optional<std::int64_t> m_lastAnsweredMs;
    std::optional<PullActivity> m_latest;
    bool m_disposed = false;
};

}  // namespace velora::sync

Q_DECLARE_METATYPE(velora::sync::PullActivity)
