// The profits document at full detail over a month of a busy pharmacy: 5,000
// products, 20,000 posted sales and customer returns of ten lines each
// (200,000 sold lines), beside the bare aggregate it reads, the same
// statement stepped on a connection of its own with every column read. The
// figure that matters is the ratio, both in one run.
#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/reports/report_export_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

using namespace velora;
using bench::run;

const char* const kProfitBenchData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, "
    "CASE i % 3 WHEN 0 THEN 'tablet' WHEN 1 THEN 'bottle' ELSE 'capsule' END, "
    "CASE WHEN i % 3 = 1 THEN 1 ELSE 30 END, CASE WHEN i % 3 = 1 THEN 1 ELSE 10 END, 'x', 'x' "
    "FROM n",
    // One return in twenty, over the 31 days of March; a month earlier as
    // well, which the window leaves out.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, total_iqd, occurred_at, business_date, created_at, created_by, updated_at, "
    "device_created_at) SELECT printf('i%05d', i), 'ph', "
    "CASE WHEN i % 20 = 0 THEN 'sale_return' ELSE 'sale' END, printf('INV-%05d', i), 'posted', "
    "'w1', 's1', 't1', 0, '2025-03-15T10:00:00.000Z', "
    "CASE WHEN i > 20000 THEN date('2025-02-01', (i % 28) || ' days') "
    "ELSE date('2025-03-01', (i % 31) || ' days') END, 'x', 'u1', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 240000) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT 'l' || i, 'ph', printf('i%05d', (i - 1) / 10 + 1), (i - 1) % 10 + 1, "
    "printf('p%04d', (i * 7919) % 5000 + 1), 'b', 'L', '2027-01-01', 'دواء', i % 25 + 1, 250, "
    "150 + i % 90, 250 * (i % 25 + 1), 'x' FROM n",
};

// Members are destroyed in reverse order, so the repository, the bare connection and this pool
// handle go before the directory removes the database file.
struct ProfitBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    // Optional because it can only be opened in the constructor's body, once the file has its
    // schema and rows.
    std::optional<db::Connection> bare;
    std::unique_ptr<ReportExportRepository> repository;

    ProfitBenchData() {
        const QString path = dir.filePath(QStringLiteral("profits.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kProfitBenchData)
                c.exec(sql);
            // Runs after the inserts so the planner's statistics describe the full tables; the
            // bare connection opens later and loads them with the schema.
            c.exec("ANALYZE");
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        repository = std::make_unique<ReportExportRepository>(pool, Clock::system());
        const ReportDoc doc = profits();
        // Checked before anything is timed: both sides must yield the same number of rows, or the
        // process aborts. Only the counts are compared, not the amounts.
        if (doc.rows.size() != bareRows())
            qFatal("the profits document and the bare aggregate differ");
    }

    // The month ending 2025-03-31 has to stay the same span as the two dates bound in bareRows, or
    // the ratio would compare different work.
    ReportDoc profits() {
        return run(repository->profits(QStringLiteral("2025-03-31"), ReportDetail::full,
                                       ReportRange::month));
    }

    // Prepares the repository's own SQL text on every call, so each timed pass includes the
    // preparation as well as the stepping.
    qsizetype bareRows() {
        db::Statement s = bare->prepare(ReportExportRepository::kProfitsSql);
        s.bindAll({QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")});
        qsizetype rows = 0;
        std::int64_t sum = 0;
        while (s.step()) {
            // Each value is read and kept from the optimizer, so the baseline pays for fetching
            // columns too. The reads follow the column order of kProfitsSql: text, nullable text,
            // text, then four integers (3 to 6).
            benchmark::DoNotOptimize(s.columnText(0));
            benchmark::DoNotOptimize(s.columnTextOrNull(1));
            benchmark::DoNotOptimize(s.columnText(2));
            for (int k = 3; k < 7; ++k)
                sum += s.columnInt(k);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        return rows;
    }
};

// Built on the first call and shared by both benchmarks, so they read the same database.
ProfitBenchData& profitBenchData() {
    static ProfitBenchData d;
    return d;
}

void BM_BareProfitAggregate(benchmark::State& state) {
    auto& d = profitBenchData();
    for (auto _ : state)
        state.counters["rows"] = static_cast<double>(d.bareRows());
    state.SetLabel("bare aggregate, stepped (baseline)");
}
// Wall time on both benchmarks keeps the ratio like for like; work done on another thread would be
// missing from the main thread's CPU time.
BENCHMARK(BM_BareProfitAggregate)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProfitsFullDetail(benchmark::State& state) {
    auto& d = profitBenchData();
    // The document is a temporary, so building it and freeing it both fall inside the timing.
    for (auto _ : state)
        state.counters["rows"] = static_cast<double>(d.profits().rows.size());
    state.SetLabel("ReportExportRepository::profits, full detail");
}
BENCHMARK(BM_ProfitsFullDetail)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the data up front, so a failed seed or row check stops the run before any figure is
    // printed.
    profitBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
