// The sale's pure decisions and its stock read, each beside a bare baseline
// in the same run.
//   plan       SalePlan::build (with its balance check) of a 30-line bill, two
//              batch slices a line, half the lines boxes with unit columns
//              and half single-level products, against the same sums over plain arrays (no records,
//              no texts). Goal: under 2 ms a bill.
//   available  availability plus FIFO for 30 products on a file of 50,000
//              products (100,000 batches, a snapshot per batch for each of
//              10 days, 300,000 movements): the posting's path (one read body,
//              InventoryRepository::allocate per product on the pool's
//              connection) and the preview's (one pool read per product),
//              against the same grouped statement prepared once and stepped
//              through the bare SQLite API on a connection of its own (every
//              column read, nothing mapped or allocated). Goal: the posting's
//              path within 1.5 times the bare one.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "data/sale/inventory_repository.h"
#include "domain/common/iqd.h"
#include "domain/sale/fifo_allocator.h"
#include "domain/sale/sale_plan.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace velora;

namespace {

using velora::bench::run;

constexpr int kBillLines = 30;
const char* const kSaleBenchKey = "bench-key";

// --- the plan ----------------------------------------------------------------

struct Bill {
    SaleDraft draft;
    QHash<QString, QList<AllocationSlice>> slices;
};

Bill bill() {
    Bill b;
    b.draft.id = QStringLiteral("inv");
    b.draft.paymentKind = PaymentKind::mixed;
    b.draft.customerId = QStringLiteral("cust");
    b.draft.cashPaidIqd = 50000;
    for (int i = 0; i < kBillLines; ++i) {
        const QString product = QStringLiteral("p%1").arg(i);
        const bool boxes = i % 2 == 0;
        SaleDraftLine line{product,       QStringLiteral("Product %1").arg(i),
                           boxes ? 2 : 3, boxes ? 9000 + i : 1001 + i,
                           250 * (i % 3), boxes ? 30 : 1,
                           std::nullopt};
        if (boxes)
            line.unitName = QStringLiteral("علبة");
        const std::int64_t pieces = line.pieces();
        b.slices.insert(product, {AllocationSlice{product + "a", "L1", QDate(2027, 1, 1), 250,
                                                  pieces / 3, false, false},
                                  AllocationSlice{product + "b", "L2", QDate(2027, 6, 1), 260,
                                                  pieces - pieces / 3, false, false}});
        b.draft.lines.push_back(line);
    }
    return b;
}

void BM_SalePlan(benchmark::State& state) {
    const Bill b = bill();
    for (auto _ : state) {
        SalePlan plan = SalePlan::build(b.slices, 250, QStringLiteral("INV-T1-000001"), b.draft);
        benchmark::DoNotOptimize(plan.totalIqd);
    }
}
BENCHMARK(BM_SalePlan)->Unit(benchmark::kMicrosecond);

// The same figures summed over plain arrays: what the plan costs beyond its
// arithmetic is its records, its split and its checks.
void BM_BarePlanSums(benchmark::State& state) {
    const Bill b = bill();
    std::vector<std::int64_t> qty, price, cost;
    for (const SaleDraftLine& line : b.draft.lines) {
        for (const AllocationSlice& s : b.slices.value(line.productId)) {
            qty.push_back(s.qty);
            price.push_back(line.unitPriceIqd);
            cost.push_back(s.unitCostIqd);
        }
    }
    for (auto _ : state) {
        std::int64_t gross = 0, cogs = 0, units = 0;
        for (std::size_t i = 0; i < qty.size(); ++i) {
            benchmark::DoNotOptimize(gross += qty[i] * price[i]);
            benchmark::DoNotOptimize(cogs += qty[i] * cost[i]);
            benchmark::DoNotOptimize(units += qty[i]);
        }
        benchmark::DoNotOptimize(Iqd::roundingDelta(gross, 250));
    }
}
BENCHMARK(BM_BarePlanSums)->Unit(benchmark::kMicrosecond);

// --- availability --------------------------------------------------------------

const char* const kSaleBenchData[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, default_price_iqd, "
    "units_per_pack, units_per_strip, created_at, updated_at) "
    "SELECT printf('p%06d', i), 'ph', printf('Product %05d', i), 'tablet', 1000, 30, 10, "
    "'2026-01-01T00:00:00.000Z', 'x' FROM n",
    // Two batches a product; the second a month later.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, created_at, updated_at) SELECT printf('b%06d', i), 'ph', "
    "printf('p%06d', (i - 1) / 2 + 1), printf('L%d', i), date('2026-01-01', '+' || (i % 700) || "
    "' days'), printf('2025-%02d-01T08:00:00.000Z', 1 + i % 2), 300 + i % 50, 'x', 'x' FROM n",
    // A snapshot of every batch in w1 on each of 10 days.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT printf('s%07d', i), 'ph', 'w1', "
    "printf('b%06d', (i - 1) % 100000 + 1), printf('p%06d', ((i - 1) % 100000) / 2 + 1), "
    "printf('2026-02-%02dT00:00:00.000Z', 1 + (i - 1) / 100000), 40 + i % 7, 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT printf('m%07d', i), 'ph', CASE WHEN i % 10 = 0 THEN 'w2' ELSE 'w1' END, "
    "printf('b%06d', (i - 1) % 100000 + 1), printf('p%06d', ((i - 1) % 100000) / 2 + 1), "
    "'sale_out', -1, printf('2026-02-%02dT10:00:00.000Z', 1 + i % 20), 'x', 'x' FROM n",
};

// The 30 products of a bill, spread over the file.
QString saleBenchProduct(int i) {
    return QStringLiteral("p%1").arg(1 + i * 1657, 6, 10, QChar('0'));
}

const QDateTime kSaleBenchTime(QDate(2026, 2, 25), QTime(11, 0));

void checkSqlite(sqlite3* db, int rc) {
    if (rc != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

struct Stock {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    sqlite3* bare = nullptr;

    Stock() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        pool = run(
            db::ConnectionPool::open(db::PoolOptions{path, QString::fromLatin1(kSaleBenchKey), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kSaleBenchData)
                c.exec(sql);
        }));
        run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        // The baseline's own connection, opened and set up as a reader is.
        checkSqlite(bare, sqlite3_open_v2(path.toUtf8().constData(), &bare,
                                          SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr));
        checkSqlite(bare,
                    sqlite3_key(bare, kSaleBenchKey, static_cast<int>(std::strlen(kSaleBenchKey))));
        for (const char* sql : db::Connection::setupStatements({path, QString(), false, true}))
            checkSqlite(bare, sqlite3_exec(bare, sql, nullptr, nullptr, nullptr));
    }
    ~Stock() {
        sqlite3_close(bare);
        run(pool->close());
    }
};

// Made on first use and closed before the application goes (closing the pool
// needs its event loop).
std::unique_ptr<Stock>& stockHolder() {
    static std::unique_ptr<Stock> s;
    return s;
}

Stock& stock() {
    if (!stockHolder())
        stockHolder() = std::make_unique<Stock>();
    return *stockHolder();
}

void BM_AvailabilityInOneRead(benchmark::State& state) {
    auto& pool = *stock().pool;
    for (auto _ : state) {
        const std::int64_t allocated = run(pool.read([](db::Connection& c) {
            std::int64_t sum = 0;
            for (int i = 0; i < kBillLines; ++i)
                sum += InventoryRepository()
                           .allocate(c, false, saleBenchProduct(i), 60, kSaleBenchTime,
                                     QStringLiteral("w1"))
                           .allocatedQty();
            return sum;
        }));
        benchmark::DoNotOptimize(allocated);
    }
}
BENCHMARK(BM_AvailabilityInOneRead)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_AvailabilityReadEach(benchmark::State& state) {
    auto& pool = *stock().pool;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < kBillLines; ++i)
            sum += run(InventoryRepository().allocate(pool, false, saleBenchProduct(i), 60,
                                                      kSaleBenchTime, QStringLiteral("w1")))
                       .allocatedQty();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AvailabilityReadEach)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareAvailability(benchmark::State& state) {
    sqlite3* c = stock().bare;
    sqlite3_stmt* s = nullptr;
    checkSqlite(c,
                sqlite3_prepare_v2(c, InventoryRepository::availableBatchesSql(), -1, &s, nullptr));
    std::vector<QByteArray> products;
    for (int i = 0; i < kBillLines; ++i)
        products.push_back(saleBenchProduct(i).toUtf8());
    for (auto _ : state) {
        std::int64_t bytes = 0;
        for (const QByteArray& product : products) {
            sqlite3_bind_text(s, 1, "w1", 2, SQLITE_STATIC);
            sqlite3_bind_text(s, 2, product.constData(), static_cast<int>(product.size()),
                              SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int col = 0; col < 4; ++col) {
                    benchmark::DoNotOptimize(sqlite3_column_text(s, col));
                    bytes += sqlite3_column_bytes(s, col);
                }
                bytes += sqlite3_column_int64(s, 4) + sqlite3_column_int64(s, 5);
            }
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_BareAvailability)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stockHolder().reset();
    return 0;
}
