// Sale-sized transactions (one header, five lines, five stock movements) and
// a pulled page of 2000 rows on an encrypted, migrated file, each written
// twice in the same run: through the pool (syncedTransaction /
// applyTransaction, the program's path) and through the bare SQLCipher C API
// with statements prepared once (the baseline). Pool/bare is the cost of the
// layer: the thread hand-over, the statement cache, the transaction wrappers.
//
// Goals: a pool sale at most 1.2 times the bare sale, a pool page at most
// twice the bare page. Compare BM_PoolSale with BM_BareSale, BM_PoolApplyPage
// with BM_BareApplyPage. The same sale through the write gate (the seller's
// right, the open shift on this terminal and the unsealed day, read inside
// the transaction) adds under 3 % to the pool sale: compare BM_GatedSale with
// BM_PoolSale.

#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "data/gate/guarded_write.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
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

using namespace velora::db;

const char* const kKey = "bench-key";
constexpr int kPageRows = 2000;

const char* const kInvoiceSql =
    "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
    "terminal_id, total_iqd, occurred_at, business_date, created_at, created_by, updated_at, "
    "device_created_at) VALUES "
    "(?, 'ph', 'sale', ?, 'posted', 'w', 's', 't', 5000, 't', 'd', 't', 'p', 't', 't')";
const char* const kLineSql =
    "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, batch_id, "
    "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
    "unit_price_iqd, unit_cost_iqd, line_total_iqd, created_at) VALUES (?, 'ph', ?, ?, 'p', 'b', "
    "'B1', '2027-01-01', 'Paracetamol', 1, 1000, 600, 1000, 't')";
const char* const kMovementSql =
    "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
    "movement_type, qty_delta, doc_type, doc_id, doc_line_id, occurred_at, business_date, "
    "created_at) VALUES (?, 'ph', 'w', 'b', 'p', 'sale_out', -1, 'sale', ?, ?, 't', 'd', 't')";

void postSale(Connection& c, const QString& invoiceId) {
    c.exec(kInvoiceSql, {invoiceId, invoiceId});
    for (int line = 1; line <= 5; ++line) {
        const QString lineId = invoiceId + ":" + QString::number(line);
        c.exec(kLineSql, {lineId, invoiceId, std::int64_t{line}});
        c.exec(kMovementSql, {lineId, invoiceId, lineId});
    }
}

void applyPage(Connection& c, const QString& prefix) {
    for (int row = 0; row < kPageRows; ++row) {
        const QString id = prefix + QString::number(row);
        c.exec(kMovementSql, {id, prefix, id});
    }
}

// --- the baseline: the C API alone ------------------------------------------

void check(sqlite3* db, int rc, int expected = SQLITE_OK) {
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

class Bare {
public:
    // Opened as the pool's writer is: the key, then the same set-up statements.
    explicit Bare(const QString& path) {
        check(m_db, sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
        check(m_db, sqlite3_key(m_db, kKey, static_cast<int>(std::strlen(kKey))));
        for (const char* sql : Connection::setupStatements({path, QString(), true, false}))
            check(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
    }
    ~Bare() {
        for (auto& [sql, stmt] : m_stmts)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    // Prepared once, reused ever after: what the baseline is about.
    sqlite3_stmt* stmt(const char* sql) {
        auto& slot = m_stmts[sql];
        if (!slot)
            check(m_db, sqlite3_prepare_v2(m_db, sql, -1, &slot, nullptr));
        return slot;
    }

    void run(sqlite3_stmt* s) {
        check(m_db, sqlite3_step(s), SQLITE_DONE);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }

    static void text(sqlite3_stmt* s, int index, const QByteArray& value) {
        sqlite3_bind_text(s, index, value.constData(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

void bareSale(Bare& b, const QString& invoiceId) {
    const QByteArray id = invoiceId.toUtf8();
    sqlite3_stmt* invoice = b.stmt(kInvoiceSql);
    Bare::text(invoice, 1, id);
    Bare::text(invoice, 2, id);
    b.run(invoice);
    for (int line = 1; line <= 5; ++line) {
        // The same text conversions the layer does.
        const QByteArray lineId = (invoiceId + ":" + QString::number(line)).toUtf8();
        sqlite3_stmt* item = b.stmt(kLineSql);
        Bare::text(item, 1, lineId);
        Bare::text(item, 2, id);
        sqlite3_bind_int64(item, 3, line);
        b.run(item);
        sqlite3_stmt* movement = b.stmt(kMovementSql);
        Bare::text(movement, 1, lineId);
        Bare::text(movement, 2, id);
        Bare::text(movement, 3, lineId);
        b.run(movement);
    }
}

// --- the pool ---------------------------------------------------------------

// Named coroutines, not coroutine lambdas: GCC 12 mishandles by-value
// parameters of the latter.
template <class Task>
QCoro::Task<> settleInto(Task task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

QCoro::Task<> settleTo(QCoro::Task<std::shared_ptr<ConnectionPool>> task,
                       std::shared_ptr<ConnectionPool>& out, std::exception_ptr& error) {
    try {
        out = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

// Waits without losing a failure (QCoro::waitFor never returns when a task throws).
template <class Task>
void settle(Task task) {
    std::exception_ptr error;
    QCoro::waitFor(settleInto(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

// The options go in as a named value: GCC 12 destroys a temporary passed by
// value to a coroutine twice.
std::shared_ptr<ConnectionPool> openPool(const QString& path) {
    PoolOptions options{path, QString::fromLatin1(kKey), 1};
    auto task = ConnectionPool::open(std::move(options));
    std::shared_ptr<ConnectionPool> pool;
    std::exception_ptr error;
    QCoro::waitFor(settleTo(std::move(task), pool, error));
    if (error)
        std::rethrow_exception(error);
    return pool;
}

// One migrated file per program; every benchmark starts from a copy of it.
const QString& migratedTemplate() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("template.db"));
        auto pool = openPool(file);
        settle(pool->writeRaw([](Connection& c) { runMigrations(c); }));
        settle(pool->close());
        return file;
    }();
    return path;
}

struct Copy {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    Copy() { QFile::copy(migratedTemplate(), path); }
};

struct Db : Copy {
    std::shared_ptr<ConnectionPool> pool = openPool(path);
    ~Db() { settle(pool->close()); }
};

void BM_PoolSale(benchmark::State& state) {
    Db db;
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString id = "s" + QString::number(++n);
        settle(syncedTransaction(*db.pool, [id](Connection& c) { postSale(c, id); }));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolSale)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The sale as the sales repository writes it: through the gate, as a seller
// who holds the right, on this terminal's open shift of an unsealed day.
void BM_GatedSale(benchmark::State& state) {
    Db db;
    settle(applyTransaction(*db.pool, [](Connection& c) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('p', 'ph', 'Seller', 'cashier', 't', 't')");
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r', 'ph', 'cashier', 'sell', 1, 't')");
        c.exec(
            "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, business_date, created_at, updated_at) "
            "VALUES ('s', 'ph', 't', 'SHF-1', 'open', 'p', 't', 'd', 't', 't')");
    }));
    velora::PostingContext context;
    context.pharmacyId = QStringLiteral("ph");
    context.actorId = QStringLiteral("p");
    context.terminalId = QStringLiteral("t");
    context.shiftId = QStringLiteral("s");
    context.businessDate = QStringLiteral("d");
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString id = "s" + QString::number(++n);
        settle(velora::gate::guardedWrite(
            *db.pool,
            velora::gate::WriteGuard::posting(context, velora::Permission::sell,
                                              velora::gate::saleRefusals()),
            [id](Connection& c) { postSale(c, id); }));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatedSale)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// The pool with its statement cache switched off: every statement prepared
// afresh, capture triggers compiled again each time.
void BM_PoolSaleUncached(benchmark::State& state) {
    Db db;
    settle(db.pool->writeRaw([](Connection& c) { c.setStatementCacheCapacity(0); }));
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString id = "s" + QString::number(++n);
        settle(syncedTransaction(*db.pool, [id](Connection& c) { postSale(c, id); }));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolSaleUncached)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

void BM_BareSale(benchmark::State& state) {
    Copy copy;
    Bare b(copy.path);
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString id = "s" + QString::number(++n);
        // What syncedTransaction does around the body.
        const QByteArray txn = velora::db::detail::newTransactionId().toUtf8();
        b.run(b.stmt("BEGIN IMMEDIATE"));
        sqlite3_stmt* begin =
            b.stmt("UPDATE sync_context SET txn_id = ?, mode = 'local' WHERE id = 1");
        Bare::text(begin, 1, txn);
        b.run(begin);
        bareSale(b, id);
        b.run(b.stmt("UPDATE sync_context SET txn_id = NULL WHERE id = 1"));
        b.run(b.stmt("COMMIT"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSale)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

void BM_PoolApplyPage(benchmark::State& state) {
    Db db;
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString prefix = "p" + QString::number(++n) + ":";
        settle(applyTransaction(*db.pool, [prefix](Connection& c) { applyPage(c, prefix); }));
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_PoolApplyPage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_PoolApplyPageUncached(benchmark::State& state) {
    Db db;
    settle(db.pool->writeRaw([](Connection& c) { c.setStatementCacheCapacity(0); }));
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString prefix = "p" + QString::number(++n) + ":";
        settle(applyTransaction(*db.pool, [prefix](Connection& c) { applyPage(c, prefix); }));
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_PoolApplyPageUncached)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_BareApplyPage(benchmark::State& state) {
    Copy copy;
    Bare b(copy.path);
    std::int64_t n = 0;
    for (auto _ : state) {
        const QString prefix = "p" + QString::number(++n) + ":";
        const QByteArray doc = prefix.toUtf8();
        b.run(b.stmt("BEGIN IMMEDIATE"));
        b.run(b.stmt("UPDATE sync_context SET mode = 'apply', txn_id = NULL WHERE id = 1"));
        sqlite3_stmt* movement = b.stmt(kMovementSql);
        for (int row = 0; row < kPageRows; ++row) {
            const QByteArray id = (prefix + QString::number(row)).toUtf8();
            Bare::text(movement, 1, id);
            Bare::text(movement, 2, doc);
            Bare::text(movement, 3, id);
            b.run(movement);
        }
        b.run(b.stmt("UPDATE sync_context SET mode = 'local' WHERE id = 1"));
        b.run(b.stmt("COMMIT"));
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_BareApplyPage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
