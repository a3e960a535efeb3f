// The customer list over 5,000 customers and 200,000 party ledger rows (a
// fifth of them receipts with their drawer entries, one receipt in twenty
// voided, and 20,000 posted sales), all in one run:
//   bare     the list's whole statement stepped without mapping on a
//            connection of its own: the baseline
//   window   the same list read with a running window sum over every charge
//            and a scan of the invoices, as it was read before, stepped the
//            same way (for the record, not a baseline)
//   watch    the repository's watched query, from its start to the first
//            mapped list on the UI thread
// The figures that matter: watch in milliseconds (goal under 300) and
// watch / bare.
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/parties/party_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include "bench_run.h"

#include <memory>
#include <optional>

namespace {

using namespace velora;
using bench::run;

const char* const kPartiesData[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
    "INSERT INTO customers (id, pharmacy_id, name, kind, is_active, created_at, updated_at) "
    "SELECT printf('c%05d', i), 'ph', 'عميل ' || i, 'walk_in', 1, 'x', 'x' FROM n",
    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', 'x')",
    "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, opened_at, "
    "business_date, created_at, updated_at) "
    "VALUES ('s1', 'ph', 't1', 'SHF-T-000001', 'open', 'u1', 'x', 'x', 'x', 'x')",
    // Charges, and every fifth row a receipt with its drawer entry.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 198000) "
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "cash_entry_id, occurred_at, business_date, created_at) "
    "SELECT printf('l%06d', i), 'ph', 'customer', printf('c%05d', (i - 1) % 5000 + 1), "
    "CASE WHEN i % 5 = 0 THEN -1000 * (i % 7 + 1) ELSE 1000 * (i % 9 + 1) END, "
    "CASE WHEN i % 5 = 0 THEN NULL ELSE 'sale' END, "
    "CASE WHEN i % 5 = 0 THEN printf('v%06d', i) END, "
    "printf('2026-%02d-%02dT%02d:00:00.000Z', 1 + (i / 16500) % 12, 1 + i % 28, i % 24), "
    "'2026-01-01', 'x' FROM n",
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "party_kind, party_id, occurred_at, business_date, created_at, created_by, memo) "
    "SELECT cash_entry_id, 'ph', 's1', 't1', 'customer_payment_in', -amount_iqd, 'customer', "
    "party_id, occurred_at, business_date, 'x', 'u1', 'RCV-T-' || substr(cash_entry_id, 2) "
    "FROM party_ledger WHERE cash_entry_id IS NOT NULL",
    // One receipt in twenty voided: a reversing drawer entry and party row.
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "party_kind, party_id, occurred_at, business_date, created_at, created_by, memo, "
    "reverses_entry_id) "
    "SELECT 'r' || substr(id, 2), 'ph', 's1', 't1', 'customer_payment_in', -amount_iqd, "
    "'customer', party_id, occurred_at, business_date, 'x', 'u1', memo, id "
    "FROM cash_ledger WHERE CAST(substr(id, 2) AS INTEGER) % 100 = 0",
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
    "cash_entry_id, occurred_at, business_date, created_at) "
    "SELECT 'x' || id, 'ph', 'customer', party_id, -amount_iqd, id, occurred_at, business_date, "
    "'x' FROM cash_ledger WHERE reverses_entry_id IS NOT NULL",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, customer_id, total_iqd, occurred_at, business_date, created_at, created_by, "
    "updated_at, device_created_at) "
    "SELECT printf('i%05d', i), 'ph', 'sale', printf('INV-T-%06d', i), 'posted', 'w1', 's1', "
    "'t1', printf('c%05d', (i - 1) % 5000 + 1), 2500 * (i % 11 + 1), "
    "printf('2026-%02d-%02dT10:00:00.000Z', 1 + i % 12, 1 + i % 28), 'x', 'x', 'u1', 'x', 'x' "
    "FROM n",
};

// The list as it was read before: owing-since as a running window sum over
// every charge, grouped subqueries for the balances and the sales.
const char* const kWindowCustomersSql =
    "WITH voided(id) AS MATERIALIZED ("
    "  SELECT reverses_entry_id FROM cash_ledger WHERE reverses_entry_id IS NOT NULL"
    "  UNION SELECT id FROM cash_ledger WHERE reverses_entry_id IS NOT NULL), "
    "totals AS MATERIALIZED ("
    "  SELECT party_id, SUM(amount_iqd) AS debt_iqd,"
    "  -SUM(CASE WHEN amount_iqd < 0 AND (cash_entry_id IS NULL"
    "    OR cash_entry_id NOT IN (SELECT id FROM voided)) THEN amount_iqd ELSE 0 END)"
    "    AS paid_in_total"
    "  FROM party_ledger WHERE party_kind = 'customer' GROUP BY party_id), "
    "charges AS ("
    "  SELECT party_id, occurred_at, SUM(amount_iqd) OVER ("
    "    PARTITION BY party_id ORDER BY occurred_at, id ROWS UNBOUNDED PRECEDING) AS charged_so_far"
    "  FROM party_ledger WHERE party_kind = 'customer' AND amount_iqd > 0"
    "  AND (cash_entry_id IS NULL OR cash_entry_id NOT IN (SELECT id FROM voided))), "
    "owing AS ("
    "  SELECT ch.party_id, MIN(ch.occurred_at) AS owing_since FROM charges ch"
    "  JOIN totals t ON t.party_id = ch.party_id"
    "  WHERE ch.charged_so_far > t.paid_in_total GROUP BY ch.party_id), "
    "sales AS ("
    "  SELECT customer_id,"
    "  SUM(CASE doc_type WHEN 'sale' THEN COALESCE(total_iqd, 0) ELSE -COALESCE(total_iqd, 0) END)"
    "    AS spent_iqd,"
    "  SUM(doc_type = 'sale') AS visits, MAX(occurred_at) AS last_visit_at FROM invoices"
    "  WHERE status = 'posted' AND doc_type IN ('sale', 'sale_return') AND customer_id IS NOT NULL"
    "  GROUP BY customer_id) "
    "SELECT cu.id, cu.name, cu.kind, cu.phone, cu.address, cu.credit_limit_iqd,"
    " COALESCE(t.debt_iqd, 0) AS debt_iqd, COALESCE(s.spent_iqd, 0) AS spent_iqd,"
    " COALESCE(s.visits, 0) AS visits, s.last_visit_at, o.owing_since,"
    " COALESCE((SELECT debt_overdue_days FROM pharmacies ORDER BY rowid LIMIT 1), 30)"
    "   AS overdue_days "
    "FROM customers cu"
    " LEFT JOIN totals t ON t.party_id = cu.id"
    " LEFT JOIN sales s ON s.customer_id = cu.id"
    " LEFT JOIN owing o ON o.party_id = cu.id "
    "WHERE cu.is_active = 1 ORDER BY cu.name, cu.id";

// Every row of a statement, its columns joined, for comparing two forms.
QStringList rowsOf(db::Connection& c, const char* sql) {
    db::Statement s = c.prepare(sql);
    QStringList rows;
    while (s.step()) {
        QStringList cells;
        for (int i = 0; i < s.columnCount(); ++i)
            cells << (s.isNull(i) ? QStringLiteral("NULL") : s.columnText(i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

struct PartiesData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;

    PartiesData() {
        const QString path = dir.filePath(QStringLiteral("parties.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kPartiesData)
                c.exec(sql);
        }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
        if (rowsOf(*bare, PartyRepository::kCustomersSql) != rowsOf(*bare, kWindowCustomersSql))
            qFatal("the customer list differs from the window statement's");
    }
};

PartiesData& partiesData() {
    static PartiesData d;
    return d;
}

int stepThrough(db::Connection& c, const char* sql) {
    db::Statement s = c.prepare(sql);
    int rows = 0;
    while (s.step())
        ++rows;
    return rows;
}

void BM_BareCustomersStatement(benchmark::State& state) {
    auto& c = *partiesData().bare;
    for (auto _ : state) {
        const int rows = stepThrough(c, PartyRepository::kCustomersSql);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = rows;
    }
    state.SetLabel("bare statement (baseline)");
}
BENCHMARK(BM_BareCustomersStatement)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WindowStatementBefore(benchmark::State& state) {
    auto& c = *partiesData().bare;
    for (auto _ : state) {
        const int rows = stepThrough(c, kWindowCustomersSql);
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = rows;
    }
    state.SetLabel("window statement, as read before");
}
BENCHMARK(BM_WindowStatementBefore)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WatchCustomers(benchmark::State& state) {
    PartyRepository repository(partiesData().pool, Clock::system());
    for (auto _ : state) {
        auto query = repository.watchCustomers();
        // Sleeps in the event loop until the first list arrives.
        QEventLoop loop;
        const int token = query->listen([&loop](const QList<CustomerSummary>&) { loop.quit(); });
        if (!query->latest())
            loop.exec();
        query->unlisten(token);
        state.counters["rows"] = static_cast<double>(query->latest()->size());
    }
    state.SetLabel("watchCustomers");
}
BENCHMARK(BM_WatchCustomers)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    partiesData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
