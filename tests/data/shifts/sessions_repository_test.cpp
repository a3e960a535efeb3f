// The cash sessions list: every shift with its cash figures, its posted sales
// and what its counts found, live and once.

#include "data/shifts/sessions_repository.h"

#include "data/shifts/shift_repository.h"
#include "day_closure_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimeZone>

namespace velora::day_closure_test {
namespace {

// Checks the list of cash sessions that SessionsRepository builds from shifts, cash entries,
// invoices and profiles. list() reads it once, while next() waits for the watched query to deliver
// a changed result. Cases seed rows through the fixture, then find a session with byId() or rely
// on the list's order, newest opened first. The last case runs a real hand-over and a day close in
// sequence, because the difference shown on the second shift depends on what the first count left
// behind.
class SessionsRepositoryTest : public DayClosureTest {
protected:
    void SetUp() override {
        DayClosureTest::SetUp();
        m_sessions = std::make_unique<SessionsRepository>(m_pool);
    }

    QList<CashSession> list() {
        auto task = m_sessions->sessions();
        return await(std::move(task));
    }
    // The pointer leads into the list passed in, so that list must be kept in a variable while the
    // pointer is used. An unknown id gives null, which callers assert on first.
    static const CashSession* byId(const QList<CashSession>& all, const char* id) {
        for (const CashSession& s : all) {
            if (s.id == QLatin1String(id))
                return &s;
        }
        return nullptr;
    }
    // The next result of `query` that differs from `previous` (bounded wait).
    static QList<CashSession> next(
        const std::shared_ptr<db::WatchedQuery<QList<CashSession>>>& query,
        const std::optional<QList<CashSession>>& previous = std::nullopt) {
        // The limit of five seconds turns an update that never comes into a failed check instead
        // of a test that hangs.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() &&
               (!query->latest() || (previous && *query->latest() == *previous))) {
            // Events have to be processed here, so that results can be delivered while the test
            // waits.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // This fails only if no result came at all. If the time runs out on an unchanged result,
        // that old list is returned and the caller's own check fails.
        EXPECT_TRUE(query->latest().has_value());
        return query->latest().value_or(QList<CashSession>{});
    }

    std::unique_ptr<SessionsRepository> m_sessions;
};

// Every kind of entry has its own amount, so a kind that is added to the wrong figure changes a
// total. Money going out is stored negative.
TEST_F(SessionsRepositoryTest, FiguresSumTheShiftsOwnEntriesByKindAndCountOnlyPostedSales) {
    shift("s1", "t1", kDay, "closed", 200000);
    // The stored expected cash is set 1000 above what the entries add up to, so the two figures
    // can't be mistaken for each other.
    sql("UPDATE shifts SET opening_float_iqd = 50000, expected_cash_iqd = 201000 WHERE id = 's1'");
    const std::vector<std::pair<const char*, std::int64_t>> entries = {
        {"opening_float", 50000},        {"sale_cash_in", 120000},
        {"sale_return_cash_out", -5000}, {"customer_payment_in", 20000},
        {"purchase_return_in", 3000},    {"cash_pickup", 10000},
        {"supplier_payment_out", -7000}, {"purchase_cash_out", -4000},
        {"expense_out", -1500},          {"cash_drop", -2500},
        {"rep_bonus_cash_in", 18000},    {"over_short", -1000}};
    for (const auto& [type, amount] : entries)
        cash("s1", type, amount);
    // The shift row for s2 is only inserted further down; until then this entry refers to it by id
    // alone.
    cash("s2", "sale_cash_in", 999);  // another shift's entry
    // Two posted sales are to be counted. The return, the purchase, the void sale and the draft
    // that follow must all stay out of the number.
    invoice("sale", "INV-1", 1000, 1000, 0);
    invoice("sale", "INV-2", 1000, 1000, 0);
    invoice("sale_return", "RET-1", 100, 100, 0);
    invoice("purchase", "PUR-1", 100, 100, 0);
    invoice("sale", "INV-3", 1000, 1000, 0, 0, "void");
    invoice("sale", "INV-4", 1000, 1000, 0, 0, "draft");
    // No cash, no sales, opened by someone not in the local profiles.
    shift("s2", "t2", kDay, "open", std::nullopt, {}, QStringLiteral("2026-03-10T05:00:00.000Z"),
          QStringLiteral("ghost"));

    const QList<CashSession> all = list();
    ASSERT_EQ(all.size(), 2);
    const CashSession* s1 = byId(all, "s1");
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->shiftNo, QStringLiteral("SHF-s1"));
    EXPECT_EQ(s1->status, QStringLiteral("closed"));
    EXPECT_FALSE(s1->isOpen());
    EXPECT_EQ(s1->businessDate, kDay);
    EXPECT_EQ(s1->openingFloatIqd, 50000);
    // The entries add up to 200000, while the stored expected cash below is 201000. The opening
    // float, the representative bonus and the over-short entry count towards the total but belong
    // to none of the three figures that follow.
    EXPECT_EQ(s1->expected, 50000 + 115000 + 33000 - 15000 + 18000 - 1000);
    // Cash returns are taken off the sales: 120000 - 5000.
    EXPECT_EQ(s1->cashSales, 115000);
    // Receipts are 20000 + 3000 + 10000, so a cash_pickup counts as money coming in.
    EXPECT_EQ(s1->receipts, 33000);
    // Payments are shown as a positive sum: 7000 + 4000 + 1500 + 2500.
    EXPECT_EQ(s1->payments, 15000);
    EXPECT_EQ(s1->overShortIqd, -1000);
    // The parts the card shows on lines of their own.
    EXPECT_EQ(std::tuple(s1->openingEntriesIqd, s1->movedInIqd, s1->movedOutIqd, s1->repBonusIqd),
              std::tuple(50000, 10000, 2500, 18000));
    EXPECT_EQ(s1->invoices, 2);
    EXPECT_EQ(s1->openedByName, QStringLiteral("سارة"));
    EXPECT_EQ(s1->countedCashIqd, 200000);
    EXPECT_EQ(s1->expectedCashIqd, 201000);
    EXPECT_EQ(s1->difference(), -1000);
    EXPECT_EQ(s1->openedAt, QDateTime(QDate(2026, 3, 10), QTime(6, 0), QTimeZone::utc()));
    EXPECT_EQ(s1->closedAt, QDateTime(QDate(2026, 3, 10), QTime(18, 0), QTimeZone::utc()));

    const CashSession* s2 = byId(all, "s2");
    ASSERT_TRUE(s2);
    EXPECT_TRUE(s2->isOpen());
    EXPECT_EQ(s2->expected, 999);
    EXPECT_EQ(s2->cashSales, 999);
    EXPECT_EQ(s2->invoices, 0);
    // An opener without a profile leaves the name empty but keeps the session in the list.
    EXPECT_FALSE(s2->openedByName);
    EXPECT_FALSE(s2->closedAt);
    EXPECT_FALSE(s2->countedCashIqd);
    EXPECT_FALSE(s2->difference());
}

// A shift with nothing attached must still be listed, with zeros for the sums. The stored expected
// cash stays empty, because no count has been made and 0 would look like one.
TEST_F(SessionsRepositoryTest, AShiftWithoutEntriesOrSalesHasZeroInEveryFigure) {
    shift("s1", "t1", kDay);
    const QList<CashSession> all = list();
    ASSERT_EQ(all.size(), 1);
    const CashSession& s = all.front();
    EXPECT_EQ(std::tuple(s.expected, s.cashSales, s.receipts, s.payments, s.overShortIqd,
                         s.invoices, s.openingFloatIqd),
              std::tuple(0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(s.expectedCashIqd);
}

// The rows go in as a, c, b, which differs from the expected b, a, c, so the order of insertion
// can't pass for the sorting.
TEST_F(SessionsRepositoryTest, NewestOpenedFirstAndTiesByTheLargerId) {
    const QString early = QStringLiteral("2026-03-10T06:00:00.000Z");
    const QString late = QStringLiteral("2026-03-10T09:00:00.000Z");
    shift("a", "t1", kDay, "open", std::nullopt, {}, late);
    shift("c", "t2", kDay, "open", std::nullopt, {}, early);
    shift("b", "t3", kDay, "open", std::nullopt, {}, late);
    QStringList order;
    for (const CashSession& s : list())
        order << s.id;
    EXPECT_EQ(order, (QStringList{"b", "a", "c"}));
}

TEST_F(SessionsRepositoryTest, TimesAreReadInAnyInstantFormAndFallBackWhenUnreadable) {
    struct Case {
        const char* text;
        std::optional<QDateTime> at;  // none: unreadable
    };
    // The first three texts name this same instant; 08:00 at +03:00 is 05:00 UTC.
    const QDateTime five(QDate(2026, 3, 10), QTime(5, 0), QTimeZone::utc());
    const std::vector<Case> cases = {
        {"2026-03-10T05:00:00.000Z", five},
        {"2026-03-10T08:00:00+03:00", five},
        {"2026-03-10 05:00:00Z", five},
        {"2026-02-30T05:00:00.000Z", std::nullopt},
        {"2026-03-10T05:00:0x.000Z", std::nullopt},
        {"not a time", std::nullopt},
        {"", std::nullopt},
    };
    // Each text gets a shift of its own, s0 to s6, so a result can be matched to its text by id,
    // whatever order the list has.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        shift(id, "t1", kDay, "closed");
        sql("UPDATE shifts SET opened_at = ?, closed_at = ? WHERE id = ?",
            {QString::fromUtf8(cases[i].text), QString::fromUtf8(cases[i].text), id});
    }
    const QList<CashSession> all = list();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The temporary byte array lives until the end of this statement, which is enough, since
        // byId() only compares the text and returns a pointer into the list.
        const CashSession* s = byId(all, QStringLiteral("s%1").arg(i).toLatin1().constData());
        ASSERT_TRUE(s) << cases[i].text;
        EXPECT_EQ(s->closedAt, cases[i].at) << cases[i].text;
        // The opening time is not optional, so an unreadable text becomes the start of the epoch,
        // while the closing time above becomes none.
        EXPECT_EQ(s->openedAt,
                  cases[i].at.value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())))
            << cases[i].text;
        // Comparing QDateTime values looks only at the instant, so the local form needs a check of
        // its own.
        EXPECT_EQ(s->openedAt.timeSpec(), Qt::LocalTime) << cases[i].text;
    }
}

// The watch starts before the changes, and each step hands the last list to next(), so a step
// passes only when its own write leads to a new result. The writes touch cash entries, invoices,
// profiles and shifts in turn.
TEST_F(SessionsRepositoryTest, TheLiveListFollowsCashEntriesSalesShiftsAndNames) {
    shift("s1", "t1", kDay);
    auto query = m_sessions->watchSessions();
    QList<CashSession> seen = next(query);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front().expected, 0);

    cash("s1", "cash_pickup", 7000);
    seen = next(query, seen);
    EXPECT_EQ(seen.front().receipts, 7000);

    invoice("sale", "INV-1", 1000, 1000, 0);
    seen = next(query, seen);
    EXPECT_EQ(seen.front().invoices, 1);

    sql("UPDATE profiles SET full_name = 'سارة علي' WHERE id = 'u1'");
    seen = next(query, seen);
    EXPECT_EQ(seen.front().openedByName, QStringLiteral("سارة علي"));

    shift("s2", "t2", kDay, "open", std::nullopt, {}, QStringLiteral("2026-03-10T07:00:00.000Z"));
    seen = next(query, seen);
    ASSERT_EQ(seen.size(), 2);
    // s2 opened at 07:00, an hour after s1, so it moves to the front.
    EXPECT_EQ(seen.front().id, QStringLiteral("s2"));
    // After all the updates the live list must equal one read afresh.
    EXPECT_EQ(seen, list());
}

// The stored expected cash means the drawer at a hand-over, the day's expected
// cash at a day-close settle: counted minus it would show the first shortage
// again on the settled shift. What each count found is its over-short entry.
TEST_F(SessionsRepositoryTest, EachCountShowsOnlyWhatItFoundNotAnEarlierShortageAgain) {
    // Gives managers the right to close their own shift, for the hand-over by u1 below.
    sql("INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, updated_at) "
        "VALUES ('rp1', 'ph', 'manager', 'close_own_shift', 1, 'x')");
    ShiftRepository shifts(m_pool, m_clock);
    shift("s1", "t1", kDay);
    cash("s1", "opening_float", 50000);
    cash("s1", "sale_cash_in", 100000);
    // The drawer should hold 50000 + 100000 = 150000, so a count of 145000 is a shortage of 5000.
    auto handOver = shifts.closeShift(145000, QStringLiteral("نقص"), QStringLiteral("u1"),
                                      QStringLiteral("s1"));
    await(std::move(handOver));

    shift("s2", "t1", kDay, "open", std::nullopt, {}, QStringLiteral("2026-03-10T12:00:00.000Z"));
    cash("s2", "sale_cash_in", 30000);
    CloseDayRequest settle;
    // The balance is read after the 30000 sale, and the count is put 2000 above it, so this settle
    // finds exactly that surplus.
    settle.countedCashIqd = balance() + 2000;
    settle.settleShiftId = QStringLiteral("s2");
    close(settle);

    const QList<CashSession> all = list();
    const CashSession* s1 = byId(all, "s1");
    const CashSession* s2 = byId(all, "s2");
    ASSERT_TRUE(s1 && s2);
    // Each shift shows the finding of its own count, and the 5000 missing from s1 doesn't reduce
    // the 2000 of s2.
    EXPECT_EQ(s1->difference(), -5000);
    EXPECT_EQ(s2->difference(), 2000);
    // Counted minus the stored expected cash would not say so on the settled shift.
    ASSERT_TRUE(s2->countedCashIqd && s2->expectedCashIqd);
    EXPECT_NE(*s2->countedCashIqd - *s2->expectedCashIqd, 2000);
}

}  // namespace
}  // namespace velora::day_closure_test
