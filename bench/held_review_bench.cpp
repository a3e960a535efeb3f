// The review list of held transactions: 500 open held sales beside 5,000
// resolved ones (every row counts towards the attempts), with their people,
// products, sealed days and sessions, next to the bare statement it rests
// on: the same 500 rows selected and their payloads stepped on a reader of
// the same pool. The listing adds the payloads' parse, the attempts over all
// 5,500 rows, the related reads and the blockers. Goal: under 300 ms.
//
// The data is generated once per run, by SQL, in one transaction on a bare
// connection (capture off, as an apply has it).

#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/sync/quarantine_repository.h"
#include "core/utils/clock.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

using namespace velora;
using namespace velora::db;

QCoro::Task<bool> heldBenchOpen(PoolOptions options, std::shared_ptr<ConnectionPool>& out) {
    out = co_await ConnectionPool::open(std::move(options));
    co_return true;
}

// Held sales numbered from..to: items, invoice and cash line, refused for a
// mix of causes; `resolved` ones were reposted long ago.
std::string heldBenchRows(int from, int to, bool resolved) {
    const std::string v = "printf('%05d', v)";
    const std::string ops =
        "json_array("
        "json_object('seq', 1, 'table', 'invoice_items', 'op', 'insert', 'pk', 'it-' || " +
        v + ", 'payload', json_object('id', 'it-' || " + v + ", 'invoice_id', 'inv-' || " + v +
        ", 'product_id', printf('p-%04d', v % 2000), 'batch_id', printf('b-%04d', v % 3000))), "
        "json_object('seq', 2, 'table', 'invoices', 'op', 'insert', 'pk', 'inv-' || " +
        v + ", 'payload', json_object('id', 'inv-' || " + v +
        ", 'doc_no', 'INV-T1-' || printf('%06d', v), 'doc_type', 'sale', 'total_iqd', 1000 + v, "
        "'shift_id', printf('0190a000-0000-7000-8000-%012d', v % 40), 'business_date', "
        "printf('2026-03-%02d', 1 + v % 28), 'created_by', printf('u-%02d', v % 20))), "
        "json_object('seq', 3, 'table', 'cash_ledger', 'op', 'insert', 'pk', 'c-' || " +
        v + ", 'payload', json_object('id', 'c-' || " + v +
        ", 'shift_id', printf('0190a000-0000-7000-8000-%012d', v % 40), 'amount_iqd', 1000 + v)))";
    const std::string code =
        "CASE v % 4 WHEN 0 THEN '503' WHEN 1 THEN 'P0001' WHEN 2 THEN 'P0002' ELSE '23503' END";
    const std::string message =
        "CASE v % 4 WHEN 0 THEN 'upstream timed out' "
        "WHEN 1 THEN printf('shift 0190a000-0000-7000-8000-%012d is closed — cannot be posted "
        "into it', v % 40) "
        "WHEN 2 THEN printf('business date 2026-03-%02d is closed for pharmacy ph', 1 + v % 28) "
        "ELSE 'insert violates foreign key constraint \"invoice_items_batch_id_fkey\"' END";
    return "WITH RECURSIVE s(v) AS (SELECT " + std::to_string(from) +
           " UNION ALL SELECT v + 1 FROM s WHERE v < " + std::to_string(to) +
           ") INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, message, "
           "payload, created_at, reported, resolved_at, resolution) SELECT 'row-' || " +
           v + ", 'insert', 'invoice_items', 'it-' || " + v + ", " + code + ", " + message +
           ", json_object('txn_id', 'txn-' || " + v + ", 'first_seq', 1, 'ops', " + ops +
           "), printf('2026-03-01T10:%02d:%02d.000Z', (v / 60) % 60, v % 60), 1, " +
           (resolved ? "'2026-03-02T10:00:00.000Z', 'reposted'" : "NULL, NULL") + " FROM s";
}

struct HeldBenchDb {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionPool> pool;
    TestClock clock;
    std::unique_ptr<sync::QuarantineRepository> repo;

    HeldBenchDb() {
        {
            Connection c = Connection::open(
                OpenOptions{dir.filePath("bench.db"), QStringLiteral("bench-key"), true, false});
            runMigrations(c);
            c.exec("BEGIN IMMEDIATE");
            c.exec("UPDATE sync_context SET mode = 'apply', txn_id = NULL WHERE id = 1");
            // 5,000 resolved transactions and 500 open ones.
            c.exec(heldBenchRows(1, 5000, true));
            c.exec(heldBenchRows(5001, 5500, false));
            // Half of the open ones were refused once before.
            c.exec(
                "UPDATE sync_failures SET payload = json_set(payload, '$.txn_id', 'txn-' || "
                "printf('%05d', CAST(substr(id, 5) AS INTEGER) - 5000)) WHERE resolved_at IS NULL "
                "AND CAST(substr(id, 5) AS INTEGER) % 2 = 0");
            c.exec(
                "WITH RECURSIVE s(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM s WHERE v < 19) "
                "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
                "SELECT printf('u-%02d', v), 'ph', 'موظف ' || v, 'cashier', 'x', 'x' FROM s");
            c.exec(
                "WITH RECURSIVE s(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM s WHERE v < 1999) "
                "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
                "SELECT printf('p-%04d', v), 'ph', 'مادة ' || v, 'tablet', 'x', 'x' FROM s");
            c.exec(
                "WITH RECURSIVE s(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM s WHERE v < 39) "
                "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
                "opened_at, business_date, created_at, updated_at) SELECT "
                "printf('0190a000-0000-7000-8000-%012d', v), 'ph', 't1', printf('SHF-T1-%06d', v), "
                "'closed', 'u-00', 'x', '2026-03-01', 'x', 'x' FROM s");
            c.exec(
                "WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 14) "
                "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
                "created_at) SELECT 'dc-' || v, 'ph', printf('2026-03-%02d', v), 'x', 'u-00', 'x' "
                "FROM s");
            c.exec("UPDATE sync_context SET mode = 'local' WHERE id = 1");
            c.exec("COMMIT");
        }
        PoolOptions options{dir.filePath("bench.db"), QStringLiteral("bench-key"), 1};
        bench::run(heldBenchOpen(std::move(options), pool));
        repo = std::make_unique<sync::QuarantineRepository>(pool, clock);
    }
    ~HeldBenchDb() { bench::run(pool->close()); }
};

// Made on first use and closed before the application goes: a pool closed
// from a static destructor would wait for an event loop that no longer runs.
std::unique_ptr<HeldBenchDb> heldBenchRig;

HeldBenchDb& heldBenchDb() {
    if (!heldBenchRig)
        heldBenchRig = std::make_unique<HeldBenchDb>();
    return *heldBenchRig;
}

void BM_BareHeldRows(benchmark::State& state) {
    auto& db = heldBenchDb();
    for (auto _ : state) {
        const auto bytes = bench::run(db.pool->read([](Connection& c) {
            auto s = c.prepare(
                "SELECT id, op, target_table, target_id, sqlstate, message, payload, created_at, "
                "reported, refused_table, resolved_at, resolution FROM sync_failures WHERE "
                "resolved_at IS NULL OR resolution = 'discarded' ORDER BY resolved_at IS NOT "
                "NULL, created_at LIMIT 500");
            std::int64_t n = 0;
            while (s.step()) {
                n += s.columnText(6).size();
            }
            return n;
        }));
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_OpenForReview(benchmark::State& state) {
    auto& db = heldBenchDb();
    for (auto _ : state) {
        const auto list = bench::run(db.repo->openForReview());
        if (list.size() != 500) {
            state.SkipWithError("the listing did not hold 500 transactions");
            return;
        }
        benchmark::DoNotOptimize(list.data());
    }
}

// Side by side, the goal next to its baseline.
BENCHMARK(BM_BareHeldRows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OpenForReview)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareHeldRows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_OpenForReview)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    heldBenchRig.reset();
    return 0;
}
