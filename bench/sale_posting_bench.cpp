// One five-line cash sale through SalesRepository::postSale (replay check,
// rights, shift and day checks, the number, FIFO allocation of every line,
// the plan, the writers, in one synchronised transaction on the pool) beside
// the same rows written by bare SQLCipher statements prepared once and reused,
// with the capture triggers filling the outbox (the baseline): an invoice, five
// items, five movements, a tender, a drawer row and the counter. Both on an
// encrypted, migrated file opened as the pool's writer is, in one run.
//
// Goal: postSale at most 1.5 times the baseline and under 10 ms. Compare
// BM_PostSale with BM_BareSaleRows at the same argument: 1 runs the writer as
// the program does (synchronous = FULL: every commit waits for the disk, which
// is most of the time), 0 with synchronous = NORMAL on both sides, which leaves
// the work of the layer and the reads the posting makes. CPU is the whole
// process's (the pool works on its writer thread).

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/sales_repository.h"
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

// openPool and Bare both use this key, so the one migrated template opens for either side of the
// comparison.
const char* const kKey = "bench-key";
// The baseline's literals depend on this count: five lines of 2 units at 1000 make the 10000 in
// kBareInvoiceSql, and at a cost of 600 they make its 6000 of cogs_iqd. A change here needs new
// amounts there, in kBareTenderSql and in kBareCashSql.
constexpr int kLines = 5;

std::shared_ptr<db::ConnectionPool> openPool(const QString& path) {
    db::PoolOptions options{path, QString::fromLatin1(kKey), 1};
    return bench::run(db::ConnectionPool::open(std::move(options)));
}

// The pharmacy, the seller, an open shift and five products with stock that
// lasts, seeded as pulled data arrives.
void seedTill(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    // The ids seeded here and below are the ones salePostingContext names and the bare statements
    // hold as literals: 'ph', 'u1', 's1', 't1'. Rename one and both sides have to follow.
    c.exec(
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
        "VALUES ('u1', 'ph', 'u1', 'cashier', 'x', 'x')");
    c.exec(
        "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
        "VALUES ('r', 'ph', 'cashier', 'sell', 1, 'x')");
    // The shift's business date is the day of the TestClock and of the context, 2026-03-10. Move
    // the three together.
    c.exec(
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, business_date, created_at, updated_at) "
        "VALUES ('s1', 'ph', 't1', 'SHF-T1-000001', 'open', 'u1', 'x', '2026-03-10', 'x', 'x')");
    // Line n of a sale is product pn from batch bn, so p3 comes from b3. salePostingDraft and the
    // baseline's loop build the same names from the same 1-based count.
    for (int n = 1; n <= kLines; ++n) {
        const QString product = QStringLiteral("p%1").arg(n);
        const QString batch = QStringLiteral("b%1").arg(n);
        c.exec(
            "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "received_at, unit_cost_iqd, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, '2030-12-31', '2026-01-01T08:00:00.000Z', 600, 'x', 'x')",
            {batch, product, batch});
        // Each sale takes 2 units from every batch, so 100000000 units cover 50 million sales,
        // whatever number of iterations the library settles on.
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "(?, 'ph', 'w1', ?, ?, 'purchase_in', 100000000, '2026-01-01T08:00:00.000Z', "
            "'2026-01-01', 'x')",
            {QStringLiteral("in-") + batch, batch, product});
    }
}

// The static initialiser runs once, on the first call, so later benchmark runs pay for a file copy
// and not for the migrations. dir has to stand before path: the lambda writes into it, and it must
// live as long as copies are taken.
const QString& migratedTemplate() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        auto pool = openPool(file);
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        // The seed goes in through applyTransaction and not writeRaw, which is kept here for the
        // migrations; the tables it fills exist only once those have run.
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { seedTill(c); }));
        // Close before the path is handed out: SalePostingCopy copies the one database file, and
        // what SQLite may still hold in files beside it would be left behind.
        bench::run(pool->close());
        return file;
    }();
    return path;
}

// A fresh database for every run of a benchmark function. Both functions count their sale ids from
// s1 again each time, so a reused file would meet ids it already holds, and its tables would have
// grown from run to run. dir comes before path because path's initialiser reads it.
struct SalePostingCopy {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    SalePostingCopy() { QFile::copy(migratedTemplate(), path); }
};

PostingContext salePostingContext() {
    PostingContext ctx;
    ctx.pharmacyId = QStringLiteral("ph");
    ctx.actorId = QStringLiteral("u1");
    ctx.terminalId = QStringLiteral("t1");
    ctx.terminalCode = QStringLiteral("T1");
    ctx.warehouseId = QStringLiteral("w1");
    ctx.shiftId = QStringLiteral("s1");
    ctx.businessDate = QStringLiteral("2026-03-10");
    // The sale's total, 10000, is a multiple of 250 (40 times), in step with the rounding_iqd of 0
    // that the baseline writes.
    ctx.cashRounding = 250;
    ctx.allowExpiredOverride = false;
    return ctx;
}

// Gives the sale the baseline spells out in SQL: five lines of 2 at 1000, 10000 in all. The id
// comes from the caller and has to be new for each sale in a file.
SaleDraft salePostingDraft(const QString& id) {
    SaleDraft d;
    d.id = id;
    for (int n = 1; n <= kLines; ++n) {
        SaleDraftLine line;
        line.productId = QStringLiteral("p%1").arg(n);
        line.productName = QStringLiteral("مادة %1").arg(n);
        line.qty = 2;
        line.unitPriceIqd = 1000;
        d.lines.push_back(line);
    }
    return d;
}

void BM_PostSale(benchmark::State& state) {
    // Declared before the pool so that it is destroyed after it: the directory goes only when
    // nothing has the file open.
    SalePostingCopy copy;
    auto pool = openPool(copy.path);
    TestClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    const InventoryRepository inventory;
    SalesRepository sales(pool, inventory, clock);
    // Done before the loop, on the connection that will write the sales. SQLite does not change
    // the synchronous setting inside a transaction.
    if (state.range(0) == 0)
        bench::run(
            pool->writeRaw([](db::Connection& c) { c.exec("PRAGMA synchronous = NORMAL"); }));
    const PostingContext ctx = salePostingContext();
    std::int64_t n = 0;
    for (auto _ : state) {
        // The draft is built inside the timed loop, as the baseline makes its ids and binds its
        // values inside its own.
        const PostedSale sale =
            bench::run(sales.postSale(ctx, salePostingDraft(QStringLiteral("s%1").arg(++n))));
        benchmark::DoNotOptimize(sale);
    }
    bench::run(pool->close());
    state.SetItemsProcessed(state.iterations());
}

// --- the baseline: the C API alone ------------------------------------------

void check(sqlite3* db, int rc, int expected = SQLITE_OK) {
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Owns one connection and every statement prepared on it. Copying is deleted because two owners
// would finalize the same statements and close the same handle twice.
class Bare {
public:
    explicit Bare(const QString& path) {
        check(m_db, sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
        // The key has to be set before any statement touches the file; SQLCipher cannot read its
        // pages otherwise.
        check(m_db, sqlite3_key(m_db, kKey, static_cast<int>(std::strlen(kKey))));
        // The setup list comes from db::Connection itself, so a change to the program's connection
        // settings reaches the baseline too and the comparison stays even.
        for (const char* sql : db::Connection::setupStatements({path, QString(), true, false}))
            check(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
    }
    ~Bare() {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while any of them is still
        // open.
        for (auto& [sql, stmt] : m_stmts)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    sqlite3_stmt* stmt(const char* sql) {
        // The map is keyed by the SQL text, not the pointer, so equal texts share one statement. A
        // new slot starts as null, which is the sign to prepare it; from the second sale on, only
        // the lookup is left.
        auto& slot = m_stmts[sql];
        if (!slot)
            check(m_db, sqlite3_prepare_v2(m_db, sql, -1, &slot, nullptr));
        return slot;
    }
    void run(sqlite3_stmt* s) {
        // Expects SQLITE_DONE from a single step, so this suits statements that return no row; a
        // SELECT that finds one would throw. The reset makes the statement ready for its next use,
        // and clearing the bindings keeps a forgotten parameter from silently carrying the last
        // sale's value.
        check(m_db, sqlite3_step(s), SQLITE_DONE);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    static void text(sqlite3_stmt* s, int index, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because bytes is gone on
        // return. The length is in UTF-8 bytes, not characters, and index counts from 1.
        sqlite3_bind_text(s, index, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

const char* const kBareInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, subtotal_iqd, discount_iqd, tax_iqd, rounding_iqd, total_iqd, paid_iqd, "
    "payment_method, cogs_iqd, occurred_at, business_date, posted_at, created_at, created_by, "
    "updated_at, device_created_at) VALUES (?1, 'ph', 'sale', ?2, 'posted', 'w1', 's1', 't1', "
    "10000, 0, 0, 0, 10000, 10000, 'cash', 6000, ?3, '2026-03-10', ?3, ?3, 'u1', ?3, ?3)";
// ?5 fills both the batch id and the batch number snapshot, which works because seedTill gives
// each batch its id as its number.
const char* const kBareItemSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, discount_iqd, tax_iqd, line_total_iqd, created_at) "
    "VALUES (?1, 'ph', ?2, ?3, ?4, ?5, ?5, '2030-12-31', 'مادة', 2, 1000, 600, 0, 0, 2000, ?6)";
const char* const kBareMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, unit_cost_iqd, doc_type, doc_id, doc_line_id, shift_id, "
    "terminal_id, occurred_at, business_date, created_at, created_by) VALUES (?1, 'ph', 'w1', "
    "?2, ?3, 'sale_out', -2, 600, 'sale', ?4, ?5, 's1', 't1', ?6, '2026-03-10', ?6, 'u1')";
const char* const kBareTenderSql =
    "INSERT INTO invoice_tenders (id, pharmacy_id, invoice_id, kind, amount_iqd, created_at) "
    "VALUES (?1, 'ph', ?2, 'cash', 10000, ?3)";
const char* const kBareCashSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "doc_type, doc_id, occurred_at, business_date, created_at, created_by) VALUES (?1, 'ph', "
    "'s1', 't1', 'sale_cash_in', 10000, 'sale', ?2, ?3, '2026-03-10', ?3, 'u1')";
// The first sale inserts 1 and each later one adds 1, so after sale n the counter holds n, the
// same n that goes into the invoice's number.
const char* const kBareCounterSql =
    "INSERT INTO doc_counters (id, terminal_code, last_value, updated_at) "
    "VALUES ('sale:T1', 'T1', 1, ?1) ON CONFLICT (id) DO UPDATE SET "
    "last_value = last_value + 1, updated_at = excluded.updated_at";

void BM_BareSaleRows(benchmark::State& state) {
    SalePostingCopy copy;
    Bare b(copy.path);
    if (state.range(0) == 0)
        b.run(b.stmt("PRAGMA synchronous = NORMAL"));
    const QString stamp = canonicalInstantText(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString invoiceId = QStringLiteral("s%1").arg(++n);
        // IMMEDIATE takes the write lock at once instead of at the first write.
        b.run(b.stmt("BEGIN IMMEDIATE"));
        // Sets a new transaction id before the first business row is written. It is set back to
        // NULL before COMMIT, so the id never outlasts its own transaction.
        sqlite3_stmt* begin =
            b.stmt("UPDATE sync_context SET txn_id = ?, mode = 'local' WHERE id = 1");
        Bare::text(begin, 1, db::detail::newTransactionId());
        b.run(begin);
        sqlite3_stmt* counter = b.stmt(kBareCounterSql);
        Bare::text(counter, 1, stamp);
        b.run(counter);
        sqlite3_stmt* invoice = b.stmt(kBareInvoiceSql);
        Bare::text(invoice, 1, invoiceId);
        // Pads to six digits: n = 12 gives INV-T1-000012.
        Bare::text(invoice, 2, QStringLiteral("INV-T1-%1").arg(n, 6, 10, QLatin1Char('0')));
        Bare::text(invoice, 3, stamp);
        b.run(invoice);
        for (int line = 1; line <= kLines; ++line) {
            // Kept in a variable because it is used twice: as the item's id and as the movement's
            // doc_line_id.
            const QString itemId = newId();
            const QString product = QStringLiteral("p%1").arg(line);
            const QString batch = QStringLiteral("b%1").arg(line);
            sqlite3_stmt* item = b.stmt(kBareItemSql);
            Bare::text(item, 1, itemId);
            Bare::text(item, 2, invoiceId);
            sqlite3_bind_int64(item, 3, line);
            Bare::text(item, 4, product);
            Bare::text(item, 5, batch);
            Bare::text(item, 6, stamp);
            b.run(item);
            sqlite3_stmt* movement = b.stmt(kBareMovementSql);
            Bare::text(movement, 1, newId());
            Bare::text(movement, 2, batch);
            Bare::text(movement, 3, product);
            Bare::text(movement, 4, invoiceId);
            Bare::text(movement, 5, itemId);
            Bare::text(movement, 6, stamp);
            b.run(movement);
        }
        // The tender and the drawer row can share this loop because both statements number their
        // parameters alike: ?1 id, ?2 invoice, ?3 time.
        for (const char* sql : {kBareTenderSql, kBareCashSql}) {
            sqlite3_stmt* s = b.stmt(sql);
            Bare::text(s, 1, newId());
            Bare::text(s, 2, invoiceId);
            Bare::text(s, 3, stamp);
            b.run(s);
        }
        b.run(b.stmt("UPDATE sync_context SET txn_id = NULL WHERE id = 1"));
        b.run(b.stmt("COMMIT"));
    }
    state.SetItemsProcessed(state.iterations());
}

// Side by side, each sync mode in turn, so that both meet the same disk.
#define VELORA_SALE_POSTING_BENCH(fn, sync) \
    BENCHMARK(fn)                           \
        ->Arg(sync)                         \
        ->Unit(benchmark::kMillisecond)     \
        ->MinTime(1.0)                      \
        ->UseRealTime()                     \
        ->MeasureProcessCPUTime()           \
        ->Repetitions(5)                    \
        ->DisplayAggregatesOnly()
VELORA_SALE_POSTING_BENCH(BM_PostSale, 1);
VELORA_SALE_POSTING_BENCH(BM_BareSaleRows, 1);
VELORA_SALE_POSTING_BENCH(BM_PostSale, 0);
VELORA_SALE_POSTING_BENCH(BM_BareSaleRows, 0);

}  // namespace

int main(int argc, char** argv) {
    // Qt takes its own options out of argv first, then Initialize takes the benchmark flags. The
    // application object has to outlive the runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
