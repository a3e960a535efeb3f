// Sale-sized transactions (one header, five lines, five stock movements)
// posted through syncedTransaction and through applyTransaction on an
// encrypted, migrated file: the difference is the cost of capture.

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace velora::db;

void postSale(Connection& c, const QString& invoiceId) {
    c.exec(
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
        "terminal_id, "
        "total_iqd, occurred_at, business_date, created_at, created_by, updated_at, "
        "device_created_at) VALUES "
        "(?, 'ph', 'sale', ?, 'posted', 'w', 's', 't', 5000, 't', 'd', 't', 'p', 't', 't')",
        {invoiceId, invoiceId});
    for (int line = 1; line <= 5; ++line) {
        const QString lineId = invoiceId + ":" + QString::number(line);
        c.exec(
            "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
            "batch_id, "
            "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
            "unit_price_iqd, "
            "unit_cost_iqd, line_total_iqd, created_at) VALUES (?, 'ph', ?, ?, 'p', 'b', 'B1', "
            "'2027-01-01', "
            "'Paracetamol', 1, 1000, 600, 1000, 't')",
            {lineId, invoiceId, std::int64_t{line}});
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, "
            "qty_delta, doc_type, doc_id, doc_line_id, occurred_at, business_date, created_at) "
            "VALUES (?, 'ph', "
            "'w', 'b', 'p', 'sale_out', -1, 'sale', ?, ?, 't', 'd', 't')",
            {lineId, invoiceId, lineId});
    }
}

// Waits without losing a failure (QCoro::waitFor never returns when a task throws).
template <class Task>
void settle(Task task) {
    std::exception_ptr error;
    QCoro::waitFor([](Task t, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

struct Db {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionPool> pool;
    Db() {
        std::shared_ptr<ConnectionPool> opened;
        QCoro::waitFor([](QString path, std::shared_ptr<ConnectionPool>& out) -> QCoro::Task<> {
            out = co_await ConnectionPool::open(PoolOptions{path, QStringLiteral("bench-key"), 1});
        }(dir.filePath("bench.db"), opened));
        pool = opened;
        settle(pool->writeRaw([](Connection& c) { runMigrations(c); }));
    }
    ~Db() { QCoro::waitFor(pool->close()); }
};

void BM_SyncedSale(benchmark::State& state) {
    Db db;
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString id = "s" + QString::number(++n);
        settle(syncedTransaction(*db.pool, [id](Connection& c) { postSale(c, id); }));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncedSale)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_ApplySale(benchmark::State& state) {
    Db db;
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString id = "a" + QString::number(++n);
        settle(applyTransaction(*db.pool, [id](Connection& c) { postSale(c, id); }));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplySale)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
