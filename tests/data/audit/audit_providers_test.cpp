// The audit's live values: the events of each range, read again after a
// commit to a table the audit reads with the window taken afresh, the heard
// terminals following sign-ins and shifts, and the filter lists.

#include "data/audit/audit_providers.h"

#include "core/sync/sync_providers.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using testing::insertRow;

// 10 March 2026, 10:00 local time.
class AuditProvidersTest : public testing::ProviderFixture {
protected:
    // Starts the fixture at a fixed local time, so the day, week and month windows do not depend
    // on when the test runs.
    AuditProvidersTest() : ProviderFixture(QDateTime(QDate(2026, 3, 10), QTime(10, 0))) {}
    // This device is terminal t1, so t1's own sign-ins do not put it among the heard terminals.
    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(),
                terminalIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("t1")))};
    }

    // Returns the statement without running it, so a test can hand several to one sql() call.
    static std::string auditLogin(const char* id, const QDateTime& localAt,
                                  const char* terminal = "t1", const char* kind = "pin_failed") {
        return insertRow("login_events", {{"id", id},
                                          {"profile_id", "u1"},
                                          {"terminal_id", terminal},
                                          {"kind", kind},
                                          {"occurred_at", canonical(localAt)}});
    }
    // Tests give local times, but rows hold UTC text with milliseconds and a Z. Converting here
    // makes the day borders come out right in any time zone.
    static std::string canonical(const QDateTime& at) {
        return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
    }
    static QDateTime local(int day, int h, int m = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(h, m));
    }
    // Gives an empty list while the value is still loading or has failed, as well as when there
    // are no events. A test that expects emptiness therefore waits for hasValue() first.
    QStringList eventIds(AuditRange range) {
        const auto value = m_container->read(auditEventsProvider(range));
        QStringList ids;
        if (const auto* events = value.valueOrNull()) {
            for (const AuditEvent& e : *events)
                ids << audit_event::base(e).id;
        }
        return ids;
    }
    // Follows the same rule as eventIds: no value yet looks the same as no terminals.
    QStringList heardIds() {
        const auto value = m_container->read(auditTillsHeardProvider);
        QStringList ids;
        if (const auto* heard = value.valueOrNull()) {
            for (const AuditTillHeard& t : *heard)
                ids << t.id;
        }
        return ids;
    }
    // Code and name both equal the id, which is why the filter list later shows "t1" as a name.
    void terminal(const char* id) {
        sql({insertRow("terminals", {{"id", id}, {"code", id}, {"name", id}})});
    }
};

// Now is 10 March 10:00. The event at 00:00 belongs to today and the one at 23:59 the day before
// to yesterday. The week holds both but not 2 March, and the month holds all four.
TEST_F(AuditProvidersTest, MidnightBelongsToTodayNotYesterday) {
    sql({auditLogin("midnight", local(10, 0)), auditLogin("late", local(9, 23, 59)),
         auditLogin("old", local(2, 12)), auditLogin("ancient", local(1, 12))});
    for (AuditRange range : audit_range::all)
        keep(auditEventsProvider(range));
    // The ranges load independently, so this waits until each has a value and the widest one shows
    // all four rows.
    settleUntil([&] {
        for (AuditRange range : audit_range::all) {
            if (!m_container->read(auditEventsProvider(range)).hasValue())
                return false;
        }
        return eventIds(AuditRange::month).size() == 4;
    });
    EXPECT_EQ(eventIds(AuditRange::today), QStringList{QStringLiteral("midnight")});
    EXPECT_EQ(eventIds(AuditRange::yesterday), QStringList{QStringLiteral("late")});
    EXPECT_EQ(eventIds(AuditRange::week),
              (QStringList{QStringLiteral("midnight"), QStringLiteral("late")}));
    // The range is part of the provider's name, so the instances can be told apart.
    EXPECT_EQ(auditEventsProvider(AuditRange::week).name(),
              QStringLiteral("auditEventsProvider(week)"));
}

TEST_F(AuditProvidersTest, AFailedPinWrittenShowsInEveryListenedRange) {
    // All three ranges include the current day, so one new event has to appear in each of them.
    const std::vector<AuditRange> listened{AuditRange::today, AuditRange::week, AuditRange::month};
    for (AuditRange range : listened)
        keep(auditEventsProvider(range));
    settleUntil(
        [&] { return m_container->read(auditEventsProvider(AuditRange::month)).hasValue(); });
    EXPECT_TRUE(eventIds(AuditRange::today).isEmpty());

    // One minute before the fixed clock time, so it lies inside today's window.
    sql({auditLogin("pin", local(10, 9, 59))});
    settleUntil([&] {
        for (AuditRange range : listened) {
            if (eventIds(range) != QStringList{QStringLiteral("pin")})
                return false;
        }
        return true;
    });
    for (AuditRange range : listened)
        EXPECT_EQ(eventIds(range), QStringList{QStringLiteral("pin")})
            << toString(range).toStdString();
}

// After midnight a today list keeps its old window until one of its tables
// changes: a shift opened re-reads only the heard terminals.
TEST_F(AuditProvidersTest, AShiftAloneRereadsTheHeardTillsNotTheEvents) {
    terminal("t2");
    terminal("t3");
    // 23:00 is later than the clock's 10:00 but still the same day, so today's list shows it. It
    // comes from t2 so that the heard list has an entry as well.
    sql({auditLogin("evening", local(10, 23), "t2", "lock")});
    keep(auditEventsProvider(AuditRange::today));
    keep(auditTillsHeardProvider);
    settleUntil([&] { return !eventIds(AuditRange::today).isEmpty() && !heardIds().isEmpty(); });
    EXPECT_EQ(heardIds(), QStringList{QStringLiteral("t2")});

    // Moving the clock past midnight does not itself trigger a read; only a commit to a table the
    // provider follows does.
    m_clock.setNow(local(11, 1));
    sql({testing::shift(
        {.id = "s3", .terminal_id = "t3", .opened_at = canonical(local(11, 0, 30))})});
    settleUntil([&] { return heardIds().size() == 2; });
    // Latest first: t3's shift at 00:30, then t2's sign-in at 23:00 the evening before.
    EXPECT_EQ(heardIds(), (QStringList{QStringLiteral("t3"), QStringLiteral("t2")}));
    EXPECT_EQ(eventIds(AuditRange::today), QStringList{QStringLiteral("evening")})
        << "the events were not read again";

    // This write touches a table the events do read. The window is now 11 March, so "evening"
    // drops out and only "night" is left.
    sql({auditLogin("night", local(11, 0, 45), "t1", "pin_unlock")});
    settleUntil(
        [&] { return eventIds(AuditRange::today) == QStringList{QStringLiteral("night")}; });
    EXPECT_EQ(eventIds(AuditRange::today), QStringList{QStringLiteral("night")})
        << "read again with the new day's window";
}

TEST_F(AuditProvidersTest, PeopleTillsAndTheLastServerContact) {
    sql({insertRow("profiles", {{"id", "u1"}, {"full_name", "سارة"}})});
    terminal("t1");
    keep(auditPeopleProvider);
    keep(auditTillsProvider);
    settleUntil([&] {
        return m_container->read(auditPeopleProvider).hasValue() &&
               m_container->read(auditTillsProvider).hasValue();
    });
    EXPECT_EQ(*m_container->read(auditPeopleProvider).valueOrNull(),
              (std::vector<AuditNamed>{{QStringLiteral("u1"), QStringLiteral("سارة")}}));
    EXPECT_EQ(*m_container->read(auditTillsProvider).valueOrNull(),
              (std::vector<AuditNamed>{{QStringLiteral("t1"), QStringLiteral("t1")}}));

    // The last contact is taken from the sync state, not from the database. A new container with
    // that state overridden is therefore enough, and it comes last because it replaces the one
    // used above.
    sync::SyncState state;
    const QDateTime contact(QDate(2026, 3, 10), QTime(6, 30), Qt::UTC);
    state.lastServerContactAt = contact;
    makeContainer({syncStateProvider.overrideWithValue(state)});
    EXPECT_EQ(m_container->read(auditLastSyncedProvider), contact);
}

}  // namespace
}  // namespace velora
