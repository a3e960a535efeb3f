#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velora::backend {
class BackendClient;
}

namespace velora::sync {

struct SyncPosition {
    QString cursorXid;
    std::int64_t cursorSeq = 0;
};

// "fn_report_sync_position" over the backend client.
class SyncPositionSink {
public:
    virtual ~SyncPositionSink() = default;
    virtual bool hasSession() const = 0;
    virtual QCoro::Task<> report(QString terminalId, SyncPosition position, QString appVersion) = 0;
};

class SupabaseSyncPositionSink : public SyncPositionSink {
public:
    explicit SupabaseSyncPositionSink(backend::BackendClient* client);
    bool hasSession() const override;
    QCoro::Task<> report(QString terminalId, SyncPosition position, QString appVersion) override;

private:
    // The client the container was built with; a call still in flight after
    // it went finds it gone instead of reading freed memory.
    backend::BackendClient& client() const;
    QPointer<backend::BackendClient> m_client;
};

// Tells the backend how far this terminal has pulled, at most every 900 s,
// after synced pulls. Never fails: a failure is logged on "sync.position",
// and the next try waits the full interval.
class SyncPositionReporter {
public:
    using PositionReader = std::function<QCoro::Task<std::optional<SyncPosition>>()>;
    static constexpr std::int64_t kIntervalMs = 900000;

    SyncPositionReporter(std::shared_ptr<SyncPositionSink> sink, PositionReader position,
                         Clock& clock, std::optional<QString> terminalId, QString appVersion);

    QCoro::Task<bool> maybeReport();

private:
    std::shared_ptr<SyncPositionSink> m_sink;
    std::shared_ptr<PositionReader> m_position;
    Clock& m_clock;
    std::optional<QString> m_terminalId;
    QString m_appVersion;
    std::optional<std::int64_t> m_lastReportedMs;
    bool m_busy = false;
};

}  // namespace velora::sync
