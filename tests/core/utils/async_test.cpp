/*
 * Checks what becomes of a coroutine that is started and not awaited: an exception that leaves it
 * must end up as a log record instead of being lost or stopping the program. Small coroutines fail
 * at once, fail after a suspension or succeed, and each is handed to runUnawaited. The fixture's
 * log listener gathers the records that the tests then inspect.
 */
#include "core/utils/async.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

#include "core/utils/logger.h"

namespace velora {
namespace {

// Collects the records that reach the listener.
class AsyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        logging::setListener([this](const LogRecord& record) { m_records.push_back(record); });
    }
    // The listener holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { logging::setListener({}); }

    std::vector<LogRecord> m_records;
};

QCoro::Task<> throwsAtOnce() {
    throw std::runtime_error("thrown before any suspension");
    // Not reached, but its presence is what makes the function a coroutine; without it the
    // exception would be thrown straight into the caller.
    co_return;
}

// Both pointers are used after the suspension, so what they point to must outlive the task.
QCoro::Task<> throwsAfterWaiting(QTimer* timer, bool* resumed) {
    co_await *timer;
    *resumed = true;
    throw std::runtime_error("thrown after a wait");
}

QCoro::Task<> finishes(bool* done) {
    *done = true;
    co_return;
}

TEST_F(AsyncTest, EscapedErrorIsLoggedAndTheProgramGoesOn) {
    runUnawaited(throwsAtOnce());
    ASSERT_EQ(m_records.size(), 1U);
    EXPECT_EQ(m_records[0].level, LogLevel::Severe);
    EXPECT_EQ(m_records[0].logger, QStringLiteral("async"));
    EXPECT_EQ(m_records[0].message, QStringLiteral("Uncaught asynchronous error"));
    EXPECT_EQ(m_records[0].error,
              QStringLiteral("std::runtime_error: thrown before any suspension"));
}

TEST_F(AsyncTest, ErrorAfterASuspensionIsLoggedWhenItHappens) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    timer.start();
    bool resumed = false;
    runUnawaited(throwsAfterWaiting(&timer, &resumed));
    // The handle was dropped at once; the task lives on and fails later.
    EXPECT_TRUE(m_records.empty());
    // The zero-interval timer fires only when events are processed. The pass limit turns a task
    // that does not resume into a failed assertion instead of a hang.
    for (int i = 0; i < 1000 && !resumed; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(resumed);
    ASSERT_EQ(m_records.size(), 1U);
    EXPECT_EQ(m_records[0].error, QStringLiteral("std::runtime_error: thrown after a wait"));
}

TEST_F(AsyncTest, TaskThatSucceedsLogsNothing) {
    bool done = false;
    runUnawaited(finishes(&done));
    // A QCoro task runs at once up to its first suspension, so this one has finished before
    // runUnawaited returns.
    EXPECT_TRUE(done);
    EXPECT_TRUE(m_records.empty());
}

}  // namespace
}  // namespace velora
