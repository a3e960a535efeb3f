// The cash sessions list over a year of a busy pharmacy: three terminals with
// two shifts a day each (2,190 shifts), 500 cash sales a day (182,500 posted
// sales, each with its drawer entry), a return in twenty refunded in cash,
// an opening float a day and a cash move and an over-short entry on every
// shift. The repository's watched query, from its start to the first mapped
// list on the UI thread, and the one-shot list, beside the same statement
// stepped bare on a connection of its own. The figure that matters is the
// ratio, both in one run.
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "data/shifts/sessions_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include "bench_run.h"

#include <memory>
#include <optional>

namespace {

using namespace velora;
using bench::run;

const char* const kSessionsData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
    "SELECT printf('u%02d', i), 'ph', 'موظف ' || i, 'cashier', 'x', 'x' FROM n",
    // Shift i: day (i - 1) / 6, terminal (i - 1) % 3, morning or evening.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2190) "
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "opening_float_iqd, closed_by, closed_at, expected_cash_iqd, counted_cash_iqd, "
    "business_date, created_at, updated_at) "
    "SELECT printf('s%05d', i), 'ph', printf('t%d', (i - 1) % 3), "
    "printf('SHF-T%d-%06d', (i - 1) % 3, i), CASE WHEN i > 2187 THEN 'open' ELSE 'closed' END, "
    "printf('u%02d', i % 12 + 1), "
    "strftime('%Y-%m-%dT%H:00:00.000Z', '2025-03-10', ((i - 1) / 6) || ' days', "
    "(CASE WHEN (i - 1) % 6 < 3 THEN 6 ELSE 14 END) || ' hours'), 50000, "
    "printf('u%02d', i % 12 + 1), "
    "CASE WHEN i > 2187 THEN NULL ELSE strftime('%Y-%m-%dT%H:00:00.000Z', '2025-03-10', "
    "((i - 1) / 6) || ' days', (CASE WHEN (i - 1) % 6 < 3 THEN 14 ELSE 22 END) || ' hours') END, "
    "CASE WHEN i > 2187 THEN NULL ELSE 900000 END, "
    "CASE WHEN i > 2187 OR i % 4 = 0 THEN NULL ELSE 900000 + (i % 7 - 3) * 500 END, "
    "date('2025-03-10', ((i - 1) / 6) || ' days'), 'x', 'x' FROM n",
    // 182,500 posted sales spread over the shifts, and their drawer entries.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 182500) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, total_iqd, paid_iqd, occurred_at, business_date, created_at, created_by, "
    "updated_at, device_created_at) "
    "SELECT printf('i%06d', i), 'ph', CASE WHEN i % 20 = 0 THEN 'sale_return' ELSE 'sale' END, "
    "printf('INV-%06d', i), 'posted', 'w1', printf('s%05d', (i - 1) % 2190 + 1), 't0', "
    "2500 * (i % 11 + 1), 2500 * (i % 11 + 1), '2025-06-01T10:00:00.000Z', '2025-06-01', "
    "'x', 'u01', 'x', 'x' FROM n",
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, occurred_at, business_date, created_at, created_by) "
    "SELECT 'c' || id, 'ph', shift_id, terminal_id, "
    "CASE WHEN doc_type = 'sale' THEN 'sale_cash_in' ELSE 'sale_return_cash_out' END, "
    "CASE WHEN doc_type = 'sale' THEN total_iqd ELSE -total_iqd END, doc_type, id, occurred_at, "
    "business_date, 'x', 'u01' FROM invoices",
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by) "
    "SELECT 'f' || id, 'ph', id, terminal_id, 'opening_float', 50000, opened_at, business_date, "
    "'x', opened_by FROM shifts WHERE (CAST(substr(id, 2) AS INTEGER) - 1) % 6 = 0 "
    "UNION ALL SELECT 'm' || id, 'ph', id, terminal_id, 'cash_drop', -20000, opened_at, "
    "business_date, 'x', opened_by FROM shifts "
    "UNION ALL SELECT 'o' || id, 'ph', id, terminal_id, 'over_short', "
    "counted_cash_iqd - expected_cash_iqd, opened_at, business_date, 'x', opened_by "
    "FROM shifts WHERE counted_cash_iqd <> expected_cash_iqd",
};

struct SessionsData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;

    SessionsData() {
        const QString path = dir.filePath(QStringLiteral("sessions.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kSessionsData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
    }
};

SessionsData& sessionsData() {
    static SessionsData d;
    return d;
}

void BM_BareSessionsStatement(benchmark::State& state) {
    auto& c = *sessionsData().bare;
    for (auto _ : state) {
        db::Statement s = c.prepare(SessionsRepository::kSessionsSql);
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_BareSessionsStatement)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same statement stepped on one of the pool's readers, without mapping.
void BM_PoolReaderSessionsStatement(benchmark::State& state) {
    for (auto _ : state) {
        const int rows = run(sessionsData().pool->read([](db::Connection& c) {
            db::Statement s = c.prepare(SessionsRepository::kSessionsSql);
            int n = 0;
            while (s.step())
                ++n;
            return n;
        }));
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_PoolReaderSessionsStatement)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchSessions(benchmark::State& state) {
    SessionsRepository repository(sessionsData().pool);
    for (auto _ : state) {
        auto query = repository.watchSessions();
        // Sleeps in the event loop until the first list arrives.
        QEventLoop loop;
        const int token = query->listen([&loop](const QList<CashSession>&) { loop.quit(); });
        if (!query->latest())
            loop.exec();
        query->unlisten(token);
        state.counters["rows"] = static_cast<double>(query->latest()->size());
    }
}
BENCHMARK(BM_WatchSessions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SessionsOnce(benchmark::State& state) {
    SessionsRepository repository(sessionsData().pool);
    for (auto _ : state) {
        const QList<CashSession> list = run(repository.sessions());
        state.counters["rows"] = static_cast<double>(list.size());
    }
}
BENCHMARK(BM_SessionsOnce)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    sessionsData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
