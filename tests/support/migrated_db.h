#pragma once

// A temporary encrypted database file brought to the latest schema, for tests
// of anything that reads or writes the local tables.

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace velora::testing {

inline void ensureCoreApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "velora_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

namespace detail {
template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}
inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}
}  // namespace detail

// Waits for `task` in a nested event loop and returns its result or rethrows
// its failure. (QCoro::waitFor never returns when the task throws.)
template <class T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), result, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

inline std::shared_ptr<db::ConnectionPool> openPool(
    const QString& path, std::optional<QString> key = QStringLiteral("test-key")) {
    return await(db::ConnectionPool::open(db::PoolOptions{path, std::move(key), 2}));
}

// Runs `list` (all versions by default) on the pool's write connection.
inline void migrate(db::ConnectionPool& pool,
                    const std::vector<db::Migration>& list = db::migrations()) {
    await(pool.writeRaw([&list](db::Connection& c) { db::runMigrations(c, list); }));
}

inline std::vector<db::Migration> migrationsUpTo(int version) {
    std::vector<db::Migration> list;
    for (const auto& m : db::migrations()) {
        if (m.version <= version)
            list.push_back(m);
    }
    return list;
}

// A file migrated once per test program; each test starts from a copy, which
// spares it the migration run.
inline QString migratedTemplate() {
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("template.db"));
        auto pool = openPool(path);
        migrate(*pool);
        await(pool->close());
        return path;
    }();
    return file;
}

class MigratedDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::copy(migratedTemplate(), path()));
        m_pool = openPool(path());
    }
    void TearDown() override {
        if (m_pool)
            await(m_pool->close());
    }

    QString path(const QString& name = QStringLiteral("pharmacy.db")) const {
        return m_dir.filePath(name);
    }
    db::ConnectionPool& pool() { return *m_pool; }

    // A scalar read through the pool.
    db::SqlValue value(const std::string& sql, db::SqlArgs args = {}) {
        return await(m_pool->read([sql, args](db::Connection& c) {
            return c.queryValue(sql, args).value_or(db::SqlValue{nullptr});
        }));
    }
    std::int64_t count(const std::string& sql, db::SqlArgs args = {}) {
        const auto v = value(sql, std::move(args));
        return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : -1;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<db::ConnectionPool> m_pool;
};

}  // namespace velora::testing
