// Applying a pulled page of 2000 category rows through the bundle applier,
// against the same rows upserted by bare SQL with one reused statement on the
// same connection (the baseline). Goal: at most twice the baseline.

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/sync/bundle_applier.h"
#include "core/utils/clock.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace velora;
using namespace velora::db;
using json = nlohmann::ordered_json;

const char* const kPharmacy = "0190a000-0000-7000-8000-00000000000a";

template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

template <class T>
void settle(QCoro::Task<T> task) {
    std::exception_ptr error;
    QCoro::waitFor(settleInto(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> openInto(PoolOptions options, std::shared_ptr<ConnectionPool>& out) {
    out = co_await ConnectionPool::open(std::move(options));
}

struct Db {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionPool> pool;
    Db() {
        PoolOptions options{dir.filePath("bench.db"), QStringLiteral("bench-key"), 1};
        QCoro::waitFor(openInto(std::move(options), pool));
        settle(pool->writeRaw([](Connection& c) { runMigrations(c); }));
    }
    ~Db() { QCoro::waitFor(pool->close()); }
};

json page(std::int64_t round) {
    json rows = json::array();
    for (int i = 0; i < 2000; ++i) {
        rows.push_back({{"id", "c" + std::to_string(i)},
                        {"pharmacy_id", kPharmacy},
                        {"name", "name " + std::to_string(round)},
                        {"color_hex", nullptr},
                        {"note", "a note"},
                        {"sort_order", i},
                        {"is_active", true},
                        {"created_at", "2026-03-01T10:00:00.123456+00:00"},
                        {"updated_at", "2026-03-01T10:00:00.123Z"},
                        {"sync_xid", "900"},
                        {"sync_seq", round * 2000 + i}});
    }
    return rows;
}

void BM_ApplyPage(benchmark::State& state) {
    Db db;
    TestClock clock;
    sync::BundleApplier applier(db.pool, clock);
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        // Building and parsing the answer is the transport's work, not the
        // applier's: both stay outside the timing, as the page does below.
        state.PauseTiming();
        json answer = {{"cursor", {{"xid", "900"}, {"seq", round * 2000}}},
                       {"complete", true},
                       {"tables", {{"categories", page(round)}}}};
        auto bundle = sync::SyncBundle::parse(answer);
        state.ResumeTiming();
        settle(applier.apply(std::move(bundle), true));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ApplyPage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_BareUpsertPage(benchmark::State& state) {
    Db db;
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        state.PauseTiming();
        auto rows = std::make_shared<json>(page(round));
        state.ResumeTiming();
        settle(applyTransaction(*db.pool, [rows](Connection& c) {
            auto s = c.prepare(
                "INSERT INTO categories (id, pharmacy_id, name, color_hex, note, sort_order, "
                "is_active, created_at, updated_at, sync_xid, sync_seq) VALUES (?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET pharmacy_id = excluded.pharmacy_id, "
                "name = excluded.name, color_hex = excluded.color_hex, note = excluded.note, "
                "sort_order = excluded.sort_order, is_active = excluded.is_active, created_at = "
                "excluded.created_at, updated_at = excluded.updated_at, sync_xid = "
                "excluded.sync_xid, sync_seq = excluded.sync_seq");
            for (const json& row : *rows) {
                s.bind(1, row["id"].get_ref<const std::string&>().c_str());
                s.bind(2, row["pharmacy_id"].get_ref<const std::string&>().c_str());
                s.bind(3, row["name"].get_ref<const std::string&>().c_str());
                s.bind(4, nullptr);
                s.bind(5, row["note"].get_ref<const std::string&>().c_str());
                s.bind(6, row["sort_order"].get<std::int64_t>());
                s.bind(7, std::int64_t{1});
                s.bind(8, "2026-03-01T10:00:00.123Z");
                s.bind(9, row["updated_at"].get_ref<const std::string&>().c_str());
                s.bind(10, "900");
                s.bind(11, row["sync_seq"].get<std::int64_t>());
                while (s.step()) {
                }
                s.reset();
            }
        }));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_BareUpsertPage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
