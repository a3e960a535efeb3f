// The bell's expiry alerts of a warehouse with 5,000 products, 15,000
// batches (one in fifty quarantined), a snapshot of each batch and 200,000
// movements over a year, beside the bare on-hand statement on the same data,
// stepped on a connection of its own:
//   bare_on_hand         the warehouse-wide on-hand statement alone (every
//                        batch with its pieces): the baseline
//   alerts_statement     the alerts' statement alone, stepped on the same
//                        connection as the baseline (what the classification
//                        and the hand-over to the UI thread add is the rest)
//   watch_expiry_alerts  one run of NotificationsRepository::watchExpiryAlerts,
//                        from the query's start to its first list (stock per
//                        batch, nearest expiry and total per product, the
//                        classification on the UI thread)
// The figures that matter are the ratio to the baseline, in one run, and the
// bound of 200 ms a run. The times are wall time and the CPU time of the
// whole process (the query runs on a reader thread).
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/heap_reuse.h"
#include "data/inventory/notifications_repository.h"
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

// Expiries spread over two years around today, alert periods of 30, 60 and
// 90 days, so that a few hundred products are listed.
const char* const kNotificationsBenchData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "INSERT INTO warehouses (id, pharmacy_id, name, created_at, updated_at) "
    "VALUES ('w1', 'ph', 'المخزن', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "expiry_alert_days, created_at, updated_at) "
    "SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, 30 * (1 + i % 3), 'x', "
    "'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, created_at, updated_at) "
    "SELECT printf('b%05d', i), 'ph', printf('p%04d', (i - 1) % 5000 + 1), 'L' || i, "
    "date('now', ((i * 7) % 730 - 60) || ' days'), '2025-01-01T08:00:00.000Z', 500, "
    "i % 50 = 0, 'x', 'x' FROM n",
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
};

constexpr const char* kNotificationsBareOnHandSql =
    "WITH " VELORA_WAREHOUSE_ON_HAND_CTE " SELECT batch_id, product_id, qty FROM on_hand";

struct NotificationsBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<NotificationsRepository> repository;

    NotificationsBenchData() {
        const QString path = dir.filePath(QStringLiteral("notifications.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kNotificationsBenchData)
                c.exec(sql);
            c.exec("ANALYZE");
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        repository = std::make_unique<NotificationsRepository>(pool, Clock::system());
        // The reader opens (and derives its key) outside the timed runs; the
        // list is not trivially short.
        if (firstList() < 100)
            qFatal("the benchmark's alerts are fewer than meant");
    }

    qsizetype firstList() {
        const auto live = repository->watchExpiryAlerts(QStringLiteral("w1"));
        if (!live->latest()) {
            QEventLoop loop;
            const int token = live->listen([&loop](const auto&) { loop.quit(); },
                                           [&loop](std::exception_ptr) { loop.quit(); });
            loop.exec();
            live->unlisten(token);
        }
        if (!live->latest())
            qFatal("the live alerts failed");
        return live->latest()->size();
    }

    int statementRows() {
        db::Statement s = bare->prepare(NotificationsRepository::kSql);
        s.bindAll({QStringLiteral("w1")});
        int rows = 0;
        while (s.step()) {
            benchmark::DoNotOptimize(s.columnText(3));
            rows += s.columnInt(4) != 0;
        }
        return rows;
    }

    int bareRows() {
        db::Statement s = bare->prepare(kNotificationsBareOnHandSql);
        s.bindAll({QStringLiteral("w1")});
        int rows = 0;
        while (s.step())
            rows += s.columnInt(2) != 0;
        return rows;
    }
};

NotificationsBenchData& notificationsBenchData() {
    static NotificationsBenchData d;
    return d;
}

void BM_BareOnHand(benchmark::State& state) {
    auto& d = notificationsBenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.bareRows());
    state.SetLabel("bare warehouse on-hand statement (baseline)");
}
BENCHMARK(BM_BareOnHand)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AlertsStatement(benchmark::State& state) {
    auto& d = notificationsBenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.statementRows());
    state.SetLabel("the alerts' statement alone");
}
BENCHMARK(BM_AlertsStatement)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_WatchExpiryAlerts(benchmark::State& state) {
    auto& d = notificationsBenchData();
    for (auto _ : state)
        state.counters["alerts"] = static_cast<double>(d.firstList());
    state.SetLabel("NotificationsRepository::watchExpiryAlerts, one run");
}
BENCHMARK(BM_WatchExpiryAlerts)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // As the program does at start-up.
    keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    notificationsBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
