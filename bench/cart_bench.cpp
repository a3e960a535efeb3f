// The cart's work on the user-interface thread, each beside a bare baseline
// in the same run.
//   edit   one more unit of a line of a 100-line bill with an invoice
//          discount, the totals computed again (the discount split
//          included), and the payload the per-edit save writes, against
//          the same count and sums over a plain array. Goal: under 2 ms an
//          edit.
//   save   the full save of six open bills of 100 lines each (encoding and
//          the pool's synchronised write), against the same six payloads,
//          encoded beforehand, written by DELETE and six prepared INSERTs in
//          one transaction on a bare SQLite connection of its own, opened as
//          the writer is (WAL, synchronous FULL, the same key).
#include "bench_run.h"
#include "core/database/connection.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/utils/clock.h"
#include "data/sale/parked_bills_repository.h"
#include "domain/sale/cart_state.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace velora;

namespace {

using velora::bench::run;

constexpr int kCartBenchLines = 100;
constexpr int kCartBenchBills = 6;
// Both database files are opened with this one key, so the pool's save and the bare one each write
// to a keyed file and the ratio between them stays fair.
const char* const kCartBenchKey = "bench-key";

CartState cartBenchBill(int bill) {
    CartState cart;
    cart.id = QStringLiteral("bill-%1").arg(bill);
    for (int i = 0; i < kCartBenchLines; ++i) {
        CatalogueItem item;
        item.id = QStringLiteral("product-%1").arg(i);
        item.name = QStringLiteral("مادة %1 500 ملغ").arg(i);
        item.unitsPerPack = i % 2 == 0 ? 30 : 1;
        item.unitsPerStrip = i % 2 == 0 ? 10 : 1;
        item.defaultPriceIqd = 1000 + 250 * i;
        item.boxPriceIqd = 2750 * (i + 1);
        item.piecePriceIqd = 150;
        CartLine line = lineFromItem(item, std::nullopt, 1 + i % 3, 25);
        // Every fifth line is discounted: 20 of the 100 lines, 5000 in all, beside the invoice
        // discount of another 5000.
        line.discountIqd = i % 5 == 0 ? 250 : 0;
        cart.lines.append(line);
    }
    cart.invoiceDiscountIqd = 5000;
    return cart;
}

void BM_CartEditAndTotals(benchmark::State& state) {
    CartState cart = cartBenchBill(0);
    // A copy of the id, not a reference into the lines, because the cart is replaced on every
    // pass.
    const QString product = cart.lines[57].productId;
    for (auto _ : state) {
        // The result becomes the next pass's cart, so the quantity keeps climbing by one and no
        // pass repeats the last. This relies on the line keeping its index.
        cart = cart_ops::setQty(cart, product, cart.lines[57].qty + 1);
        benchmark::DoNotOptimize(cartTotalsOf(cart, 250, 0));
    }
}
BENCHMARK(BM_CartEditAndTotals)->Unit(benchmark::kMicrosecond);

// The same edit and totals with the encoding added, so the gap between this figure and the
// previous benchmark's is the cost of the payload.
void BM_CartEditTotalsAndPayload(benchmark::State& state) {
    CartState cart = cartBenchBill(0);
    const QString product = cart.lines[57].productId;
    for (auto _ : state) {
        cart = cart_ops::setQty(cart, product, cart.lines[57].qty + 1);
        benchmark::DoNotOptimize(cartTotalsOf(cart, 250, 0));
        benchmark::DoNotOptimize(ParkedBillsRepository::encode(cart));
    }
}
BENCHMARK(BM_CartEditTotalsAndPayload)->Unit(benchmark::kMicrosecond);

struct CartBenchBareLine {
    std::int64_t qty;
    std::int64_t price;
    std::int64_t discount;
};

// The numbers are copied out of the bill before timing starts, leaving one increment and a pass
// over 100 small structs in the loop. The invoice discount is not part of these sums.
void BM_BareEditAndSums(benchmark::State& state) {
    std::vector<CartBenchBareLine> lines;
    for (const CartLine& line : cartBenchBill(0).lines)
        lines.push_back({line.qty, line.unitPriceIqd, line.discountIqd});
    for (auto _ : state) {
        lines[57].qty += 1;
        std::int64_t subtotal = 0;
        std::int64_t discount = 0;
        for (const CartBenchBareLine& line : lines) {
            subtotal += line.qty * line.price;
            discount += line.discount;
        }
        benchmark::DoNotOptimize(subtotal - discount);
    }
}
BENCHMARK(BM_BareEditAndSums)->Unit(benchmark::kMicrosecond);

// Accepts DONE and ROW as well as OK because it checks sqlite3_step as well as calls that return
// plain OK. Anything else throws with the connection's last message, ending the run rather than
// timing failed writes.
void cartBenchCheck(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

struct CartBenchFiles {
    // Declared first so that it is destroyed last: the directory is removed only after the
    // destructor has closed both databases inside it.
    QTemporaryDir dir;
    std::shared_ptr<db::ConnectionPool> pool;
    std::unique_ptr<ParkedBillsRepository> store;
    sqlite3* bare = nullptr;
    QList<OpenBill> bills;

    CartBenchFiles() {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        pool = run(
            db::ConnectionPool::open(db::PoolOptions{path, QString::fromLatin1(kCartBenchKey), 1}));
        // The repository saves into the migrated schema, so this has to finish before the first
        // save.
        run(pool->writeRaw([](db::Connection& c) { db::runMigrations(c, db::migrations()); }));
        store = std::make_unique<ParkedBillsRepository>(pool, Clock::system());
        for (int b = 0; b < kCartBenchBills; ++b) {
            CartState cart = cartBenchBill(b);
            bills.append({cart.id, cart});
        }
        // The baseline's own file, made as the writer makes its own.
        const QString barePath = dir.filePath(QStringLiteral("bare.db"));
        cartBenchCheck(
            bare, sqlite3_open_v2(barePath.toUtf8().constData(), &bare,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                  nullptr));
        // The key has to be given before any statement touches the file, so this comes ahead of
        // the setup statements.
        cartBenchCheck(
            bare, sqlite3_key(bare, kCartBenchKey, static_cast<int>(std::strlen(kCartBenchKey))));
        // Taking the statements from Connection keeps the baseline's settings in step with the
        // program's own.
        for (const char* sql : db::Connection::setupStatements(
                 {barePath, QString::fromLatin1(kCartBenchKey), true, false}))
            cartBenchCheck(bare, sqlite3_exec(bare, sql, nullptr, nullptr, nullptr));
        cartBenchCheck(bare, sqlite3_exec(bare,
                                          "CREATE TABLE parked_bills (id TEXT PRIMARY KEY NOT "
                                          "NULL, position INTEGER NOT NULL, is_active INTEGER "
                                          "NOT NULL DEFAULT 0, payload TEXT NOT NULL, "
                                          "updated_at TEXT NOT NULL)",
                                          nullptr, nullptr, nullptr));
    }
    ~CartBenchFiles() {
        sqlite3_close(bare);
        run(pool->close());
    }
};

// Held by pointer so that main can destroy the files early; a plain static object would live on
// until after main had returned.
std::unique_ptr<CartBenchFiles>& cartBenchHolder() {
    static std::unique_ptr<CartBenchFiles> files;
    return files;
}

// Created on first use and shared by both save benchmarks, so a run filtered to the edits opens no
// database.
CartBenchFiles& cartBenchFiles() {
    if (!cartBenchHolder())
        cartBenchHolder() = std::make_unique<CartBenchFiles>();
    return *cartBenchHolder();
}

void BM_SaveParkedBills(benchmark::State& state) {
    CartBenchFiles& files = cartBenchFiles();
    for (auto _ : state)
        run(files.store->storeAll(files.bills, files.bills.first().id));
}
// Real time, because a save spends much of its time waiting for the disk, which this thread's CPU
// time would not show.
BENCHMARK(BM_SaveParkedBills)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareSaveParkedBills(benchmark::State& state) {
    CartBenchFiles& files = cartBenchFiles();
    // These byte arrays are bound as SQLITE_STATIC, without a copy, so they must stay alive and
    // unchanged while the statement uses them.
    std::vector<std::pair<QByteArray, QByteArray>> rows;
    for (const OpenBill& bill : files.bills)
        rows.emplace_back(bill.id.toUtf8(), ParkedBillsRepository::encode(bill.cart).toUtf8());
    sqlite3* db = files.bare;
    sqlite3_stmt* insert = nullptr;
    cartBenchCheck(db, sqlite3_prepare_v2(db,
                                          "INSERT INTO parked_bills (id, position, is_active, "
                                          "payload, updated_at) VALUES (?,?,?,?,?)",
                                          -1, &insert, nullptr));
    for (auto _ : state) {
        // One transaction around the DELETE and six INSERTs means one commit per pass instead of
        // seven.
        cartBenchCheck(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        // Every pass inserts the same six ids, which would break the primary key if the earlier
        // rows were still there.
        cartBenchCheck(db, sqlite3_exec(db, "DELETE FROM parked_bills", nullptr, nullptr, nullptr));
        int position = 0;
        for (const auto& [id, payload] : rows) {
            sqlite3_bind_text(insert, 1, id.constData(), static_cast<int>(id.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, position);
            sqlite3_bind_int64(insert, 3, position == 0 ? 1 : 0);
            sqlite3_bind_text(insert, 4, payload.constData(), static_cast<int>(payload.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, "2026-12-16T10:00:00.000Z", -1, SQLITE_STATIC);
            cartBenchCheck(db, sqlite3_step(insert));
            // A stepped statement must be reset before new values can be bound to it for the next
            // row.
            sqlite3_reset(insert);
            ++position;
        }
        cartBenchCheck(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    // The connection cannot be closed by sqlite3_close while a statement on it is still open.
    sqlite3_finalize(insert);
}
BENCHMARK(BM_BareSaveParkedBills)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the pool and removes the files while the application object still exists.
    cartBenchHolder().reset();
    return 0;
}
