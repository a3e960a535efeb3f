// Reopening a sealed day and the status of days: the past-days plan, the last
// closer, when drawers were last heard from, duplicate closures.

#include "day_closure_fixture.h"

namespace velora::day_closure_test {
namespace {

// Exercises reopening, sealing and status queries of the day closures through m_repo on rows
// seeded with the fixture's helpers. A case writes shifts, cash entries, documents or raw closure
// rows, calls the repository through await(), then compares the returned values, the stored row or
// the refusal code. Closure rows carry the shared state: a reopened row stays in the table beside
// the one sealed later. Order matters in the seeding, because a day can be reopened only after
// close(), and close() refuses a date while an earlier trading day is unsealed.
class DayClosureStatusTest : public DayClosureTest {
protected:
    // The owner flag, the account flag and the actor are separate inputs, so a case can claim
    // ownership for an actor who lacks the right. The defaults describe a call that may go
    // through, which leaves the reason as the one thing to choose.
    void reopen(const QString& reason, bool isOwner = true, bool accountMay = true,
                const QString& actor = QStringLiteral("own")) {
        await(m_repo->reopenDay(kDay, context(kDay, actor), isOwner, reason, accountMay));
    }
    // A closure row as it arrives by sync.
    void pulledClosure(const char* id, std::int64_t sales, std::int64_t returns,
                       std::int64_t counted, std::int64_t expected, std::int64_t invoices,
                       const char* reason) {
        // Plain SQL goes past the checks of close(), so several closures can share kDay. A null
        // reason leaves reopened_at and reopen_reason both NULL, which makes a live closure; any
        // other value fills both, so the two columns stay in step.
        sql("INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
            "created_at, total_sales_iqd, total_returns_iqd, counted_cash_iqd, "
            "expected_cash_iqd, invoice_count, reopened_at, reopen_reason) VALUES "
            "(?, 'ph', ?, '2026-03-10T20:00:00.000Z', 'u1', 'x', ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(id), kDay, sales, returns, counted, expected, invoices,
             reason ? db::SqlValue(QStringLiteral("2026-03-10T20:30:00.000Z"))
                    : db::SqlValue(nullptr),
             reason ? text(reason) : db::SqlValue(nullptr)});
    }
};

// One day goes through unsealed, sealed, reopened, sealed again and reopened again. Each stage
// builds on the rows left by the one before, so the steps can't be reordered.
TEST_F(DayClosureStatusTest, AReopenIsTheOwnersWithAReasonAndKeepsTheSealedRow) {
    shift("s1", "t1", kDay, "closed");
    cash("s1", "sale_cash_in", 1000);
    // The day has a closed shift but no closure yet, so a good reason from the owner is still
    // refused.
    EXPECT_EQ(refusal([&] { reopen(QStringLiteral("سبب كافٍ للفتح")); }), "not_closed");
    close();
    // U+1D400 takes two UTF-16 units, so this string is 200 characters long but 400 QChars. It is
    // accepted at the end of the case, while one more character is refused here, which pins the
    // limit to characters and not to QString::size().
    QString longest;
    for (int i = 0; i < 200; ++i)
        longest += QString::fromUcs4(U"\U0001D400", 1);
    // The first entry breaks the owner, account and reason rules at once and expects the owner's
    // code, which fixes the order of the checks. Nine digits between spaces fail as too short
    // because the spaces don't count. The last entry must stay last, since it leaves a row behind
    // that would refuse the owner in later entries.
    const std::pair<const char*, std::function<void()>> refusals[] = {
        {"reopen_not_owner", [&] { reopen(QStringLiteral("x"), false, false); }},
        // The account is looked at before the reason.
        {"reopen_session_account", [&] { reopen(QStringLiteral("x"), true, false); }},
        {"reopen_no_reason", [&] { reopen(QStringLiteral("  ١٢٣٤٥٦٧٨٩  ")); }},
        {"reason_too_long", [&] { reopen(longest + QStringLiteral("x")); }},
        // The owner flag alone is not enough: a manager holds no reopen right,
        // and the gate refuses before the owner is looked at.
        {"reopen_not_permitted",
         [&] { reopen(QStringLiteral("سبب كافٍ للفتح"), true, true, QStringLiteral("u1")); }},
        // An owner whose own row takes the reopen right away, checked in the transaction.
        {"reopen_not_permitted",
         [&] {
             sql("INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, "
                 "allowed, updated_at) VALUES ('pp1', 'ph', 'own', 'reopen_day', 0, 'x')");
             // Every argument here would pass on its own, so only the permission row just inserted
             // can cause the refusal.
             reopen(QStringLiteral("سبب كافٍ للفتح"));
         }},
    };
    for (const auto& [code, run] : refusals) {
        SCOPED_TRACE(code);
        EXPECT_EQ(refusal(run), QString::fromLatin1(code));
    }
    // The row inserted by the last refusal case outlives it and would refuse the real reopen
    // below.
    sql("DELETE FROM profile_permissions WHERE id = 'pp1'");
    // After all the refusals the closure must still be live and untouched.
    EXPECT_EQ(closure("reopened_at"), db::SqlValue(nullptr));
    EXPECT_FALSE(await(m_repo->wasReopened(kDay)));

    // Moving the clock a minute on gives the reopen its own stamp, 21:01, which the next query
    // checks.
    m_clock.advance(60000);
    // Ten digits remain after trimming, one more than the refused reason, so this is the shortest
    // accepted length. The stored text has no outer spaces.
    reopen(QStringLiteral("  ١٢٣٤٥٦٧٨٩٠  "));
    // No WHERE is needed while the table holds a single closure. Its sales stay 0, as the day had
    // a cash entry but no invoice, and the reopen leaves that sealed figure alone.
    EXPECT_EQ(value("SELECT reopened_at || '|' || reopened_by || '|' || reopen_reason || '|' || "
                    "total_sales_iqd FROM day_closures"),
              db::SqlValue(QStringLiteral("2026-03-10T21:01:00.000Z|own|١٢٣٤٥٦٧٨٩٠|0")));
    EXPECT_TRUE(await(m_repo->wasReopened(kDay)));
    EXPECT_TRUE(await(m_repo->recentClosures()).isEmpty());
    EXPECT_EQ(refusal([&] { reopen(QStringLiteral("سبب كافٍ للفتح")); }), "not_closed");

    // The new sale gives the second closure 7000 in sales against 0 in the first, so later checks
    // can tell the two rows apart.
    invoice("sale", "S-1", 7000, 7000, 1000);
    close();
    // A new live closure ends the reopened state, although the reopened row is still stored, as
    // the count of 2 below shows.
    EXPECT_FALSE(await(m_repo->wasReopened(kDay)));
    const auto recent = await(m_repo->recentClosures());
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0], (ClosedDaySummary{kDay, 7000, 0, false, false}));
    EXPECT_EQ(count("SELECT count(*) FROM day_closures"), 2);
    reopen(longest);
    // The clock has not moved since the first reopen, so both rows carry 21:01 and the sales
    // figure has to pick out the second.
    EXPECT_EQ(value("SELECT reopen_reason FROM day_closures WHERE reopened_at LIKE '%21:01%' "
                    "AND total_sales_iqd = 7000"),
              db::SqlValue(longest));
}

// The days run closed, open, closed, closed. Only the stretch before the open drawer can be
// sealed; the blocked run holds the open day and the days after it, even though their own drawers
// are closed.
TEST_F(DayClosureStatusTest, ThePastDaysPlanStopsAtTheFirstOpenDrawer) {
    const QString days[] = {QStringLiteral("2026-02-01"), QStringLiteral("2026-02-02"),
                            QStringLiteral("2026-02-03"), QStringLiteral("2026-02-04")};
    shift("d1", "t1", days[0], "closed");
    shift("d2", "t2", days[1]);
    shift("d3", "t1", days[2], "closed");
    shift("d4", "t1", days[3], "closed");
    // A sealed day and today's drawer are not in the plan.
    shift("old", "t1", QStringLiteral("2026-01-31"), "closed");
    close({}, QStringLiteral("2026-01-31"));
    shift("today", "t3", kDay);

    auto plan = await(m_repo->outstandingDays(kDay));
    EXPECT_EQ(plan.sealable, QList<QString>{days[0]});
    EXPECT_EQ(plan.blockedDate, days[1]);
    ASSERT_EQ(plan.blockedBy.size(), 1);
    EXPECT_EQ(plan.blockedBy[0].shiftId, "d2");
    EXPECT_EQ(plan.blockedRun, (QList<QString>{days[1], days[2], days[3]}));

    // Only today's drawer open: every past date is sealable.
    sql("UPDATE shifts SET status = 'closed', closed_by = 'u1' WHERE id = 'd2'");
    plan = await(m_repo->outstandingDays(kDay));
    EXPECT_EQ(plan.sealable, (QList<QString>{days[0], days[1], days[2], days[3]}));
    EXPECT_EQ(plan.blockedDate, std::nullopt);
    EXPECT_TRUE(plan.blockedBy.isEmpty());
    EXPECT_TRUE(plan.blockedRun.isEmpty());
    // Unlike the plan, this query takes in the current date, so it finds the drawer that
    // outstandingDays(kDay) leaves out.
    EXPECT_EQ(await(m_repo->earliestOpenDrawerDate()), kDay);
}

// A date counts as traded through a shift, a cash entry or a posted document. Here the 8th has
// only a document, the 9th a shift and the 10th only activity of the 9th's shift.
TEST_F(DayClosureStatusTest, ADayTradedOnlyByAShiftOpenOverMidnightWaitsForItsSeal) {
    // s1 opened on the 9th and sold past midnight, on the 10th, then was
    // handed over; no shift was opened on the 10th.
    const QString opened = QStringLiteral("2026-03-09");
    shift("s1", "t2", opened, "closed");
    cash("s1", "opening_float", 20000, opened);
    cash("s1", "sale_cash_in", 3000, kDay, QStringLiteral("2026-03-10T00:30:00.000Z"),
         QStringLiteral("t2"));
    invoice("sale", "S-7", 3000, 3000, 1000, 0, "posted", kDay, QStringLiteral("s1"));
    // A day with only a posted document counts as well.
    invoice("sale", "S-8", 500, 500, 100, 0, "posted", QStringLiteral("2026-03-08"),
            QStringLiteral("s0"));
    EXPECT_EQ(await(m_repo->unclosedTradingDates(kNextDay)),
              (QList<QString>{QStringLiteral("2026-03-08"), opened, kDay}));
    // No shift row is dated kDay, so the closer has to be reached through s1's activity on that
    // date.
    const auto closer = await(m_repo->lastDrawerCloser(kDay));
    ASSERT_TRUE(closer);
    EXPECT_EQ(*closer, (LastDrawerCloser{QStringLiteral("u1"), QStringLiteral("سارة"),
                                         QStringLiteral("T2")}));
    // Both earlier days come first, the one with only a document too.
    EXPECT_EQ(refusal([&] { close({}, kDay); }), "earlier_day_unsealed");
    close({}, QStringLiteral("2026-03-08"));
    EXPECT_EQ(refusal([&] { close({}, kDay); }), "earlier_day_unsealed");
    // Sealing the 8th alone was not enough; kDay is accepted only once the 9th is sealed too.
    close({}, opened);
    close({}, kDay);
    EXPECT_TRUE(await(m_repo->unclosedTradingDates(kNextDay)).isEmpty());
}

// Shift a closes at 17:00, b and c both at 19:00, and d is still open and has no hand-over. So c
// wins by its id, and b takes over once c is gone.
TEST_F(DayClosureStatusTest, TheLastCloserIsTheDatesLatestHandOver) {
    EXPECT_EQ(await(m_repo->lastDrawerCloser(kDay)), std::nullopt);
    person("u2", "cashier", "علي");
    shift("a", "t1", kDay, "closed", std::nullopt, QStringLiteral("2026-03-10T17:00:00.000Z"));
    shift("b", "t2", kDay, "closed", std::nullopt, QStringLiteral("2026-03-10T19:00:00.000Z"),
          QStringLiteral("2026-03-10T06:00:00.000Z"), QStringLiteral("u2"));
    shift("c", "gone", kDay, "closed", std::nullopt, QStringLiteral("2026-03-10T19:00:00.000Z"),
          QStringLiteral("2026-03-10T06:00:00.000Z"), QStringLiteral("nobody"));
    shift("d", "t1", kDay, "open");
    // A tie on the time goes to the larger shift id, whose people are gone.
    EXPECT_EQ(
        await(m_repo->lastDrawerCloser(kDay)),
        (LastDrawerCloser{QStringLiteral("nobody"), QStringLiteral("—"), QStringLiteral("?")}));
    sql("DELETE FROM shifts WHERE id = 'c'");
    EXPECT_EQ(await(m_repo->lastDrawerCloser(kDay))->name, "علي");
}

TEST_F(DayClosureStatusTest, ADrawerIsLastHeardFromAtItsLatestActivity) {
    EXPECT_TRUE(await(m_repo->lastHeardFrom({})).isEmpty());
    shift("quiet", "t1", kDay);
    shift("busy", "t2", kDay);
    shift("bad", "t3", kDay, "open", std::nullopt, {}, QStringLiteral("not a time"));
    cash("busy", "sale_cash_in", 100, kDay, QStringLiteral("2026-03-10T09:00:00.000Z"));
    invoice("sale", "S-1", 100, 100, 1, 0, "posted", kDay, QStringLiteral("busy"),
            QStringLiteral("2026-03-10T11:00:00.000Z"));
    // A document dated before the shift's own date is not heard.
    invoice("sale", "S-0", 100, 100, 1, 0, "posted", QStringLiteral("2026-03-09"),
            QStringLiteral("busy"), QStringLiteral("2026-03-10T15:00:00.000Z"));
    // With no activity, quiet falls back to its opening at 06:00. For busy the 11:00 document
    // beats the 09:00 cash entry. An unreadable opening time and an unknown id give no entry at
    // all, hence two results for four ids.
    const auto heard = await(m_repo->lastHeardFrom({"quiet", "busy", "bad", "missing"}));
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(heard.value("quiet"), QDateTime(QDate(2026, 3, 10), QTime(6, 0), QTimeZone::utc()));
    EXPECT_EQ(heard.value("busy"), QDateTime(QDate(2026, 3, 10), QTime(11, 0), QTimeZone::utc()));
}

// The marker reason is what sets a duplicate apart from an ordinary reopen: the row with another
// reason differs in every figure and is still not reported.
TEST_F(DayClosureStatusTest, OnlyDuplicatesThatDisagreeAreMismatches) {
    const char* marker = "مكرر: أُغلق هذا اليوم من جهاز آخر أولاً";
    pulledClosure("live", 10000, 1000, 5000, 5000, 3, nullptr);
    pulledClosure("same", 10000, 1000, 5000, 5000, 3, marker);
    pulledClosure("reopened", 1, 1, 1, 1, 1, "سبب آخر للفتح");
    EXPECT_TRUE(await(m_repo->closureMismatches()).isEmpty());
    // Only the counted cash differs, 6000 against 5000. Net sales are 10000 - 1000 = 9000 on both
    // sides, so comparing net sales alone would miss this mismatch.
    pulledClosure("counted", 10000, 1000, 6000, 5000, 3, marker);
    EXPECT_EQ(await(m_repo->closureMismatches()), (QList<ClosureMismatch>{{kDay, 9000, 9000}}));
}

}  // namespace
}  // namespace velora::day_closure_test
