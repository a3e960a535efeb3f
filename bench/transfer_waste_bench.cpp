// The batches a transfer or a waste report can take, with an empty search, in
// a warehouse of 3,000 batches with 200,000 movements over a year, beside the
// bare on-hand statement on the same data, stepped on a connection of its
// own. Each runs on two data sets (the benchmark's argument):
//   0  the movements only: every batch's stock is its movements
//   1  the same, with a snapshot of every batch for each day of the year
//      (1,095,000 rows), as the backend writes them
// and the figures are:
//   bare_on_hand  the warehouse-wide rule as first written (MAX(as_of) joined
//                 back, every movement of the warehouse left-joined to it),
//                 every batch's figure stepped: the baseline
//   available     TransferRepository::available through the pool's reader
//                 (50 batches by name, then expiry)
//   candidates    WasteRepository::candidates through the pool's reader
//                 (40 batches, undated first, then by expiry and name)
// The figures that matter are the ratios to the baseline of the same data
// set, all in one run; both lists also have their bound of 100 ms.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/inventory/transfer_repository.h"
#include "data/inventory/waste_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

using namespace velora;

namespace {

using velora::bench::run;

const char* const kTransferWasteBenchData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, units_per_strip, "
    "created_at, updated_at) SELECT printf('p%04d', i), 'ph', 'دواء ' || i, 'tablet', 30, 10, "
    "'x', 'x' FROM n",
    // Every hundredth batch quarantined, every 250th undated.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, received_at, "
    "unit_cost_iqd, is_quarantined, created_at, updated_at) SELECT printf('b%04d', i), 'ph', "
    "printf('p%04d', (i - 1) % 1500 + 1), 'L' || i, "
    "CASE WHEN i % 250 = 0 THEN '' ELSE date('2026-01-01', (i % 700) || ' days') END, "
    "'2025-01-01T08:00:00.000Z', 500, i % 100 = 0, 'x', 'x' FROM n",
    // 200,000 movements, spread over the year and its hours, after a
    // delivery of 400 pieces of each batch but every tenth.
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'in-' || id, 'ph', 'w1', id, product_id, 'purchase_in', 400, "
    "'2025-01-01T02:00:00.000Z', '2025-01-01', 'x' FROM batches WHERE rowid % 10 <> 0",
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, occurred_at, business_date, created_at) "
    "SELECT 'm' || i, 'ph', 'w1', printf('b%04d', i % 3000 + 1), "
    "printf('p%04d', (i % 3000) % 1500 + 1), 'sale_out', -1 - i % 3, "
    "strftime('%Y-%m-%dT%H:%M:00.000Z', '2025-01-01', (i * 365 / 200000) || ' days', "
    "(i % 24) || ' hours', (i % 60) || ' minutes'), '2025-01-01', 'x' FROM k",
};

// A snapshot of each batch at 03:00 of every day of 2025; a tenth of the
// batches end the year empty.
constexpr const char* kTransferWasteBenchSnapshots =
    "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 364) "
    "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, as_of, "
    "qty_base_units, created_at) SELECT 's' || b.id || '-' || d.n, 'ph', 'w1', b.id, "
    "b.product_id, strftime('%Y-%m-%dT03:00:00.000Z', '2025-01-01', d.n || ' days'), "
    "CASE WHEN b.rowid % 10 = 0 THEN 0 ELSE 400 - d.n END, 'x' FROM batches b, d";

// The warehouse-wide rule as first written: ?1 warehouse.
constexpr const char* kBareWarehouseOnHandSql =
    "WITH snap AS (SELECT s.batch_id, s.qty_base_units, s.as_of FROM stock_snapshots s"
    "   JOIN (SELECT batch_id, MAX(as_of) AS as_of FROM stock_snapshots"
    "          WHERE warehouse_id = ?1 GROUP BY batch_id) n"
    "     ON n.batch_id = s.batch_id AND n.as_of = s.as_of WHERE s.warehouse_id = ?1),"
    " delta AS (SELECT m.batch_id, SUM(m.qty_delta) AS qty FROM stock_movements m"
    "   LEFT JOIN snap ON snap.batch_id = m.batch_id"
    "  WHERE m.warehouse_id = ?1 AND (snap.as_of IS NULL OR m.occurred_at >= snap.as_of)"
    "  GROUP BY m.batch_id)"
    " SELECT b.id AS batch_id,"
    "        COALESCE(snap.qty_base_units, 0) + COALESCE(delta.qty, 0) AS qty"
    "   FROM batches b"
    "   LEFT JOIN snap ON snap.batch_id = b.id"
    "   LEFT JOIN delta ON delta.batch_id = b.id";

struct TransferWasteBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::unique_ptr<TransferRepository> transfers;
    std::unique_ptr<WasteRepository> waste;

    explicit TransferWasteBenchData(bool withSnapshots) {
        const QString path = dir.filePath(QStringLiteral("stock.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 1}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [withSnapshots](db::Connection& c) {
            for (const char* sql : kTransferWasteBenchData)
                c.exec(sql);
            if (withSnapshots)
                c.exec(kTransferWasteBenchSnapshots);
            c.exec("ANALYZE");
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        transfers = std::make_unique<TransferRepository>(pool, Clock::system());
        waste = std::make_unique<WasteRepository>(pool, Clock::system());

        // The lists read the figures the bare rule gives.
        QHash<QString, std::int64_t> bareFigures;
        {
            db::Statement s = bare->prepare(kBareWarehouseOnHandSql);
            s.bindAll({QStringLiteral("w1")});
            while (s.step())
                bareFigures.insert(s.columnText("batch_id"), s.columnInt("qty"));
        }
        const auto lines = run(transfers->available(QString(), QStringLiteral("w1")));
        const auto candidates = run(waste->candidates(QString(), QStringLiteral("w1")));
        if (lines.size() != 50 || candidates.size() != 40)
            qFatal("the lists are not full");
        for (const TransferLine& l : lines) {
            if (bareFigures.value(l.batchId) != l.available.value_or(-1))
                qFatal("a transfer candidate's stock differs from the bare rule");
        }
        for (const WasteCandidate& w : candidates) {
            if (bareFigures.value(w.batchId) != w.onHand)
                qFatal("a waste candidate's stock differs from the bare rule");
        }
    }

    qsizetype bareRows() {
        db::Statement s = bare->prepare(kBareWarehouseOnHandSql);
        s.bindAll({QStringLiteral("w1")});
        qsizetype rows = 0;
        while (s.step())
            ++rows;
        return rows;
    }
};

TransferWasteBenchData& transferWasteBenchData(std::int64_t withSnapshots) {
    static TransferWasteBenchData movementsOnly(false);
    static TransferWasteBenchData snapshotted(true);
    return withSnapshots ? snapshotted : movementsOnly;
}

const char* transferWasteDataSet(const benchmark::State& state) {
    return state.range(0) ? "daily snapshots" : "movements only";
}

void BM_BareOnHand(benchmark::State& state) {
    auto& d = transferWasteBenchData(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.bareRows());
    state.SetLabel(std::string("bare warehouse-wide on hand (baseline), ") +
                   transferWasteDataSet(state));
}
BENCHMARK(BM_BareOnHand)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Available(benchmark::State& state) {
    auto& d = transferWasteBenchData(state.range(0));
    for (auto _ : state) {
        const auto lines = run(d.transfers->available(QString(), QStringLiteral("w1")));
        state.counters["rows"] = static_cast<double>(lines.size());
    }
    state.SetLabel(std::string("TransferRepository::available, ") + transferWasteDataSet(state));
}
BENCHMARK(BM_Available)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Candidates(benchmark::State& state) {
    auto& d = transferWasteBenchData(state.range(0));
    for (auto _ : state) {
        const auto candidates = run(d.waste->candidates(QString(), QStringLiteral("w1")));
        state.counters["rows"] = static_cast<double>(candidates.size());
    }
    state.SetLabel(std::string("WasteRepository::candidates, ") + transferWasteDataSet(state));
}
BENCHMARK(BM_Candidates)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    transferWasteBenchData(0);
    transferWasteBenchData(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
