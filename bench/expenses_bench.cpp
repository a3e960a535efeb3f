// The expenses list over a year of a busy pharmacy's drawer: 200,000 ledger
// rows, of which 20,000 are expenses (about 55 a day, every twentieth one
// reversed the same day) and the rest cash sales, over 365 business dates.
// The repository's watched query for the 31-date window, from its start to
// the first mapped list on the UI thread, beside the same statement stepped
// bare on a connection of its own. The figure that matters is the ratio,
// both in one run.
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/expenses/expense_repository.h"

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

const char* const kExpensesData[] = {
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
    "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
    "SELECT printf('u%02d', i), 'ph', 'موظف ' || i, 'cashier', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
    "INSERT INTO expense_categories (id, pharmacy_id, name, is_active, created_at) "
    "SELECT printf('k%02d', i), 'ph', 'فئة ' || i, i % 5 <> 0, 'x' FROM n",
    // 181,000 cash sales, about 500 a business date.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 181000) "
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, occurred_at, business_date, created_at, created_by) "
    "SELECT printf('s%06d', i), 'ph', 'sh', 't1', 'sale_cash_in', 2500 * (i % 11 + 1), 'sale', "
    "printf('i%06d', i), strftime('%Y-%m-%dT%H:%M:%S.000Z', '2025-03-10 06:00', "
    "((i - 1) / 496) || ' days', ((i - 1) % 496 * 100) || ' seconds'), "
    "date('2025-03-10', ((i - 1) / 496) || ' days'), 'x', 'u01' FROM n",
    // 19,000 expenses, about 52 a business date.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 19000) "
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by, memo, expense_category_id) "
    "SELECT printf('e%06d', i), 'ph', 'sh', 't1', 'expense_out', -1000 * (i % 40 + 1), "
    "strftime('%Y-%m-%dT%H:%M:%S.000Z', '2025-03-10 07:00', ((i - 1) / 52) || ' days', "
    "((i - 1) % 52 * 900) || ' seconds'), date('2025-03-10', ((i - 1) / 52) || ' days'), 'x', "
    "printf('u%02d', i % 12 + 1), CASE WHEN i % 3 = 0 THEN NULL ELSE 'مصروف ' || i END, "
    "CASE WHEN i % 4 = 0 THEN NULL ELSE printf('k%02d', i % 12 + 1) END FROM n",
    // Every twentieth expense reversed an hour later (950 rows).
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by, memo, expense_category_id, "
    "reverses_doc_id) "
    "SELECT 'r' || id, 'ph', 'sh', 't1', 'expense_out', -amount_iqd, "
    "strftime('%Y-%m-%dT%H:%M:%S.000Z', occurred_at, '+1 hour'), business_date, 'x', "
    "created_by, 'إلغاء مصروف', expense_category_id, id FROM cash_ledger "
    "WHERE entry_type = 'expense_out' AND CAST(substr(id, 2) AS INTEGER) % 20 = 0",
};

// The first of the last 31 business dates.
const QString kExpensesSince = QStringLiteral("2026-02-08");

struct ExpensesData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;
    std::int64_t rows = 0;

    ExpensesData() {
        const QString path = dir.filePath(QStringLiteral("expenses.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kExpensesData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        rows = bare->queryOne<std::int64_t>("SELECT count(*) FROM cash_ledger").value_or(0);
    }
};

ExpensesData& expensesData() {
    static ExpensesData d;
    return d;
}

void BM_BareExpenseEntriesStatement(benchmark::State& state) {
    auto& c = *expensesData().bare;
    for (auto _ : state) {
        db::Statement s = c.prepare(ExpenseRepository::entriesSql());
        s.bind(1, kExpensesSince);
        int rows = 0;
        while (s.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = rows;
    }
    state.counters["ledger"] = static_cast<double>(expensesData().rows);
}
BENCHMARK(BM_BareExpenseEntriesStatement)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchExpenseEntries(benchmark::State& state) {
    ExpenseRepository repository(expensesData().pool, Clock::system());
    for (auto _ : state) {
        auto query = repository.watchEntries(kExpensesSince);
        // Sleeps in the event loop until the first list arrives.
        QEventLoop loop;
        const int token = query->listen([&loop](const std::vector<ExpenseEntry>&) { loop.quit(); });
        if (!query->latest())
            loop.exec();
        query->unlisten(token);
        state.counters["rows"] = static_cast<double>(query->latest()->size());
    }
}
BENCHMARK(BM_WatchExpenseEntries)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    expensesData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
