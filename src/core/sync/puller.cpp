/*
 * Brings server changes into the local database page by page, with one run at a time. run() and
 * pullAfter() take a turn, hand the work to runInner() and release the turn afterwards, whatever
 * the outcome. runInner() reads the stored cursor, then loops over fetching, parsing and applying
 * until the server says the bundle is complete, the page limit is reached or something stops it.
 * Transport trouble comes back as a PullStatus, while a failure of the database or the applier
 * leaves as an exception. The turn and error members are shared by the runs without a lock, so
 * calls belong on this object's thread.
 */
#include "core/sync/puller.h"

#include "core/database/connection_pool.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "core/utils/off_thread.h"

#include <QPointer>

namespace velora::sync {

namespace {
const Logger& pullerLog() {
    static const Logger logger(QStringLiteral("sync.pull"));
    return logger;
}

}  // namespace

QString pullStatusName(PullStatus status) {
    switch (status) {
        case PullStatus::synced:
            return QStringLiteral("synced");
        case PullStatus::incomplete:
            return QStringLiteral("incomplete");
        case PullStatus::retryLater:
            return QStringLiteral("retryLater");
        case PullStatus::noSession:
            return QStringLiteral("noSession");
        case PullStatus::noTenant:
            return QStringLiteral("noTenant");
    }
    // The switch has no default label, so a compiler that checks enum switches can point out a
    // missing case. This line serves values outside the listed ones.
    return QStringLiteral("unknown");
}

QString PullReport::toString() const {
    QString text = QStringLiteral("PullReport(") + pullStatusName(status) +
                   QStringLiteral(", pages: ") + QString::number(pages) +
                   QStringLiteral(", rows: ") + QString::number(rows) +
                   QStringLiteral(", tombstones: ") + QString::number(tombstones);
    if (cursor) {
        text += QStringLiteral(", cursor: ") + cursor->toString();
    }
    if (error) {
        text += QStringLiteral(", error: ") + *error;
    }
    return text + QLatin1Char(')');
}

// m_pool copies the pointer before m_applier takes the parameter by move. Members are initialised
// in declaration order, so declaring m_applier above m_pool would leave m_pool null. The clock is
// held by reference and has to outlive the puller.
Puller::Puller(std::shared_ptr<db::ConnectionPool> pool, std::shared_ptr<PullTransport> transport,
               Clock& clock, QObject* parent)
    : QObject(parent),
      m_pool(pool),
      m_transport(std::move(transport)),
      m_clock(clock),
      m_applier(std::move(pool), clock) {}

// Takes a free turn without suspending. When it returns false the coroutine goes on to
// await_suspend() and waits in the queue.
bool Puller::Turn::await_ready() {
    if (!puller->m_busy) {
        puller->m_busy = true;
        return true;
    }
    return false;
}

void Puller::Turn::await_suspend(std::coroutine_handle<> handle) {
    puller->m_waiting.push_back(handle);
}

// While runs are waiting, m_busy stays true as the turn is handed on. A run asked for between this
// call and the queued resume therefore joins the queue instead of slipping in ahead.
void Puller::release() {
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next run, resumed on a later turn of
    // the event loop so that the ending run unwinds first.
    const auto next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}

// The exception is held until release() has been called. If it left earlier, m_busy would stay
// true and later runs would wait for good.
QCoro::Task<PullReport> Puller::run() {
    Turn turn{this};
    co_await turn;
    std::exception_ptr failure;
    PullReport report;
    try {
        auto inner = runInner();
        report = co_await std::move(inner);
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return report;
}

// The step runs inside the turn, so it must not await run() or pullAfter() of this same puller:
// that call would wait for the turn the step is holding. If the step throws, nothing is pulled and
// the caller gets the exception.
QCoro::Task<PullReport> Puller::pullAfter(std::function<QCoro::Task<>()> step) {
    Turn turn{this};
    co_await turn;
    std::exception_ptr failure;
    PullReport report;
    try {
        auto first = step();
        co_await std::move(first);
        auto inner = runInner();
        report = co_await std::move(inner);
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return report;
}

QCoro::Task<PullCursor> Puller::cursor() {
    auto read = m_pool->read([](db::Connection& c) {
        const auto cursor = c.queryOne(
            "SELECT cursor_xid, cursor_seq FROM sync_cursor WHERE id = 1", {},
            [](const db::Row& row) -> std::optional<PullCursor> {
                const auto xid = row.get<std::optional<QString>>("cursor_xid");
                if (!xid) {
                    return std::nullopt;
                }
                return PullCursor{*xid,
                                  row.get<std::optional<std::int64_t>>("cursor_seq").value_or(0)};
            });
        // There are two layers of optional here: the outer one is empty without a row, the inner
        // one when cursor_xid is null. Both fall back to the start cursor, whereas a null
        // cursor_seq beside a set cursor_xid merely counts as 0.
        return cursor.value_or(std::nullopt).value_or(PullCursor::start());
    });
    auto awaited = co_await std::move(read);
    co_return awaited;
}

QCoro::Task<std::optional<std::int64_t>> Puller::seenWatermark() {
    auto read = m_pool->read([](db::Connection& c) -> std::optional<std::int64_t> {
        return c.queryOne<std::int64_t>("SELECT watermark FROM sync_cursor WHERE id = 1");
    });
    auto awaited = co_await std::move(read);
    co_return awaited;
}

QCoro::Task<PullReport> Puller::runInner() {
    PullReport report;
    // Returns before touching the database, so a recorded download error stays as it was.
    if (!m_transport->hasSession()) {
        report.status = PullStatus::noSession;
        co_return report;
    }
    auto reading = cursor();
    PullCursor current = co_await std::move(reading);
    report.cursor = current;
    std::int64_t rejected = 0;

    // fail and settle are coroutines that capture by reference. They work because they are named
    // locals, awaited before runInner() ends; a temporary lambda would be gone once its coroutine
    // suspended.
    const auto fail = [&](QString reason) -> QCoro::Task<PullReport> {
        pullerLog().warning(QStringLiteral("Pull stopped: ") + reason);
        auto recording = recordError(reason);
        co_await std::move(recording);
        PullReport out = report;
        out.status = PullStatus::retryLater;
        out.error = reason;
        co_return out;
    };
    // Rows a local constraint refused stay visible as the download error.
    const auto settle = [&](PullStatus status) -> QCoro::Task<PullReport> {
        // The count covers this run alone: 3 refused rows store a text beginning "3 pulled
        // row(s)", and a later run that settles with none clears it.
        if (rejected > 0) {
            auto recording = recordError(QString::number(rejected) +
                                         QStringLiteral(" pulled row(s) refused by the local "
                                                        "schema were skipped; see "
                                                        "sync_pull_rejects"));
            co_await std::move(recording);
        } else {
            auto clearing = clearError();
            co_await std::move(clearing);
        }
        PullReport out = report;
        out.status = status;
        co_return out;
    };

    // Halved after an answer too long to read, for the rest of the run.
    int pageRows = kPageRows;
    while (report.pages < kMaxPages) {
        std::optional<SyncBundle> bundle;
        std::optional<QString> failure;
        std::optional<QString> noTenant;
        bool tooLarge = false;
        // C++ forbids co_await inside a handler, so the handlers only note the outcome and the
        // awaiting follows below. The three optionals and the flag are declared inside the loop
        // and start fresh with each request.
        try {
            auto call = m_transport->pull(current, pageRows);
            auto answer = co_await std::move(call);
            // Checked on a worker: a page is thousands of rows, and the
            // answer it came from is freed there too.
            auto checking = offThread([answer = std::move(answer)]() mutable {
                return SyncBundle::parse(std::move(answer));
            });
            bundle = co_await std::move(checking);
        } catch (const PullPageTooLarge& error) {
            tooLarge = true;
            failure = QString::fromUtf8(error.what());
        } catch (const PullFailure& error) {
            // This code ends the run as noTenant rather than retryLater, and its message is logged
            // instead of being stored as an error.
            if (error.code() == QLatin1String("42501")) {
                noTenant = error.message();
            } else {
                failure = error.toString();
            }
        } catch (...) {
            failure = pullFailureTextOf(std::current_exception());
        }
        // Integer halving gives 2000, 1000, 500, 250, 125, 62, 31, 15, 7, 3, 1. A repeated request
        // leaves report.pages alone, so it uses up none of the page limit. At one row the guard
        // fails and the run ends through fail() below.
        if (tooLarge && pageRows > 1) {
            const int fewer = pageRows / 2;
            pullerLog().info(QStringLiteral("A page of ") + QString::number(pageRows) +
                             QStringLiteral(" rows at ") + current.toString() +
                             QStringLiteral(" was too large to read; asking for ") +
                             QString::number(fewer));
            pageRows = fewer;
            continue;
        }
        if (noTenant) {
            pullerLog().info(QStringLiteral("No tenant in the token: ") + *noTenant +
                             QStringLiteral(". This account belongs to no pharmacy yet."));
            auto clearing = clearError();
            co_await std::move(clearing);
            report.status = PullStatus::noTenant;
            co_return report;
        }
        if (failure) {
            auto failing = fail(*failure);
            auto awaited = co_await std::move(failing);
            co_return awaited;
        }
        // The bundle is set from here on, since the other outcomes of the try block have been
        // dealt with above.
        const int order = bundle->cursor.compareTo(current);
        if (order < 0) {
            auto failing = fail(QStringLiteral("server cursor ") + bundle->cursor.toString() +
                                QStringLiteral(" is behind the local cursor ") +
                                current.toString() + QStringLiteral(" — refusing to rewind"));
            auto awaited = co_await std::move(failing);
            co_return awaited;
        }
        // An unchanged cursor is fine on a complete bundle, which simply has nothing newer. On an
        // incomplete one the loop would ask from the same place again, so the run stops.
        if (order == 0 && !bundle->complete) {
            auto failing =
                fail(QStringLiteral("incomplete bundle did not advance the cursor past ") +
                     current.toString());
            auto awaited = co_await std::move(failing);
            co_return awaited;
        }
        // These are copied out first because apply() is given the bundle by move.
        const bool complete = bundle->complete;
        const PullCursor next = bundle->cursor;
        const auto watermark = bundle->watermark;
        auto applying = m_applier.apply(std::move(*bundle), complete);
        // Awaited outside the try block: an exception from here goes through run() to the caller
        // and is not recorded as a download error. The counters and the cursor below move only
        // once the page has been applied.
        const ApplyReport applied = co_await std::move(applying);
        ++report.pages;
        report.rows += applied.rows;
        report.tombstones += applied.tombstones;
        rejected += applied.rejected;
        current = next;
        report.cursor = current;
        // A page without a watermark keeps the one from an earlier page.
        if (watermark) {
            report.watermark = watermark;
        }
        emit pageApplied(report.pages, static_cast<qint64>(report.rows));
        if (complete) {
            if (report.rows > 0 || report.tombstones > 0 || report.pages > 1) {
                pullerLog().info(QStringLiteral("Pulled ") + QString::number(report.rows) +
                                 QStringLiteral(" row(s), ") + QString::number(report.tombstones) +
                                 QStringLiteral(" tombstone(s) in ") +
                                 QString::number(report.pages) + QStringLiteral(" page(s) → ") +
                                 current.toString());
            }
            auto settling = settle(PullStatus::synced);
            auto awaited = co_await std::move(settling);
            co_return awaited;
        }
    }
    // Reached when 50 pages were applied and the last was still incomplete, which is at most 50 ×
    // 2000 = 100,000 rows asked for.
    pullerLog().info(QStringLiteral("Pull paused after ") + QString::number(kMaxPages) +
                     QStringLiteral(" pages at ") + current.toString() +
                     QStringLiteral("; more to come"));
    auto settling = settle(PullStatus::incomplete);
    auto awaited = co_await std::move(settling);
    co_return awaited;
}

// The text is compared with the one in memory, which is empty after a start, so the first error of
// a session is written even if the same text is already stored.
QCoro::Task<> Puller::recordError(QString text) {
    if (m_lastError == text) {
        co_return;
    }
    m_lastError = text;
    m_errorOnDisk = true;
    const QString now = canonicalInstantText(m_clock.now());
    auto write = m_pool->write([text, now](db::Connection& c) {
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES ('sync_pull_error', ?, ?) "
            "ON CONFLICT (id) DO UPDATE SET value = excluded.value, updated_at = "
            "excluded.updated_at",
            {text, now});
    });
    co_await std::move(write);
}

// m_errorOnDisk starts as true, so the first clean run also deletes an error left by an earlier
// session. After that the delete is skipped until recordError() sets the flag again. Resetting
// m_lastError lets the same text be written anew.
QCoro::Task<> Puller::clearError() {
    if (!m_errorOnDisk) {
        co_return;
    }
    m_lastError.reset();
    m_errorOnDisk = false;
    auto write = m_pool->write(
        [](db::Connection& c) { c.exec("DELETE FROM device_state WHERE id = 'sync_pull_error'"); });
    co_await std::move(write);
}

}  // namespace velora::sync
