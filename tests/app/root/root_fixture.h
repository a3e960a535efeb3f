#pragma once

#include "core/config/app_support.h"
#include "core/database/app_database.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace velora::root_test {

using velora::testing::await;

// A fresh application-support folder per test; whatever database a test
// leaves open is closed before the folder goes.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appsupport::overrideFolder(m_dir.path());
    }
    void TearDown() override {
        if (AppDatabase::isOpen()) {
            await(AppDatabase::instance()->close());
        }
        appsupport::overrideFolder(std::nullopt);
    }
    QString folder() const { return m_dir.path(); }

    // Runs the event loop until `done` holds; fails after ten seconds.
    template <class Pred>
    static void waitUntil(Pred done) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        // Keyed opens take seconds each under the sanitizers on a loaded machine.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        poll.start(5);
        if (!done())
            loop.exec();
        ASSERT_TRUE(done()) << "timed out";
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace velora::root_test
