// Supplier returns over one warehouse of 20,000 batches and 200,000
// movements (20,000 deliveries in, the rest sales out, a few thousand
// snapshots, 10,000 returns with 50,000 edit log rows):
//
// - returnableBatches with an empty search and with a search of three
//   letters, beside the bare warehouse-wide on-hand statement stepped on a
//   connection of its own;
// - watchReturns, from its start to the first mapped list, beside the bare
//   invoices list statement with its limit.
//
// The figures that matter are the ratios, each pair in one run.
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/inventory/stock_on_hand.h"
#include "data/purchasing/purchase_return_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include "bench_run.h"

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace velora;
using bench::run;

// Run in this order inside one transaction. The movements come from a select over every invoice
// line, so the return lines have to be added after it, or they would be booked as deliveries.
// Batches b00001 to b10000 are delivered twice (100 pieces), the others once (50), and each sells
// 8 or 9, so the movements alone leave every batch in stock. Product i has five batches: i, i +
// 4000 and so on up to i + 16000.
const char* const kReturnsBenchData[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
    "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
    "SELECT printf('s%02d', i), 'ph', 'مذخر ' || i, 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
    "INSERT INTO products (id, pharmacy_id, name, name_ar, dosage_form, search_aliases, "
    "created_at, updated_at) "
    "SELECT printf('p%04d', i), 'ph', printf('Product %04d %s', i, substr('abcdefghij', i % 10 + "
    "1, 3)), 'دواء ' || i, 'tablet', CASE WHEN i % 7 = 0 THEN 'alias' || i END, 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
    "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
    "SELECT printf('pb%04d', i), 'ph', printf('p%04d', i), printf('62800%08d', i), 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "is_quarantined, created_at, updated_at) "
    "SELECT printf('b%05d', i), 'ph', printf('p%04d', (i - 1) % 4000 + 1), printf('L%05d', i), "
    "printf('20%02d-%02d-01', 26 + i % 4, 1 + i % 12), 'x', i % 97 = 0, 'x', 'x' FROM n",
    // Deliveries: 2,000 purchases of ten batches each, and the same
    // batches again on 1,000 later purchases.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, total_iqd, occurred_at, business_date, created_at, created_by, "
    "updated_at, device_created_at) "
    "SELECT printf('pu%04d', i), 'ph', 'purchase', printf('PUR-T-%06d', i), 'posted', 'w1', "
    "'s1', 't1', printf('s%02d', i % 20 + 1), 0, "
    "printf('2025-%02d-%02dT08:00:00.000Z', 1 + i % 12, 1 + i % 28), 'x', 'x', 'u1', 'x', 'x' "
    "FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT printf('pi%05d', i), 'ph', printf('pu%04d', (i - 1) / 10 + 1), (i - 1) % 10 + 1, "
    "printf('p%04d', ((i - 1) % 20000) % 4000 + 1), printf('b%05d', (i - 1) % 20000 + 1), '', "
    "'', '', 50, 100 + i % 50, 100 + i % 50, 0, 'x' FROM n",
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, occurred_at, "
    "business_date, created_at) "
    "SELECT 'm' || ii.id, 'ph', 'w1', ii.batch_id, ii.product_id, 'purchase_in', "
    "ii.qty_base_units, ii.unit_cost_iqd, 'purchase', ii.invoice_id, ii.id, i.occurred_at, "
    "'2025-01-01', 'x' FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id",
    // Sales out until 200,000 movements.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 170000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT printf('ms%06d', i), 'ph', 'w1', printf('b%05d', (i * 7) % 20000 + 1), "
    "printf('p%04d', ((i * 7) % 20000) % 4000 + 1), 'sale_out', -1, "
    "printf('2026-%02d-%02dT%02d:00:00.000Z', 1 + i % 2, 1 + i % 28, i % 24), '2026-01-01', 'x' "
    "FROM n",
    // Snapshots of a tenth of the batches.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) "
    "SELECT printf('ss%05d', i), 'ph', 'w1', printf('b%05d', i * 10), "
    "printf('p%04d', (i * 10 - 1) % 4000 + 1), '2026-01-15T00:00:00.000Z', 60, 'x' FROM n",
    // 10,000 returns of one line each, a tenth of them void.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, parent_invoice_id, total_iqd, payment_method, occurred_at, "
    "business_date, created_at, created_by, updated_at, device_created_at, return_reason) "
    "SELECT printf('r%05d', i), 'ph', 'purchase_return', printf('PRT-T-%06d', i), "
    "CASE WHEN i % 10 = 0 THEN 'void' ELSE 'posted' END, 'w1', 's1', 't1', "
    "printf('s%02d', i % 20 + 1), printf('pu%04d', i % 3000 + 1), 500, "
    "CASE WHEN i % 2 THEN 'cash' ELSE 'credit' END, "
    "printf('2026-%02d-%02dT%02d:%02d:00.000Z', 1 + i % 3, 1 + i % 28, i % 24, i % 60), "
    "'2026-01-01', 'x', 'u1', 'x', 'x', 'منتهية الصلاحية' FROM n",
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) "
    "SELECT 'ri' || substr(id, 2), 'ph', id, 1, 'p0001', "
    "printf('b%05d', CAST(substr(id, 2) AS INTEGER) * 2), '', '', '', 1, 500, 500, 500, 'x' "
    "FROM invoices WHERE doc_type = 'purchase_return'",
    // 50,000 edit log rows: five per return, a void row for each void one.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
    "INSERT INTO document_edits (id, pharmacy_id, doc_id, doc_no, field, old_value, new_value, "
    "edited_by, occurred_at, created_at) "
    "SELECT printf('e%05d', i), 'ph', printf('r%05d', (i - 1) % 10000 + 1), 'x', "
    "CASE WHEN ((i - 1) % 10000 + 1) % 10 = 0 AND i > 40000 THEN 'void' ELSE 'note' END, "
    "'a', 'ملغى · b', 'u1', printf('2026-03-%02dT10:00:00.000Z', 1 + i % 28), 'x' FROM n",
};

// The warehouse-wide on hand alone, with the same filter.
const std::string& bareOnHandSql() {
    // Built on the first call and kept. The on-hand part is the shared macro and not a copy of it,
    // so this baseline follows when the macro changes. Its one argument is the warehouse, which
    // stepAll binds.
    static const std::string sql =
        std::string("WITH ") + VELORA_WAREHOUSE_ON_HAND_CTE +
        " SELECT batch_id, qty FROM on_hand WHERE qty > 0 AND is_quarantined = 0";
    return sql;
}

// The id decides between returns of the same instant, and the data has many: the seeded times
// repeat every 840 rows, so r00001 and r00841 are equal. All seeded returns are posted or void, so
// the status filter drops none and the limit gives 200 rows.
const char* const kBareReturnsListSql =
    "SELECT id, doc_no, business_date, total_iqd, note, payment_method, status, supplier_id, "
    "supplier_doc_no, return_reason FROM invoices WHERE doc_type = 'purchase_return' "
    "AND status IN ('posted', 'void') ORDER BY occurred_at DESC, id DESC LIMIT 200";

// The benchmarks here only read, so they share one file instead of each taking a copy. The folder
// is declared first and so destroyed last, after the connections into it.
struct ReturnsBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    // Optional because the connection can be opened only after the constructor has made and filled
    // the file.
    std::optional<db::Connection> bare;

    ReturnsBenchData() {
        const QString path = dir.filePath(QStringLiteral("returns.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kReturnsBenchData)
                c.exec(sql);
        }));
        // Comes after the rows, so that the planner's statistics describe full tables, and before
        // the reader and the bare connection open, so that both sides are planned from the same
        // figures.
        run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        // The pool opens its reader (and derives the key) here, as the bare
        // connection below does, not inside the first timed run.
        run(pool->read([](db::Connection& c) { return c.queryOne<std::int64_t>("SELECT 1"); }));
        // A connection apart from the pool, so the bare statements carry none of the pool's
        // queueing.
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
    }
};

// The first call builds the data and later ones return the same object. The benchmark library may
// call a function several times to settle its number of rounds, and those calls must not seed
// again.
ReturnsBenchData& returnsBenchData() {
    static ReturnsBenchData d;
    return d;
}

// The floor for a query: prepare, bind, step to the end. No column is read and no list is built,
// so what a repository method takes beyond this is its own work, such as mapping rows.
void stepAll(benchmark::State& state, const std::string& sql, const db::SqlArgs& args) {
    auto& c = *returnsBenchData().bare;
    for (auto _ : state) {
        // Prepared anew in each round, so parsing and planning are part of the figure.
        db::Statement s = c.prepare(sql);
        // Arguments count from 0 and SQL parameters from 1, so args[0] goes to parameter 1.
        for (std::size_t i = 0; i < args.size(); ++i)
            s.bind(static_cast<int>(i) + 1, args[i]);
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
        // Overwritten in each round, so the report shows the last count; it tells whether both
        // sides of a pair handled as many rows.
        state.counters["rows"] = rows;
    }
}

void BM_BareWarehouseOnHand(benchmark::State& state) {
    stepAll(state, bareOnHandSql(), {QStringLiteral("w1")});
}
BENCHMARK(BM_BareWarehouseOnHand)->UseRealTime()->Unit(benchmark::kMillisecond);

// Both search benchmarks come through here and differ in the text alone. The repository is made
// once, outside the loop; a round covers the call, the wait for its result and the freeing of the
// list.
void returnableRun(benchmark::State& state, const QString& query) {
    PurchaseReturnRepository repository(returnsBenchData().pool, Clock::system());
    for (auto _ : state) {
        const QList<ReturnableBatch> rows =
            run(repository.returnableBatches(false, query, QStringLiteral("w1")));
        state.counters["rows"] = static_cast<double>(rows.size());
    }
}

// No text narrows the list, which makes this the one to hold against BM_BareWarehouseOnHand.
void BM_ReturnableBatchesEmptySearch(benchmark::State& state) {
    returnableRun(state, QString());
}
BENCHMARK(BM_ReturnableBatchesEmptySearch)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReturnableBatchesThreeLetters(benchmark::State& state) {
    // Seeded names end in three letters picked by i % 10, and only a remainder of 2 gives cde, as
    // in Product 0002 cde. That is 400 of the 4,000 products with five batches each, so 2,000
    // batches before stock and quarantine are looked at.
    returnableRun(state, QStringLiteral("cde"));
}
BENCHMARK(BM_ReturnableBatchesThreeLetters)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareReturnsList(benchmark::State& state) {
    stepAll(state, kBareReturnsListSql, {});
}
BENCHMARK(BM_BareReturnsList)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchReturns(benchmark::State& state) {
    PurchaseReturnRepository repository(returnsBenchData().pool, Clock::system());
    for (auto _ : state) {
        // Asked for in each round, so that the time runs from watchReturns itself and not from a
        // query that is already listened to.
        auto query = repository.watchReturns();
        QEventLoop loop;
        // The listener refers to loop, which ends with the round, so it has to be taken off by its
        // token before then.
        const int token = query->listen([&loop](const QList<PurchaseReturnDoc>&) { loop.quit(); });
        // Skips the wait if the list is already there: a quit sent before exec starts is lost, and
        // the loop would then wait for a change that does not come, as nothing writes here.
        if (!query->latest())
            loop.exec();
        query->unlisten(token);
        // latest() holds a list by now, because the wait ends only once one has been delivered.
        state.counters["rows"] = static_cast<double>(query->latest()->size());
    }
}
// Real time, because the round waits in an event loop and CPU time would leave that wait out.
BENCHMARK(BM_WatchReturns)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The long build is done here, after the application object exists and before a benchmark
    // starts, so it falls into no benchmark's run.
    returnsBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
