/*
 * Checks that LoginEventLog::record stores a sign-in event with the terminal and pharmacy looked
 * up in the local database, that the same row is queued in the outbox, and that an event which
 * cannot be stored ends as a log line and not as an exception. The fixture seeds one pharmacy,
 * profile and terminal in a migrated database and fixes the clock. The tests then set the device's
 * terminal, record an event, and compare the stored row as one line of text.
 */
#include "core/auth/login_event_log.h"

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "support/migrated_db.h"

#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;

// Keeps the records of one logger.
class LogCapture {
public:
    explicit LogCapture(QString logger) : m_logger(std::move(logger)) {
        // The listener holds a pointer to this object, so the destructor has to take it off again;
        // a record logged later would otherwise be written into a destroyed list. Lines are kept
        // as level, space, message.
        logging::setListener([this](const LogRecord& r) {
            if (r.logger == m_logger)
                lines.push_back(logLevelName(r.level) + QStringLiteral(" ") + r.message);
        });
    }
    ~LogCapture() { logging::setListener({}); }
    QStringList lines;

private:
    QString m_logger;
};

// The text below is this same instant in UTC with milliseconds, the form in which the table stores
// it, so the two must be changed together.
const QDateTime kNow(QDate(2026, 3, 10), QTime(5, 59, 30), QTimeZone::utc());
const QString kNowText = QStringLiteral("2026-03-10T05:59:30.000Z");

class LoginEventLogTest : public testing::MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        // An inactive profile still names its pharmacy.
        sql(
            {"INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'P', 'x', "
             "'x')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, is_active, created_at, "
             "updated_at) VALUES ('u1', 'ph', 'A', 0, 'x', 'x')",
             "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
             "('t1', 'ph', 'T1', 'Till', 'x', 'x')"});
    }

    // These statements must not reach the outbox: tests count its rows after SetUp and expect only
    // the one made by record(). The list is captured by value, so the task has its own copy.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    void record(LoginEventKind kind, QString profileId,
                std::optional<std::int64_t> attempt = std::nullopt, bool forApproval = false,
                std::optional<QDateTime> lockedUntil = std::nullopt) {
        // The log is a local that the task may still be using, so the task is awaited before this
        // returns. That also means the row, or the log line, is there for the check that follows.
        LoginEventLog log(m_pool, m_clock);
        auto task = log.record(kind, std::move(profileId), attempt, forApproval, lockedUntil);
        await(std::move(task));
    }

    // The one login_events row as "kind|terminal|attempt|locked_until|for_approval".
    QString onlyRow() {
        // The read below takes just the first row, so the count is what catches an event that was
        // written twice.
        EXPECT_EQ(count("SELECT count(*) FROM login_events"), 1);
        return await(pool().read([](db::Connection& c) {
            db::Statement s = c.prepare(
                "SELECT kind, terminal_id, attempt, locked_until, for_approval, occurred_at, "
                "created_at, pharmacy_id, profile_id FROM login_events");
            if (!s.step())
                return QString();
            QStringList parts;
            // All nine selected columns are joined, with "-" for null so that it differs from an
            // empty text. The cases list the first five; the test adds the two times, the pharmacy
            // and the profile.
            for (int i = 0; i < 9; ++i)
                parts << (s.isNull(i) ? QStringLiteral("-") : s.columnText(i));
            return parts.join(QLatin1Char('|'));
        }));
    }

    TestClock m_clock{kNow};
};

struct EventCase {
    const char* name;
    LoginEventKind kind;
    const char* terminalRow;  // the device_state "terminal_id" value, or nullptr for no row
    std::optional<std::int64_t> attempt;
    bool forApproval;
    bool lockedOut;
    QString expected;  // kind|terminal|attempt|locked_until|for_approval
};

TEST_F(LoginEventLogTest, WritesOneRowPerEvent) {
    // 300 seconds after 05:59:30 is 06:04:30, the time expected in the row of the attempt that
    // locks out.
    const QDateTime lockEnd = kNow.addSecs(300);
    // In the last case the device names t9, which has no row in terminals. The event is still
    // stored, with a null terminal, so a stale setting does not lose it.
    const std::vector<EventCase> cases = {
        {"sign in on the terminal",
         LoginEventKind::passwordSignIn,
         "t1",
         {},
         false,
         false,
         "password_sign_in|t1|-|-|0"},
        {"unlock", LoginEventKind::pinUnlock, "t1", {}, false, false, "pin_unlock|t1|-|-|0"},
        {"wrong PIN before the lockout", LoginEventKind::pinFailed, "t1", 4, false, false,
         "pin_failed|t1|4|-|0"},
        {"wrong PIN that locks out", LoginEventKind::pinFailed, "t1", 5, false, true,
         "pin_failed|t1|5|2026-03-10T06:04:30.000Z|0"},
        {"wrong approval PIN", LoginEventKind::pinFailed, "t1", 1, true, false,
         "pin_failed|t1|1|-|1"},
        {"lock without a terminal",
         LoginEventKind::lock,
         nullptr,
         {},
         false,
         false,
         "lock|-|-|-|0"},
        {"sign-out on a terminal that is gone",
         LoginEventKind::signOut,
         "t9",
         {},
         false,
         false,
         "sign_out|-|-|-|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both deletes are needed in each round: the first lets onlyRow() find a single row, the
        // second keeps the terminal of the case before from being used for a case that has none.
        sql({"DELETE FROM login_events", "DELETE FROM device_state WHERE id = 'terminal_id'"});
        if (c.terminalRow) {
            sql({std::string("INSERT INTO device_state (id, value) VALUES ('terminal_id', '") +
                 c.terminalRow + "')"});
        }
        record(c.kind, QStringLiteral("u1"), c.attempt, c.forApproval,
               c.lockedOut ? std::optional<QDateTime>(lockEnd) : std::nullopt);
        // occurred_at and created_at are the same text, taken at the call.
        EXPECT_EQ(onlyRow(), c.expected + "|" + kNowText + "|" + kNowText + "|ph|u1");
    }
}

TEST_F(LoginEventLogTest, TheRowIsCapturedForUpload) {
    record(LoginEventKind::pinUnlock, QStringLiteral("u1"));
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1);
    // The join on the key ties the outbox entry to the stored event, and the kind is read from the
    // payload to show that the content went along and not just the key.
    EXPECT_EQ(count("SELECT count(*) FROM outbox o JOIN login_events e ON o.pk = e.id WHERE "
                    "o.table_name = 'login_events' AND o.op = 'insert' AND "
                    "json_extract(o.payload, '$.kind') = 'pin_unlock'"),
              1);
}

TEST_F(LoginEventLogTest, AProfileNotYetLocalIsSkippedWithAnInfoLine) {
    LogCapture log(QStringLiteral("login_events"));
    // No profile row means no pharmacy to file the event under. This counts as expected, hence an
    // info line and not a warning, and nothing is queued for upload.
    record(LoginEventKind::passwordSignIn, QStringLiteral("u-new"));
    EXPECT_EQ(count("SELECT count(*) FROM login_events"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    EXPECT_EQ(log.lines,
              QStringList{"INFO No local profile u-new yet; password_sign_in not recorded"});
}

TEST_F(LoginEventLogTest, AFailedTransactionIsAWarningNotAFailure) {
    LogCapture log(QStringLiteral("login_events"));
    // A kind outside the table's CHECK list: the insert fails inside the
    // transaction, which rolls back whole.
    EXPECT_NO_THROW(record(static_cast<LoginEventKind>(99), QStringLiteral("u1")));
    EXPECT_EQ(count("SELECT count(*) FROM login_events"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    ASSERT_EQ(log.lines.size(), 1);
    // The two spaces are right: the kind 99 has no name, so the place for it in the message stays
    // empty.
    EXPECT_TRUE(log.lines[0].startsWith("WARNING Could not record  for u1"))
        << log.lines[0].toStdString();

    // A closed database is no failure of the caller either.
    log.lines.clear();
    // Here the database cannot be reached at all, unlike above, where a statement failed inside a
    // transaction. The caller sees the same in both cases: no exception and one warning.
    await(pool().close());
    EXPECT_NO_THROW(record(LoginEventKind::lock, QStringLiteral("u1")));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("WARNING Could not record lock for u1"))
        << log.lines[0].toStdString();
    m_pool.reset();
}

}  // namespace
}  // namespace velora
