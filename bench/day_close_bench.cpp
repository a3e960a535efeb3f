// The Z report of a busy day: 2,000 sales and 200 returns with their cash
// entries and stock movements, among thirty earlier days of the same size,
// beside the bare sums of the same rows in the same run.
//   bare     the day's invoice, cash and stock sums as three plain aggregate
//            statements on a connection of its own
//   report   DayClosureRepository::buildReport through the pool's reader:
//            the six reads, the checked figures and the record
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/shifts/day_closure_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace velora;

namespace {

using velora::bench::run;

const QString kBenchDay = QStringLiteral("2026-03-31");

// Day d of March (1 to 31): 2,000 sales, 200 returns, their cash and stock.
const char* const kDayCloseData[] = {
    "WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < 31), "
    "i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < 2200) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, discount_iqd, total_iqd, paid_iqd, cogs_iqd, occurred_at, business_date, "
    "created_at, created_by, updated_at, device_created_at) "
    "SELECT printf('i%02d%05d', n, k), 'ph', CASE WHEN k > 2000 THEN 'sale_return' ELSE 'sale' "
    "END, printf('INV-T1-%02d%05d', n, k), 'posted', 'w1', printf('s%02d', n), 't1', k % 3 * 250, "
    "5000 + k % 17 * 250, CASE WHEN k % 10 = 0 THEN 2000 ELSE 5000 + k % 17 * 250 END, 3000, "
    "printf('2026-03-%02dT10:00:00.000Z', n), printf('2026-03-%02d', n), 'x', 'u1', 'x', 'x' "
    "FROM d, i",
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by) "
    "SELECT 'c' || id, 'ph', shift_id, 't1', CASE doc_type WHEN 'sale' THEN 'sale_cash_in' "
    "ELSE 'sale_return_cash_out' END, CASE doc_type WHEN 'sale' THEN paid_iqd ELSE -total_iqd "
    "END, occurred_at, business_date, 'x', 'u1' FROM invoices",
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || id, 'ph', 'w1', 'b1', 'p1', CASE doc_type WHEN 'sale' THEN 'sale_out' "
    "ELSE 'sale_return_in' END, CASE doc_type WHEN 'sale' THEN -2 ELSE 1 END, occurred_at, "
    "business_date, 'x' FROM invoices",
    "WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < 31) "
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "business_date, created_at, updated_at) SELECT printf('s%02d', n), 'ph', 't1', "
    "printf('SHF-T1-%06d', n), 'closed', 'u1', 'x', printf('2026-03-%02d', n), 'x', 'x' FROM d",
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'bench', 'x', 'x')",
};

struct DayCloseData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<DayClosureRepository> repository;

    DayCloseData() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kDayCloseData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        repository = std::make_unique<DayClosureRepository>(pool, Clock::system());
        // The reader opens (and derives its key) on first use, outside the
        // timed runs.
        run(repository->buildReport(kBenchDay, QStringLiteral("bench"),
                                    SettlementContext{QStringLiteral("ph"), QStringLiteral("u1"),
                                                      QStringLiteral("T1"), kBenchDay}));
    }
};

DayCloseData& dayCloseData() {
    static DayCloseData d;
    return d;
}

void BM_BareDaySums(benchmark::State& state) {
    auto& c = *dayCloseData().bare;
    for (auto _ : state) {
        std::int64_t sum = 0;
        sum += c.queryOne<std::int64_t>(
                    "SELECT SUM(total_iqd) + SUM(paid_iqd) + SUM(cogs_iqd) FROM invoices "
                    "WHERE business_date = ? AND status = 'posted'",
                    {kBenchDay})
                   .value_or(0);
        sum += c.queryOne<std::int64_t>(
                    "SELECT SUM(amount_iqd) FROM cash_ledger WHERE business_date = ?", {kBenchDay})
                   .value_or(0);
        sum +=
            c.queryOne<std::int64_t>(
                 "SELECT SUM(qty_delta) FROM stock_movements WHERE business_date = ?", {kBenchDay})
                .value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("bare sums (baseline)");
}
BENCHMARK(BM_BareDaySums)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BuildReport(benchmark::State& state) {
    auto& d = dayCloseData();
    const SettlementContext context{QStringLiteral("ph"), QStringLiteral("u1"),
                                    QStringLiteral("T1"), kBenchDay};
    for (auto _ : state) {
        const ZReport report =
            run(d.repository->buildReport(kBenchDay, QStringLiteral("bench"), context));
        benchmark::DoNotOptimize(report.grossSalesIqd);
    }
    state.SetLabel("buildReport");
}
BENCHMARK(BM_BuildReport)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dayCloseData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
