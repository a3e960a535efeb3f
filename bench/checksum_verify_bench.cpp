// The checksum verification over a year of a busy pharmacy (300,000 invoices,
// a million invoice items, a million stock movements and a million cash
// ledger rows, all back from the backend, with a few held transactions), next
// to the bare statements it rests on: one count and sum of sync_seq per
// synchronised table on a reader of the same pool. Verify adds the held rows'
// exclusion, the outbox and cursor reads, the backend's answer (a stub
// answering the same totals) and storing the verdict. Goals: under 1 s, and
// within 1.5 times the bare statements.
//
// The data is generated once per run, by SQL, in one transaction on a bare
// connection (capture off, as an apply has it).

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/synced_transaction.h"
#include "core/sync/bundle_applier.h"
#include "core/sync/checksum_verifier.h"
#include "core/utils/clock.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace velora;
using namespace velora::db;
using json = nlohmann::ordered_json;

const char* const kVerifyPharmacy = "0190a000-0000-7000-8000-00000000000a";

template <class T>
QCoro::Task<> verifyBenchInto(QCoro::Task<T> task, std::optional<T>& out,
                              std::exception_ptr& error) {
    try {
        out = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

template <class T>
T verifyBenchResult(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(verifyBenchInto(std::move(task), out, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

QCoro::Task<bool> verifyBenchOpen(PoolOptions options, std::shared_ptr<ConnectionPool>& out) {
    out = co_await ConnectionPool::open(std::move(options));
    co_return true;
}

// A value every NOT NULL column without a default accepts.
std::string verifyBenchFill(const ColumnDef& column) {
    const std::string& decl = column.declaration;
    if (const auto in = decl.find(" IN ('"); in != std::string::npos) {
        const auto end = decl.find('\'', in + 6);
        return "'" + decl.substr(in + 6, end - in - 6) + "'";
    }
    if (decl.rfind("INTEGER", 0) == 0 || decl.rfind("REAL", 0) == 0) {
        return "1";
    }
    if (column.name.size() > 3 && column.name.ends_with("_at")) {
        return "'2026-03-01T10:00:00.000Z'";
    }
    return column.name.ends_with("date") ? "'2026-03-01'" : "'x'";
}

// `rows` rows of `table`, sync_seq from `firstSeq` on.
std::string verifyBenchInsert(const std::string& table, std::int64_t rows, std::int64_t firstSeq) {
    const TableDef* spec = findSyncedTable(table);
    std::string columns = "id";
    std::string values = "printf('" + table + "-%09d', v)";
    for (const ColumnDef& column : spec->columns) {
        const std::string& decl = column.declaration;
        if (column.name == "id") {
            continue;
        }
        std::string value;
        if (column.name == "pharmacy_id") {
            value = std::string("'") + kVerifyPharmacy + "'";
        } else if (column.name == "sync_seq") {
            value = std::to_string(firstSeq) + " + v";
        } else if (column.name == "sync_xid") {
            value = "'900'";
        } else if (decl.find("NOT NULL") != std::string::npos &&
                   decl.find("DEFAULT") == std::string::npos) {
            value = verifyBenchFill(column);
        } else {
            continue;
        }
        columns += ", " + column.name;
        values += ", " + value;
    }
    return "WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < " +
           std::to_string(rows) + ") INSERT INTO " + table + " (" + columns + ") SELECT " + values +
           " FROM s";
}

// Answers the totals the backend would: what the local tables hold.
class VerifyBenchSource : public sync::ChecksumSource {
public:
    json answer;
    bool hasSession() const override { return true; }
    QCoro::Task<json> checksum() override {
        json copy = answer;
        co_return copy;
    }
};

struct VerifyBenchDb {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionPool> pool;
    std::shared_ptr<VerifyBenchSource> source = std::make_shared<VerifyBenchSource>();
    TestClock clock;
    std::unique_ptr<sync::ChecksumVerifier> verifier;

    VerifyBenchDb() {
        // Generated on a bare connection first: no change hooks, no capture.
        {
            Connection c = Connection::open(
                OpenOptions{dir.filePath("bench.db"), QStringLiteral("bench-key"), true, false});
            runMigrations(c);
            c.exec("BEGIN IMMEDIATE");
            c.exec("UPDATE sync_context SET mode = 'apply', txn_id = NULL WHERE id = 1");
            std::int64_t seq = 0;
            for (const auto& [table, rows] :
                 {std::pair{"invoices", 300000}, std::pair{"invoice_items", 1000000},
                  std::pair{"stock_movements", 1000000}, std::pair{"cash_ledger", 1000000},
                  std::pair{"products", 4000}, std::pair{"batches", 12000}}) {
                c.exec(verifyBenchInsert(table, rows, seq));
                seq += rows;
            }
            // Three held sales whose rows never reached the backend.
            for (int i = 0; i < 3; ++i) {
                const std::string id = "held-" + std::to_string(i);
                c.exec("UPDATE invoices SET sync_seq = NULL WHERE id = printf('invoices-%09d', " +
                       std::to_string(i + 1) + ")");
                c.exec("INSERT INTO sync_failures (id, payload, created_at) VALUES ('" + id +
                       "', json_object('txn_id', '" + id +
                       "', 'ops', json_array(json_object('table', 'invoices', 'op', 'insert', "
                       "'pk', printf('invoices-%09d', " +
                       std::to_string(i + 1) + ")))), '2026-03-01T10:00:00.000Z')");
            }
            c.exec("UPDATE sync_cursor SET pulled_at = '2026-03-01T10:00:00.000Z' WHERE id = 1");
            c.exec("UPDATE sync_context SET mode = 'local' WHERE id = 1");
            c.exec("COMMIT");
        }
        PoolOptions options{dir.filePath("bench.db"), QStringLiteral("bench-key"), 1};
        verifyBenchResult(verifyBenchOpen(std::move(options), pool));
        const auto totals =
            verifyBenchResult(pool->read([](Connection& c) { return sync::LocalTotals::read(c); }));
        json tables = json::object();
        for (const auto& [table, total] : totals.totals) {
            tables[table.toStdString()] = {
                {"n", total.n}, {"seq_sum", sync::seqSumText(total.seqSum).toStdString()}};
        }
        source->answer = {{"tables", tables}};
        verifier = std::make_unique<sync::ChecksumVerifier>(
            pool, source, clock,
            []() -> QCoro::Task<sync::PullReport> { co_return sync::PullReport{}; });
    }
    ~VerifyBenchDb() { QCoro::waitFor(pool->close()); }
};

// Made on first use and closed before the application goes: a pool closed
// from a static destructor would wait for an event loop that no longer runs.
std::unique_ptr<VerifyBenchDb> verifyBenchRig;

VerifyBenchDb& verifyBenchDb() {
    if (!verifyBenchRig)
        verifyBenchRig = std::make_unique<VerifyBenchDb>();
    return *verifyBenchRig;
}

std::string verifyBenchBareSql() {
    std::string sql;
    for (const QString& name : sync::BundleApplier::allowedTables()) {
        const std::string table = name.toStdString();
        sql += sql.empty() ? "" : " UNION ALL ";
        sql += "SELECT '" + table + "' AS t, count(*) AS n, coalesce(sum(sync_seq), 0) AS s FROM " +
               table;
    }
    return sql;
}

void BM_BareCountAndSum(benchmark::State& state) {
    auto& db = verifyBenchDb();
    const std::string sql = verifyBenchBareSql();
    for (auto _ : state) {
        const auto n = verifyBenchResult(db.pool->read([sql](Connection& c) {
            auto s = c.prepare(sql);
            std::int64_t rows = 0;
            while (s.step()) {
                rows += s.columnInt(1);
            }
            return rows;
        }));
        benchmark::DoNotOptimize(n);
    }
}

void BM_Verify(benchmark::State& state) {
    auto& db = verifyBenchDb();
    for (auto _ : state) {
        const auto report = verifyBenchResult(db.verifier->verify());
        if (report.verdict != sync::DivergenceVerdict::match) {
            state.SkipWithError(report.toString().toStdString().c_str());
            return;
        }
    }
}

// Side by side, the goal next to its baseline.
BENCHMARK(BM_BareCountAndSum)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_BareCountAndSum)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    verifyBenchRig.reset();
    return 0;
}
