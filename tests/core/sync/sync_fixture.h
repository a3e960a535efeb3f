/*
 * Supplies what the sync tests share: log capture, scripted push and pull transports, builders for
 * JSON in the server's shape, and a fixture over a migrated database. The transports use up one
 * scripted step per answered call, record what they were asked, and fall back to a plain success
 * when the script is empty. SyncDbTest fills the outbox either through a captured transaction or
 * by direct inserts, and reads and writes device_state. Its clock is handed to the code under
 * test, which then sees time move as the test advances it.
 */
#pragma once

#include "core/database/connection_pool.h"
#include "core/database/synced_transaction.h"
#include "core/sync/pull_transport.h"
#include "core/sync/push_transport.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "support/migrated_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace velora::sync::testing {

using json = nlohmann::ordered_json;
using velora::testing::await;

// Shared by category() and postCategory(), so that pulled rows and local rows belong to the same
// pharmacy unless a test passes another.
inline const QString kPharmacy = QStringLiteral("0190a000-0000-7000-8000-00000000000a");

// Spins the event loop until `done` holds (ten seconds at most).
inline bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
    return velora::testing::waitUntil(done, ms);
}

// Every log record, for tests that look for a line.
class LogCapture {
public:
    LogCapture() {
        logging::setRootLevel(LogLevel::Fine);
        logging::setListener([this](const LogRecord& r) {
            std::lock_guard lock(m_mutex);
            m_records.push_back(r);
        });
    }
    // The listener holds this object's address, so it has to be removed before the records are
    // destroyed.
    ~LogCapture() { logging::setListener({}); }
    bool contains(const QString& text, std::optional<LogLevel> level = std::nullopt) const {
        std::lock_guard lock(m_mutex);
        for (const auto& r : m_records) {
            if (r.message.contains(text) && (!level || r.level == *level)) {
                return true;
            }
        }
        return false;
    }
    // Counts records, not occurrences: a message that holds the text twice adds one.
    int count(const QString& text) const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& r : m_records) {
            n += r.message.contains(text) ? 1 : 0;
        }
        return n;
    }

private:
    // Guards m_records between the listener and the readers; mutable because contains() and
    // count() are const.
    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

// A push call that answers from a script (one step per call), then applies.
class ScriptedPush : public PushTransport {
public:
    using Step = std::function<json(const json& ops)>;
    bool session = true;
    std::deque<Step> script;
    // Ids of the pushes in call order. Failed ones are included, as the id is stored before the
    // step runs.
    std::vector<QString> calls;

    static Step applied() {
        return [](const json&) { return json{{"status", "applied"}}; };
    }
    static Step refuse(QString code, QString message = QStringLiteral("refused")) {
        return [code, message](const json&) -> json { throw PushRejected(code, message); };
    }
    // A plain runtime_error and not PushRejected, so the caller can tell a lost connection from a
    // refusal with a code.
    static Step offline() {
        return [](const json&) -> json { throw std::runtime_error("connection refused"); };
    }
    // A 2xx answer that is not the backend's (a captive portal's page).
    static Step unreadable() {
        return [](const json&) -> json {
            throw PushAnswerUnreadable(
                QStringLiteral("POST /rest/v1/rpc/fn_sync_push answered a body that is not JSON"));
        };
    }

    bool hasSession() const override { return session; }
    QCoro::Task<json> push(json ops, std::optional<QString>, QString txnId) override {
        calls.push_back(txnId);
        Step step = applied();
        if (!script.empty()) {
            // Copied and popped before it runs, so a step that throws is used up too and the retry
            // meets the next one.
            step = script.front();
            script.pop_front();
        }
        co_return step(ops);
    }
};

// A pull call that answers bundles from a script.
class ScriptedPull : public PullTransport {
public:
    bool session = true;
    std::deque<std::function<json(const PullCursor&)>> pages;
    std::vector<PullCursor> asked;
    // Holds the limit of each call, while asked skips calls refused for size: after one page that
    // was too large, limits is one entry longer.
    std::vector<int> limits;
    // Above this many rows a page is too large to read (0: never).
    int readableRows = 0;
    std::optional<std::int64_t> serverWatermark;

    bool hasSession() const override { return session; }
    QCoro::Task<json> pull(PullCursor cursor, int limit) override {
        limits.push_back(limit);
        // Compares the requested limit, not the rows in the page. With readableRows at 100, a
        // limit of 500 throws and leaves the page in the script for a retry at 100.
        if (readableRows > 0 && limit > readableRows) {
            throw PullPageTooLarge(
                "POST /rest/v1/rpc/fn_sync_pull answered more than 33554432 "
                "bytes");
        }
        asked.push_back(cursor);
        if (pages.empty()) {
            // Returns the caller's own cursor with complete set, so a pull that goes on until
            // complete ends here without moving its position.
            co_return json{{"cursor", {{"xid", cursor.xid.toStdString()}, {"seq", cursor.seq}}},
                           {"complete", true},
                           {"tables", json::object()}};
        }
        auto page = pages.front();
        pages.pop_front();
        co_return page(cursor);
    }
    QCoro::Task<std::optional<std::int64_t>> watermark() override { co_return serverWatermark; }
};

inline json bundle(const std::string& xid, std::int64_t seq, bool complete, json tables,
                   std::optional<std::int64_t> watermark = std::nullopt) {
    json b = {{"cursor", {{"xid", xid}, {"seq", seq}}}, {"complete", complete}, {"tables", tables}};
    // The key is left out when there is no watermark, rather than sent as null.
    if (watermark) {
        b["watermark"] = *watermark;
    }
    return b;
}

// The xid is the same for the rows built here, so seq is what orders them. The two timestamps
// differ in form on purpose of coverage: microseconds with an offset, and whole seconds with Z.
inline json category(const std::string& id, const std::string& name, std::int64_t seq,
                     const std::string& pharmacy = kPharmacy.toStdString()) {
    return {{"id", id},
            {"pharmacy_id", pharmacy},
            {"name", name},
            {"created_at", "2026-03-01T10:00:00.123456+00:00"},
            {"updated_at", "2026-03-01T10:00:00Z"},
            {"sync_xid", "900"},
            {"sync_seq", seq}};
}

class SyncDbTest : public velora::testing::MigratedDbTest {
protected:
    std::shared_ptr<db::ConnectionPool> sharedPool() { return m_pool; }

    // One captured transaction writing a category row; returns its txn id.
    QString postCategory(const QString& id, const QString& name) {
        // The callback returns the transaction id, which becomes the result of the task. For an id
        // that already exists, only the name changes.
        auto task =
            db::syncedTransaction(*m_pool, [id, name](db::Connection& c, const QString& txn) {
                c.exec(
                    "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
                    "(?, ?, ?, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z') ON CONFLICT "
                    "(id) DO UPDATE SET name = excluded.name",
                    {id, kPharmacy, name});
                return txn;
            });
        return await(std::move(task));
    }
    // Outbox rows written directly: `n` transactions of one row each.
    void queue(int n) {
        await(m_pool->write([n](db::Connection& c) {
            for (int i = 0; i < n; ++i) {
                c.exec(
                    "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES (?, "
                    "'categories', 'insert', ?, '{\"id\":1}')",
                    {QStringLiteral("txn-%1").arg(i, 4, 10, QLatin1Char('0')),
                     QStringLiteral("row-%1").arg(i)});
            }
        }));
    }
    std::optional<QString> state(const QString& key) {
        const auto v = value("SELECT value FROM device_state WHERE id = ?", {key});
        // A value that is not text, such as SQL NULL, reads as nullopt.
        return std::holds_alternative<QString>(v) ? std::optional<QString>(std::get<QString>(v))
                                                  : std::nullopt;
    }
    void setState(const QString& key, const QString& text) {
        await(m_pool->write([key, text](db::Connection& c) {
            c.exec("INSERT OR REPLACE INTO device_state (id, value) VALUES (?, ?)", {key, text});
        }));
    }

    TestClock m_clock;
};

}  // namespace velora::sync::testing
