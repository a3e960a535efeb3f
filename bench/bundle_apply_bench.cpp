// Applying a pulled page of 2000 category rows through the bundle applier,
// against the same rows upserted by bare SQL through the SQLCipher C API on a
// connection of its own (one reused statement, one BEGIN IMMEDIATE … COMMIT
// with the same durability as the writer, the capture switched off as an
// apply does): the baseline. Each runs on an outbox with nothing waiting and
// with an offline backlog of 20,000 rows (about a thousand sales), and the
// applier once more on that backlog without the outbox's key index, as a file
// of schema version 33 has it. Goals: at most twice the baseline with an
// empty outbox, at most 1.5 times with the backlog.
//
// Arguments: outbox rows waiting, and whether the key index is there.

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/database/synced_transaction.h"
#include "core/sync/bundle_applier.h"
#include "core/utils/clock.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace velora;
using namespace velora::db;
using json = nlohmann::ordered_json;

const char* const kPharmacy = "0190a000-0000-7000-8000-00000000000a";

template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

template <class T>
void settle(QCoro::Task<T> task) {
    std::exception_ptr error;
    QCoro::waitFor(settleInto(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

template <class T>
QCoro::Task<> valueInto(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error) {
    try {
        out = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

template <class T>
T result(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(valueInto(std::move(task), out, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

QCoro::Task<> openInto(PoolOptions options, std::shared_ptr<ConnectionPool>& out) {
    out = co_await ConnectionPool::open(std::move(options));
}

constexpr std::int64_t kBacklogRows = 20000;

struct Db {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionPool> pool;
    // `waiting` outbox rows of offline sales (none of them a row of the
    // page), and the outbox's key index dropped when `indexed` is false.
    Db(std::int64_t waiting, bool indexed) {
        PoolOptions options{dir.filePath("bench.db"), QStringLiteral("bench-key"), 1};
        QCoro::waitFor(openInto(std::move(options), pool));
        settle(pool->writeRaw([](Connection& c) { runMigrations(c); }));
        settle(pool->write([waiting, indexed](Connection& c) {
            if (!indexed) {
                c.exec("DROP INDEX outbox_pk_idx");
            }
            auto s = c.prepare(
                "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES (?, ?, "
                "'insert', ?, ?)");
            for (std::int64_t i = 0; i < waiting; ++i) {
                // Twelve rows a sale: the invoice, five items and their stock
                // movements; payloads of a few hundred bytes like theirs.
                const std::string txn = "sale-" + std::to_string(i / 12);
                const char* table = i % 12 == 0  ? "invoices"
                                    : i % 2 == 1 ? "invoice_items"
                                                 : "stock_movements";
                const std::string pk =
                    "0190b000-0000-7000-8000-" + std::to_string(100000000000 + i);
                const std::string payload =
                    R"({"id":")" + pk + R"(","pharmacy_id":")" + kPharmacy +
                    R"(","invoice_id":"0190b000-0000-7000-8000-000000000001","product_id":)"
                    R"("0190b000-0000-7000-8000-000000000002","qty":2,"unit_price_iqd":1500,)"
                    R"("line_total_iqd":3000,"created_at":"2026-03-01T10:00:00.000Z",)"
                    R"("updated_at":"2026-03-01T10:00:00.000Z"})";
                s.bind(1, txn.c_str());
                s.bind(2, table);
                s.bind(3, pk.c_str());
                s.bind(4, payload.c_str());
                while (s.step()) {
                }
                s.reset();
            }
        }));
    }
    ~Db() { QCoro::waitFor(pool->close()); }
};

// The same file through the C API alone, as the writer opens it.
class BareConnection {
public:
    explicit BareConnection(const QString& path) {
        const QByteArray file = path.toUtf8();
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            throw std::runtime_error("open");
        }
        const QByteArray key = QByteArrayLiteral("bench-key");
        if (sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK) {
            throw std::runtime_error("key");
        }
        exec("PRAGMA busy_timeout = 30000");
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        if (sqlite3_prepare_v3(m_db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
    }
    ~BareConnection() {
        sqlite3_finalize(m_upsert);
        sqlite3_close_v2(m_db);
    }
    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
    }
    void upsert(const json& rows) {
        exec("BEGIN IMMEDIATE");
        exec("UPDATE sync_context SET mode = 'apply', txn_id = NULL WHERE id = 1");
        for (const json& row : rows) {
            const auto text = [this](int index, const json& value) {
                const std::string& t = value.get_ref<const std::string&>();
                sqlite3_bind_text(m_upsert, index, t.data(), static_cast<int>(t.size()),
                                  SQLITE_STATIC);
            };
            text(1, row["id"]);
            text(2, row["pharmacy_id"]);
            text(3, row["name"]);
            sqlite3_bind_null(m_upsert, 4);
            text(5, row["note"]);
            sqlite3_bind_int64(m_upsert, 6, row["sort_order"].get<std::int64_t>());
            sqlite3_bind_int64(m_upsert, 7, 1);
            sqlite3_bind_text(m_upsert, 8, "2026-03-01T10:00:00.123Z", -1, SQLITE_STATIC);
            text(9, row["updated_at"]);
            sqlite3_bind_text(m_upsert, 10, "900", -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_upsert, 11, row["sync_seq"].get<std::int64_t>());
            if (sqlite3_step(m_upsert) != SQLITE_DONE) {
                throw std::runtime_error(sqlite3_errmsg(m_db));
            }
            sqlite3_reset(m_upsert);
        }
        exec("UPDATE sync_context SET mode = 'local' WHERE id = 1");
        exec("COMMIT");
    }

private:
    static constexpr const char* kUpsert =
        "INSERT INTO categories (id, pharmacy_id, name, color_hex, note, sort_order, is_active, "
        "created_at, updated_at, sync_xid, sync_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
        "CONFLICT (id) DO UPDATE SET pharmacy_id = excluded.pharmacy_id, name = excluded.name, "
        "color_hex = excluded.color_hex, note = excluded.note, sort_order = excluded.sort_order, "
        "is_active = excluded.is_active, created_at = excluded.created_at, updated_at = "
        "excluded.updated_at, sync_xid = excluded.sync_xid, sync_seq = excluded.sync_seq";
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

// GCC 12 at -O3 warns falsely of overlapping copies (restrict) in a literal
// joined to a temporary string; appending to a named one says the same.
std::string joined(const char* prefix, std::int64_t n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

json page(std::int64_t round) {
    json rows = json::array();
    for (int i = 0; i < 2000; ++i) {
        rows.push_back({{"id", joined("c", i)},
                        {"pharmacy_id", kPharmacy},
                        {"name", joined("name ", round)},
                        {"color_hex", nullptr},
                        {"note", "a note"},
                        {"sort_order", i},
                        {"is_active", true},
                        {"created_at", "2026-03-01T10:00:00.123456+00:00"},
                        {"updated_at", "2026-03-01T10:00:00.123Z"},
                        {"sync_xid", "900"},
                        {"sync_seq", round * 2000 + i}});
    }
    return rows;
}

void BM_ApplyPage(benchmark::State& state) {
    Db db(state.range(0), state.range(1) != 0);
    TestClock clock;
    sync::BundleApplier applier(db.pool, clock);
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        // Building and parsing the answer is the transport's work, not the
        // applier's: both stay outside the timing, as the page does below.
        state.PauseTiming();
        json answer = {{"cursor", {{"xid", "900"}, {"seq", round * 2000}}},
                       {"complete", true},
                       {"tables", {{"categories", page(round)}}}};
        auto bundle = sync::SyncBundle::parse(std::move(answer));
        state.ResumeTiming();
        const sync::ApplyReport report = result(applier.apply(std::move(bundle), true));
        if (report.rows != 2000 || report.heldBack != 0) {
            state.SkipWithError("the page was not applied whole");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_BareUpsertPage(benchmark::State& state) {
    Db db(state.range(0), state.range(1) != 0);
    BareConnection bare(db.pool->path());
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        state.PauseTiming();
        const json rows = page(round);
        state.ResumeTiming();
        bare.upsert(rows);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

// Side by side, each goal case next to its baseline.
BENCHMARK(BM_BareUpsertPage)
    ->Args({0, 1})
    ->ArgNames({"waiting", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_ApplyPage)
    ->Args({0, 1})
    ->ArgNames({"waiting", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_BareUpsertPage)
    ->Args({kBacklogRows, 1})
    ->ArgNames({"waiting", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_ApplyPage)
    ->Args({kBacklogRows, 1})
    ->Args({kBacklogRows, 0})
    ->ArgNames({"waiting", "indexed"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
