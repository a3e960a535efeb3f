// The movement ledger and the warehouse summaries over one encrypted file of
// 200,000 movements in five warehouses (4,000 batches of 2,000 products, a
// snapshot of every pair at the start of each month), one product holding
// 20,000 of them, each with its own posted invoice (every tenth a purchase,
// its supplier paper in parts):
//   bare_ledger      MovementRepository::ledgerSql() prepared once on a bare
//                    connection and stepped through every column: the
//                    baseline
//   watch_ledger     MovementRepository::watchLedger: a watched query made,
//                    run on the pool's reader and mapped, up to its listener
//   bare_summaries   WarehouseRepository::summariesSql() the same way
//   watch_summaries  WarehouseRepository::watchSummaries likewise
// A refresh of a live query prepares afresh and runs the whole statement, so
// a watch made anew costs what a refresh does. The watches report wall time
// and the CPU time of the whole process (the reader thread's work included);
// the bare statements run on the benchmark's own thread. Goal: each within
// 1.5× of its bare statement and under 200 ms.
#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/database/watched_query.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/inventory/movement_repository.h"
#include "data/inventory/warehouse_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace velora;

namespace {

const char* const kWarehouseBenchKey = "bench-key";

const char* const kWarehouseBenchData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'مدير المخزن', 'manager', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
    "INSERT INTO warehouses (id, pharmacy_id, name, kind, manager_id, capacity_units, is_cooled, "
    "is_active, created_at, updated_at) SELECT 'w' || i, 'ph', 'مخزن ' || i, "
    "CASE i WHEN 1 THEN 'main' WHEN 5 THEN 'cold' ELSE 'branch' END, 'u1', 500000, i = 5, 1, "
    "'x', 'x' FROM n",
    "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
    "VALUES ('s1', 'ph', 'مذخر', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "default_price_iqd, created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, "
    "'tablet', 30, 10, 1000 + i, 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3999) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, created_at, updated_at) SELECT printf('b%04d', i), 'ph', "
    "printf('p%04d', i % 2000), 'L' || i, date('2026-01-01', (i % 700) || ' days'), "
    "'2025-01-01T08:00:00.000Z', 500, i % 100 = 7, 'x', 'x' FROM n",
    // The ledger's product: its two batches in every warehouse, 20,000
    // movements, each with its invoice.
    "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 19999) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, customer_id, supplier_id, occurred_at, business_date, created_at, created_by, "
    "updated_at, device_created_at, customer_name_snapshot, supplier_doc_no, supplier_doc_part) "
    "SELECT 'i' || i, 'ph', CASE WHEN i % 10 = 0 THEN 'purchase' ELSE 'sale' END, "
    "printf('D-%06d', i), 'posted', 'w' || (i % 5 + 1), 'sh', 't1', NULL, "
    "CASE WHEN i % 10 = 0 THEN 's1' END, "
    "strftime('%Y-%m-%dT%H:%M:%S.000Z', '2025-01-01', (i * 30) || ' minutes'), '2025-01-01', "
    "'x', 'u1', 'x', 'x', CASE WHEN i % 10 <> 0 AND i % 3 = 0 THEN 'زبون ' || i END, "
    "CASE WHEN i % 10 = 0 THEN 'SUP-' || (i / 30) END, (i / 10) % 3 + 1 FROM k",
    "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 19999) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, doc_type, doc_id, occurred_at, business_date, created_at) "
    "SELECT printf('ma%06d', i), 'ph', 'w' || (i % 5 + 1), CASE WHEN i % 2 THEN 'b2000' "
    "ELSE 'b0000' END, 'p0000', CASE WHEN i % 10 = 0 THEN 'purchase_in' ELSE 'sale_out' END, "
    "CASE WHEN i % 10 = 0 THEN 40 ELSE -3 END, CASE WHEN i % 10 = 0 THEN 'purchase' ELSE 'sale' "
    "END, 'i' || i, strftime('%Y-%m-%dT%H:%M:%S.000Z', '2025-01-01', (i * 30) || ' minutes'), "
    "'2025-01-01', 'x' FROM k",
    // 180,000 more over the other batches and the year.
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 180000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT printf('mb%06d', i), 'ph', 'w' || ((i / 7) % 5 + 1), "
    "printf('b%04d', i % 3998 + 1 + (i % 3998 + 1 >= 2000)), "
    "printf('p%04d', (i % 3998 + 1 + (i % 3998 + 1 >= 2000)) % 2000), "
    "CASE WHEN i % 4 = 0 THEN 'purchase_in' ELSE 'sale_out' END, "
    "CASE WHEN i % 4 = 0 THEN 12 ELSE -1 - i % 3 END, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2025-01-01', (i * 365 / 180000) || ' days', "
    "(i % 24) || ' hours', (i % 60) || ' minutes'), '2025-01-01', 'x' FROM k",
    // A snapshot of every pair on the first of each month.
    "WITH RECURSIVE mo(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM mo WHERE n < 11) "
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 's' || t.warehouse_id || t.batch_id || '-' || mo.n, 'ph', "
    "t.warehouse_id, t.batch_id, b.product_id, "
    "strftime('%Y-%m-01T00:00:00.000Z', '2025-01-01', mo.n || ' months'), 300 - mo.n * 10, 'x' "
    "FROM stock_totals t JOIN batches b ON b.id = t.batch_id, mo",
};

struct WarehouseBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<MovementRepository> movements;
    std::unique_ptr<WarehouseRepository> warehouses;
    QString cutOff;

    WarehouseBenchData() {
        const QString path = dir.filePath(QStringLiteral("warehouses.db"));
        const QString key = QString::fromLatin1(kWarehouseBenchKey);
        pool = bench::run(db::ConnectionPool::open(db::PoolOptions{path, key, 2}));
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kWarehouseBenchData)
                c.exec(sql);
        }));
        bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bare.emplace(db::Connection::open(db::OpenOptions{path, key, false, true}));
        movements = std::make_unique<MovementRepository>(pool);
        warehouses = std::make_unique<WarehouseRepository>(pool, Clock::system());
        // The summaries' window as the repository takes it.
        cutOff = canonicalInstantText(QDateTime::currentDateTimeUtc().addSecs(-30 * 24 * 3600));
        if (bareRows(MovementRepository::ledgerSql(), ledgerArgs()) != 300)
            qFatal("the ledger does not list 300 rows");
        if (bareRows(WarehouseRepository::summariesSql(), {cutOff}) != 5)
            qFatal("the summaries do not list five warehouses");
    }

    static db::SqlArgs ledgerArgs() {
        return {QStringLiteral("p0000"), std::int64_t{ProductLedger::kRowLimit}};
    }

    // Steps the statement and reads every cell, as a mapper would.
    qsizetype bareRows(const char* sql, const db::SqlArgs& args) {
        db::Statement s = bare->prepare(sql);
        s.bindAll(args);
        qsizetype rows = 0;
        const int columns = s.columnCount();
        while (s.step()) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(s.columnValue(i));
            ++rows;
        }
        return rows;
    }
};

WarehouseBenchData& warehouseBenchData() {
    static WarehouseBenchData d;
    return d;
}

// Waits on the event loop for the query's first result.
template <class T>
T firstResult(const std::shared_ptr<db::WatchedQuery<T>>& query) {
    QEventLoop loop;
    std::optional<T> result;
    query->listen([&](const T& value) {
        result = value;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}

void BM_BareLedger(benchmark::State& state) {
    auto& d = warehouseBenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.bareRows(MovementRepository::ledgerSql(), d.ledgerArgs()));
    state.SetLabel("bare ledger statement (baseline)");
}
BENCHMARK(BM_BareLedger)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchLedger(benchmark::State& state) {
    auto& d = warehouseBenchData();
    for (auto _ : state) {
        const ProductLedger ledger = firstResult(d.movements->watchLedger(QStringLiteral("p0000")));
        state.counters["rows"] = static_cast<double>(ledger.rows.size());
        state.counters["total_rows"] = static_cast<double>(ledger.totalRows);
    }
    state.SetLabel("MovementRepository::watchLedger");
}
BENCHMARK(BM_WatchLedger)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_BareSummaries(benchmark::State& state) {
    auto& d = warehouseBenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.bareRows(WarehouseRepository::summariesSql(), {d.cutOff}));
    state.SetLabel("bare summaries statement (baseline)");
}
BENCHMARK(BM_BareSummaries)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchSummaries(benchmark::State& state) {
    auto& d = warehouseBenchData();
    for (auto _ : state) {
        const QList<WarehouseSummary> list = firstResult(d.warehouses->watchSummaries());
        state.counters["warehouses"] = static_cast<double>(list.size());
    }
    state.SetLabel("WarehouseRepository::watchSummaries");
}
BENCHMARK(BM_WatchSummaries)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    warehouseBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
