// A 100-line supplier delivery (each line a new batch of its own boxed product,
// one free line in ten) on an encrypted, migrated file, posted twice in the same
// run: through PurchaseRepository::postPurchase (the program's path: the
// guards and lookups, the plan and its balance check, the synchronised
// transaction) and as the bare baseline, the same statements prepared once
// and reused through the SQLCipher C API inside the same capture context, so
// that the capture triggers fill the outbox for both.
//
// Goals: a posting under 50 ms, at most 1.5 times the bare statements.
// Compare BM_PostPurchase with BM_BarePurchase.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/purchasing/purchase_repository.h"
#include "domain/common/new_id.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace velora;
using velora::bench::run;

// Plain characters, because the pool takes the key as a QString and sqlite3_key as bytes with a
// length, and both have to open the same file.
const char* const kPurchaseBenchKey = "bench-key";
constexpr int kPurchaseBenchLines = 100;

// These ids have to agree with the rows seeded in benchTemplate (shift sh1 of t1, day 2026-05-04)
// and with the literals in bareDelivery; a change to one belongs in all three.
PostingContext benchContext() {
    PostingContext c;
    c.pharmacyId = QStringLiteral("ph");
    c.actorId = QStringLiteral("owner");
    c.terminalId = QStringLiteral("t1");
    c.terminalCode = QStringLiteral("T1");
    c.warehouseId = QStringLiteral("w1");
    c.shiftId = QStringLiteral("sh1");
    c.businessDate = QStringLiteral("2026-05-04");
    return c;
}

PurchaseDraft benchDraft(const QString& id) {
    PurchaseDraft d;
    d.id = id;
    d.supplierId = QStringLiteral("s1");
    for (int n = 0; n < kPurchaseBenchLines; ++n) {
        PurchaseDraftLine l;
        l.productId = QStringLiteral("P") + QString::number(n);
        l.productName = QStringLiteral("Amoxil");
        // Two strips of ten make a box of 20 pieces, as in the seeded products and the factor 20
        // in bareDelivery. At 12000 a box, a piece costs 600. Three boxes on each of 100 lines
        // come to 3,600,000.
        l.pack = PackConfig(DosageForm::tablet, 2, 10);
        l.level = PackLevel::box;
        l.qty = 3;
        l.unitCostIqd = 12000;
        l.bonusQty = n % 10 == 0 ? 1 : 0;
        // The draft id is part of the batch number (d1-0, d2-0), so a delivery meets no batch of
        // an earlier one and every line opens a new batch.
        l.batchNumber = id + QLatin1Char('-') + QString::number(n);
        l.expiryDate = QDate(2027, 3, 1);
        d.lines.push_back(l);
    }
    return d;
}

std::shared_ptr<db::ConnectionPool> benchPool(const QString& path) {
    db::PoolOptions options{path, QString::fromLatin1(kPurchaseBenchKey), 1};
    return run(db::ConnectionPool::open(std::move(options)));
}

// One migrated, seeded file per program; every benchmark starts from a copy.
const QString& benchTemplate() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        auto pool = benchPool(file);
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        run(db::applyTransaction(*pool, [](db::Connection& c) {
            c.exec(
                "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
                "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
                "('sh1', 'ph', 't1', 'SH-T1-000001', 'open', 'owner', 'x', 0, '2026-05-04', "
                "'x', 'x')");
            c.exec(
                "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) VALUES "
                "('s1', 'ph', 'Alpha', 'x', 'x')");
            for (int n = 0; n < kPurchaseBenchLines; ++n)
                c.exec(
                    "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
                    "units_per_strip, created_at, updated_at) VALUES (?, 'ph', 'Amoxil', "
                    "'tablet', 20, 10, 'x', 'x')",
                    {QStringLiteral("P") + QString::number(n)});
        }));
        // Ends all work on the file before a benchmark copies it, since the copy takes this file
        // alone.
        run(pool->close());
        return file;
    }();
    return path;
}

struct PurchaseBenchCopy {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    PurchaseBenchCopy() { QFile::copy(benchTemplate(), path); }
};

void BM_PostPurchase(benchmark::State& state) {
    PurchaseBenchCopy copy;
    auto pool = benchPool(copy.path);
    const PurchaseRepository purchases(pool, Clock::system());
    const PostingContext context = benchContext();
    std::int64_t n = 0;
    for (auto _ : state) {
        // The draft is built with the clock stopped, here and in the baseline, so only the posting
        // counts. Each round needs a new one, because it is given away by move and its id must not
        // repeat.
        state.PauseTiming();
        PurchaseDraft draft = benchDraft(QStringLiteral("d") + QString::number(++n));
        state.ResumeTiming();
        run(purchases.postPurchase(context, std::move(draft)));
    }
    // Counts lines, not deliveries: 40 rounds of 100 lines give 4,000 items, from which the items
    // per second follow.
    state.SetItemsProcessed(state.iterations() * kPurchaseBenchLines);
    run(pool->close());
}
// A fixed number of deliveries, so that both sides post into tables of the
// same size.
BENCHMARK(BM_PostPurchase)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// --- the baseline: the same rows through the C API, statements reused -------

void purchaseBenchCheck(sqlite3* db, int rc, int expected = SQLITE_OK) {
    // The expected code is a parameter because success has two values: SQLITE_OK for a prepare,
    // SQLITE_DONE for a statement stepped to its end.
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

class PurchaseBare {
public:
    explicit PurchaseBare(const QString& path) {
        purchaseBenchCheck(m_db,
                           sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
        // The key has to be given before anything reads the file, so it comes ahead of the setup
        // statements.
        purchaseBenchCheck(m_db, sqlite3_key(m_db, kPurchaseBenchKey,
                                             static_cast<int>(std::strlen(kPurchaseBenchKey))));
        // The setup comes from db::Connection and not from a list kept here, so a change there
        // reaches the baseline too.
        for (const char* sql : db::Connection::setupStatements({path, QString(), true, false}))
            purchaseBenchCheck(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
    }
    ~PurchaseBare() {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still alive,
        // and the connection would stay open.
        for (auto& [sql, stmt] : m_stmts)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    sqlite3_stmt* stmt(const char* sql) {
        // A new text gets a null slot, which the prepare fills through its address; later calls
        // with that text return the same statement. The map compares the text and not the pointer,
        // so equal literals in different places share one statement. A failed prepare leaves the
        // slot null.
        auto& slot = m_stmts[sql];
        if (!slot)
            purchaseBenchCheck(m_db, sqlite3_prepare_v2(m_db, sql, -1, &slot, nullptr));
        return slot;
    }
    // Steps to the end (a read's rows are stepped over).
    void step(sqlite3_stmt* s) {
        // Starts as SQLITE_ROW only to enter the loop. An INSERT gives SQLITE_DONE at its first
        // step, a read after its last row.
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(s);
        purchaseBenchCheck(m_db, rc, SQLITE_DONE);
        // A statement that has been stepped must be reset before it can be bound again. Clearing
        // sets its parameters to NULL, so no value of this run slips into the next.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    void text(sqlite3_stmt* s, int index, const QString& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because bytes is gone when
        // this method returns, before the statement is stepped.
        const QByteArray bytes = value.toUtf8();
        sqlite3_bind_text(s, index, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void exec(const char* sql, std::initializer_list<db::SqlValue> args) {
        sqlite3_stmt* s = stmt(sql);
        int i = 1;
        // Parameters count from 1. Text and 64-bit integers are bound as they are and anything
        // else as NULL, so another kind of value needs a branch of its own.
        for (const db::SqlValue& v : args) {
            if (const auto* t = std::get_if<QString>(&v))
                text(s, i, *t);
            else if (const auto* n = std::get_if<std::int64_t>(&v))
                sqlite3_bind_int64(s, i, *n);
            else
                sqlite3_bind_null(s, i);
            ++i;
        }
        step(s);
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

// Has to run between BEGIN and COMMIT with the sync context set, as BM_BarePurchase does; it sets
// up neither. The header is written after the lines because the total is summed on the way. One
// benchDraft gives 100 batches, 110 invoice lines and 110 movements.
void bareDelivery(PurchaseBare& b, const PurchaseDraft& draft, const QString& docNo,
                  const QString& now) {
    const QString inv = draft.id;
    // The rows of this and the following reads are thrown away by step: they are here for the time
    // they take and stop no delivery.
    b.exec("SELECT doc_no FROM invoices WHERE id = ?", {inv});
    b.exec("SELECT 1 FROM shifts WHERE id = ? AND status = 'open'", {QStringLiteral("sh1")});
    b.exec("SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL",
           {QStringLiteral("2026-05-04")});
    b.exec("SELECT is_active FROM suppliers WHERE id = ?", {QStringLiteral("s1")});
    for (const PurchaseDraftLine& line : draft.lines)
        b.exec(
            "SELECT id FROM batches WHERE product_id = ? AND batch_number = ? AND "
            "expiry_date = ? LIMIT 1",
            {line.productId, line.batchNumber, QStringLiteral("2027-03-01")});
    // Changes a row only because BM_BarePurchase inserted it beforehand. The new value is not read
    // back; the number comes in as docNo.
    b.exec("UPDATE doc_counters SET last_value = last_value + 1 WHERE id = ?",
           {QStringLiteral("purchase:T1")});
    std::int64_t total = 0;
    for (const PurchaseDraftLine& line : draft.lines) {
        const QString batch = newId();
        b.exec(
            "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "supplier_id, unit_cost_iqd, received_at, is_quarantined, created_at, created_by, "
            "updated_at) VALUES (?, 'ph', ?, ?, '2027-03-01', 's1', 600, ?, 0, ?, 'owner', ?)",
            {batch, line.productId, line.batchNumber, now, now, now});
        for (int part = 0; part < (line.bonusQty > 0 ? 2 : 1); ++part) {
            const QString item = newId();
            const std::int64_t price = part == 0 ? line.unitCostIqd : 0;
            const std::int64_t pieces = 20 * (part == 0 ? line.qty : line.bonusQty);
            total += part == 0 ? line.qty * price : 0;
            // Pieces are a multiple of 20, so the division gives back the boxes without a
            // remainder: 60 / 20 * 12000 = 36000.
            b.exec(
                "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
                "batch_id, batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, "
                "qty_base_units, unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, "
                "line_total_iqd, created_at, unit_factor, unit_name_snapshot, gross_iqd) VALUES "
                "(?, 'ph', ?, 1, ?, ?, ?, '2027-03-01', ?, ?, ?, 600, 0, 0, ?, ?, 20, 'علبة', ?)",
                {item, inv, line.productId, batch, line.batchNumber, line.productName, pieces,
                 price, pieces / 20 * price, now, pieces / 20 * price});
            b.exec(
                "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, "
                "product_id, movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, "
                "doc_line_id, shift_id, terminal_id, occurred_at, business_date, created_at, "
                "created_by) VALUES (?, 'ph', 'w1', ?, ?, 'purchase_in', ?, 600, 'purchase', ?, "
                "?, 'sh1', 't1', ?, '2026-05-04', ?, 'owner')",
                {newId(), batch, line.productId, pieces, inv, item, now, now});
        }
    }
    // Subtotal, total and paid take the same sum: there is no discount and the delivery is paid in
    // full.
    b.exec(
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
        "shift_id, terminal_id, supplier_id, subtotal_iqd, discount_iqd, total_iqd, paid_iqd, "
        "payment_method, occurred_at, business_date, posted_at, created_at, created_by, "
        "updated_at, device_created_at) VALUES (?, 'ph', 'purchase', ?, 'posted', 'w1', 'sh1', "
        "'t1', 's1', ?, 0, ?, ?, 'cash', ?, '2026-05-04', ?, ?, 'owner', ?, ?)",
        {inv, docNo, total, total, total, now, now, now, now, now});
    // Negative because the money leaves the till: -3,600,000 for one draft, matching the paid
    // amount in the header.
    b.exec(
        "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
        "amount_iqd, doc_type, doc_id, party_kind, party_id, occurred_at, business_date, "
        "created_at, created_by, memo) VALUES (?, 'ph', 'sh1', 't1', 'purchase_cash_out', ?, "
        "'purchase', ?, 'supplier', 's1', ?, '2026-05-04', ?, 'owner', ?)",
        {newId(), -total, inv, now, now, QStringLiteral("شراء ") + docNo});
}

void BM_BarePurchase(benchmark::State& state) {
    PurchaseBenchCopy copy;
    PurchaseBare b(copy.path);
    // Written once before the timed loop, so that the counter update in bareDelivery has a row to
    // change.
    b.exec(
        "INSERT INTO doc_counters (id, terminal_code, last_value, updated_at) VALUES (?, 'T1', 0, "
        "'x')",
        {QStringLiteral("purchase:T1")});
    std::int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const PurchaseDraft draft = benchDraft(QStringLiteral("d") + QString::number(++n));
        state.ResumeTiming();
        // One instant for the whole delivery, taken inside the timed part.
        const QString now = canonicalInstantText(QDateTime::currentDateTimeUtc());
        // IMMEDIATE takes the write lock here, before the first read, and not at the first write.
        b.exec("BEGIN IMMEDIATE", {});
        // Set after BEGIN and before the first row, because the capture triggers work within this
        // context. Each delivery gets a transaction id of its own.
        b.exec("UPDATE sync_context SET txn_id = ?, mode = 'local' WHERE id = 1",
               {db::detail::newTransactionId()});
        bareDelivery(b, draft, QStringLiteral("PO-T1-") + QString::number(n), now);
        // Cleared inside the same transaction, so the commit does not leave the id behind for
        // later writes.
        b.exec("UPDATE sync_context SET txn_id = NULL WHERE id = 1", {});
        b.exec("COMMIT", {});
    }
    state.SetItemsProcessed(state.iterations() * kPurchaseBenchLines);
}
BENCHMARK(BM_BarePurchase)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Nothing is seeded here: each benchmark asks for its copy of the template before its timed
    // loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
