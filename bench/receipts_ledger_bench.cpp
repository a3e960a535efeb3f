// The receipts ledger over 100,000 posted documents (sales, each tenth with a
// customer return against it, and purchases of supplier papers in parts):
// the ledger select (newest 200) and one search keystroke, each through
// ReceiptLedgerRepository on the pool and mapped into ReceiptRow, beside the
// same statement prepared once on the bare SQLCipher C API and stepped
// through its columns (the baseline), on one encrypted, migrated file in one
// run.
//
// Every sale and return carries its customer's name as the posting stores it.
// Goal: under 100 ms each. The search's text is a fragment of a document
// number that 100 documents match, so the query walks the whole table: the
// worst case of a keystroke.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "data/sale/receipt_ledger_repository.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace velora;

// The pool and the bare connection must open the file with this same key. SQLCipher does not test
// a key when it is set, so a mismatch would only show at the first read of the file.
const char* const kLedgerBenchKey = "bench-key";
constexpr int kLedgerBenchDocuments = 100000;
// Document numbers are padded to six digits, so this fragment matches T1-099900 to T1-099999,
// which is 100 documents. Fewer seeded documents or another padding would change that count and
// fail the checks in both search benchmarks.
const char* const kLedgerBenchSearch = "T1-0999";

std::shared_ptr<db::ConnectionPool> ledgerBenchPool(const QString& path) {
    db::PoolOptions options{path, QString::fromLatin1(kLedgerBenchKey), 1};
    return bench::run(db::ConnectionPool::open(std::move(options)));
}

// Fills the migrated file with the same rows on every run, everything derived from the counter n.
// The pharmacy, profile, shift, supplier and customers go in before the invoices that name them.
void ledgerBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    c.exec(
        "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
        "VALUES ('u1', 'ph', 'أمل', 'cashier', 'x', 'x')");
    c.exec(
        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
        "opened_at, business_date, created_at, updated_at) "
        "VALUES ('s1', 'ph', 't1', 'SHF-T1-000001', 'open', 'u1', 'x', '2026-03-10', 'x', 'x')");
    c.exec(
        "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) "
        "VALUES ('sup', 'ph', 'مذخر', 'x', 'x')");
    // Customers c0 to c499; the invoices below pick theirs with n % 500 and store the same name
    // text as the snapshot.
    for (int n = 0; n < 500; ++n)
        c.exec(
            "INSERT INTO customers (id, pharmacy_id, name, created_at, updated_at) "
            "VALUES (?, 'ph', ?, 'x', 'x')",
            {QStringLiteral("c%1").arg(n), QStringLiteral("زبون %1").arg(n)});
    // ?9 stands in two places, so subtotal and total are equal and 14 bound values fill the row.
    // The values in the loop must keep this numbering.
    const char* invoiceSql =
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
        "shift_id, terminal_id, customer_id, supplier_id, supplier_doc_no, supplier_doc_part, "
        "parent_invoice_id, subtotal_iqd, total_iqd, paid_iqd, payment_method, occurred_at, "
        "business_date, created_at, created_by, updated_at, device_created_at, "
        "customer_name_snapshot) "
        "VALUES (?1, 'ph', ?2, ?3, 'posted', 'w1', 's1', 't1', ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10, "
        "?11, ?12, ?13, 'x', 'u1', 'x', 'x', ?14)";
    // One line per document: ?3 pieces at 1000 each, so ?4 must be ?3 * 1000 to agree with the
    // unit price and the invoice total.
    const char* itemSql =
        "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
        "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
        "unit_price_iqd, unit_cost_iqd, line_total_iqd, parent_item_id, created_at) "
        "VALUES (?1, 'ph', ?2, 1, 'p', 'b', 'L', '2030-12-31', 'مادة', ?3, 1000, 600, ?4, ?5, "
        "'x')";
    // Documents are five minutes apart, so no two share a time and the newest 200 are well
    // defined. The last one, n = 99999, falls on 2025-12-14 at 13:15 UTC.
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int n = 0; n < kLedgerBenchDocuments; ++n) {
        const QDateTime at = start.addSecs(n * 300LL);
        const QString stamp = at.toString(Qt::ISODateWithMs);
        const QString day = at.date().toString(Qt::ISODate);
        const QString id = QStringLiteral("d%1").arg(n);
        // The two cases never meet: a purchase number ends in 7 (7, 57, 107), a return in 9. That
        // leaves 2,000 purchases, 10,000 returns and 88,000 sales.
        const bool purchase = n % 50 == 7;
        const bool isReturn = n % 10 == 9;
        const QString type = purchase   ? QStringLiteral("purchase")
                             : isReturn ? QStringLiteral("sale_return")
                                        : QStringLiteral("sale");
        const QString prefix = purchase   ? QStringLiteral("PUR")
                               : isReturn ? QStringLiteral("RET")
                                          : QStringLiteral("INV");
        const QString docNo = prefix + QStringLiteral("-T1-%1").arg(n, 6, 10, QLatin1Char('0'));
        // A return points at the document just before it, whose number ends in 8 and so is a sale
        // already inserted: d19 returns from d18.
        const std::optional<QString> parent =
            isReturn ? std::optional<QString>(QStringLiteral("d%1").arg(n - 1)) : std::nullopt;
        // A return takes back one of the three pieces sold, so it never exceeds its sale.
        const std::int64_t pieces = isReturn ? 1 : 3;
        // Three purchases in a row share one supplier paper as parts 1 to 3: n = 7, 57 and 107
        // give F-0 with parts 1, 2 and 3, and n = 157 starts F-1 at part 1. Paid amount and
        // payment method test the same n % 3, so a credit document has nothing paid.
        c.exec(
            invoiceSql,
            {id, type, docNo,
             purchase ? std::nullopt : std::optional<QString>(QStringLiteral("c%1").arg(n % 500)),
             purchase ? std::optional<QString>("sup") : std::nullopt,
             purchase ? std::optional<QString>(QStringLiteral("F-%1").arg(n / 150)) : std::nullopt,
             1 + (n / 50) % 3, parent, pieces * 1000, n % 3 == 0 ? 0 : pieces * 1000,
             n % 3 == 0 ? "credit" : "cash", stamp, day,
             // as the posting stores it for a sale to a customer
             purchase ? std::nullopt
                      : std::optional<QString>(QStringLiteral("زبون %1").arg(n % 500))});
        // The line of a return names the line of its sale, i19 to i18, matching the parent invoice
        // set above.
        c.exec(itemSql, {QStringLiteral("i%1").arg(n), id, pieces, pieces * 1000,
                         isReturn ? std::optional<QString>(QStringLiteral("i%1").arg(n - 1))
                                  : std::nullopt});
    }
}

// Builds the file on the first call and gives the same path afterwards. The library may call a
// benchmark function several times, and this keeps the seeding to one. The directory is declared
// before the path, so it exists when the lambda runs and is removed when the process ends.
const QString& ledgerBenchFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("ledger.db"));
        auto pool = ledgerBenchPool(file);
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { ledgerBenchSeed(c); }));
        // ANALYZE must follow the seeding, since it stores statistics of the rows present. They
        // are kept in the file, so the pool and the bare connection plan with the same figures.
        bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bench::run(pool->close());
        return file;
    }();
    return path;
}

// Turns a result code into an exception with the connection's message. Most calls succeed with
// SQLITE_OK; a finished step loop passes SQLITE_DONE instead.
void ledgerBenchCheck(sqlite3* db, int rc, int expected = SQLITE_OK) {
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The statement on the bare C API: prepared once, stepped through every
// column of every row.
class LedgerBare {
public:
    // The key has to be set before anything reads the file. Preparing the statement reads the
    // schema, so that is where a wrong key fails.
    explicit LedgerBare(const std::string& sql) {
        const QByteArray path = ledgerBenchFile().toUtf8();
        ledgerBenchCheck(m_db,
                         sqlite3_open_v2(path.constData(), &m_db,
                                         SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr));
        ledgerBenchCheck(m_db, sqlite3_key(m_db, kLedgerBenchKey,
                                           static_cast<int>(std::strlen(kLedgerBenchKey))));
        ledgerBenchCheck(m_db, sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr));
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    ~LedgerBare() {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    // The class owns both raw handles; a copy would finalize and close them a second time.
    LedgerBare(const LedgerBare&) = delete;
    LedgerBare& operator=(const LedgerBare&) = delete;

    // For binding parameters before stepAll(). The statement stays owned by this object.
    sqlite3_stmt* stmt() { return m_stmt; }
    // The rows, every column read as it is stored.
    int stepAll() {
        int rows = 0;
        const int columns = sqlite3_column_count(m_stmt);
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                // Text is read as text and everything else as an integer, where a NULL gives 0.
                // DoNotOptimize keeps the reads from being dropped, as their values are not used.
                if (sqlite3_column_type(m_stmt, i) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, i));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(m_stmt, i));
            }
            ++rows;
        }
        // The loop ends on any code but SQLITE_ROW, so this tells the normal end from an error
        // midway.
        ledgerBenchCheck(m_db, rc, SQLITE_DONE);
        // Without the reset, the next round's bind would be refused as misuse. Reset keeps the
        // bound values.
        sqlite3_reset(m_stmt);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// The pool is opened, and the file built if need be, before the loop and closed after it, so
// neither is timed. Each round covers the read and the mapping into rows.
void BM_LedgerSelect(benchmark::State& state) {
    auto pool = ledgerBenchPool(ledgerBenchFile());
    for (auto _ : state) {
        auto rows = bench::run(pool->read([](db::Connection& c) {
            return ReceiptLedgerRepository::ledger(c, std::nullopt, std::nullopt);
        }));
        if (rows.size() != 200)
            state.SkipWithError("the ledger lists 200 documents");
        benchmark::DoNotOptimize(rows);
    }
    bench::run(pool->close());
}

void BM_BareLedgerStatement(benchmark::State& state) {
    LedgerBare bare(ReceiptLedgerRepository::ledgerSql(false));
    for (auto _ : state) {
        // The row limit, bound here by hand; it has to equal the number of rows the repository
        // benchmark expects, or the two would not do the same work.
        sqlite3_bind_int(bare.stmt(), 1, 200);
        if (bare.stepAll() != 200)
            state.SkipWithError("the ledger lists 200 documents");
    }
}

void BM_SearchKeystroke(benchmark::State& state) {
    auto pool = ledgerBenchPool(ledgerBenchFile());
    for (auto _ : state) {
        auto rows = bench::run(pool->read([](db::Connection& c) {
            return ReceiptLedgerRepository::search(c, QString::fromLatin1(kLedgerBenchSearch));
        }));
        // The bare statement below has a limit of 200, so 100 rows are all the matches and not a
        // list cut short.
        if (rows.size() != 100)
            state.SkipWithError("100 documents match");
        benchmark::DoNotOptimize(rows);
    }
    bench::run(pool->close());
}

void BM_BareSearchStatement(benchmark::State& state) {
    LedgerBare bare(ReceiptLedgerRepository::searchSql());
    for (auto _ : state) {
        // SQLITE_STATIC makes SQLite use the text in place without a copy, which holds because a
        // literal outlives the statement.
        sqlite3_bind_text(bare.stmt(), 1, kLedgerBenchSearch, -1, SQLITE_STATIC);
        sqlite3_bind_int(bare.stmt(), 2, 200);
        if (bare.stepAll() != 100)
            state.SkipWithError("100 documents match");
    }
}

// Wall time also counts time spent waiting, which the CPU time of this thread would leave out.
// Each benchmark runs five times for at least a second, and only the aggregates are displayed.
#define VELORA_LEDGER_BENCH(fn)         \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(1.0)                  \
        ->UseRealTime()                 \
        ->Repetitions(5)                \
        ->DisplayAggregatesOnly()
// Each repository benchmark is followed by its bare baseline. Whichever runs first builds the
// shared file, so a filtered run works too.
VELORA_LEDGER_BENCH(BM_LedgerSelect);
VELORA_LEDGER_BENCH(BM_BareLedgerStatement);
VELORA_LEDGER_BENCH(BM_SearchKeystroke);
VELORA_LEDGER_BENCH(BM_BareSearchStatement);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the library's own flags, such as the filter, out of the arguments, so it must come
    // before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
