// What syncing every commit costs a posting: the writer's own settings
// (synchronous = FULL) against the same connection with synchronous = NORMAL,
// the bare baseline, on an encrypted file in WAL mode. Each iteration is one
// posting-sized write transaction: five inserts and an update.
#include "core/database/connection.h"
#include "core/database/transaction.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

using namespace velora::db;

namespace {

void posting(Connection& c, std::int64_t i) {
    Transaction tx(c);
    c.exec("INSERT INTO invoices(total, note) VALUES (?, ?)", {i, QStringLiteral("sale")});
    const std::int64_t invoice = c.lastInsertRowId();
    for (int line = 0; line < 3; ++line) {
        c.exec("INSERT INTO lines(invoice, qty, price) VALUES (?, ?, ?)",
               {invoice, std::int64_t{1}, std::int64_t{2500}});
    }
    c.exec("INSERT INTO outbox(invoice, payload) VALUES (?, ?)",
           {invoice, QStringLiteral("{\"total\": 7500}")});
    c.exec("UPDATE counters SET value = value + 1 WHERE id = 1");
    tx.commit();
}

void BM_Posting(benchmark::State& state) {
    QTemporaryDir dir;
    Connection writer = Connection::open(
        {dir.filePath(QStringLiteral("posting.db")), QStringLiteral("bench-key"), true, false});
    const bool full = state.range(0) != 0;
    if (!full)
        writer.exec("PRAGMA synchronous = NORMAL");
    writer.exec(
        "CREATE TABLE invoices(id INTEGER PRIMARY KEY, total INTEGER, note TEXT);"
        "CREATE TABLE lines(id INTEGER PRIMARY KEY, invoice INTEGER, qty INTEGER, price INTEGER);"
        "CREATE TABLE outbox(id INTEGER PRIMARY KEY, invoice INTEGER, payload TEXT);"
        "CREATE TABLE counters(id INTEGER PRIMARY KEY, value INTEGER);"
        "INSERT INTO counters VALUES (1, 0)");
    std::int64_t i = 0;
    for (auto _ : state)
        posting(writer, ++i);
    state.SetLabel(full ? "synchronous FULL (the writer)" : "synchronous NORMAL (baseline)");
}
BENCHMARK(BM_Posting)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
