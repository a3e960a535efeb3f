#pragma once

// A temporary database file brought to the latest schema, for tests of
// anything that reads or writes the local tables. Unkeyed unless a test asks
// for a key: a key costs a derivation on every open, and the encrypted path
// has suites of its own (tests/core/database: connection, pool, crash).

#include "core/database/connection_pool.h"
#include "core/database/schema/migrations.h"
#include "support/qt_app.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace velora::testing {

inline std::shared_ptr<db::ConnectionPool> openPool(const QString& path,
                                                    std::optional<QString> key = std::nullopt) {
    // A named value, not a temporary: GCC 12 destroys a temporary passed by
    // value to a coroutine twice.
    db::PoolOptions options{path, std::move(key), 2};
    auto task = db::ConnectionPool::open(std::move(options));
    return await(std::move(task));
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
