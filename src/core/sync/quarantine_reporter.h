#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace velora::backend {
class BackendClient;
}
namespace velora::db {
class ConnectionPool;
}

namespace velora::sync {

// "fn_report_quarantine" and "fn_resolve_quarantine" as the reporter sees them.
class QuarantineSink {
public:
    virtual ~QuarantineSink() = default;
    virtual bool hasSession() const = 0;
    virtual QCoro::Task<nlohmann::ordered_json> report(QString id, QString message,
                                                       nlohmann::ordered_json payload,
                                                       std::optional<QString> sqlstate,
                                                       std::optional<QString> targetId,
                                                       QString targetTable,
                                                       std::optional<QString> terminalId) = 0;
    virtual QCoro::Task<nlohmann::ordered_json> resolve(QString id, QString resolution) = 0;
};

// Over the backend client; an answer that is not an object fails with
// "<function> returned <type>, expected an object", other errors pass unchanged.
class SupabaseQuarantineSink : public QuarantineSink {
public:
    explicit SupabaseQuarantineSink(backend::BackendClient* client);
    bool hasSession() const override;
    QCoro::Task<nlohmann::ordered_json> report(QString id, QString message,
                                               nlohmann::ordered_json payload,
                                               std::optional<QString> sqlstate,
                                               std::optional<QString> targetId, QString targetTable,
                                               std::optional<QString> terminalId) override;
    QCoro::Task<nlohmann::ordered_json> resolve(QString id, QString resolution) override;

private:
    backend::BackendClient& client() const;
    QPointer<backend::BackendClient> m_client;
};

// The result of one reporting run.
struct ReportRun {
    int reported = 0;
    int already = 0;
    int reconciled = 0;
    int skipped = 0;
    std::optional<QString> error;

    // "ReportRun(reported: 1, already: 0, reconciled: 0, skipped: 0, error: …)"
    QString toString() const;
    bool operator==(const ReportRun&) const = default;
};

// Makes held transactions (sync_failures) known to the backend, tells it of
// the ones discarded here, and takes over resolutions made elsewhere from
// the pulled sync_quarantine records. A row is reported once (reported = 1);
// a failed report leaves it at 0 and ends the batch, so it is tried again
// after the next drain. Discards the backend did not take are remembered for
// the life of this reporter and not sent again.
class QuarantineReporter {
public:
    static constexpr int kBatch = 50;

    QuarantineReporter(std::shared_ptr<db::ConnectionPool> pool,
                       std::shared_ptr<QuarantineSink> sink, std::optional<QString> terminalId);

    QCoro::Task<ReportRun> run();
    // Local open rows whose backend record is resolved take its resolution.
    QCoro::Task<int> reconcile();

private:
    QCoro::Task<int> reportDiscards();

    std::shared_ptr<db::ConnectionPool> m_pool;
    std::shared_ptr<QuarantineSink> m_sink;
    std::optional<QString> m_terminalId;
    std::shared_ptr<std::set<QString>> m_refusedDiscards;
};

}  // namespace velora::sync
