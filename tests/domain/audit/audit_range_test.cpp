// The audit's ranges: their windows from local midnight, with whole days
// taken off as fixed durations.

#include "domain/audit/audit_range.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace velora {
namespace {

// Runs the test body's checks in a pinned zone and restores the machine's.
class AuditRangeWindows : public ::testing::Test {
protected:
    void pin(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        m_saved = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    void TearDown() override {
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static QDateTime local(int y, int m, int d, int h = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime);
    }
    bool m_had = false;
    std::string m_saved;
};

TEST_F(AuditRangeWindows, FromTodaysMidnightBack) {
    pin("Asia/Baghdad");
    const QDateTime now = local(2026, 3, 10, 10).toUTC();
    EXPECT_EQ(audit_range::window(AuditRange::today, now),
              (AuditWindow{local(2026, 3, 10).toUTC(), std::nullopt}));
    EXPECT_EQ(audit_range::window(AuditRange::yesterday, now),
              (AuditWindow{local(2026, 3, 9).toUTC(), local(2026, 3, 10).toUTC()}));
    EXPECT_EQ(audit_range::window(AuditRange::week, now),
              (AuditWindow{local(2026, 3, 4).toUTC(), std::nullopt}));
    EXPECT_EQ(audit_range::window(AuditRange::month, now),
              (AuditWindow{local(2026, 2, 9).toUTC(), std::nullopt}));
    EXPECT_EQ(audit_range::window(AuditRange::today, now).from,
              QDateTime(QDate(2026, 3, 9), QTime(21, 0), Qt::UTC));
}

// Summer time began in Berlin on 29 March 2026: six times 24 hours before
// midnight of the 30th is 23:00 on the 23rd, not its midnight.
TEST_F(AuditRangeWindows, DaysAreFixedDurationsAcrossAClockChange) {
    pin("Europe/Berlin");
    const QDateTime now = local(2026, 3, 30, 10);
    EXPECT_EQ(audit_range::window(AuditRange::week, now).from,
              QDateTime(QDate(2026, 3, 23), QTime(23, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(audit_range::window(AuditRange::yesterday, now).from,
              QDateTime(QDate(2026, 3, 28), QTime(23, 0), Qt::LocalTime).toUTC());
}

TEST(AuditRangeNames, LabelsAndProviderText) {
    EXPECT_EQ(audit_range::label(AuditRange::week), QStringLiteral("آخر ٧ أيام"));
    EXPECT_EQ(audit_range::label(AuditRange::month), QStringLiteral("آخر ٣٠ يوماً"));
    EXPECT_EQ(toString(AuditRange::yesterday), QStringLiteral("yesterday"));
}

}  // namespace
}  // namespace velora
