// The activity audit of 30 days over 100,000 login events, 20,000 overrides
// (on 10,000 sales, every fifth a discount above the ceiling) and 10,000
// price changes: AuditLogRepository::events on the pool (the six sources
// mapped into events, repeats dropped, the whole list sorted), beside the six
// statements prepared once on the bare SQLCipher C API and stepped through
// every column one after another (the baseline), on one encrypted, migrated
// file in one run. The window takes in every row: the month range read when
// all the month's activity is in it.

#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "data/audit/audit_log_repository.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velora;

// One encrypted file is seeded on first use, and two benchmarks then read it, one through the
// repository on a pool and one through the C API on a connection of its own. Opening, keying and
// preparing happen before the timed loops, so neither side is charged for them. Both sides compare
// their row count with the same constant, so a time counts only if the same rows were read. The
// seeding closes its pool before the path is handed out, and each benchmark then opens the file
// itself.
const char* const kAuditBenchKey = "bench-key";
constexpr int kAuditBenchLogins = 100000;
constexpr int kAuditBenchSales = 10000;
constexpr int kAuditBenchPrices = 10000;
const char* const kAuditBenchFrom = "2026-02-01T00:00:00.000Z";
const char* const kAuditBenchTo = "9999-01-01T00:00:00.000Z";
const QDateTime kAuditBenchStart(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC);
// Held in 64 bits because auditBenchStamp multiplies it by n before dividing: 2,592,000 * 99,999
// is far above what 32 bits can hold.
constexpr qint64 kAuditBenchSpanSeconds = 30LL * 86400;

std::shared_ptr<db::ConnectionPool> auditBenchPool(const QString& path) {
    db::PoolOptions options{path, QString::fromLatin1(kAuditBenchKey), 1};
    return bench::run(db::ConnectionPool::open(std::move(options)));
}

// Spreads `of` instants evenly, rounded down to whole seconds. With n = 50,000 of 100,000 it adds
// 1,296,000 seconds, giving 2026-02-16T00:00:00.000Z. n = 0 falls exactly on kAuditBenchFrom, so
// the expected counts hold only while the lower bound takes in an equal stamp.
QString auditBenchStamp(int n, int of) {
    return kAuditBenchStart.addSecs(kAuditBenchSpanSeconds * n / of).toString(Qt::ISODateWithMs);
}

void auditBenchSeed(db::Connection& c) {
    c.exec(
        "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'p', 'x', 'x')");
    // The ids u0 to u9, t0 to t2 and p0 to p499 are what the later loops name by n % 10, n % 3 and
    // n % 500, so these counts and those divisors must change together.
    for (int n = 0; n < 10; ++n)
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES (?, 'ph', ?, 'cashier', 'x', 'x')",
            {QStringLiteral("u%1").arg(n), QStringLiteral("موظف %1").arg(n)});
    for (int n = 0; n < 3; ++n)
        c.exec(
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, 'x', 'x')",
            {QStringLiteral("t%1").arg(n), QStringLiteral("T%1").arg(n),
             QStringLiteral("جهاز %1").arg(n)});
    for (int n = 0; n < 500; ++n)
        c.exec(
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
            "VALUES (?, 'ph', ?, 'tablet', 'x', 'x')",
            {QStringLiteral("p%1").arg(n), QStringLiteral("مادة %1").arg(n)});
    const char* loginSql =
        "INSERT INTO login_events (id, pharmacy_id, profile_id, terminal_id, kind, attempt, "
        "occurred_at, created_at) VALUES (?1, 'ph', ?2, ?3, ?4, ?5, ?6, ?6)";
    const char* const kinds[] = {"pin_unlock", "lock", "pin_failed", "password_sign_in",
                                 "sign_out"};
    for (int n = 0; n < kAuditBenchLogins; ++n) {
        // Remainder 2 is the place of pin_failed in kinds, so only failed PINs carry an attempt
        // number: n = 2, 7 and 12 give 3, 2 and 1. The other kinds store null.
        const bool failed = n % 5 == 2;
        // As 5 divides 10, a person has one kind of event throughout: u2 and u7 hold all the
        // failed PINs.
        c.exec(loginSql, {QStringLiteral("le%1").arg(n), QStringLiteral("u%1").arg(n % 10),
                          QStringLiteral("t%1").arg(n % 3), kinds[n % 5],
                          failed ? db::SqlValue(std::int64_t{1 + n % 3}) : db::SqlValue(nullptr),
                          auditBenchStamp(n, kAuditBenchLogins)});
    }
    const char* saleSql =
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
        "shift_id, terminal_id, subtotal_iqd, discount_iqd, total_iqd, occurred_at, "
        "business_date, created_at, created_by, updated_at, device_created_at) "
        "VALUES (?1, 'ph', 'sale', ?2, 'posted', 'w1', 's1', ?3, 20000, 2500, 17500, ?4, "
        "'2026-02-01', 'x', 'u1', 'x', 'x')";
    const char* overrideSql =
        "INSERT INTO document_overrides (id, pharmacy_id, invoice_id, kind, approved_by, "
        "requested_by, reason, detail, occurred_at, business_date, created_at) "
        "VALUES (?1, 'ph', ?2, ?3, 'u0', ?4, 'x', ?5, ?6, '2026-02-01', 'x')";
    const char* const overrideKinds[] = {"below_cost", "negative_stock", "discount_over_ceiling",
                                         "credit_limit", "expired_dispense"};
    for (int n = 0; n < kAuditBenchSales; ++n) {
        const QString invoice = QStringLiteral("inv%1").arg(n);
        const QString at = auditBenchStamp(n, kAuditBenchSales);
        c.exec(saleSql, {invoice, QStringLiteral("INV-T1-%1").arg(n, 6, 10, QLatin1Char('0')),
                         QStringLiteral("t%1").arg(n % 3), at});
        // Both overrides of a sale share its instant, so the sort meets equal times. Their kinds
        // differ because o is consecutive: sale 1 gets o = 2 and 3, a discount and a credit limit.
        for (int k = 0; k < 2; ++k) {
            const int o = 2 * n + k;
            // One text serves all five kinds by carrying the figures of each. They agree with the
            // invoice: 2,500 off 20,000 is 12.5 percent, above the ceiling of 10.
            const QString detail =
                QStringLiteral(
                    R"({"product_name":"مادة %1","prompt":"x","unit_cost_iqd":900,"qty":3,)"
                    R"("net_iqd":800,"loss_iqd":300,"requested":5,"available":2,)"
                    R"("subtotal_iqd":20000,"discount_iqd":2500,"discount_pct":12.5,"ceiling_pct":10})")
                    .arg(o % 500);
            c.exec(overrideSql, {QStringLiteral("do%1").arg(o), invoice, overrideKinds[o % 5],
                                 QStringLiteral("u%1").arg(o % 10), detail, at});
        }
    }
    const char* priceSql =
        "INSERT INTO price_changes (id, pharmacy_id, product_id, field, old_price_iqd, "
        "new_price_iqd, source, changed_by, terminal_id, occurred_at, created_at) "
        "VALUES (?1, 'ph', ?2, ?3, 1000, 1250, 'product_form', ?4, ?5, ?6, ?6)";
    const char* const fields[] = {"default", "box", "piece"};
    for (int n = 0; n < kAuditBenchPrices; ++n)
        c.exec(priceSql, {QStringLiteral("pc%1").arg(n), QStringLiteral("p%1").arg(n % 500),
                          fields[n % 3], QStringLiteral("u%1").arg(n % 10),
                          QStringLiteral("t%1").arg(n % 3), auditBenchStamp(n, kAuditBenchPrices)});
}

const QString& auditBenchFile() {
    // Declared before the path because the seeding below uses it, and static so that the folder
    // lasts until the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("audit.db"));
        auto pool = auditBenchPool(file);
        bench::run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
        bench::run(db::applyTransaction(*pool, [](db::Connection& c) { auditBenchSeed(c); }));
        // Runs after the seeding, since ANALYZE takes its statistics from the rows present at that
        // moment.
        bench::run(pool->writeRaw([](db::Connection& c) { c.exec("ANALYZE"); }));
        bench::run(pool->close());
        return file;
    }();
    return path;
}

void auditBenchCheck(sqlite3* db, int rc, int expected = SQLITE_OK) {
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The six statements on the bare C API: prepared once, bound to the window
// and stepped through every column of every row, one after another.
class AuditBare {
public:
    AuditBare() {
        const QByteArray path = auditBenchFile().toUtf8();
        auditBenchCheck(m_db, sqlite3_open_v2(path.constData(), &m_db,
                                              SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr));
        // SQLCipher needs the key before anything reads the file, so this comes ahead of the first
        // prepare.
        auditBenchCheck(
            m_db, sqlite3_key(m_db, kAuditBenchKey, static_cast<int>(std::strlen(kAuditBenchKey))));
        // The SQL comes from the repository's own list, so a change to its sources reaches the
        // baseline too.
        for (const char* sql : AuditLogRepository::sourceStatements()) {
            sqlite3_stmt* stmt = nullptr;
            auditBenchCheck(m_db, sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr));
            m_statements.push_back(stmt);
        }
    }
    ~AuditBare() {
        // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones
        // and leaves it open.
        for (sqlite3_stmt* stmt : m_statements)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    AuditBare(const AuditBare&) = delete;
    AuditBare& operator=(const AuditBare&) = delete;

    int stepAll() {
        int rows = 0;
        for (sqlite3_stmt* stmt : m_statements) {
            // SQLITE_STATIC makes SQLite keep the pointer without copying, which suits constants
            // that live as long as the program. Binding needs a statement that is not mid-run,
            // hence the reset after each pass.
            sqlite3_bind_text(stmt, 1, kAuditBenchFrom, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, kAuditBenchTo, -1, SQLITE_STATIC);
            const int columns = sqlite3_column_count(stmt);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i) {
                    // Whatever is not text is read as an integer, so a null comes back as 0. The
                    // type is asked first because reading a value may convert it.
                    if (sqlite3_column_type(stmt, i) == SQLITE_TEXT)
                        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                    else
                        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
                }
                ++rows;
            }
            // The loop also ends on an error, which would otherwise pass for a short result.
            auditBenchCheck(m_db, rc, SQLITE_DONE);
            sqlite3_reset(stmt);
        }
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// Every source row but the repeats the repository drops: of 20,000 overrides
// 4,000 are discounts and the 16,000 others name 500 products on 10,000
// sales, so none repeats an invoice, kind and product.
constexpr std::size_t kAuditBenchEvents =
    kAuditBenchLogins + 2 * kAuditBenchSales + kAuditBenchPrices;

void BM_AuditEvents(benchmark::State& state) {
    auto pool = auditBenchPool(auditBenchFile());
    AuditLogRepository repo(pool);
    const QDateTime from =
        QDateTime::fromString(QString::fromLatin1(kAuditBenchFrom), Qt::ISODateWithMs);
    for (auto _ : state) {
        // The list is freed at the end of each pass, so its destruction is part of the measured
        // time.
        auto events = bench::run(repo.events(from));
        // 100,000 + 20,000 + 10,000 makes 130,000. The message states the expectation that was
        // missed.
        if (events.size() != kAuditBenchEvents)
            state.SkipWithError("every source row is an event");
        benchmark::DoNotOptimize(events);
    }
    bench::run(pool->close());
}

void BM_BareAuditStatements(benchmark::State& state) {
    AuditBare bare;
    for (auto _ : state) {
        if (bare.stepAll() != static_cast<int>(kAuditBenchEvents))
            state.SkipWithError("every source row is read");
    }
}

// Both benchmarks share these settings so that their figures compare. Wall-clock time also counts
// waiting, which the calling thread's CPU time would leave out.
#define VELORA_AUDIT_BENCH(fn)          \
    BENCHMARK(fn)                       \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(1.0)                  \
        ->UseRealTime()                 \
        ->Repetitions(5)                \
        ->DisplayAggregatesOnly()
VELORA_AUDIT_BENCH(BM_AuditEvents);
VELORA_AUDIT_BENCH(BM_BareAuditStatements);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the first benchmark, since bench::run starts a Qt event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
