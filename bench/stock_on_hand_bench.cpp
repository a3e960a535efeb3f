// Stock on hand in a warehouse of 3,000 batches with 200,000 movements over a
// year and a snapshot of every batch for each day of it (1,095,000 rows),
// beside the bare statements on the same data, stepped on a connection of
// their own:
//   bare_on_hand  the per-batch rule as first written (the newest snapshot by
//                 as_of, every movement since summed): the baseline
//   on_hand       stock::onHand, the statement every writer re-checks with
//   bare_lines    the count list with the warehouse-wide form as first
//                 written (MAX(as_of) joined back, every movement of the
//                 warehouse left-joined to it) and a plain line join
//   lines         StocktakeRepository::lines through the pool's reader, 500
//                 batches already counted
// The figures that matter are the ratios, all in one run; lines also has its
// bound of 300 ms.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/inventory/stock_on_hand.h"
#include "data/inventory/stocktake_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace velora;

namespace {

using velora::bench::run;

// Run in this order, since later statements select from the batches made earlier. Movements repeat
// the batch-to-product rule: i = 4500 goes to b1501 and p0001, the product that batch 1501 was
// given. Snapshots fall from 400 to 36 pieces on 31 December, and few movements come after the
// last one, so every batch still has stock. The count list therefore holds 2,970 batches: all
// 3,000 less the 30 quarantined.
const char* const kStockBenchData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, "
    "'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, created_at, updated_at) SELECT printf('b%04d', i), 'ph', "
    "printf('p%04d', (i - 1) % 1500 + 1), 'L' || i, date('2026-01-01', (i % 700) || ' days'), "
    "'2025-01-01T08:00:00.000Z', 500, i % 100 = 0, 'x', 'x' FROM n",
    // A snapshot of each batch at 03:00 of every day of 2025.
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 364) "
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 's' || b.id || '-' || d.n, 'ph', 'w1', b.id, "
    "b.product_id, strftime('%Y-%m-%dT03:00:00.000Z', '2025-01-01', d.n || ' days'), 400 - d.n, "
    "'x' FROM batches b, d",
    // 200,000 movements, spread over the year and its hours.
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || i, 'ph', 'w1', printf('b%04d', i % 3000 + 1), "
    "printf('p%04d', (i % 3000) % 1500 + 1), 'sale_out', -1 - i % 3, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2025-01-01', (i * 365 / 200000) || ' days', "
    "(i % 24) || ' hours', (i % 60) || ' minutes'), '2025-01-01', 'x' FROM k",
    "INSERT INTO stock_counts (id, pharmacy_id, warehouse_id, doc_no, status, started_at, "
    "business_date, created_by, created_at) VALUES ('cnt', 'ph', 'w1', 'CNT-T-000001', 'open', "
    "'2025-12-31T09:00:00.000Z', '2025-12-31', 'u1', 'x')",
    "INSERT INTO stock_count_lines (id, pharmacy_id, count_id, batch_id, product_id, system_qty, "
    "counted_qty, variance_qty, note, created_at) SELECT 'l' || id, 'ph', 'cnt', id, product_id, "
    "30, 28, -2, '', '2025-12-31T09:30:00.000Z' FROM batches WHERE rowid % 6 = 0",
};

// The per-batch rule as first written.
constexpr const char* kBareOnHandSql =
    "WITH s AS (SELECT qty_base_units, as_of FROM stock_snapshots"
    "            WHERE warehouse_id = ?1 AND batch_id = ?2 ORDER BY as_of DESC LIMIT 1)"
    " SELECT COALESCE((SELECT qty_base_units FROM s), 0) +"
    "        COALESCE((SELECT SUM(qty_delta) FROM stock_movements"
    "                   WHERE warehouse_id = ?1 AND batch_id = ?2"
    "                     AND ((SELECT as_of FROM s) IS NULL"
    "                          OR occurred_at >= (SELECT as_of FROM s))), 0) AS qty";

// The count list as first written: ?1 warehouse, ?2 count, ?3 category,
// ?4 the text (unescaped).
constexpr const char* kBareLinesSql =
    "WITH snap AS (SELECT s.batch_id, s.qty_base_units, s.as_of FROM stock_snapshots s"
    "   JOIN (SELECT batch_id, MAX(as_of) AS as_of FROM stock_snapshots"
    "          WHERE warehouse_id = ?1 GROUP BY batch_id) n"
    "     ON n.batch_id = s.batch_id AND n.as_of = s.as_of WHERE s.warehouse_id = ?1),"
    " delta AS (SELECT m.batch_id, SUM(m.qty_delta) AS qty FROM stock_movements m"
    "   LEFT JOIN snap ON snap.batch_id = m.batch_id"
    "  WHERE m.warehouse_id = ?1 AND (snap.as_of IS NULL OR m.occurred_at >= snap.as_of)"
    "  GROUP BY m.batch_id)"
    " SELECT b.id AS batch_id, b.batch_number, b.expiry_date, b.received_at,"
    "        pr.id AS product_id, b.unit_cost_iqd, pr.name AS product_name,"
    "        pr.name_ar AS product_name_ar, pr.dosage_form, pr.units_per_pack,"
    "        pr.units_per_strip,"
    "        COALESCE(snap.qty_base_units, 0) + COALESCE(delta.qty, 0) AS live_qty,"
    "        l.id AS line_id, l.system_qty, l.counted_qty, l.note"
    "   FROM batches b JOIN products pr ON pr.id = b.product_id"
    "   LEFT JOIN snap ON snap.batch_id = b.id"
    "   LEFT JOIN delta ON delta.batch_id = b.id"
    "   LEFT JOIN stock_count_lines l ON l.count_id = ?2 AND l.batch_id = b.id"
    "  WHERE b.is_quarantined = 0 AND (?3 IS NULL OR pr.category_id = ?3)"
    "    AND (COALESCE(snap.qty_base_units, 0) + COALESCE(delta.qty, 0) > 0 OR l.id IS NOT NULL)"
    "    AND (?4 = '' OR pr.name LIKE '%' || ?4 || '%' OR pr.name_ar LIKE '%' || ?4 || '%'"
    "         OR b.batch_number LIKE '%' || ?4 || '%')"
    "  ORDER BY pr.name, b.expiry_date";

// Seeds one database for all the benchmarks and, before anything is timed, checks that the
// baselines agree with the code they are compared to. A ratio between statements with different
// answers would mean nothing.
struct StockBenchData {
    // Declared first so that it is destroyed last, after the repository, the bare connection and
    // this struct's hold on the pool.
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    // Optional because it can be opened only once the file has been created, migrated and filled.
    std::optional<db::Connection> bare;
    std::unique_ptr<StocktakeRepository> repository;

    StockBenchData() {
        const QString path = dir.filePath(QStringLiteral("stock.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        // All the rows go in as one transaction, which spares a commit for each statement.
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kStockBenchData)
                c.exec(sql);
            // Comes after the inserts, so that the query planner's statistics describe the full
            // tables. Without them it could choose other plans, and the times would shift.
            c.exec("ANALYZE");
        }));
        // Opened after the transaction has finished, so this connection sees the schema, the rows
        // and the statistics.
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        // Both forms read the same stock.
        for (int i = 1; i <= 3000; i += 7) {
            // Padded to four digits to match printf('b%04d') in the seed: 8 becomes b0008. The
            // stride of 7 checks 429 batches, from b0001 to b2997, instead of all 3,000.
            const QString batchId = QStringLiteral("b%1").arg(i, 4, 10, QLatin1Char('0'));
            const db::SqlArgs args{QStringLiteral("w1"), batchId};
            if (bare->queryOne<std::int64_t>(kBareOnHandSql, args) !=
                bare->queryOne<std::int64_t>(stock::kOnHandSql, args))
                qFatal("the two on-hand forms disagree");
        }
        repository = std::make_unique<StocktakeRepository>(pool, Clock::system());
        // No category, the seeded count and no search text: the same selection lineCount binds,
        // though the arguments come in another order. It also gets the pool's first read of this
        // list done before the timing.
        const auto lines = run(repository->lines(std::nullopt, QStringLiteral("cnt"), QString(),
                                                 QStringLiteral("w1")));
        // Compares the number of rows only, not their quantities or order.
        if (lines.size() != lineCount(kBareLinesSql))
            qFatal("the two count lists differ");
    }

    // Steps to the last row but reads no column, so the baseline pays for the query and its sort,
    // not for mapping rows to objects.
    qsizetype lineCount(const char* sql) {
        db::Statement s = bare->prepare(sql);
        // The values follow ?1 to ?4: warehouse, count, category, text. The null category makes
        // the statement's ?3 IS NULL test pass for every product.
        s.bindAll({QStringLiteral("w1"), QStringLiteral("cnt"), db::SqlValue(nullptr), QString()});
        qsizetype rows = 0;
        while (s.step())
            ++rows;
        return rows;
    }
};

// Built on the first call and shared from then on. main makes that call before the benchmarks run,
// so no timed loop includes the seeding.
StockBenchData& stockBenchData() {
    static StockBenchData d;
    return d;
}

void stepOnHand(benchmark::State& state, const char* sql) {
    auto& c = *stockBenchData().bare;
    int i = 0;
    for (auto _ : state) {
        // Walks through the batches and wraps round: i = 0 gives b0001, 2999 gives b3000 and 3000
        // gives b0001 again. Asking for a single batch each time would measure little more than
        // pages already in cache.
        const QString batchId = QStringLiteral("b%1").arg(i++ % 3000 + 1, 4, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(c.queryOne<std::int64_t>(sql, {QStringLiteral("w1"), batchId}));
    }
}

void BM_BareOnHand(benchmark::State& state) {
    stepOnHand(state, kBareOnHandSql);
    state.SetLabel("bare per-batch statement (baseline)");
}
BENCHMARK(BM_BareOnHand)->Unit(benchmark::kMicrosecond);

// Uses the same connection and the same sequence of batches as the baseline, so the ratio reflects
// the statement and its wrapper, not the data read. Keep the two id expressions alike.
void BM_OnHand(benchmark::State& state) {
    auto& c = *stockBenchData().bare;
    int i = 0;
    for (auto _ : state) {
        const QString batchId = QStringLiteral("b%1").arg(i++ % 3000 + 1, 4, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(stock::onHand(c, QStringLiteral("w1"), batchId));
    }
    state.SetLabel("stock::onHand");
}
// Both on-hand benchmarks work on the calling thread, so the default CPU time covers them.
BENCHMARK(BM_OnHand)->Unit(benchmark::kMicrosecond);

void BM_BareLines(benchmark::State& state) {
    auto& d = stockBenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.lineCount(kBareLinesSql));
    state.SetLabel("bare count list (baseline)");
}
// Wall time, although this one runs on the calling thread, so that it can be set against BM_Lines.
BENCHMARK(BM_BareLines)->UseRealTime()->Unit(benchmark::kMillisecond);

// Covers the whole call: handing the query to the pool's reader, running it, mapping the rows and
// waiting for the result.
void BM_Lines(benchmark::State& state) {
    auto& d = stockBenchData();
    for (auto _ : state) {
        const auto lines = run(d.repository->lines(std::nullopt, QStringLiteral("cnt"), QString(),
                                                   QStringLiteral("w1")));
        // Overwritten on each pass. The data does not change between passes, so the last value
        // stands for all of them.
        state.counters["lines"] = static_cast<double>(lines.size());
    }
    state.SetLabel("StocktakeRepository::lines");
}
// The query runs on a reader thread while this one waits, so this thread's CPU time would leave
// out most of the work.
BENCHMARK(BM_Lines)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv, such as the filter that selects which
    // benchmarks run.
    benchmark::Initialize(&argc, argv);
    // Builds the data up front, whichever benchmarks are selected. If one of the checks fails,
    // qFatal ends the program here, before any figure is printed.
    stockBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
