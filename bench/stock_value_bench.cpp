// The stock value of a warehouse and the stock movement report over a
// pharmacy of 5,000 products with 20,000 batches (two snapshots of each in the
// warehouse), 300,000 movements over nine months (a tenth of them in a second
// warehouse), 100,000 sold lines and 20,000 bought lines:
//   bare_positions   the positions statement stepped on a connection of its
//                    own, every column read (the baseline)
//   positions        StockValueRepository::positions through the pool's
//                    reader, rows mapped to positions with their day counts
//   bare_movement    the stock movement statement of a month, stepped bare
//   stock_movement   ReportExportRepository::stockMovement at full detail
// The figures that matter are the ratios, all in one run.
#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/reports/report_export_repository.h"
#include "data/reports/stock_value_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace {

using namespace velora;
using bench::run;

// Run in array order: the two snapshot inserts select from batches, so they must follow the
// statement that fills it. Ids are computed from the row number so that tables agree without
// lookups. Movement 25000, for example, takes batch 25000 % 20000 + 1 = 5001 and product 5000 %
// 5000 + 1 = 1, the same product the batches statement gives batch 5001, (5001 - 1) % 5000 + 1.
// Change one of these formulas and the other must follow. Dates are fixed, not relative to today,
// so every run reads the same rows.
const char* const kStockValueBenchData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
    "VALUES ('s1', 'ph', 'مذخر', 'x', 'x'), ('s2', 'ph', 'شركة', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "default_price_iqd, created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, "
    "'tablet', 30, 10, 1000 + i % 50 * 250, 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, unit_price_iqd, is_quarantined, created_at, updated_at) "
    "SELECT printf('b%05d', i), 'ph', printf('p%04d', (i - 1) % 5000 + 1), 'L' || i, "
    "date('2026-01-01', (i % 900) || ' days'), "
    "strftime('%Y-%m-%dT08:00:00.000Z', '2025-06-01', (i % 200) || ' days'), 60 + i % 40, "
    "CASE WHEN i % 3 = 0 THEN 1200 END, i % 200 = 0, 'x', 'x' FROM n",
    // Two snapshots of every batch in the warehouse; the newer counts.
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 'a' || id, 'ph', 'w1', id, product_id, "
    "'2025-10-01T03:00:00.000Z', 400, 'x' FROM batches",
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 'z' || id, 'ph', 'w1', id, product_id, "
    "'2025-12-01T03:00:00.000Z', 300, 'x' FROM batches",
    // 300,000 movements from June to March, a tenth in a second warehouse.
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || i, 'ph', CASE WHEN i % 10 = 0 THEN 'w2' ELSE 'w1' END, "
    "printf('b%05d', i % 20000 + 1), printf('p%04d', (i % 20000) % 5000 + 1), "
    "CASE WHEN i % 7 = 0 THEN 'purchase_in' WHEN i % 31 = 0 THEN 'adjustment_out' "
    "WHEN i % 53 = 0 THEN 'sale_return_in' ELSE 'sale_out' END, "
    "CASE WHEN i % 7 = 0 THEN 30 WHEN i % 53 = 0 THEN 1 ELSE -1 - i % 3 END, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2025-06-01', (i * 281 / 300000) || ' days', "
    "(i % 24) || ' hours'), date('2025-06-01', (i * 281 / 300000) || ' days'), 'x' FROM k",
    // 10,000 sales of ten lines over the last 120 days, one return in twenty;
    // 2,000 purchases of ten lines.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, occurred_at, business_date, created_at, created_by, updated_at, "
    "device_created_at) SELECT printf('i%05d', i), 'ph', "
    "CASE WHEN i > 10000 THEN 'purchase' WHEN i % 20 = 0 THEN 'sale_return' ELSE 'sale' END, "
    "printf('D-%05d', i), 'posted', 'w1', 's', 't', CASE WHEN i > 10000 THEN "
    "CASE WHEN i % 2 = 0 THEN 's1' ELSE 's2' END END, "
    "strftime('%Y-%m-%dT10:00:00.000Z', '2025-11-10', (i % 120) || ' days'), "
    "date('2025-11-10', (i % 120) || ' days'), 'x', 'u', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT 'l' || i, 'ph', printf('i%05d', (i - 1) / 10 + 1), (i - 1) % 10 + 1, "
    "printf('p%04d', (i * 7919) % 5000 + 1), 'b', 'L', '2027-01-01', 'دواء', i % 12 + 1, 120, "
    "70, 120 * (i % 12 + 1), 'x' FROM n",
};

// Members are destroyed in reverse order, so the repositories go before the clock and pool they
// were built with, and the directory holding the database file goes last. Keep that order when
// adding a member.
struct StockValueBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    // Optional because it can only be opened once the constructor has created and filled the file.
    std::optional<db::Connection> bare;
    TestClock clock;
    std::unique_ptr<StockValueRepository> stock;
    std::unique_ptr<ReportExportRepository> reports;

    // The steps depend on each other: the schema, then the rows, then the second connection and
    // the repositories, and last a check that both sides of each comparison return the same number
    // of rows.
    StockValueBenchData() {
        // The day after the newest seeded rows: the last movement falls 300000 * 281 / 300000 =
        // 281 days after 2025-06-01, on 2026-03-09, and the last invoices 119 days after
        // 2025-11-10, on the same day. The dates bound to the bare statements go with this one:
        // 2025-12-10 is 90 days earlier and 2026-03-01 starts its month. Move them together.
        clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc()));
        const QString path = dir.filePath(QStringLiteral("stock-value.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kStockValueBenchData)
                c.exec(sql);
            // After the inserts, so that SQLite's planner chooses its indexes from the real row
            // counts; on empty tables it would have nothing to measure.
            c.exec("ANALYZE");
        }));
        // Opens the same file with the same key as the pool, after the seeding has committed, so
        // it sees all the rows and the planner statistics.
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        stock = std::make_unique<StockValueRepository>(pool, clock);
        reports = std::make_unique<ReportExportRepository>(pool, clock);
        // Compares row counts only, not contents. It catches a bare statement bound to other
        // arguments than the repository uses, which would make the ratio meaningless, and it also
        // runs each query once before anything is timed.
        if (positions().size() != bareRows(StockValueRepository::kPositionsSql,
                                           {QStringLiteral("w1"), QStringLiteral("2025-12-10")}))
            qFatal("the positions and their bare statement differ");
        // Holds only while the report has exactly one row per row of the statement; a total or
        // heading added to rows would stop the program here.
        if (stockMovement().rows.size() !=
            bareRows(ReportExportRepository::kStockMovementSql,
                     {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-10")}))
            qFatal("the stock movement report and its bare statement differ");
    }

    QList<StockPosition> positions() { return run(stock->positions(QStringLiteral("w1"))); }
    ReportDoc stockMovement() {
        // Only the last day is passed; the range reaches back from it to the first of the month,
        // which is why the bare statement binds 2026-03-01 and 2026-03-10.
        return run(reports->stockMovement(QStringLiteral("2026-03-10"), ReportDetail::full,
                                          ReportRange::month));
    }

    // Steps the statement and reads every column of every row.
    qsizetype bareRows(const char* sql, const db::SqlArgs& args) {
        // Prepared anew on each call, so the baseline includes compiling the SQL as well as
        // stepping it.
        db::Statement s = bare->prepare(sql);
        s.bindAll(args);
        qsizetype rows = 0;
        std::int64_t sum = 0;
        while (s.step()) {
            for (int k = 0; k < s.columnCount(); ++k) {
                const db::SqlValue v = s.columnValue(k);
                // Null for text, real and NULL values, which are still read but left out of the
                // sum.
                if (const auto* i = std::get_if<std::int64_t>(&v))
                    sum += *i;
                // Keeps the compiler from dropping the read of a column whose value is otherwise
                // unused.
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        return rows;
    }
};

StockValueBenchData& stockValueBenchData() {
    // Built on the first call and shared by all four benchmarks. Google Benchmark may call a
    // benchmark function several times while it settles the iteration count, and the seeding must
    // not be repeated.
    static StockValueBenchData d;
    return d;
}

void BM_BarePositions(benchmark::State& state) {
    auto& d = stockValueBenchData();
    for (auto _ : state) {
        // Assigned, not added, so the counter ends as the rows of one pass whatever the number of
        // iterations. It should match the count shown by BM_Positions.
        state.counters["rows"] =
            static_cast<double>(d.bareRows(StockValueRepository::kPositionsSql,
                                           {QStringLiteral("w1"), QStringLiteral("2025-12-10")}));
    }
    state.SetLabel("bare positions statement (baseline)");
}
// Wall time, because the repository's queries run on the pool's threads and the main thread's CPU
// time would miss them. The baselines use it too, so that the ratios compare like with like.
BENCHMARK(BM_BarePositions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Positions(benchmark::State& state) {
    auto& d = stockValueBenchData();
    // Each pass also pays for handing the query to the pool, waiting for the answer and freeing
    // the mapped list.
    for (auto _ : state)
        state.counters["rows"] = static_cast<double>(d.positions().size());
    state.SetLabel("StockValueRepository::positions");
}
BENCHMARK(BM_Positions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareStockMovement(benchmark::State& state) {
    auto& d = stockValueBenchData();
    for (auto _ : state) {
        // The same statement and dates as the constructor's check, so both movement benchmarks
        // cover the same rows.
        state.counters["rows"] = static_cast<double>(
            d.bareRows(ReportExportRepository::kStockMovementSql,
                       {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-10")}));
    }
    state.SetLabel("bare stock movement statement (baseline)");
}
BENCHMARK(BM_BareStockMovement)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StockMovement(benchmark::State& state) {
    auto& d = stockValueBenchData();
    // Builds the whole report document each time, though only its row count is kept.
    for (auto _ : state)
        state.counters["rows"] = static_cast<double>(d.stockMovement().rows.size());
    state.SetLabel("ReportExportRepository::stockMovement, full detail");
}
BENCHMARK(BM_StockMovement)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes before the data, so that Qt's application object exists when the pool is opened and
    // its tasks are waited for.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds and checks the data up front, so a mismatch ends the program before any figure is
    // printed.
    stockValueBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
