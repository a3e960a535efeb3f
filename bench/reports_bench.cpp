// The reports over a year of a busy pharmacy: 5,000 products in 10,000
// batches, 50,000 posted sales (every twentieth a return) of four lines each
// over the 365 business dates of 2026 (200,000 sold lines), 300,000 stock
// movements (the sales' own, and a receipt and two counts a batch) and a
// snapshot of every batch at mid-year.
//
// - The invoice log at full detail for the year (one row per invoice line)
//   beside its statement stepped bare on a connection of its own.
// - The profit per product since the year's start, from the watched query's
//   start to its first list, beside the same statement stepped bare.
// - The busy-hours picture of eight weeks (30,000 sales, 600 shifts) built
//   from the rows in memory, beside a bare loop that puts the same rows into
//   weekday-by-hour buckets.
// The figures that matter are the ratios, both sides in one run.
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/reports/report_export_repository.h"
#include "data/reports/reports_repository.h"
#include "domain/reports/busy_hours.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>
#include "bench_run.h"

#include <array>
#include <memory>
#include <optional>
#include <set>

namespace {

using namespace velora;
using bench::run;

const char* const kReportsData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
    "VALUES ('u1', 'ph', 'المالك', 'owner', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
    "units_per_strip, is_active, created_at, updated_at) SELECT printf('p%04d', i), 'ph', "
    "'دواء ' || i, 'tablet', 20, 10, 1, 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "created_at, updated_at) SELECT printf('b%05d', i), 'ph', printf('p%04d', (i - 1) % 5000 + "
    "1), 'L' || i, date('2027-01-01', (i % 400) || ' days'), 'x', 'x', 'x' FROM n",
    // Sale k of day d (137 a day): invoice id 'i' || (d * 1000 + k).
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 364), "
    "k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 137) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, total_iqd, paid_iqd, cogs_iqd, occurred_at, business_date, created_at, "
    "created_by, updated_at, device_created_at, customer_name_snapshot) "
    "SELECT 'i' || (n * 1000 + i), 'ph', CASE WHEN i % 20 = 0 THEN 'sale_return' ELSE 'sale' "
    "END, 'INV-' || (n * 1000 + i), 'posted', 'w1', 's' || n, 't1', 10000, 10000, 6000, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2026-01-01', n || ' days', (5 + i % 14) || ' hours', "
    "(i % 60) || ' minutes'), date('2026-01-01', n || ' days'), 'x', 'u1', 'x', 'x', "
    "CASE WHEN i % 3 = 0 THEN 'زبون ' || i END FROM d, k",
    "WITH RECURSIVE l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < 4) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, unit_factor, unit_name_snapshot, "
    "created_at) "
    "SELECT i.id || '-' || j, 'ph', i.id, j, printf('p%04d', (CAST(substr(i.id, 2) AS INTEGER) "
    "* 7 + j * 13) % 5000 + 1), printf('b%05d', (CAST(substr(i.id, 2) AS INTEGER) * 7 + j * 13) "
    "% 10000 + 1), 'L', '2027-06-01', 'دواء', 1 + j % 2, 2500, 1500, 2500 * (1 + j % 2), "
    "CASE WHEN j = 4 THEN 10 END, CASE WHEN j = 4 THEN 'شريط' END, 'x' FROM invoices i, l",
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || ii.id, 'ph', 'w1', ii.batch_id, ii.product_id, CASE i.doc_type WHEN 'sale' "
    "THEN 'sale_out' ELSE 'sale_return_in' END, CASE i.doc_type WHEN 'sale' THEN "
    "-ii.qty_base_units ELSE ii.qty_base_units END, i.occurred_at, i.business_date, 'x' "
    "FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id",
    "WITH RECURSIVE r(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM r WHERE j < 10) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'in' || id || '-' || j, 'ph', 'w1', id, product_id, "
    "CASE WHEN j = 1 THEN 'purchase_in' ELSE 'adjustment_in' END, CASE WHEN j = 1 THEN 400 "
    "ELSE 1 END, strftime('%Y-%m-%dT08:00:00.000Z', '2026-01-01', (j * 30) || ' days'), "
    "date('2026-01-01', (j * 30) || ' days'), 'x' FROM batches, r",
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "qty_base_units, as_of, created_at) SELECT 'sn' || id, 'ph', 'w1', id, product_id, 300, "
    "'2026-07-01T00:00:00.000Z', 'x' FROM batches",
};

constexpr const char* kYearEnd = "2026-12-31";
constexpr const char* kYearStart = "2026-01-01";

// The file is filled in the sync engine's apply transaction, as pulled rows
// are: the snapshots' triggers refuse local writes.
struct ReportsData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::int64_t lines = 0;
    std::int64_t movements = 0;

    ReportsData() {
        const QString path = dir.filePath(QStringLiteral("reports.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kReportsData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        lines = bare->queryOne<std::int64_t>("SELECT count(*) FROM invoice_items").value_or(0);
        movements =
            bare->queryOne<std::int64_t>("SELECT count(*) FROM stock_movements").value_or(0);
    }
};

ReportsData& reportsData() {
    static ReportsData d;
    return d;
}

// Steps a statement to its end reading every column of every row, as a
// reader of the rows must.
int stepAll(db::Statement& s) {
    int rows = 0;
    const int columns = s.columnCount();
    while (s.step()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(s.columnValue(i));
        ++rows;
    }
    return rows;
}

void BM_BareInvoiceDetailStatement(benchmark::State& state) {
    auto& c = *reportsData().bare;
    for (auto _ : state) {
        db::Statement s = c.prepare(ReportExportRepository::kInvoiceDetailSql);
        s.bind(1, QString::fromLatin1(kYearStart));
        s.bind(2, QString::fromLatin1(kYearEnd));
        state.counters["rows"] = stepAll(s);
    }
    state.counters["lines"] = static_cast<double>(reportsData().lines);
}
BENCHMARK(BM_BareInvoiceDetailStatement)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_InvoiceLogFullDetail(benchmark::State& state) {
    const Clock& clock = Clock::system();
    ReportExportRepository repository(reportsData().pool, clock);
    for (auto _ : state) {
        ReportDoc doc = run(repository.invoices(QString::fromLatin1(kYearEnd), ReportDetail::full,
                                                ReportRange::year));
        state.counters["rows"] = static_cast<double>(doc.rows.size());
    }
}
BENCHMARK(BM_InvoiceLogFullDetail)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareProductProfitsStatement(benchmark::State& state) {
    auto& c = *reportsData().bare;
    for (auto _ : state) {
        db::Statement s = c.prepare(ReportsRepository::kProductProfitsSql);
        s.bind(1, QString::fromLatin1(kYearStart));
        s.bind(2, QStringLiteral("w1"));
        state.counters["rows"] = stepAll(s);
    }
    state.counters["movements"] = static_cast<double>(reportsData().movements);
}
BENCHMARK(BM_BareProductProfitsStatement)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchProductProfits(benchmark::State& state) {
    ReportsRepository repository(reportsData().pool);
    const QDateTime since(QDate(2026, 1, 1), QTime(12, 0));
    for (auto _ : state) {
        auto query = repository.watchProductProfits(since, QStringLiteral("w1"));
        // Sleeps in the event loop until the first list arrives.
        QEventLoop loop;
        const int token =
            query->listen([&loop](const std::vector<ProductProfit>&) { loop.quit(); });
        if (!query->latest())
            loop.exec();
        query->unlisten(token);
        state.counters["rows"] = static_cast<double>(query->latest()->size());
    }
}
BENCHMARK(BM_WatchProductProfits)->UseRealTime()->Unit(benchmark::kMillisecond);

// Eight weeks up to the evening of 2026-12-31: about 535 sales a day between
// 08:00 and 22:00, and 600 shifts of six hours among twelve people.
struct BusyRows {
    QDateTime now{QDate(2026, 12, 31), QTime(23, 0)};
    QList<BusySale> sales;
    QList<BusyShift> shifts;

    BusyRows() {
        const QDateTime first = now.addDays(-55);
        for (int i = 0; i < 30000; ++i) {
            const int day = i % 56;
            const int minute = (i * 37) % (14 * 60);
            sales.append({QDateTime(first.date().addDays(day), QTime(8, 0)).addSecs(minute * 60),
                          2500 * (i % 11 + 1)});
        }
        for (int i = 0; i < 600; ++i) {
            const QDateTime opened =
                QDateTime(first.date().addDays(i % 56), QTime(8, 0)).addSecs((i / 56) * 3600);
            shifts.append(
                {opened, i == 599 ? std::nullopt : std::optional<QDateTime>(opened.addSecs(21600)),
                 QStringLiteral("u%1").arg(i % 12)});
        }
    }
};

const BusyRows& busyRows() {
    static const BusyRows rows;
    return rows;
}

void BM_BusyHoursBuild(benchmark::State& state) {
    const BusyRows& rows = busyRows();
    for (auto _ : state) {
        BusyHours hours = BusyHours::build(rows.now, rows.sales, rows.shifts);
        benchmark::DoNotOptimize(hours.cells().size());
    }
}
BENCHMARK(BM_BusyHoursBuild)->Unit(benchmark::kMillisecond);

// The same rows into 7 × 24 buckets of bills, revenue and the distinct
// people of each hour a shift covers, in local time: what any picture of the
// rows pays.
void BM_BareBusyLoop(benchmark::State& state) {
    const BusyRows& rows = busyRows();
    for (auto _ : state) {
        std::array<std::array<double, 24>, 7> bills{};
        std::array<std::array<double, 24>, 7> revenue{};
        std::array<std::array<std::set<QString>, 24>, 7> staff;
        for (const BusySale& sale : rows.sales) {
            const QDateTime local = sale.at.toLocalTime();
            const int day = local.date().dayOfWeek() % 7;
            const int hour = local.time().hour();
            bills[day][hour] += 1;
            revenue[day][hour] += static_cast<double>(sale.totalIqd);
        }
        for (const BusyShift& shift : rows.shifts) {
            const QDateTime end = shift.closedAt.value_or(rows.now);
            for (QDateTime at = shift.openedAt.toLocalTime(); at < end; at = at.addSecs(3600))
                staff[at.date().dayOfWeek() % 7][at.time().hour()].insert(shift.profileId);
        }
        benchmark::DoNotOptimize(bills);
        benchmark::DoNotOptimize(revenue);
        benchmark::DoNotOptimize(staff);
    }
}
BENCHMARK(BM_BareBusyLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    reportsData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
