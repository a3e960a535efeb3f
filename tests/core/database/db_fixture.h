#pragma once

#include "core/database/connection_pool.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace velora::db::testing {

inline void ensureApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_core_database";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the event loop until `task` ends and hands back its result or rethrows
// its exception (QCoro::waitFor never returns when the task throws).
template <class T>
T wait(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
            d = true;
            l.quit();
        }(std::move(task), loop, done, error);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::exception_ptr& e,
           std::optional<T>& r) -> QCoro::Task<> {
            try {
                r.emplace(co_await std::move(t));
            } catch (...) {
                e = std::current_exception();
            }
            d = true;
            l.quit();
        }(std::move(task), loop, done, error, result);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Processes events until `done` holds; fails the test after ten seconds.
template <class Pred>
void waitUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(10000)) {
            ADD_FAILURE() << "condition not reached";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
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

    std::shared_ptr<ConnectionPool> openPool(std::optional<QString> key = QStringLiteral("secret"),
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
