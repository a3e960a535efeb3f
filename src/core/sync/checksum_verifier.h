#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "core/sync/pull_report.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velora::backend {
class BackendClient;
}
namespace velora::db {
class ConnectionPool;
class Connection;
}  // namespace velora::db

namespace velora::sync {

// Sums of sync_seq: a table of 64-bit sequence numbers can pass the 64-bit
// range, so sums are held in 128 bits; the backend sends them as decimal text.
__extension__ typedef __int128 SeqSum;

QString seqSumText(SeqSum sum);
// Decimal digits with an optional leading minus; none when it is anything
// else or does not fit in 128 bits.
std::optional<SeqSum> seqSumFrom(const std::string& text);

enum class DivergenceVerdict { match, diverged, deferred, unreachable };

QString divergenceVerdictName(DivergenceVerdict verdict);

// One table whose count or sequence sum differs from the backend's.
struct TableDelta {
    QString table;
    std::int64_t localN = 0;
    std::int64_t serverN = 0;
    SeqSum localSeqSum = 0;
    SeqSum serverSeqSum = 0;

    // "invoices: local 3/120 vs server 4/170"
    QString toString() const;
    bool operator==(const TableDelta&) const = default;
};

// The outcome of comparing this device's per-table totals with the backend.
struct DivergenceReport {
    DivergenceVerdict verdict = DivergenceVerdict::deferred;
    QDateTime checkedAt;
    // The differing tables in the backend's order; empty unless diverged.
    std::vector<TableDelta> deltas;
    // Tables compared; 0 unless match or diverged.
    int tablesCompared = 0;
    // Why the comparison was deferred or failed.
    std::optional<QString> reason;
    // A stored divergence handed back because the latest attempt could not
    // compare; never stored.
    bool stale = false;

    // "DivergenceReport(diverged, stale, compared: 39, deltas: [...], reason)"
    QString toString() const;
    // The device_state "sync_divergence" form, and back (none for a value
    // that is not a report).
    nlohmann::ordered_json toJson() const;
    static std::optional<DivergenceReport> fromJson(const nlohmann::ordered_json& value);
    bool operator==(const DivergenceReport&) const = default;
};

// "fn_sync_checksum" as the verifier sees it.
class ChecksumSource {
public:
    virtual ~ChecksumSource() = default;
    virtual bool hasSession() const = 0;
    // The decoded answer; failures as PullFailure, as the pull transport gives them.
    virtual QCoro::Task<nlohmann::ordered_json> checksum() = 0;
};

class SupabaseChecksumSource : public ChecksumSource {
public:
    explicit SupabaseChecksumSource(backend::BackendClient* client);
    bool hasSession() const override;
    QCoro::Task<nlohmann::ordered_json> checksum() override;

private:
    backend::BackendClient& client() const;
    QPointer<backend::BackendClient> m_client;
};

// Per-table totals of the synchronised tables, as compared with the backend.
struct LocalTotals {
    struct Total {
        std::int64_t n = 0;
        SeqSum seqSum = 0;
        bool operator==(const Total&) const = default;
    };
    std::map<QString, Total> totals;
    // Rows still without a sync_seq (held transactions' own rows left out).
    std::int64_t unsyncedRows = 0;
    std::int64_t pendingTransactions = 0;
    bool pulledOnce = false;

    // Inside a read. Rows of open or discarded held transactions that never
    // reached the backend (no sync_seq) are left out of their table: the
    // backend does not have them, and they would defer every check.
    static LocalTotals read(db::Connection& c);
};

// Tells whether this device's copy of the synchronised tables still equals
// the backend's: per table, the row count and the sum of sync_seq. It
// compares only when that is fair (a session, a first complete pull, nothing
// queued, every row back from the backend), otherwise defers; a mismatch is
// looked at again after one pull. The verdict is kept in device_state
// "sync_divergence"; a stored divergence survives checks that cannot
// compare (they hand it back, stale) and goes only with a match or a rebuild.
//
// Expected failures (the backend, the network, a malformed answer) become
// `unreachable`; database errors reach the caller.
class ChecksumVerifier {
public:
    using PullFn = std::function<QCoro::Task<PullReport>()>;

    ChecksumVerifier(std::shared_ptr<db::ConnectionPool> pool,
                     std::shared_ptr<ChecksumSource> source, Clock& clock, PullFn pull);
    virtual ~ChecksumVerifier() = default;

    virtual QCoro::Task<DivergenceReport> verify();
    QCoro::Task<std::optional<DivergenceReport>> storedReport();
    // Inside the caller's write transaction (the rebuild).
    static void clear(db::Connection& c);

    // One comparison, stored nowhere.
    QCoro::Task<DivergenceReport> compareOnce();
    // The answer of fn_sync_checksum as totals in its table order; PullFailure
    // "CHECKSUM_SHAPE" for anything else.
    static std::vector<std::pair<QString, LocalTotals::Total>> parse(
        const nlohmann::ordered_json& answer);

protected:
    // For stand-ins that answer verify() themselves.
    ChecksumVerifier() = default;

private:
    QCoro::Task<> store(DivergenceReport report);

    std::shared_ptr<db::ConnectionPool> m_pool;
    std::shared_ptr<ChecksumSource> m_source;
    Clock* m_clock = nullptr;
    PullFn m_pull;
};

}  // namespace velora::sync

namespace velora {
// This device's verifier.
extern const Provider<std::shared_ptr<sync::ChecksumVerifier>> checksumVerifierProvider;
// The stored verdict (device_state "sync_divergence"), live; none when none is
// stored or it cannot be read.
extern const StreamProvider<std::optional<sync::DivergenceReport>> divergenceProvider;
}  // namespace velora
