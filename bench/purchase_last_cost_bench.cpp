// A sale at the till while the buy screen's product picker holds the last box
// cost of every product, at 50,000 products (20,000 purchase lines, 50,000
// batches) on an encrypted, migrated file, in one run:
//
// - BM_SaleBare: the sale's write alone (an invoice, a line, a movement and a
//   cash row in one synchronised transaction), nobody listening;
// - BM_SaleWithPickerOpen: the same sale while lastCostByProductProvider is
//   listened to, timed until what the commit set off is done (the check that
//   a sale moves no last cost);
// - BM_LastCostsRead: one whole read of the last costs, what every sale cost
//   on top of its write while the provider re-ran on any invoice change.
//
// Goal: a sale with the picker open within a few per cent of the bare sale.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/new_id.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace velora;
using velora::bench::run;

constexpr int kLastCostProducts = 50000;
// Fewer lines than products: 7 and 50,000 share no factor, so the 20,000 lines reach 20,000
// different products and the other 30,000 have no purchase line.
constexpr int kLastCostLines = 20000;

// The last option is the number of readers. It has to stay 1: lastCostSale ends with an empty read
// to wait out earlier ones, and a second reader could serve it while the first is still busy.
std::shared_ptr<db::ConnectionPool> lastCostPool(const QString& path) {
    db::PoolOptions options{path, QStringLiteral("bench-key"), 1};
    return run(db::ConnectionPool::open(std::move(options)));
}

// Builds the seeded file on the first call and gives the same path on later ones. The folder is a
// static declared before the path, so it exists when the lambda asks for a file name and stays
// until the program ends.
const QString& lastCostTemplate() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        auto pool = lastCostPool(file);
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (int n = 0; n < kLastCostProducts; ++n) {
                const QString id = QStringLiteral("P") + QString::number(n);
                c.exec(
                    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
                    "units_per_strip, reference_cost_iqd, created_at, updated_at) VALUES (?, "
                    "'ph', ?, 'tablet', 20, 10, ?, 'x', 'x')",
                    {id, QStringLiteral("Product ") + QString::number(n),
                     std::int64_t{n % 3 == 0 ? 9000 : 0}});
                // Batch bN belongs to product PN; the sale relies on this when it takes P1 out of
                // b1.
                c.exec(
                    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, "
                    "expiry_date, unit_cost_iqd, received_at, created_at, updated_at) VALUES "
                    "(?, 'ph', ?, 'L', '2027-03-01', 600, '2026-01-01T00:00:00.000Z', 'x', 'x')",
                    {QStringLiteral("b") + QString::number(n), id});
            }
            for (int n = 0; n < kLastCostLines; ++n) {
                // Twenty lines share an invoice, whose header is written with the first of them: n
                // = 40 opens i2 as PO-T1-40, and 41 to 59 only add lines. Headers fall on
                // multiples of 20, so n % 60 is 0, 20 or 40, and i0 and i3 have the same instant.
                const QString invoice = QStringLiteral("i") + QString::number(n / 20);
                if (n % 20 == 0)
                    c.exec(
                        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, "
                        "warehouse_id, shift_id, terminal_id, total_iqd, occurred_at, "
                        "business_date, created_at, created_by, updated_at, device_created_at) "
                        "VALUES (?, 'ph', 'purchase', ?, 'posted', 'w1', 'sh1', 't1', 0, ?, "
                        "'2026-03-01', 'x', 'u', 'x', 'x')",
                        {invoice, QStringLiteral("PO-T1-") + QString::number(n),
                         QStringLiteral("2026-03-01T08:00:%1.000Z")
                             .arg(n % 60, 2, 10, QLatin1Char('0'))});
                c.exec(
                    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, "
                    "product_id, batch_id, batch_number_snapshot, expiry_date_snapshot, "
                    "product_name_snapshot, qty_base_units, unit_price_iqd, unit_cost_iqd, "
                    "line_total_iqd, unit_factor, created_at) VALUES (?, 'ph', ?, ?, ?, 'b0', "
                    "'L', '2027-03-01', 'x', 20, 6000, 600, 12000, 10, 'x')",
                    {QStringLiteral("ii") + QString::number(n), invoice, std::int64_t{n % 20 + 1},
                     QStringLiteral("P") + QString::number((n * 7) % kLastCostProducts)});
            }
        }));
        // Closed before the path is handed out, because the copies take this one file and nothing
        // may still be waiting to be written to it.
        run(pool->close());
        return file;
    }();
    return path;
}

struct LastCostCopy {
    // Each copy gets a folder of its own, since QFile::copy does not overwrite. The path is made
    // from the folder, so the folder has to be declared first.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    LastCostCopy() { QFile::copy(lastCostTemplate(), path); }
};

// The caller gives an n not yet used in this file, because it makes the invoice id and the
// document number. The four rows describe one piece of P1 sold for 700 and are committed together.
void lastCostSale(db::ConnectionPool& pool, std::int64_t n) {
    run(db::syncedTransaction(pool, [n](db::Connection& c) {
        const QString invoice = QStringLiteral("sale") + QString::number(n);
        c.exec(
            "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
            "shift_id, terminal_id, total_iqd, occurred_at, business_date, created_at, "
            "created_by, updated_at, device_created_at) VALUES (?, 'ph', 'sale', ?, 'posted', "
            "'w1', 'sh1', 't1', 700, 'x', '2026-03-10', 'x', 'u', 'x', 'x')",
            {invoice, QStringLiteral("INV-T1-") + QString::number(n)});
        const QString item = newId();
        c.exec(
            "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
            "batch_id, batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, "
            "qty_base_units, unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) VALUES "
            "(?, 'ph', ?, 1, 'P1', 'b1', 'L', '2027-03-01', 'x', 1, 700, 600, 700, 'x')",
            {item, invoice});
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
            "terminal_id, occurred_at, business_date, created_at, created_by) VALUES (?, 'ph', "
            "'w1', 'b1', 'P1', 'sale_out', -1, 600, 'sale', ?, ?, 'sh1', 't1', 'x', "
            "'2026-03-10', 'x', 'u')",
            {newId(), invoice, item});
        c.exec(
            "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
            "amount_iqd, occurred_at, business_date, created_at, created_by) VALUES (?, 'ph', "
            "'sh1', 't1', 'sale_cash_in', 700, 'x', '2026-03-10', 'x', 'u')",
            {newId()});
    }));
    // One reader: this read runs after whatever the commit queued before it.
    run(pool.read([](db::Connection&) { return 0; }));
}

void BM_SaleBare(benchmark::State& state) {
    LastCostCopy copy;
    auto pool = lastCostPool(copy.path);
    std::int64_t n = 0;
    // The closing read in lastCostSale is timed here as well, so the other sale benchmark differs
    // by its listener alone.
    for (auto _ : state)
        lastCostSale(*pool, ++n);
    run(pool->close());
}
// The count is fixed so that both sale benchmarks grow their tables by the same 200 sales in each
// repetition. Real time is used because CPU time would leave out the waits for the disk.
BENCHMARK(BM_SaleBare)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->UseRealTime();

void BM_SaleWithPickerOpen(benchmark::State& state) {
    LastCostCopy copy;
    auto pool = lastCostPool(copy.path);
    {
        // The container lives in an inner block, so that the subscription and then the container
        // are gone before the pool they read from is closed.
        ProviderContainer container({databaseProvider.overrideWithValue(pool),
                                     clockProvider.overrideWithValue(&Clock::system())});
        bool ready = false;
        auto subscription = container.listen(
            lastCostByProductProvider, [&ready](const AsyncValue<QHash<QString, std::int64_t>>& v) {
                // Stays true once a value has been seen; a later state without one cannot undo it.
                ready = ready || v.hasValue();
            });
        // The provider's first whole read is waited for outside the timed loop; otherwise the
        // first sales would be charged for it.
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::int64_t n = 0;
        for (auto _ : state)
            lastCostSale(*pool, ++n);
    }
    run(pool->close());
}
BENCHMARK(BM_SaleWithPickerOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(3)
    ->UseRealTime();

void BM_LastCostsRead(benchmark::State& state) {
    LastCostCopy copy;
    auto pool = lastCostPool(copy.path);
    const PurchaseLookupRepository lookup(pool);
    // Nothing is written between rounds, so each one reads the same rows.
    for (auto _ : state)
        benchmark::DoNotOptimize(run(lookup.lastCostByProduct()));
    run(pool->close());
}
BENCHMARK(BM_LastCostsRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Made first because the wait for the provider processes Qt events, which needs the
    // application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
