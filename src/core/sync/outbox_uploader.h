#pragma once

#include "core/sync/drain_report.h"
#include "core/sync/push_transport.h"
#include "core/utils/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velora::db {
class ConnectionPool;
class Connection;
}  // namespace velora::db

namespace velora::sync {

// One captured transaction as it will be sent: its outbox rows in seq order
// as {seq, table, op, pk, payload}.
struct OutboxTransaction {
    QString txnId;
    std::int64_t firstSeq = 0;
    nlohmann::ordered_json ops = nlohmann::ordered_json::array();
};

// Carries the outbox to the backend one whole transaction at a time, oldest
// first. A pass stops at the first transaction that must wait; what lasts is
// in the database only (outbox, sync_failures, sync_cursor.pushed_at and the
// device_state rows "upload_failures", "upload_failures_since",
// "upload_failures_code" and "sync_last_error"), so a pass may end anywhere
// without losing anything. The transactions a pass sent are acknowledged
// together in one write when it ends; a pass cut short before that sends them
// again next time, and the backend answers "already_applied". A pass that took
// transactions ends by bringing back the pulled rows held behind them
// (BundleApplier::bringBackHeld).
class OutboxUploader {
public:
    struct Options {
        std::optional<QString> terminalId;
        // The pharmacy named by the current access token, read at each pass.
        std::function<std::optional<QString>()> sessionPharmacyId;
        int maxAttempts = 12;
        // How old the first counted failure must be before a refusal that is
        // retryable by its code may quarantine.
        std::int64_t retryableHoldMs = 24LL * 60 * 60 * 1000;
    };

    OutboxUploader(std::shared_ptr<db::ConnectionPool> pool,
                   std::shared_ptr<PushTransport> transport, Clock& clock, Options options);

    QCoro::Task<DrainReport> drain();
    QCoro::Task<std::optional<OutboxTransaction>> head();

    const std::optional<QString>& terminalId() const { return m_options.terminalId; }

    // The quarantine row's payload text: {"txn_id", "first_seq", "ops"}.
    static QString quarantinePayload(const OutboxTransaction& txn);

private:
    struct Count {
        int count = 1;
        QString firstAt;
    };
    // Transactions of the running pass that the backend took and that are
    // still in the outbox until the pass acknowledges them together.
    struct Taken {
        QString txnId;
        std::int64_t firstSeq = 0;
        std::int64_t lastSeq = 0;
        nlohmann::ordered_json ops;
    };

    QCoro::Task<DrainReport> drainPass(std::vector<Taken>& taken);
    // The oldest waiting transaction after `afterSeq` that is not one of `skip`.
    QCoro::Task<std::optional<OutboxTransaction>> headAfter(std::int64_t afterSeq,
                                                            std::vector<QString> skip);
    // One write for every transaction in `taken`, which it empties.
    QCoro::Task<> ack(std::vector<Taken>& taken);
    QCoro::Task<> quarantine(OutboxTransaction txn, PushRejected rejection);
    QCoro::Task<Count> countFailure(QString txnId, QString code);
    QCoro::Task<> clearFailures(QString txnId);
    QCoro::Task<> recordError(QString text);
    QString nowText() const;

    std::shared_ptr<db::ConnectionPool> m_pool;
    std::shared_ptr<PushTransport> m_transport;
    Clock& m_clock;
    Options m_options;
};

}  // namespace velora::sync
