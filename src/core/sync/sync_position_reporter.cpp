/*
 * Sends this terminal's pull position to the backend, with a limit on how often. maybeReport()
 * passes its checks, reads the position through the injected reader and hands it to the sink,
 * which makes the remote call. Callers must keep the reporter alive until the task ends, because
 * it still writes its members after the awaits.
 */
#include "core/sync/sync_position_reporter.h"

#include "core/backend/backend_client.h"
#include "core/utils/logger.h"

#include <stdexcept>

namespace velora::sync {

using json = nlohmann::ordered_json;

SupabaseSyncPositionSink::SupabaseSyncPositionSink(backend::BackendClient* client)
    : m_client(client) {}

backend::BackendClient& SupabaseSyncPositionSink::client() const {
    if (!m_client) {
        throw std::runtime_error("the backend client is gone");
    }
    return *m_client;
}

// A destroyed client counts as no session, which lets maybeReport() return early.
bool SupabaseSyncPositionSink::hasSession() const {
    return m_client && m_client->currentSession().has_value();
}

QCoro::Task<> SupabaseSyncPositionSink::report(QString terminalId, SyncPosition position,
                                               QString appVersion) {
    json params = json::object();
    params["p_terminal_id"] = terminalId.toStdString();
    params["p_cursor_xid"] = position.cursorXid.toStdString();
    params["p_cursor_seq"] = position.cursorSeq;
    params["p_app_version"] = appVersion.toStdString();
    auto call = client().call(QStringLiteral("fn_report_sync_position"), std::move(params));
    co_await std::move(call);
}

SyncPositionReporter::SyncPositionReporter(std::shared_ptr<SyncPositionSink> sink,
                                           PositionReader position, Clock& clock,
                                           std::optional<QString> terminalId, QString appVersion)
    : m_sink(std::move(sink)),
      m_position(std::make_shared<PositionReader>(std::move(position))),
      m_clock(clock),
      m_terminalId(std::move(terminalId)),
      m_appVersion(std::move(appVersion)) {}

QCoro::Task<bool> SyncPositionReporter::maybeReport() {
    if (!m_terminalId || m_busy) {
        co_return false;
    }
    if (!m_sink->hasSession()) {
        co_return false;
    }
    const std::int64_t now = m_clock.monotonicMs();
    // With a last report at 100000, a call at 999999 is refused and one at 1000000 goes through.
    if (m_lastReportedMs && now - *m_lastReportedMs < kIntervalMs) {
        co_return false;
    }
    // Set before the first await, so a call arriving meanwhile returns false.
    m_busy = true;
    bool sent = false;
    try {
        // A coroutine lambda keeps its captures in the function object, so this copy keeps the
        // object alive while the reading is suspended.
        auto reader = m_position;
        auto reading = (*reader)();
        const std::optional<SyncPosition> position = co_await std::move(reading);
        if (position) {
            // Stamped before sending, so a failed send also uses up the interval; a missing
            // position or a failed read does not.
            m_lastReportedMs = now;
            auto sink = m_sink;
            auto call = sink->report(*m_terminalId, *position, m_appVersion);
            co_await std::move(call);
            sent = true;
        }
    } catch (...) {
        Logger(QStringLiteral("sync.position"))
            .warning(QStringLiteral("Sync position report failed: ") +
                     logging::describe(std::current_exception()));
    }
    m_busy = false;
    co_return sent;
}

}  // namespace velora::sync
