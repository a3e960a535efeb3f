/*
 * Checks the way of a log record from Logger or a Qt message through the listener to the console
 * and the log file. The fixture installs both ends: a console sink that gathers lines in a list
 * and a LogFile in a temporary folder. Since sink and file are global to the process, each test
 * that installs them puts neutral ones back. Other tests check the formatting of a line, the text
 * made from an exception, the opening of the log file, and what is logged when the program
 * terminates on an uncaught exception.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

#include "core/utils/log_file.h"
#include "core/utils/log_setup.h"
#include "core/utils/logger.h"

namespace velora {
namespace {

// Routes every record through the real listener into a captured console and
// a log file in a temporary folder; undoes it afterwards.
class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        logging::setUpLogging([this](const QString& line) { m_console << line; });
        logfile::install(std::make_unique<LogFile>(m_dir.filePath(QStringLiteral("pharmacy.log"))));
    }
    void TearDown() override {
        logfile::install(nullptr);
        // The sink set above points to this fixture, so it is replaced by one that does nothing
        // before the fixture is gone.
        logging::setUpLogging([](const QString&) {});
    }
    QString fileText() const {
        QFile f(m_dir.filePath(QStringLiteral("pharmacy.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QStringList m_console;
};

// A pattern for local time with milliseconds and no zone, as the real moment of the record cannot
// be known in advance.
const QString kStamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}");

TEST_F(LoggingTest, ErrorGoesToBothStackTraceToTheFileOnly) {
    Logger(QStringLiteral("db"))
        .severe(QStringLiteral("Local database would not open"),
                QStringLiteral("file is not a database"), QStringLiteral("#0 open\n#1 boot"));

    // Two console lines, the message and the indented error. The stack trace given above must not
    // be among them.
    ASSERT_EQ(m_console.size(), 2);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^") + kStamp +
                           QStringLiteral(" \\[SEVERE\\] db: Local database would not open$"))
            .match(m_console[0])
            .hasMatch())
        << m_console[0].toStdString();
    EXPECT_EQ(m_console[1], QStringLiteral("  file is not a database"));

    // Three entries: the line, the error, the stack trace (which spans lines).
    EXPECT_EQ(fileText(),
              m_console[0] + QStringLiteral("\n  file is not a database\n  #0 open\n#1 boot\n"));
}

TEST_F(LoggingTest, RecordsBelowTheRootLevelAreDropped) {
    EXPECT_EQ(logging::rootLevel(), LogLevel::Info);
    const Logger log(QStringLiteral("sync"));
    // Fine is below the Info root level, so this must reach neither the console nor the file.
    log.fine(QStringLiteral("dropped"));
    log.info(QStringLiteral("kept"));
    log.warning(QStringLiteral("also kept"));
    ASSERT_EQ(m_console.size(), 2);
    EXPECT_TRUE(m_console[0].endsWith(QStringLiteral(" [INFO] sync: kept")));
    EXPECT_TRUE(m_console[1].endsWith(QStringLiteral(" [WARNING] sync: also kept")));
    EXPECT_FALSE(fileText().contains(QStringLiteral("dropped")));
}

TEST_F(LoggingTest, QtMessagesGoThroughTheSameListener) {
    qDebug("a debug message is fine and dropped");
    qWarning("a toolkit warning");
    qCritical("paint failed\nwith details");
    // The debug message is dropped, the warning gives one line and the critical message two, the
    // second being its error text.
    ASSERT_EQ(m_console.size(), 3) << m_console.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_console[0].endsWith(QStringLiteral(" [WARNING] qt: a toolkit warning")));
    // A toolkit error: its first line as the message, the whole text as the error.
    EXPECT_TRUE(m_console[1].endsWith(QStringLiteral(" [SEVERE] ui.toolkit: paint failed")));
    // The text spans two lines but reaches the console as one entry, with the indent on its first
    // line only.
    EXPECT_EQ(m_console[2], QStringLiteral("  paint failed\nwith details"));
    EXPECT_TRUE(
        fileText().contains(QStringLiteral("[SEVERE] ui.toolkit: paint failed\n  paint failed")));
}

TEST_F(LoggingTest, ExceptionsAreDescribedByTypeAndText) {
    // Runs a function and returns what it threw as an exception_ptr, or a null one if it threw
    // nothing.
    const auto thrown = [](auto&& fn) {
        try {
            fn();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    EXPECT_EQ(logging::describe(thrown([] { throw std::runtime_error("disk full"); })),
              QStringLiteral("std::runtime_error: disk full"));
    // A thrown value that is no std::exception carries no text, so its type name is all there is.
    EXPECT_EQ(logging::describe(thrown([] { throw 42; })), QStringLiteral("int"));
    EXPECT_EQ(logging::describe(nullptr), QStringLiteral("(no error)"));

    // An exception handed to the logger appears as the error line, in the same wording that
    // describe gives.
    Logger(QStringLiteral("boot")).warning(QStringLiteral("Display scale unreadable"), thrown([] {
                                               throw std::logic_error("bad value");
                                           }));
    ASSERT_EQ(m_console.size(), 2);
    EXPECT_EQ(m_console[1], QStringLiteral("  std::logic_error: bad value"));
}

TEST(LogLine, HasTheLocalTimeLevelLoggerAndMessage) {
    // Formatted directly, without going through a Logger, so the root level does not drop this
    // Fine record. The two empty fields are the error and the stack trace, which are not part of
    // this line.
    const LogRecord record{QDateTime(QDate(2026, 12, 15), QTime(3, 18, 23, 123)),
                           LogLevel::Fine,
                           QStringLiteral("auth.gate"),
                           QStringLiteral("hello"),
                           std::nullopt,
                           std::nullopt};
    EXPECT_EQ(logging::formatLine(record),
              QStringLiteral("2026-12-15T03:18:23.123 [FINE] auth.gate: hello"));
}

TEST(OpenLogFile, WritesTheStartLineOrRunsWithout) {
    QStringList console;
    logging::setUpLogging([&](const QString& line) { console << line; });
    QTemporaryDir dir;
    // Neither of the two folder levels exists yet, so openLogFile has to create both.
    const QString folder = dir.filePath(QStringLiteral("support/app"));
    ASSERT_TRUE(logging::openLogFile(folder));
    EXPECT_EQ(logfile::logFilePath(), QDir(folder).filePath(QStringLiteral("pharmacy.log")));
    QFile f(*logfile::logFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(f.readAll()).contains(QStringLiteral("[INFO] app: ─── started ")));
    // Without this the file opened above would still be installed, and the check for a missing
    // path below would fail.
    logfile::install(nullptr);

    // A folder that cannot be made: no log file, no path, nothing thrown.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file stands where the parent folder would have to be, so the folder cannot be
    // created.
    EXPECT_FALSE(logging::openLogFile(dir.filePath(QStringLiteral("blocker/app"))));
    EXPECT_EQ(logfile::logFilePath(), std::nullopt);
    // The sink holds a reference to the local list, so it must be replaced before the test
    // returns.
    logging::setUpLogging([](const QString&) {});
}

TEST(UncaughtErrors, TerminateLogsWhatWasInFlight) {
    // In this style the child process starts the test program afresh and runs just this test,
    // instead of forking in the middle of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against what the dying child writes to stderr. The terminate handler
    // is set inside the statement, so it changes the child and not the test process.
    EXPECT_DEATH(
        {
            logging::setUpLogging();
            logging::catchWhatNobodyCaught();
            try {
                throw std::runtime_error("escaped everything");
            } catch (...) {
                // Called inside the handler, while the exception is still the current one, so the
                // terminate handler can find and describe it.
                std::terminate();
            }
        },
        "\\[SEVERE\\] async: Uncaught asynchronous error\n  std::runtime_error: escaped "
        "everything");
}

}  // namespace
}  // namespace velora
