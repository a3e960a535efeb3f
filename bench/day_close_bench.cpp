// The Z report of a busy day: 5,000 sales and 250 returns with their cash
// entries and stock movements, once in a file that holds only that day and
// once after a year of history (365 earlier days of 1,000 sales and 50
// returns each, with theirs), beside the report's own statements stepped
// bare over the day alone, all in one run.
//   bare          the report's date statements (documents, cash, shifts, last
//                 count, stock, approvals), stepped without mapping on a
//                 connection of their own over the day alone: the baseline
//   report_alone  DayClosureRepository::buildReport through the pool's
//                 reader over the day alone
//   report_year   the same over the day after the year of history
// The figures that matter: report_year / report_alone (the day's cost does
// not grow with the history) and report_alone / bare.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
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

// The day after 365 days from 2025-03-01.
const QString kBenchDay = QStringLiteral("2026-03-01");

// ?1 days from ?2 (day n is ?2 + n days, n from 0), ?3 sales and ?3 / 20
// returns a day, their drawer entries and stock movements, one shift a day
// and its opening float. Every statement names all three arguments.
const char* const kDayCloseData[] = {
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < ?1 - 1), "
    "i(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM i WHERE k < ?3 + ?3 / 20) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, discount_iqd, total_iqd, paid_iqd, cogs_iqd, occurred_at, business_date, "
    "created_at, created_by, updated_at, device_created_at) "
    "SELECT printf('i%s-%05d', date(?2, n || ' days'), k), 'ph', CASE WHEN k > ?3 "
    "THEN 'sale_return' ELSE 'sale' END, printf('INV-T1-%s-%05d', date(?2, n || ' days'), k), "
    "'posted', 'w1', printf('s%s', date(?2, n || ' days')), 't1', k % 3 * 250, "
    "5000 + k % 17 * 250, CASE WHEN k % 10 = 0 THEN 2000 ELSE 5000 + k % 17 * 250 END, 3000, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', ?2, n || ' days', (6 + k % 14) || ' hours', "
    "(k % 60) || ' minutes'), date(?2, n || ' days'), 'x', 'u1', 'x', 'x' FROM d, i",
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by) "
    "SELECT 'c' || id, 'ph', shift_id, 't1', CASE doc_type WHEN 'sale' THEN 'sale_cash_in' "
    "ELSE 'sale_return_cash_out' END, CASE doc_type WHEN 'sale' THEN paid_iqd ELSE -total_iqd "
    "END, occurred_at, business_date, 'x', 'u1' FROM invoices WHERE business_date >= ?2 "
    "AND ?1 + ?3 > 0",
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || id, 'ph', 'w1', 'b1', 'p1', CASE doc_type WHEN 'sale' THEN 'sale_out' "
    "ELSE 'sale_return_in' END, CASE doc_type WHEN 'sale' THEN -2 ELSE 1 END, occurred_at, "
    "business_date, 'x' FROM invoices WHERE business_date >= ?2 AND ?1 + ?3 > 0",
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < ?1 - 1) "
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "business_date, created_at, updated_at) SELECT printf('s%s', date(?2, n || ' days')), 'ph', "
    "'t1', printf('SHF-T1-%s', date(?2, n || ' days')), 'closed', 'u1', 'x', "
    "date(?2, n || ' days'), 'x', 'x' FROM d WHERE ?3 > 0",
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < ?1 - 1) "
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by) "
    "SELECT printf('f%s', date(?2, n || ' days')), 'ph', printf('s%s', date(?2, n || ' days')), "
    "'t1', 'opening_float', 50000, strftime('%Y-%m-%dT06:00:00.000Z', ?2, n || ' days'), "
    "date(?2, n || ' days'), 'x', 'u1' FROM d WHERE ?3 > 0",
};

struct DayCloseFile {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<DayClosureRepository> repository;

    // The bench day, after `historyDays` earlier days when there are any.
    explicit DayCloseFile(int historyDays) {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [historyDays](db::Connection& c) {
            c.exec(
                "INSERT INTO pharmacies (id, name, created_at, updated_at) "
                "VALUES ('ph', 'bench', 'x', 'x')");
            const auto seed = [&c](std::int64_t days, const QString& from, std::int64_t sales) {
                for (const char* sql : kDayCloseData)
                    c.exec(sql, {days, from, sales});
            };
            if (historyDays > 0)
                seed(historyDays, QStringLiteral("2025-03-01"), 1000);
            seed(1, kBenchDay, 5000);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        repository = std::make_unique<DayClosureRepository>(pool, Clock::system());
        // The reader opens (and derives its key) on first use, outside the
        // timed runs.
        report();
    }

    ZReport report() const {
        return run(
            repository->buildReport(kBenchDay, QStringLiteral("bench"),
                                    SettlementContext{QStringLiteral("ph"), QStringLiteral("u1"),
                                                      QStringLiteral("T1"), kBenchDay}));
    }
};

DayCloseFile& dayAlone() {
    static DayCloseFile f(0);
    return f;
}

DayCloseFile& dayAfterAYear() {
    static DayCloseFile f(365);
    return f;
}

void BM_BareDayStatements(benchmark::State& state) {
    auto& c = *dayAlone().bare;
    for (auto _ : state) {
        int rows = 0;
        for (const char* sql : DayClosureRepository::kReportDateSql) {
            db::Statement s = c.prepare(sql);
            s.bindAll({kBenchDay});
            while (s.step())
                ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel("bare statements, day alone (baseline)");
}
BENCHMARK(BM_BareDayStatements)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BuildReportDayAlone(benchmark::State& state) {
    const auto& f = dayAlone();
    for (auto _ : state) {
        const ZReport report = f.report();
        benchmark::DoNotOptimize(report.grossSalesIqd);
        state.counters["sales"] = static_cast<double>(report.invoiceCount);
    }
    state.SetLabel("buildReport, day alone");
}
BENCHMARK(BM_BuildReportDayAlone)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BuildReportAfterAYear(benchmark::State& state) {
    const auto& f = dayAfterAYear();
    for (auto _ : state) {
        const ZReport report = f.report();
        benchmark::DoNotOptimize(report.grossSalesIqd);
        state.counters["sales"] = static_cast<double>(report.invoiceCount);
    }
    state.SetLabel("buildReport, after 365 days");
}
BENCHMARK(BM_BuildReportAfterAYear)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    dayAlone();
    dayAfterAYear();
    // The two reports must agree before either is timed.
    if (dayAlone().report().grossSalesIqd != dayAfterAYear().report().grossSalesIqd)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
