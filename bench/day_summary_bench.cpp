// The day summary of one sealed day in a year of a busy pharmacy: 300 sealed
// days of 1,000 sales (a return in twenty), one to three lines a sale, each
// line's stock movement, over 2,000 products in 4,000 batches, beside the
// same statements stepped bare on a connection of their own.
//   bare        the closure row, the hours, the top sold and returned, the
//               week's trend, and the shortages and the batches on hand, the
//               statements as the summary runs them, each stepped through
//               without mapping: the baseline
//   load        DaySummaryRepository::load through the pool's reader
// Before the runs, the stock lists on the stock totals are checked against
// the same lists with every movement of every batch summed.
// The figure that matters is the ratio, all in one run.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/inventory/expiry_repository.h"
#include "data/inventory/shortage_repository.h"
#include "data/shifts/day_closure_repository.h"
#include "data/shifts/day_summary_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>

using namespace velora;

namespace {

using velora::bench::run;

// The last of 300 days from 2025-03-01.
const QString kSummaryDay = QStringLiteral("2025-12-25");

const char* const kDaySummaryData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'المالك', 'owner', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, reorder_point_units, is_active, "
    "created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', i % 40, 1, "
    "'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "created_at, updated_at) SELECT printf('b%04d', i), 'ph', printf('p%04d', (i - 1) % 2000 + "
    "1), 'L' || i, date('2025-12-20', (i % 400) || ' days'), 'x', 'x', 'x' FROM n",
    // Sale k of day d: invoice id 'i' || d * 10000 + k.
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 299), "
    "k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, total_iqd, paid_iqd, cogs_iqd, occurred_at, business_date, created_at, "
    "created_by, updated_at, device_created_at) "
    "SELECT 'i' || (n * 10000 + i), 'ph', CASE WHEN i % 20 = 0 THEN 'sale_return' ELSE 'sale' "
    "END, 'INV-' || (n * 10000 + i), 'posted', 'w1', 's' || n, 't1', 2500 * (i % 11 + 1), "
    "2500 * (i % 11 + 1), 1500 * (i % 11 + 1), "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2025-03-01', n || ' days', (5 + i % 14) || ' hours', "
    "(i % 60) || ' minutes'), date('2025-03-01', n || ' days'), 'x', 'u1', 'x', 'x' FROM d, k",
    "WITH RECURSIVE l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < 3) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT i.id || '-' || j, 'ph', i.id, j, printf('p%04d', (CAST(substr(i.id, 2) AS INTEGER) "
    "* 7 + j * 13) % 2000 + 1), printf('b%04d', (CAST(substr(i.id, 2) AS INTEGER) * 7 + j * 13) "
    "% 4000 + 1), 'L', '2026-06-30', 'دواء', 1 + j % 2, 2500, 1500, 2500 * (1 + j % 2), 'x' "
    "FROM invoices i, l WHERE j <= 1 + CAST(substr(i.id, 2) AS INTEGER) % 3",
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || ii.id, 'ph', 'w1', ii.batch_id, ii.product_id, CASE i.doc_type WHEN 'sale' "
    "THEN 'sale_out' ELSE 'sale_return_in' END, CASE i.doc_type WHEN 'sale' THEN "
    "-ii.qty_base_units ELSE ii.qty_base_units END, i.occurred_at, i.business_date, 'x' "
    "FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id",
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'in' || id, 'ph', 'w1', id, product_id, 'purchase_in', 400, "
    "'2025-02-28T08:00:00.000Z', '2025-02-28', 'x' FROM batches",
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 299) "
    "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
    "total_sales_iqd, total_returns_iqd, invoice_count, return_count, shift_count, cogs_iqd, "
    "created_at) SELECT 'dc' || n, 'ph', date('2025-03-01', n || ' days'), "
    "strftime('%Y-%m-%dT22:00:00.000Z', '2025-03-01', n || ' days'), 'u1', 15000000, 800000, "
    "950, 50, 2, 9000000, 'x' FROM d",
};

// The stock lists with every movement of every batch summed, which the
// lists on the stock totals must equal.
#define DAY_SUMMARY_BENCH_SUMMED_ON_HAND                                          \
    "on_hand AS MATERIALIZED ("                                                   \
    " SELECT b.id AS batch_id, b.product_id, b.is_quarantined,"                   \
    "        COALESCE(s.qty_base_units, 0) +"                                     \
    "        COALESCE((SELECT SUM(m.qty_delta) FROM stock_movements m"            \
    "                   WHERE m.warehouse_id = ?1 AND m.batch_id = b.id"          \
    "                     AND m.occurred_at >= COALESCE(s.as_of, '')), 0) AS qty" \
    "   FROM batches b"                                                           \
    "   LEFT JOIN (SELECT batch_id, MAX(as_of) AS as_of, qty_base_units"          \
    "                FROM stock_snapshots WHERE warehouse_id = ?1"                \
    "               GROUP BY batch_id) s ON s.batch_id = b.id)"

// On-hand stock is the latest snapshot plus the movements from its as_of onward; a batch without a
// snapshot falls back to '', which admits every movement. The snapshot quantity belongs to the
// newest as_of because SQLite takes a bare column from the row that supplied MAX. Quarantined
// batches are left out of the sum. A product with reorder point 39 is listed below 39 units, while
// one with 0, such as p0040, uses the pharmacy's floor and drops out if that is 0 too. Seeded
// invoices are only sales and returns, so they supply no last cost or supplier.
const char* const kSummedShortagesSql =
    "WITH " DAY_SUMMARY_BENCH_SUMMED_ON_HAND
    ", sh_stock AS MATERIALIZED (SELECT product_id, SUM(qty) AS qty FROM on_hand"
    "   WHERE is_quarantined = 0 GROUP BY product_id),"
    " sh_floor AS (SELECT COALESCE((SELECT low_stock_floor_units FROM pharmacies LIMIT 1), 0)"
    "   AS floor_units),"
    " sh_listed AS MATERIALIZED ("
    " SELECT p.id, p.name, p.name_ar, p.dosage_form, p.units_per_pack, p.units_per_strip,"
    "        p.default_price_iqd, p.box_price_iqd, COALESCE(s.qty, 0) AS qty_on_hand,"
    "        CASE WHEN COALESCE(p.reorder_point_units, 0) <> 0 THEN p.reorder_point_units"
    "             ELSE f.floor_units END AS effective_reorder"
    "   FROM products p CROSS JOIN sh_floor f"
    "   LEFT JOIN sh_stock s ON s.product_id = p.id"
    "  WHERE p.is_active = 1 AND effective_reorder > 0 AND qty_on_hand < effective_reorder),"
    " sh_last AS MATERIALIZED ("
    " SELECT ii.product_id, ii.unit_cost_iqd, i.supplier_id,"
    "        ROW_NUMBER() OVER (PARTITION BY ii.product_id"
    "                           ORDER BY i.occurred_at DESC, i.id DESC, ii.id DESC) AS rn"
    "   FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id"
    "  WHERE i.status = 'posted' AND i.doc_type = 'purchase'"
    "    AND ii.product_id IN (SELECT id FROM sh_listed))"
    " SELECT l.id AS product_id, l.name, l.name_ar, l.dosage_form, l.units_per_pack,"
    "        l.units_per_strip, l.default_price_iqd, l.box_price_iqd, l.qty_on_hand,"
    "        l.effective_reorder, p.unit_cost_iqd AS last_cost_iqd, p.supplier_id,"
    "        su.name AS supplier_name"
    "   FROM sh_listed l"
    "   LEFT JOIN sh_last p ON p.product_id = l.id AND p.rn = 1"
    "   LEFT JOIN suppliers su ON su.id = p.supplier_id"
    "  ORDER BY l.qty_on_hand, l.name, l.id";

// Unlike the shortages, this list keeps quarantined batches and goes batch by batch, dropping
// those with nothing on hand. The final sort on batch_id settles ties between equal expiry dates
// and batch numbers; the comparison goes row by row, so a loose order could fail it with equal
// stock. Columns must also stay in the order ExpiryRepository::kSql returns them.
const char* const kSummedExpirySql =
    "WITH " DAY_SUMMARY_BENCH_SUMMED_ON_HAND
    ", ex_codes AS MATERIALIZED ("
    " SELECT product_id, GROUP_CONCAT(barcode, ' ' ORDER BY rowid) AS barcodes"
    "   FROM product_barcodes GROUP BY product_id)"
    " SELECT o.batch_id, p.name, p.name_ar, p.dosage_form, p.units_per_pack,"
    "        p.units_per_strip, b.batch_number, b.expiry_date, b.unit_cost_iqd,"
    "        w.name AS warehouse_name, su.name AS supplier_name, c.barcodes, o.qty"
    "   FROM on_hand o"
    "   JOIN batches b ON b.id = o.batch_id"
    "   JOIN products p ON p.id = o.product_id"
    "   LEFT JOIN warehouses w ON w.id = ?1"
    "   LEFT JOIN suppliers su ON su.id = b.supplier_id"
    "   LEFT JOIN ex_codes c ON c.product_id = p.id"
    "  WHERE p.is_active = 1 AND o.qty > 0"
    "  ORDER BY b.expiry_date, b.batch_number, o.batch_id";

// Every row of a stock statement as text, for comparing two forms.
QStringList rowsOf(db::Connection& c, const char* sql) {
    db::Statement s = c.prepare(sql);
    // One argument is enough because the summed statements repeat ?1 wherever they need the
    // warehouse.
    s.bindAll({QStringLiteral("w1")});
    QStringList rows;
    while (s.step()) {
        QStringList cells;
        // The column count comes from the statement itself, so a column added to only one of the
        // two forms makes the rows differ.
        for (int i = 0; i < s.columnCount(); ++i)
            cells << s.columnText(i);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Members are destroyed in reverse order, so the repository, the bare connection and this pool
// pointer go before the temporary directory that holds their database file. Keep dir first.
struct DaySummaryData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<DaySummaryRepository> repository;

    // The order of steps matters: the schema must exist before the seed, the seed before the stock
    // check, and the first load comes last because it needs the sealed day's closure row.
    DaySummaryData() {
        const QString path = dir.filePath(QStringLiteral("summary.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kDaySummaryData)
                c.exec(sql);
            // Gathering statistics after the last insert lets SQLite plan with the real table
            // sizes. The bare connection opens later and so picks the statistics up with the
            // schema.
            c.exec("ANALYZE");
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        // The stock totals change how the stock is read, not what it reads.
        for (const auto& [summed, now] : {std::pair{kSummedShortagesSql, ShortageRepository::kSql},
                                          std::pair{kSummedExpirySql, ExpiryRepository::kSql}}) {
            // Both forms run on the same connection and must agree in row count, row order and the
            // text of each cell. A mismatch aborts the process, so no timing is ever reported for
            // lists that disagree.
            if (rowsOf(*bare, summed) != rowsOf(*bare, now))
                qFatal("the stock totals read other stock than the movements sum to");
        }
        repository = std::make_unique<DaySummaryRepository>(pool, Clock::system());
        // The reader opens (and derives its key) on first use, outside the
        // timed runs.
        if (!run(repository->load(kSummaryDay, QStringLiteral("w1"))))
            qFatal("the benchmark's day is not sealed");
    }
};

// The data is built once, on the first call, and then shared by both benchmarks, which only read
// it. Building it runs tasks to completion on the event loop, so the first call has to come after
// the QCoreApplication exists.
DaySummaryData& daySummaryData() {
    static DaySummaryData d;
    return d;
}

// Preparing happens on each call, so the baseline includes parsing and planning as well as
// stepping. No column is read; the row count only shows that the statement ran to its end.
int stepThrough(db::Connection& c, const char* sql, const db::SqlArgs& args) {
    db::Statement s = c.prepare(sql);
    s.bindAll(args);
    int rows = 0;
    while (s.step())
        ++rows;
    return rows;
}

void BM_BareSummaryStatements(benchmark::State& state) {
    auto& c = *daySummaryData().bare;
    // Worked out once before the loop, so the date arithmetic stays out of the timed part.
    const QString weekAgo = DaySummaryRepository::daysBefore(kSummaryDay, 7);
    for (auto _ : state) {
        int rows = 0;
        // Seven statements run one after another on a single connection, and their row counts are
        // added up. This list has to follow what the summary runs: a statement added there but not
        // here would make the ratio look worse without any change in the mapping.
        rows +=
            stepThrough(c, DayClosureRepository::kFrozenSql, {kSummaryDay, QStringLiteral("-")});
        rows += stepThrough(c, DaySummaryRepository::kHourlySql, {kSummaryDay});
        rows += stepThrough(c, DaySummaryRepository::kTopSoldSql, {kSummaryDay});
        rows += stepThrough(c, DaySummaryRepository::kTopReturnedSql, {kSummaryDay});
        rows += stepThrough(c, DaySummaryRepository::kTrendSql, {weekAgo, kSummaryDay});
        rows += stepThrough(c, ShortageRepository::kSql, {QStringLiteral("w1")});
        rows += stepThrough(c, ExpiryRepository::kSql, {QStringLiteral("w1")});
        benchmark::DoNotOptimize(rows);
        // Assigned, not added, so the counter shows the rows of one pass however many iterations
        // run.
        state.counters["rows"] = rows;
    }
    state.SetLabel("bare statements (baseline)");
}
// Wall time and milliseconds are used here as for the load, so the two figures can be divided
// directly.
BENCHMARK(BM_BareSummaryStatements)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoadDaySummary(benchmark::State& state) {
    auto& d = daySummaryData();
    for (auto _ : state) {
        // The summary is a local of the loop body, so freeing its lists is timed along with
        // loading them. It is dereferenced below without a check because the constructor has
        // already stopped the process if this same day and warehouse gave no result.
        const auto summary = run(d.repository->load(kSummaryDay, QStringLiteral("w1")));
        benchmark::DoNotOptimize(summary->topSold.size());
        state.counters["shortages"] = static_cast<double>(summary->shortages.size());
    }
    state.SetLabel("load");
}
// Real time is needed because the calling thread waits in the event loop while the pool works; its
// own CPU time would leave out work done on another thread.
BENCHMARK(BM_LoadDaySummary)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object comes first because seeding and loading both wait on Qt's event loop.
    QCoreApplication app(argc, argv);
    // Google Benchmark takes its own flags out of argc and argv here, so filters and repetitions
    // are set before anything runs.
    benchmark::Initialize(&argc, argv);
    // Builds the data up front. Left to the first benchmark, the migrations, the seed and the
    // stock check would run inside that benchmark's function. A filtered run pays for this step
    // too.
    daySummaryData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
