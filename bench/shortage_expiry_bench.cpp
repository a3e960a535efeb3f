// The shortage and expiry lists of a warehouse with 5,000 products, 15,000
// batches (one in fifty quarantined), a snapshot of each batch, 200,000
// movements over a year and 15,000 purchase lines, beside the bare on-hand
// statement on the same data, stepped on a connection of its own:
//   bare_on_hand     the warehouse-wide on-hand statement alone (every batch
//                    with its pieces): the baseline
//   watch_shortages  one run of ShortageRepository::watchShortages, from the
//                    query's start to its first list (stock per product, the
//                    floor, the last purchase and supplier, the mapping)
//   batches          ExpiryRepository::batches (stock per batch, barcodes,
//                    names, the horizon, the mapping)
//   watch_batches    one run of ExpiryRepository::watchBatches
// The figures that matter are the ratios to the baseline, all in one run, and
// the bound of 300 ms a run. The times are wall time and the CPU time of the
// whole process (the lists run on a reader thread); the heap keeps freed
// memory for reuse as the program does, so a run does not fault its
// megabytes of records in afresh.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/heap_reuse.h"
#include "data/inventory/expiry_repository.h"
#include "data/inventory/shortage_repository.h"
#include "data/inventory/stock_on_hand.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace velora;

namespace {

using velora::bench::run;

const char* const kShortageBenchData[] = {
    "INSERT INTO pharmacies (id, name, low_stock_floor_units, created_at, updated_at) "
    "VALUES ('ph', 'ص', 10, 'x', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, created_at, updated_at) "
    "VALUES ('w1', 'ph', 'المخزن', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
    "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
    "SELECT printf('s%02d', i), 'ph', 'مورد ' || i, 'x', 'x' FROM n",
    // A third with a reorder point of their own, the rest on the floor.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "reorder_point_units, default_price_iqd, created_at, updated_at) "
    "SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, "
    "CASE WHEN i % 3 = 0 THEN 150 ELSE 0 END, 1000, 'x', 'x' FROM n",
    "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
    "SELECT 'k' || id, 'ph', id, '629' || substr(id, 2), 'x' FROM products",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "supplier_id, unit_cost_iqd, is_quarantined, created_at, updated_at) "
    "SELECT printf('b%05d', i), 'ph', printf('p%04d', (i - 1) % 5000 + 1), 'L' || i, "
    "date('2026-01-01', (i % 700) || ' days'), '2025-01-01T08:00:00.000Z', "
    "printf('s%02d', i % 20 + 1), 500, i % 50 = 0, 'x', 'x' FROM n",
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 's' || id, 'ph', 'w1', id, product_id, "
    "'2025-07-01T03:00:00.000Z', 20 + rowid % 40, 'x' FROM batches",
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || i, 'ph', 'w1', printf('b%05d', i % 15000 + 1), "
    "printf('p%04d', (i % 15000) % 5000 + 1), CASE WHEN i % 9 = 0 THEN 'purchase_in' "
    "ELSE 'sale_out' END, CASE WHEN i % 9 = 0 THEN 12 ELSE -1 END, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2025-01-01', (i * 365 / 200000) || ' days', "
    "(i % 24) || ' hours'), '2025-01-01', 'x' FROM k",
    // 3,000 delivered purchases of five lines each.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, occurred_at, business_date, created_at, created_by, updated_at, "
    "device_created_at) SELECT printf('i%04d', i), 'ph', 'purchase', 'PUR-' || i, 'posted', "
    "'w1', 'sh', 't1', printf('s%02d', i % 20 + 1), "
    "strftime('%Y-%m-%dT10:00:00.000Z', '2025-01-01', (i * 365 / 3000) || ' days'), "
    "'2025-01-01', 'x', 'u1', 'x', 'x' FROM n",
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT 'l' || b.id, 'ph', printf('i%04d', (b.rowid - 1) / 5 + 1), (b.rowid - 1) % 5 + 1, "
    "b.product_id, b.id, b.batch_number, b.expiry_date, 'x', 60, 0, 400 + b.rowid % 90, 0, 'x' "
    "FROM batches b",
};

constexpr const char* kBareOnHandSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE " SELECT batch_id, product_id, qty FROM on_hand";

struct ShortageBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<ShortageRepository> shortages;
    std::unique_ptr<ExpiryRepository> expiry;

    ShortageBenchData() {
        const QString path = dir.filePath(QStringLiteral("shortage.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kShortageBenchData)
                c.exec(sql);
            c.exec("ANALYZE");
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        shortages = std::make_unique<ShortageRepository>(pool);
        expiry = std::make_unique<ExpiryRepository>(pool, Clock::system());
        // The reader opens (and derives its key) outside the timed runs; the
        // lists are not trivially short.
        if (run(shortages->shortages(QStringLiteral("w1"))).size() < 1000 ||
            run(expiry->batches(QStringLiteral("w1"))).size() < 10000)
            qFatal("the benchmark's lists are shorter than meant");
    }

    int bareRows() {
        db::Statement s = bare->prepare(kBareOnHandSql);
        s.bindAll({QStringLiteral("w1")});
        int rows = 0;
        while (s.step())
            rows += s.columnInt(2) != 0;
        return rows;
    }
};

ShortageBenchData& shortageBenchData() {
    static ShortageBenchData d;
    return d;
}

// The first list of a live query, waited for on the event loop.
template <class Live>
qsizetype firstList(const std::shared_ptr<Live>& live) {
    if (!live->latest()) {
        QEventLoop loop;
        const int token = live->listen([&loop](const auto&) { loop.quit(); },
                                       [&loop](std::exception_ptr) { loop.quit(); });
        loop.exec();
        live->unlisten(token);
    }
    if (!live->latest())
        qFatal("the live list failed");
    return live->latest()->size();
}

void BM_BareOnHand(benchmark::State& state) {
    auto& d = shortageBenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.bareRows());
    state.SetLabel("bare warehouse on-hand statement (baseline)");
}
BENCHMARK(BM_BareOnHand)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchShortages(benchmark::State& state) {
    auto& d = shortageBenchData();
    for (auto _ : state) {
        const auto live = d.shortages->watchShortages(QStringLiteral("w1"));
        state.counters["rows"] = static_cast<double>(firstList(live));
    }
    state.SetLabel("ShortageRepository::watchShortages, one run");
}
BENCHMARK(BM_WatchShortages)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Batches(benchmark::State& state) {
    auto& d = shortageBenchData();
    for (auto _ : state) {
        const auto rows = run(d.expiry->batches(QStringLiteral("w1")));
        state.counters["rows"] = static_cast<double>(rows.size());
    }
    state.SetLabel("ExpiryRepository::batches");
}
BENCHMARK(BM_Batches)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchBatches(benchmark::State& state) {
    auto& d = shortageBenchData();
    for (auto _ : state) {
        const auto live = d.expiry->watchBatches(QStringLiteral("w1"));
        state.counters["rows"] = static_cast<double>(firstList(live));
    }
    state.SetLabel("ExpiryRepository::watchBatches, one run");
}
BENCHMARK(BM_WatchBatches)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As the program does at start-up.
    keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    shortageBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
