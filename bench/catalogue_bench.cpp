// The catalogue at pharmacy scale (50,000 products, 80,000 barcodes, 60,000
// batches, 200,000 movements, 30,000 snapshots), each step beside a bare
// baseline in the same run. The snapshots are of every second batch: stored
// ids are random, so any set of batches spreads evenly over the id order, as
// it does here and not if the first half of the batches held them all.
//   refresh    one whole read of the live catalogue on a reader, summed,
//              mapped and folded for search, against the same statements
//              stepped on the bare C API on one thread (every column read,
//              nothing summed or mapped) and a bare product scan; then the
//              same read split across the pool's readers. Each reports wall
//              time and the CPU time of the whole process (every thread), so
//              that a read spread over threads is not mistaken for a cheap one
//   search     searchCatalogue over the loaded list against a bare substring
//              loop over the names
//   resolve    resolveBarcode through the pool against the bare statement on
//              a connection of its own
//   sale       a synchronised one-movement write until the catalogue listener
//              hears the new list, against the same write awaited alone; each
//              gives the median, 95th percentile and worst sale (ms) as
//              counters, and the sale its write (until the commit is
//              announced) and its catalogue part (from the announcement to
//              the listener) apart
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/heap_reuse.h"
#include "data/catalogue/catalogue_repository.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/gs1.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace velora;

namespace {

using velora::bench::run;

const char* const kData[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
    "INSERT INTO products (id, pharmacy_id, name, generic_name, search_aliases, dosage_form, "
    "default_price_iqd, low_stock_units, units_per_pack, units_per_strip, created_at, updated_at) "
    "SELECT printf('p%06d', i), 'ph', printf('Product %05d %s', (i * 7919) % 50000, "
    "CASE i % 5 WHEN 0 THEN 'amox' WHEN 1 THEN 'para' WHEN 2 THEN 'ibu' WHEN 3 THEN 'cef' "
    "ELSE 'vit' END), printf('Generic %d', i % 2000), "
    "CASE WHEN i % 10 = 0 THEN printf('al%d، x%d', i, i) END, 'tablet', 1000, 10, 30, 10, "
    "'2026-01-01T00:00:00.000Z', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000) "
    "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
    "SELECT printf('c%06d', i), 'ph', printf('p%06d', (i - 1) % 50000 + 1), "
    "printf('%013d', i * 7), 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "created_at, updated_at) SELECT printf('b%06d', i), 'ph', printf('p%06d', (i - 1) % 50000 + "
    "1), 'L', date('2026-01-01', '+' || (i % 700) || ' days'), 'x', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT printf('s%06d', i), 'ph', 'w1', printf('b%06d', 2 * i), "
    "printf('p%06d', (2 * i - 1) % 50000 + 1), '2026-02-01T00:00:00.000Z', 40, 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT printf('m%07d', i), 'ph', CASE WHEN i % 10 = 0 THEN 'w2' ELSE 'w1' END, "
    "printf('b%06d', (i - 1) % 60000 + 1), printf('p%06d', ((i - 1) % 60000) % 50000 + 1), "
    "CASE WHEN i % 3 = 0 THEN 'sale_out' ELSE 'purchase_in' END, "
    "CASE WHEN i % 3 = 0 THEN -2 ELSE 5 END, "
    "printf('2026-%02d-%02dT10:00:00.000Z', 1 + i % 3, 1 + i % 28), 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO generic_aliases (id, pharmacy_id, generic_name, alias, created_at, updated_at) "
    "SELECT printf('g%05d', i), 'ph', printf('generic %d', i % 2000), printf('g%d', i), 'x', 'x' "
    "FROM n",
};

struct Data {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    CatalogueList items;

    Data() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        auto live = CatalogueRepository(pool, Clock::system()).watchCatalogue(QStringLiteral("w1"));
        while (!live->latest())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        items = *live->latest();
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_BareProductScan(benchmark::State& state) {
    auto& c = *data().bare;
    for (auto _ : state) {
        db::Statement s =
            c.prepare("SELECT id, name FROM products WHERE is_active = 1 ORDER BY name, id");
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareProductScan)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BareCatalogueStatements(benchmark::State& state) {
    sqlite3* c = data().bare->handle();
    std::vector<QByteArray> statements;
    for (const QString& sql : LiveCatalogue::fullStatements())
        statements.push_back(sql.toUtf8());
    for (auto _ : state) {
        std::int64_t bytes = 0;
        for (const QByteArray& sql : statements) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c, sql.constData(), static_cast<int>(sql.size()), &s, nullptr);
            if (sqlite3_bind_parameter_count(s) >= 1)
                sqlite3_bind_text(s, 1, "w1", 2, SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW) {
                const int columns = sqlite3_column_count(s);
                for (int i = 0; i < columns; ++i) {
                    if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
                        benchmark::DoNotOptimize(sqlite3_column_text(s, i));
                        bytes += sqlite3_column_bytes(s, i);
                    } else {
                        bytes += sqlite3_column_int64(s, i);
                    }
                }
            }
            sqlite3_finalize(s);
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareCatalogueStatements)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_CatalogueRefresh(benchmark::State& state) {
    auto& pool = *data().pool;
    for (auto _ : state) {
        auto items = run(pool.read([](db::Connection& c) {
            const auto read = LiveCatalogue::read(c, QStringLiteral("w1"), QDate(2026, 3, 10));
            // The live catalogue folds the search texts of every whole read.
            return read.items.searchText().index.size();
        }));
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_CatalogueRefresh)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The whole read as the live catalogue runs it: split across the readers, in
// as many ways as the argument (0: as this machine would).
void BM_CatalogueRefreshSplit(benchmark::State& state) {
    const auto pool = data().pool;
    const int ways =
        state.range(0) > 0 ? static_cast<int>(state.range(0)) : LiveCatalogue::splitWays(*pool);
    for (auto _ : state) {
        auto read = run(LiveCatalogue::readSplit(pool, QStringLiteral("w1"), QDate(2026, 3, 10),
                                                 std::max(ways, 1)));
        benchmark::DoNotOptimize(read->items.searchText().index.size());
    }
    state.counters["ways"] = ways;
}
BENCHMARK(BM_CatalogueRefreshSplit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BareNameLoop(benchmark::State& state) {
    const auto& items = data().items;
    const QString query = QStringLiteral("amox");
    for (auto _ : state) {
        int hits = 0;
        for (const auto& item : items)
            hits += item.name.contains(query) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BareNameLoop)->Unit(benchmark::kMillisecond);

void BM_SearchCatalogue(benchmark::State& state) {
    const auto& items = data().items;
    const QString query = state.range(0) == 0 ? QStringLiteral("amox") : QStringLiteral("g12");
    for (auto _ : state) {
        auto found = searchCatalogue(items, query);
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_SearchCatalogue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareBarcodeLookup(benchmark::State& state) {
    auto& c = *data().bare;
    const QStringList forms = gtinSpellings(QStringLiteral("0000000350000"));
    for (auto _ : state) {
        db::Statement s = c.prepare(
            "SELECT product_id, units_per_scan FROM product_barcodes  WHERE barcode IN "
            "(?,?,?,?,?)  ORDER BY product_id");
        for (int i = 0; i < 5; ++i)
            s.bind(i + 1, forms.value(i));
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareBarcodeLookup)->Unit(benchmark::kMicrosecond);

void BM_ResolveBarcode(benchmark::State& state) {
    CatalogueRepository repository(data().pool, Clock::system());
    for (auto _ : state) {
        auto found = run(repository.resolveBarcode(QStringLiteral("0000000350000")));
        benchmark::DoNotOptimize(found.size());
    }
}
BENCHMARK(BM_ResolveBarcode)->UseRealTime()->Unit(benchmark::kMicrosecond);

QCoro::Task<> sale(db::ConnectionPool& pool, int i) {
    const QString id = QStringLiteral("bench-%1").arg(i);
    return db::syncedTransaction(pool, [id, i](db::Connection& c) {
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES (?, 'ph', "
            "'w1', ?, ?, 'sale_out', -1, '2026-03-10T10:00:00.000Z', '2026-03-10', 'x')",
            {id, QStringLiteral("b%1").arg(1 + i % 50000, 6, 10, QLatin1Char('0')),
             QStringLiteral("p%1").arg(1 + i % 50000, 6, 10, QLatin1Char('0'))});
    });
}

int g_sale = 0;

// The median, 95th percentile and worst of a run's times, in milliseconds.
void reportSpread(benchmark::State& state, std::vector<double> ms, const char* prefix = "") {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))];
    };
    const std::string p(prefix);
    state.counters[p + "p50_ms"] = at(0.5);
    state.counters[p + "p95_ms"] = at(0.95);
    state.counters[p + "max_ms"] = ms.back();
}

constexpr int kSales = 300;

void BM_BareSaleWrite(benchmark::State& state) {
    auto& pool = *data().pool;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        run(sale(pool, g_sale++));
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
    }
    reportSpread(state, std::move(times));
}
BENCHMARK(BM_BareSaleWrite)->UseManualTime()->Iterations(kSales)->Unit(benchmark::kMillisecond);

void BM_SaleReachesTheCatalogue(benchmark::State& state) {
    auto& pool = *data().pool;
    auto live =
        CatalogueRepository(data().pool, Clock::system()).watchCatalogue(QStringLiteral("w1"));
    while (!live->latest() || live->isPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The wait sleeps in the event loop as the program's does: a loop of
    // processEvents() never blocks, and would take a core from the threads
    // it waits for.
    QEventLoop waiting;
    int heard = 0;
    QElapsedTimer timer;
    qint64 announced = -1;
    qint64 reached = -1;
    live->listen([&](const CatalogueList&) {
        reached = timer.nsecsElapsed();
        ++heard;
        waiting.quit();
    });
    // The commit's announcement, heard just before the live catalogue's own.
    const auto watch = QObject::connect(&pool, &db::ConnectionPool::rowsChanged, &pool,
                                        [&](const db::RowChangesPtr&) {
                                            if (announced < 0)
                                                announced = timer.nsecsElapsed();
                                        });
    std::vector<double> times;
    std::vector<double> writes;
    std::vector<double> catalogue;
    const int fullBefore = live->fullRunCount();
    for (auto _ : state) {
        const int before = heard;
        announced = -1;
        timer.start();
        auto write = sale(pool, g_sale++);
        if (heard == before)
            waiting.exec();
        state.SetIterationTime(static_cast<double>(reached) / 1e9);
        times.push_back(static_cast<double>(reached) / 1e6);
        if (announced >= 0) {
            writes.push_back(static_cast<double>(announced) / 1e6);
            catalogue.push_back(static_cast<double>(reached - announced) / 1e6);
        }
        run(std::move(write));
    }
    QObject::disconnect(watch);
    reportSpread(state, std::move(times));
    reportSpread(state, std::move(writes), "write_");
    reportSpread(state, std::move(catalogue), "catalogue_");
    state.counters["full_reads"] = live->fullRunCount() - fullBefore;
}
BENCHMARK(BM_SaleReachesTheCatalogue)
    ->UseManualTime()
    ->Iterations(kSales)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // As the program runs (see startup).
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
