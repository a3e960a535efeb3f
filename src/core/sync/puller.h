#pragma once

#include "core/sync/bundle_applier.h"
#include "core/sync/pull_report.h"
#include "core/sync/pull_transport.h"
#include "core/utils/clock.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velora::db {
class ConnectionPool;
}

namespace velora::sync {

// Fetches everything after the stored cursor, page by page (2000 rows, at
// most 50 pages a run), and applies each page. A page too large to read is
// asked again with half the rows, down to one, for the rest of the run. Runs are serialised: a run
// asked for while another runs starts when that one has ended, in order.
// The cursor never moves back; the last download error is kept in
// device_state "sync_pull_error" (written once per distinct text).
class Puller : public QObject {
    Q_OBJECT

public:
    static constexpr int kPageRows = 2000;
    static constexpr int kMaxPages = 50;

    Puller(std::shared_ptr<db::ConnectionPool> pool, std::shared_ptr<PullTransport> transport,
           Clock& clock, QObject* parent = nullptr);

    QCoro::Task<PullReport> run();
    // Awaits `step`, then runs, with no other run in between.
    QCoro::Task<PullReport> pullAfter(std::function<QCoro::Task<>()> step);
    QCoro::Task<PullCursor> cursor();
    QCoro::Task<std::optional<std::int64_t>> seenWatermark();

    const std::shared_ptr<PullTransport>& transport() const { return m_transport; }

signals:
    // After each applied page of a run: the run's pages and rows so far.
    void pageApplied(int pages, qint64 rows);

private:
    struct Turn {
        Puller* puller;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() {}
    };
    void release();
    QCoro::Task<PullReport> runInner();
    QCoro::Task<> recordError(QString text);
    QCoro::Task<> clearError();

    std::shared_ptr<db::ConnectionPool> m_pool;
    std::shared_ptr<PullTransport> m_transport;
    Clock& m_clock;
    BundleApplier m_applier;
    std::optional<QString> m_lastError;
    bool m_errorOnDisk = true;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

}  // namespace velora::sync
