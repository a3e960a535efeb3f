#pragma once
// What the sync benchmarks share: an encrypted database and a signed-in owner
// of a pharmacy on the backend stand-in on loopback.

#include "backend_standin.h"
#include "core/backend/backend_client.h"
#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "core/security/secretbox_key_protector.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velora::bench {

using json = nlohmann::ordered_json;

// The exception is parked in error, so the outer task always ends normally; QCoro::waitFor would
// not return from one that throws.
template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

// Blocks until the task ends and then throws its failure in the caller. The coroutine writes to
// the local error by reference, which holds because waitFor keeps this frame alive until the end.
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

// Out is empty only when the task threw, so the rethrow has to come before the dereference.
template <class T>
T result(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(valueInto(std::move(task), out, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline QCoro::Task<> openInto(db::PoolOptions options, std::shared_ptr<db::ConnectionPool>& out) {
    out = co_await db::ConnectionPool::open(std::move(options));
}

// An encrypted database and a signed-in owner of a pharmacy on the stand-in.
struct Rig {
    // Declared first and so destroyed last: the directory is removed after the members that keep
    // files in it are gone.
    QTemporaryDir dir;
    TestClock clock;
    std::unique_ptr<standin::BackendStandin> standin;
    std::unique_ptr<backend::BackendClient> client;
    std::shared_ptr<db::ConnectionPool> pool;
    std::string pharmacy;
    int round = 0;

    Rig() {
        standin::BackendStandin::Options options;
        options.anonKey = "anon";
        standin = std::make_unique<standin::BackendStandin>(options);
        standin->start();
        QFile id(dir.filePath(QStringLiteral("machine-id")));
        if (!id.open(QIODevice::WriteOnly))
            throw std::runtime_error("machine-id");
        id.write("0123456789abcdef0123456789abcdef\n");
        // Closing flushes the text to disk before the key protector is given the path.
        id.close();
        auto seal = std::make_shared<security::SecretboxKeyProtector>(
            security::SecretboxKeyProtector::Options{dir.filePath(QStringLiteral("machine-id")),
                                                     4242u});
        client = std::make_unique<backend::BackendClient>(
            QString::fromStdString(standin->url()), QStringLiteral("anon"),
            dir.filePath(QStringLiteral("session")), seal, clock);
        settle(client->signUp(QStringLiteral("9647701234567@login.velora.invalid"),
                              QStringLiteral("owner-secret-1")));
        json params = {{"p_name", "Bench"},           {"p_owner_name", "Owner"},
                       {"p_license_no", nullptr},     {"p_city", nullptr},
                       {"p_day_start_time", "06:00"}, {"p_cash_rounding", 250}};
        // Needs the account signed up above; the session is refreshed afterwards, so the
        // benchmarks run on one taken once the pharmacy exists.
        settle(client->call(QStringLiteral("fn_create_pharmacy"), params));
        settle(client->refreshSession());
        pharmacy = standin->store().rows("pharmacies").at(0)["id"].get<std::string>();
        db::PoolOptions poolOptions{dir.filePath(QStringLiteral("bench.db")),
                                    QStringLiteral("bench-key"), 1};
        QCoro::waitFor(openInto(std::move(poolOptions), pool));
        // The outbox that queue() writes to has to exist first, so migrations end the set-up.
        settle(pool->writeRaw([](db::Connection& c) { db::runMigrations(c); }));
    }
    // Goes from user to used: the pool and the client are gone before the server stops. Closing
    // the pool waits on an event loop, so the application object must still be alive.
    ~Rig() {
        QCoro::waitFor(pool->close());
        client.reset();
        standin->stop();
    }

    // Follows the current round: in round 2, transaction 7 is "txn-2-7" and its row is "c-2-7".
    // Ask for ids after queue(), not before.
    std::string txnId(int i) const {
        return "txn-" + std::to_string(round) + "-" + std::to_string(i);
    }
    json row(int i) const {
        return {{"id", "c-" + std::to_string(round) + "-" + std::to_string(i)},
                {"pharmacy_id", pharmacy},
                {"name", "category"},
                {"created_at", "2026-01-01T00:00:00.000Z"},
                {"updated_at", "2026-01-01T00:00:00.000Z"}};
    }
    // Carries the same row and key that queue() stores for this i, so a bare push sends the
    // category the outbox holds.
    json ops(int i) const {
        json r = row(i);
        const std::string pk = r["id"].get<std::string>();
        return json::array(
            {{{"seq", 1}, {"table", "categories"}, {"op", "insert"}, {"pk", pk}, {"payload", r}}});
    }
    // A new round's transactions, one outbox row each, as the capture leaves them.
    void queue(int transactions) {
        // Raised before any id is built, so later calls of txnId() and ops() match the rows queued
        // here.
        ++round;
        std::vector<std::array<std::string, 3>> rows;
        for (int i = 0; i < transactions; ++i) {
            const json r = row(i);
            rows.push_back({txnId(i), r["id"].get<std::string>(), r.dump()});
        }
        settle(pool->write([rows](db::Connection& c) {
            auto s = c.prepare(
                "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES (?, "
                "'categories', 'insert', ?, ?)");
            // One prepared statement serves every row: the step loop runs the insert to its end,
            // and the reset frees it for the next bindings.
            for (const auto& r : rows) {
                s.bind(1, r[0].c_str());
                s.bind(2, r[1].c_str());
                s.bind(3, r[2].c_str());
                while (s.step()) {
                }
                s.reset();
            }
        }));
    }
};

}  // namespace velora::bench
