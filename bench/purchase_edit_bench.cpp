// Opening a posted purchase for correction on a pharmacy with 20,000 posted
// purchases (20 suppliers, most with a supplier number, half of them on
// credit) where the purchase opened carries 200 batches on 250 lines and is
// the first part of a paper of two:
//
// - PurchaseEditRepository::load, from the call to the record;
// - beside it, the statements load runs (the head, the batches, the paper,
//   the money guard and the other papers' numbers) prepared and stepped on a
//   connection of its own with nothing built from the rows, and the same
//   stepped on one of the pool's readers (the thread hop without records).
//
// The numbers of the other papers are read from every posted purchase, so
// they grow with the pharmacy; the figure that matters is the ratio, both in
// one run.
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/statement.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchase_edit_repository.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include "bench_run.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velora;
using bench::run;

const char* const kEditBenchData[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
    "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
    "SELECT printf('s%02d', i), 'ph', 'مذخر ' || i, 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
    "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
    "SELECT printf('p%04d', i), 'ph', printf('Product %04d', i), 'tablet', 'x', 'x' FROM n",
    // 20,000 posted purchases; four in five carry a supplier number.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, total_iqd, occurred_at, business_date, created_at, created_by, "
    "updated_at, device_created_at, supplier_doc_no, supplier_doc_part) "
    "SELECT printf('pu%05d', i), 'ph', 'purchase', printf('PUR-T-%06d', i), 'posted', 'w1', "
    "'sh1', 't1', printf('s%02d', i % 20 + 1), 100000, "
    "printf('2025-%02d-%02dT08:00:00.000Z', 1 + i % 12, 1 + i % 28), "
    "printf('2025-%02d-%02d', 1 + i % 12, 1 + i % 28), 'x', 'u1', 'x', 'x', "
    "CASE WHEN i % 5 <> 0 THEN printf('F-%05d', i) END, 1 FROM n",
    // Two lines each, on batches of their own.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, supplier_id, "
    "received_at, created_at, updated_at) "
    "SELECT printf('b%05d', i), 'ph', printf('p%04d', i % 2000 + 1), printf('L%05d', i), "
    "printf('20%02d-%02d-01', 26 + i % 4, 1 + i % 12), printf('s%02d', ((i + 1) / 2) % 20 + 1), "
    "'2025-01-01T08:00:00.000Z', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at, unit_factor, "
    "unit_name_snapshot) "
    "SELECT printf('pi%05d', i), 'ph', printf('pu%05d', (i + 1) / 2), 2 - i % 2, "
    "printf('p%04d', i % 2000 + 1), printf('b%05d', i), '', '', printf('Product %04d', i % 2000 "
    "+ 1), 20, 100, 100, 2000, 'x', 10, 'علبة' FROM n",
    // Half of them on credit.
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, occurred_at, business_date, created_at) "
    "SELECT 'pl' || id, 'ph', 'supplier', supplier_id, 100000, 'purchase', id, occurred_at, "
    "business_date, 'x' FROM invoices WHERE doc_type = 'purchase' AND CAST(substr(id, 3) AS "
    "INTEGER) % 2 = 0",
    // The purchase opened: 200 batches, 50 of them on a second line, and a
    // second part of the same paper.
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, supplier_id, total_iqd, occurred_at, business_date, created_at, created_by, "
    "updated_at, device_created_at, supplier_doc_no, supplier_doc_part) VALUES "
    "('target', 'ph', 'purchase', 'PUR-T-100001', 'posted', 'w1', 'sh1', 't1', 's01', 500000, "
    "'2026-03-01T08:00:00.000Z', '2026-03-01', 'x', 'u1', 'x', 'x', 'DOC-T', 1), "
    "('target2', 'ph', 'purchase', 'PUR-T-100002', 'posted', 'w1', 'sh1', 't1', 's01', 1000, "
    "'2026-03-01T09:00:00.000Z', '2026-03-01', 'x', 'u1', 'x', 'x', 'DOC-T', 2)",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
    "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, supplier_id, "
    "received_at, created_at, updated_at) "
    "SELECT printf('tb%03d', i), 'ph', printf('p%04d', i), printf('T%03d', i), '2027-06-01', "
    "'s01', '2026-03-01T08:00:00.000Z', 'x', 'x' FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at, unit_factor, "
    "unit_name_snapshot) "
    "SELECT printf('ti%03d', i), 'ph', 'target', i, printf('p%04d', (i - 1) % 200 + 1), "
    "printf('tb%03d', (i - 1) % 200 + 1), '', '', printf('Product %04d', (i - 1) % 200 + 1), "
    "30, 100, 100, 3000, 'x', 10, 'علبة' FROM n",
    "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, doc_type, "
    "doc_id, occurred_at, business_date, created_at) VALUES "
    "('pl-target', 'ph', 'supplier', 's01', 500000, 'purchase', 'target', "
    "'2026-03-01T08:00:00.000Z', '2026-03-01', 'x')",
};

// The statements of load, as it runs them.
const char* const kBareHeadSql =
    "SELECT i.doc_no, i.status, i.supplier_id, i.supplier_doc_no, i.business_date,"
    " COALESCE(s.name, '') AS supplier_name "
    "FROM invoices i LEFT JOIN suppliers s ON s.id = i.supplier_id "
    "WHERE i.id = ? AND i.doc_type = 'purchase'";
const char* const kBareLinesSql =
    "SELECT b.id AS batch_id, b.product_id, b.batch_number, b.expiry_date, b.received_at,"
    " MIN(ii.product_name_snapshot) AS name, SUM(ii.qty_base_units) AS units,"
    " MAX(ii.unit_factor) AS factor, MAX(ii.unit_name_snapshot) AS unit_name,"
    " MIN(ii.line_no) AS first_line "
    "FROM invoice_items ii JOIN batches b ON b.id = ii.batch_id "
    "WHERE ii.invoice_id = ? GROUP BY b.id ORDER BY first_line, b.id";
const char* const kBarePaperSql =
    "SELECT id, doc_no FROM invoices WHERE doc_type = 'purchase' AND status = 'posted'"
    " AND supplier_id = ? AND supplier_doc_no = ? ORDER BY supplier_doc_part, occurred_at, id";
const char* const kBareMoneySql =
    "SELECT COALESCE(SUM(CASE WHEN doc_id IN (SELECT value FROM json_each(?2))"
    " THEN amount_iqd END), 0) AS unpaid, COALESCE(SUM(amount_iqd), 0) AS balance "
    "FROM party_ledger WHERE party_kind = 'supplier' AND party_id = ?1";
const char* const kBareReturnedSql =
    "SELECT 1 FROM invoices INDEXED BY lidx_invoices_parent_invoice_id"
    " WHERE doc_type = 'purchase_return' AND status = 'posted'"
    " AND parent_invoice_id IN (SELECT value FROM json_each(?)) LIMIT 1";
const char* const kBarePromisedSql =
    "SELECT 1 FROM rep_bonus_commitments"
    " WHERE source_invoice_id IN (SELECT value FROM json_each(?)) LIMIT 1";
const char* const kBareUsedDocNosSql =
    "SELECT supplier_id, supplier_doc_no FROM invoices"
    " WHERE doc_type = 'purchase' AND status = 'posted' AND +supplier_id IS NOT NULL"
    " AND supplier_doc_no IS NOT NULL AND supplier_doc_no <> ''"
    " AND id NOT IN (SELECT value FROM json_each(?))";

struct EditBenchData {
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::optional<db::Connection> bare;

    EditBenchData() {
        const QString path = dir.filePath(QStringLiteral("edit.db"));
        pool = run(db::ConnectionPool::open(db::PoolOptions{path, QStringLiteral("bench-key"), 5}));
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            for (const char* sql : kEditBenchData)
                c.exec(sql);
        }));
        run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bare.emplace(
            db::Connection::open(db::OpenOptions{path, QStringLiteral("bench-key"), false, true}));
    }
};

EditBenchData& editBenchData() {
    static EditBenchData d;
    return d;
}

int editStep(db::Connection& c, const char* sql, const db::SqlArgs& args) {
    db::Statement s = c.prepare(sql);
    s.bindAll(args);
    int rows = 0;
    while (s.step())
        ++rows;
    return rows;
}

struct EditStepped {
    int rows = 0;
    int lines = 0;
    int used = 0;
};

// Every statement of load, stepped to its end; the rows only counted.
EditStepped editStepAll(db::Connection& c) {
    const QString target = QStringLiteral("target");
    const QString paper = QStringLiteral("[\"target\",\"target2\"]");
    EditStepped n;
    n.rows = editStep(c, kBareHeadSql, {target});
    n.lines = editStep(c, kBareLinesSql, {target});
    n.rows += n.lines;
    n.rows += editStep(c, kBarePaperSql, {QStringLiteral("s01"), QStringLiteral("DOC-T")});
    n.rows += editStep(c, kBareMoneySql, {QStringLiteral("s01"), paper});
    n.rows += editStep(c, kBareReturnedSql, {paper});
    n.rows += editStep(c, kBarePromisedSql, {paper});
    n.used = editStep(c, kBareUsedDocNosSql, {paper});
    n.rows += n.used;
    return n;
}

void BM_BareEditLoadStatements(benchmark::State& state) {
    auto& c = *editBenchData().bare;
    for (auto _ : state) {
        const EditStepped n = editStepAll(c);
        benchmark::DoNotOptimize(n.rows);
        state.counters["lines"] = n.lines;
        state.counters["used"] = n.used;
    }
}
BENCHMARK(BM_BareEditLoadStatements)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same on one of the pool's readers, awaited like load: what the hop to
// the reader thread costs, without any record.
void BM_PooledEditLoadStatements(benchmark::State& state) {
    auto& pool = *editBenchData().pool;
    for (auto _ : state) {
        const EditStepped n = run(pool.read([](db::Connection& c) { return editStepAll(c); }));
        benchmark::DoNotOptimize(n.rows);
        state.counters["lines"] = n.lines;
        state.counters["used"] = n.used;
    }
}
BENCHMARK(BM_PooledEditLoadStatements)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PurchaseEditLoad(benchmark::State& state) {
    PurchaseEditRepository repository(editBenchData().pool, Clock::system());
    for (auto _ : state) {
        const std::optional<PurchaseEditDoc> doc = run(repository.load(QStringLiteral("target")));
        benchmark::DoNotOptimize(doc);
        qsizetype used = 0;
        for (const QSet<QString>& numbers : doc->usedDocNos)
            used += numbers.size();
        state.counters["lines"] = static_cast<double>(doc->lines.size());
        state.counters["used"] = static_cast<double>(used);
    }
}
BENCHMARK(BM_PurchaseEditLoad)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    editBenchData();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
