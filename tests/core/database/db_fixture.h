#pragma once

#include "core/database/connection_pool.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include "support/qt_app.h"
#include "support/wait.h"

#include <exception>
#include <memory>
#include <optional>

namespace velora::db::testing {

inline void ensureApp() {
    velora::testing::ensureCoreApp();
}

// Runs the event loop until `task` ends and hands back its result or rethrows
// its exception.
template <class T>
T wait(QCoro::Task<T> task) {
    return velora::testing::await(std::move(task));
}

// Processes events until `done` holds; fails the test after ten seconds.
template <class Pred>
void waitUntil(Pred done) {
    if (!velora::testing::waitUntil(done))
        ADD_FAILURE() << "condition not reached";
}

// A temporary folder with a database path in it.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(const QString& name = QStringLiteral("test.db")) const {
        return m_dir.filePath(name);
    }

    // Unkeyed unless the test is about the key (see migrated_db.h).
    std::shared_ptr<ConnectionPool> openPool(std::optional<QString> key = std::nullopt,
                                             const QString& name = QStringLiteral("test.db")) {
        return wait(ConnectionPool::open(PoolOptions{path(name), std::move(key), 5}));
    }

    static void closePool(const std::shared_ptr<ConnectionPool>& pool) { wait(pool->close()); }

    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    QTemporaryDir m_dir;
};

}  // namespace velora::db::testing
