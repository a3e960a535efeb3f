// When the index's last-sync time is written, and how.

#include "core/session/last_sync_stamp.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace velora {
namespace {

TEST(LastSyncDue, WritesAtMostHourlyOrOnADayChangeOrOverAFutureTime) {
    // Built in local time and then converted, because the day change is judged on the local
    // calendar; the cases so hold in whatever zone the test runs. At 14:30 an hour back is still
    // the same day, which leaves the hour rule to decide alone.
    const QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(14, 30), Qt::LocalTime).toUTC();
    struct Case {
        const char* name;
        std::optional<QDateTime> last;
        bool due;
    };
    // The pair 3599 and 3600 seconds pins the boundary: a full hour is already due.
    const Case cases[] = {
        {"never synced", std::nullopt, true},
        {"ten minutes ago", now.addSecs(-600), false},
        {"59 minutes ago", now.addSecs(-3599), false},
        {"an hour ago", now.addSecs(-3600), true},
        {"in the future", now.addSecs(120), true},
        {"yesterday late", QDateTime(QDate(2026, 12, 14), QTime(23, 59), Qt::LocalTime).toUTC(),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lastSyncDue(c.last, now), c.due) << c.name;
    }
    // Just after local midnight, a sync a few minutes before it is another day.
    const QDateTime afterMidnight =
        QDateTime(QDate(2026, 12, 15), QTime(0, 5), Qt::LocalTime).toUTC();
    // From 00:05 back 600 seconds is 23:55 on the day before. Ten minutes are far from an hour, so
    // just the day change can make this due; "yesterday late" above would also pass by the hour
    // rule.
    EXPECT_TRUE(lastSyncDue(afterMidnight.addSecs(-600), afterMidnight));
}

TEST(StampLastSync, KeepsOtherEntriesAndGivesANewPharmacyItsEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DatabaseIndexStore store(dir.path());
    store.assign(QStringLiteral("dispentra.a.db"), QStringLiteral("ph-a"), QStringLiteral("النور"));
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00Z"), Qt::ISODate);

    // ph-b has no entry yet, so the stamp must create one with its file and name. ph-a was
    // assigned without a time and must stay that way.
    stampLastSync(store, QStringLiteral("dispentra.b.db"), QStringLiteral("ph-b"),
                  QStringLiteral("الشفاء"), at);
    const DatabaseIndex index = store.read();
    ASSERT_EQ(index.entries().size(), 2u);
    const auto b = index.forPharmacy(QStringLiteral("ph-b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->file(), QStringLiteral("dispentra.b.db"));
    EXPECT_EQ(b->name(), QStringLiteral("الشفاء"));
    EXPECT_EQ(b->lastSyncAt(), at);
    const auto a = index.forPharmacy(QStringLiteral("ph-a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), QStringLiteral("النور"));
    EXPECT_FALSE(a->lastSyncAt());
}

}  // namespace
}  // namespace velora
