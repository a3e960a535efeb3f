// The cost of the database layer: key derivation per connection, small write
// transactions encrypted and plain, the pool against the bare C API, and
// the delay from a commit to a watched query's listener.
#include "bench_run.h"
#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace velora::db;

namespace {

std::optional<QString> keyFor(bool encrypted) {
    if (encrypted)
        return QStringLiteral("bench-key");
    return std::nullopt;
}

// Runs the event loop until `task` is done.
using velora::bench::run;

const char* kSchema =
    "CREATE TABLE IF NOT EXISTS sales(id INTEGER PRIMARY KEY, total INTEGER, note TEXT)";

// The body of one small transaction: two inserts and an update, as a posting
// of one line would do.
void smallWrite(Connection& c, std::int64_t i) {
    c.exec("INSERT INTO sales(total, note) VALUES (?, ?)", {i, QStringLiteral("line")});
    c.exec("INSERT INTO sales(total, note) VALUES (?, ?)", {i + 1, QStringLiteral("tender")});
    c.exec("UPDATE sales SET total = total + 1 WHERE id = ?", {c.lastInsertRowId()});
}

void BM_OpenConnection(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open.db"));
    const auto key = keyFor(state.range(0) != 0);
    Connection writer = Connection::open({path, key, true, false});
    writer.exec(kSchema);
    for (auto _ : state) {
        Connection reader = Connection::open({path, key, false, true});
        benchmark::DoNotOptimize(reader.handle());
    }
    state.SetLabel(key ? "encrypted" : "plain");
}
BENCHMARK(BM_OpenConnection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: the same transaction through the SQLCipher C API alone, on a
// connection opened as the pool's writer is, with its statements prepared
// once. BM_PoolTransaction / BM_BareTransaction is the cost of the layer.
void BM_BareTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    const auto key = keyFor(state.range(0) != 0);
    const QString path = dir.filePath(QStringLiteral("bare.db"));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (key) {
        const QByteArray k = key->toUtf8();
        sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
    }
    for (const char* sql : Connection::setupStatements({path, key, true, false}))
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    auto prepare = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        return stmt;
    };
    sqlite3_stmt* begin = prepare("BEGIN IMMEDIATE");
    sqlite3_stmt* commit = prepare("COMMIT");
    sqlite3_stmt* insert = prepare("INSERT INTO sales(total, note) VALUES (?, ?)");
    sqlite3_stmt* update = prepare("UPDATE sales SET total = total + 1 WHERE id = ?");
    auto run = [](sqlite3_stmt* stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error("step failed");
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    };
    const QByteArray line = QStringLiteral("line").toUtf8();
    const QByteArray tender = QStringLiteral("tender").toUtf8();
    std::int64_t i = 0;
    for (auto _ : state) {
        ++i;
        run(begin);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, line.constData(), static_cast<int>(line.size()),
                          SQLITE_TRANSIENT);
        run(insert);
        sqlite3_bind_int64(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, tender.constData(), static_cast<int>(tender.size()),
                          SQLITE_TRANSIENT);
        run(insert);
        sqlite3_bind_int64(update, 1, sqlite3_last_insert_rowid(db));
        run(update);
        run(commit);
    }
    for (sqlite3_stmt* stmt : {begin, commit, insert, update})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(key ? "encrypted" : "plain");
}
BENCHMARK(BM_BareTransaction)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Each transaction awaited before the next is asked for: the full round trip
// from the UI thread to the writer and back.
void BM_PoolTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    const auto key = keyFor(state.range(0) != 0);
    auto pool = run(ConnectionPool::open({dir.filePath(QStringLiteral("pool.db")), key, 5}));
    run(pool->write([](Connection& c) { c.exec(kSchema); }));
    run([](std::shared_ptr<ConnectionPool> p, benchmark::State& s) -> QCoro::Task<> {
        std::int64_t i = 0;
        for (auto _ : s) {
            ++i;
            auto write = p->write([i](Connection& c) { smallWrite(c, i); });
            co_await std::move(write);
        }
    }(pool, state));
    run(pool->close());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(key ? "encrypted" : "plain");
}
BENCHMARK(BM_PoolTransaction)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Callers that do not wait for each other (several screens, the sync engine):
// 64 transactions asked for at once, then awaited. Shows the writer's
// throughput without the thread round trip of each await.
void BM_PoolTransactionQueued(benchmark::State& state) {
    constexpr int kBatch = 64;
    QTemporaryDir dir;
    const auto key = keyFor(state.range(0) != 0);
    auto pool = run(ConnectionPool::open({dir.filePath(QStringLiteral("queued.db")), key, 5}));
    run(pool->write([](Connection& c) { c.exec(kSchema); }));
    std::int64_t i = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<>> writes;
        writes.reserve(kBatch);
        for (int n = 0; n < kBatch; ++n) {
            ++i;
            writes.push_back(pool->write([i](Connection& c) { smallWrite(c, i); }));
        }
        for (auto& w : writes)
            run(std::move(w));
    }
    run(pool->close());
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetLabel(key ? "encrypted" : "plain");
}
BENCHMARK(BM_PoolTransactionQueued)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// From the end of COMMIT on the writer to the listener of a watched query on
// the table written, with five more watched queries open on other tables.
void BM_WatchDelay(benchmark::State& state) {
    QTemporaryDir dir;
    auto pool = run(
        ConnectionPool::open({dir.filePath(QStringLiteral("watch.db")), QStringLiteral("k"), 5}));
    run(pool->write([](Connection& c) {
        for (int t = 0; t < 6; ++t) {
            c.exec(QStringLiteral("CREATE TABLE t%1(id INTEGER PRIMARY KEY, v INTEGER)")
                       .arg(t)
                       .toStdString());
            c.exec(QStringLiteral("INSERT INTO t%1(v) VALUES (0)").arg(t).toStdString());
        }
    }));
    auto firstInt = [](Statement& s) { return s.step() ? s.columnInt(0) : std::int64_t{-1}; };
    std::vector<std::shared_ptr<WatchedQuery<std::int64_t>>> others;
    for (int t = 1; t < 6; ++t) {
        others.push_back(pool->watchScan<std::int64_t>(
            QStringLiteral("SELECT sum(v) FROM t%1").arg(t).toStdString(), {}, firstInt));
    }
    auto watched = pool->watchScan<std::int64_t>("SELECT sum(v) FROM t0", {}, firstInt);
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> committedAt{0};
    QEventLoop loop;
    std::int64_t expected = 0;
    Clock::time_point heardAt;
    watched->listen([&](const std::int64_t& v) {
        if (v == expected) {
            heardAt = Clock::now();
            loop.quit();
        }
    });
    // Let the first runs (and the readers' key derivations) finish.
    while (!watched->latest() || others.back()->isPending())
        QCoreApplication::processEvents();

    for (auto _ : state) {
        ++expected;
        auto write = pool->writeRaw([&committedAt](Connection& c) {
            c.exec("BEGIN IMMEDIATE; UPDATE t0 SET v = v + 1; COMMIT");
            committedAt = Clock::now().time_since_epoch().count();
        });
        loop.exec();
        run(std::move(write));
        const auto start = Clock::time_point(Clock::duration(committedAt.load()));
        state.SetIterationTime(std::chrono::duration<double>(heardAt - start).count());
    }
    run(pool->close());
}
BENCHMARK(BM_WatchDelay)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
