// The day-close date, the open drawers and the traded-since flag, live.

#include "data/shifts/day_close_providers.h"
#include "shift_fixture.h"
#include "support/rows.h"

namespace velora {
namespace {

// Keeps the day-close providers listened to, changes the database by SQL and waits for them to
// follow. The first two tests seed the till and the early rows, then call watchDayClose, and read
// the date, the flag and the drawers through small helpers. The last test keeps the report and
// balance providers instead and takes one day from no sales through a sale to its seal. Each
// change is followed by a wait, as the new values arrive later than the write.
class DayCloseProvidersTest : public testing::ShiftFixture {
protected:
    void watchDayClose() {
        keep(eodDateProvider);
        keep(drawerTradedSinceProvider);
        // Counts only the states that carry a list, so loading or failing does not add to the
        // number. The subscription is stored in m_keep so that it outlives this call.
        m_keep.push_back(m_container->listen(openDrawersTodayProvider, [this](const auto& value) {
            if (value.hasValue())
                ++m_drawerLists;
        }));
    }
    QString eodDate() { return m_container->read(eodDateProvider); }
    // A flag still loading or failed reads as false here, the same as a flag that is really false.
    bool tradedSince() {
        const auto value = m_container->read(drawerTradedSinceProvider);
        return value.hasValue() && value.value();
    }
    // Each drawer becomes its terminal code and shift id, as T1/s0. An unread list gives an empty
    // result, like a list with no open drawers.
    QStringList drawers() {
        QStringList ids;
        const auto value = m_container->read(openDrawersTodayProvider);
        if (const auto* list = value.valueOrNull()) {
            for (const OpenTerminal& t : *list)
                ids << t.code + QLatin1Char('/') + t.shiftId;
        }
        return ids;
    }
    // The opening time is the same for each row; only the business date tells the shifts apart by
    // day. s2 belongs to 8 March although its opening time is on the 9th.
    static std::string shift(const char* id, const char* terminal, const char* date) {
        return testing::shift({.id = id,
                               .terminal_id = terminal,
                               .shift_no = std::string("SHF-") + id,
                               .opened_by = "u1",
                               .opened_at = "2026-03-09T06:00:00.000Z",
                               .business_date = date});
    }

    // Lists heard so far; the tests compare it with an earlier reading, not with a fixed number.
    int m_drawerLists = 0;
};

TEST_F(DayCloseProvidersTest, AShiftLeftOpenOverMidnightHoldsItsDayUntilThatDayIsSealed) {
    seedTill();
    // The shift belongs to 9 March while today is the 10th, so the date to close stays on the 9th.
    sql({shift("s0", "t1", "2026-03-09")});
    watchDayClose();
    // The drawer list is read once the date is known: wait for both.
    settleUntil([&] {
        return eodDate() == QStringLiteral("2026-03-09") &&
               drawers() == QStringList{QStringLiteral("T1/s0")};
    });
    EXPECT_EQ(eodDate(), QStringLiteral("2026-03-09"));
    EXPECT_EQ(drawers(), QStringList{QStringLiteral("T1/s0")});
    EXPECT_FALSE(tradedSince());

    // The cash goes to s0, a shift of 9 March, but is booked on 10 March: that later date is what
    // raises the flag.
    sql(
        {"INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
         "occurred_at, business_date, created_at, created_by) VALUES ('c1', 'ph', 's0', 't1', "
         "'sale_cash_in', 2000, '2026-03-10T07:00:00.000Z', '2026-03-10', 'x', 'u1')"});
    settleUntil([&] { return tradedSince(); });
    EXPECT_TRUE(tradedSince()) << "cash booked after the shift's own day";

    // Only the seal is written; s0 stays open. The date still moves on to the 10th, and the cash
    // of the 10th is then no longer later than the day to close, so the flag falls back.
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at) VALUES ('d1', 'ph', '2026-03-09', 'x', 'u1', 'x')"});
    settleUntil([&] { return eodDate() == QStringLiteral("2026-03-10"); });
    EXPECT_EQ(eodDate(), QStringLiteral("2026-03-10")) << "the earlier day is sealed";
    settleUntil([&] { return !tradedSince(); });
    EXPECT_FALSE(tradedSince()) << "today's own drawer";
}

TEST_F(DayCloseProvidersTest, TheOpenDrawersFollowEveryEarlierDayAndStayQuietOtherwise) {
    seedTill();
    // s2 is open on the second terminal for 8 March. It is listed as a drawer, yet the date to
    // close is 10 March, unlike in the test above, where the open shift was on T1.
    sql(
        {"INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
         "('t2', 'ph', 'T2', 'Back', 'x', 'x')",
         shift("s2", "t2", "2026-03-08")});
    watchDayClose();
    settleUntil([&] { return !drawers().isEmpty(); });
    EXPECT_EQ(eodDate(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(drawers(), QStringList{QStringLiteral("T2/s2")}) << "a drawer of an earlier day";
    // Taken once the first list is in, so the lists heard while loading do not count towards the
    // single one expected later.
    const int heard = m_drawerLists;

    // A later day's shift, then the earlier drawer handed over: only the hand-over is heard,
    // and the later shift never joins the list (it would keep it from emptying).
    sql({shift("s3", "t2", "2026-03-11")});
    sql({"UPDATE shifts SET status = 'closed' WHERE id = 's2'"});
    settleUntil([&] { return drawers().isEmpty(); });
    EXPECT_TRUE(drawers().isEmpty()) << "handing over the earlier day's drawer";
    EXPECT_EQ(m_drawerLists, heard + 1) << "a later day's shift leaves the list as it is";
}

TEST_F(DayCloseProvidersTest, TheLiveReportFollowsTheLedgerAndTheFrozenOneTheSeal) {
    seedTill();
    keep(todayReportProvider);
    keep(frozenTodayReportProvider);
    keep(eodDrawerBalanceProvider);
    // Folds a report not yet read and a report that is absent into one empty result. It reads the
    // provider again on each call, so the waits see the newest report.
    const auto live = [&]() -> std::optional<ZReport> {
        const auto value = m_container->read(todayReportProvider);
        return value.hasValue() ? value.value() : std::nullopt;
    };
    settleUntil([&] { return live().has_value(); });
    ASSERT_TRUE(live());
    // A day without sales still has a live report, with zero invoices.
    EXPECT_EQ(live()->invoiceCount, 0);
    EXPECT_EQ(live()->closedByName, QStringLiteral("سارة الكاتب"));

    // A sale posted while the page is open rebuilds the report.
    sql({shift("s1", "t1", "2026-03-10"),
         "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
         "shift_id, terminal_id, total_iqd, paid_iqd, occurred_at, business_date, created_at, "
         "created_by, updated_at, device_created_at) VALUES ('i1', 'ph', 'sale', 'INV-T1-000001', "
         "'posted', 'w1', 's1', 't1', 7000, 7000, '2026-03-10T08:00:00.000Z', '2026-03-10', 'x', "
         "'u1', 'x', 'x')",
         "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
         "occurred_at, business_date, created_at, created_by) VALUES ('c1', 'ph', 's1', 't1', "
         "'sale_cash_in', 7000, '2026-03-10T08:00:00.000Z', '2026-03-10', 'x', 'u1')"});
    settleUntil([&] { return live() && live()->invoiceCount == 1; });
    EXPECT_EQ(live()->grossSalesIqd, 7000);
    // The balance is a provider of its own and may follow later than the report, so it gets its
    // own wait.
    settleUntil([&] {
        const auto b = m_container->read(eodDrawerBalanceProvider);
        return b.hasValue() && b.value() == 7000;
    });
    // Before the seal there is no frozen report, however far the live one has moved.
    EXPECT_EQ(m_container->read(frozenTodayReportProvider).valueOr(std::nullopt), std::nullopt);

    // The shift is closed before the day is sealed, both at 20:00. That shift is where the frozen
    // report finds the terminal code T1, which the closure row itself does not carry.
    sql(
        {"UPDATE shifts SET status = 'closed', closed_by = 'u1', closed_at = "
         "'2026-03-10T20:00:00.000Z' WHERE id = 's1'",
         "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "total_sales_iqd, created_at) VALUES ('d1', 'ph', '2026-03-10', "
         "'2026-03-10T20:00:00.000Z', 'u1', 7000, 'x')"});
    settleUntil([&] {
        const auto frozen = m_container->read(frozenTodayReportProvider).valueOr(std::nullopt);
        return frozen.has_value();
    });
    // Read again because the copy inside the wait is gone once it ends; the assertion then guards
    // the fields read from it.
    const auto frozen = m_container->read(frozenTodayReportProvider).valueOr(std::nullopt);
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->grossSalesIqd, 7000);
    EXPECT_EQ(frozen->terminalCode, QStringLiteral("T1")) << "the drawer handed over at the seal";
}

}  // namespace
}  // namespace velora
