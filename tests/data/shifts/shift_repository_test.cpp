// The shift readers over a migrated database.

#include "data/shifts/shift_repository.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "support/migrated_db.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;

// Exercises the read side of ShiftRepository: a test writes raw rows with sql(), then checks what
// a reader makes of them. Watched queries go through nextValue(), which waits for a result, and
// one-off tasks are unwrapped with await(). The static builders return INSERT text with fixed
// fillers such as 'ph', 'u1' and 'x', so a test states just the columns its expectation depends
// on.
class RepositoryTest : public testing::MigratedDbTest {
protected:
    // Runs the whole list inside one applyTransaction callback and blocks until it is done, so
    // rows are in place before the test reads again. The list is captured by value, which keeps
    // the text alive for the callback. An empty list is fine: the first drawer-opening step relies
    // on it.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    // The next result of `query` that differs from `previous` (bounded wait).
    template <class T>
    T nextValue(const std::shared_ptr<db::WatchedQuery<T>>& query,
                const std::optional<T>& previous = std::nullopt) {
        // Gives up after five seconds. Pumping events between checks lets work queued to this
        // thread run while the test waits; a plain sleep would hold it back.
        QDeadlineTimer deadline(5000);
        // After a write, latest() can still hold the result from before it, so callers pass that
        // value as `previous` to avoid getting it back at once. Without `previous`, the first
        // result of whatever value ends the wait.
        while (!deadline.hasExpired() &&
               (!query->latest() || (previous && *query->latest() == *previous))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Fails only when no result arrived at all. If the wait ran out on an unchanged value,
        // that value is returned and the caller's own comparison reports the mismatch.
        EXPECT_TRUE(query->latest().has_value());
        return query->latest().value_or(T{});
    }

    // `amount` is stored with the sign given, so cash leaving the drawer must be passed as
    // negative. `date` fills business_date, while occurred_at is a filler that no expectation may
    // rest on.
    static std::string ledger(const char* id, const char* type, std::int64_t amount,
                              const char* date, const char* shift = "s1") {
        return std::string(
                   "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, "
                   "entry_type, amount_iqd, occurred_at, business_date, created_at, "
                   "created_by) VALUES ('") +
               id + "', 'ph', '" + shift + "', 't1', '" + type + "', " + std::to_string(amount) +
               ", 'x', '" + date + "', 'x', 'u1')";
    }
    // A live closure has a NULL reopened_at; `reopened` stores a non-null marker instead, which is
    // what makes the readers pass over that day.
    static std::string sealedDay(const char* id, const char* date, std::int64_t closingFloat,
                                 bool reopened = false) {
        return std::string(
                   "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, "
                   "closed_by, created_at, closing_float_iqd, reopened_at) VALUES ('") +
               id + "', 'ph', '" + date + "', 'x', 'u1', 'x', " + std::to_string(closingFloat) +
               ", " + (reopened ? "'x'" : "NULL") + ")";
    }
    static std::string batch(const char* id, const char* product, const char* expiry,
                             int quarantined = 0) {
        return std::string(
                   "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, "
                   "expiry_date, received_at, is_quarantined, created_at, updated_at) "
                   "VALUES ('") +
               id + "', 'ph', '" + product + "', 'L', '" + expiry + "', 'x', " +
               std::to_string(quarantined) + ", 'x', 'x')";
    }
    static std::string movement(const char* id, const char* warehouse, const char* batchId,
                                const char* product, int delta, const char* at) {
        return std::string(
                   "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, "
                   "product_id, movement_type, qty_delta, occurred_at, business_date, "
                   "created_at) VALUES ('") +
               id + "', 'ph', '" + warehouse + "', '" + batchId + "', '" + product + "', '" +
               (delta < 0 ? "adjustment_out" : "adjustment_in") + "', " + std::to_string(delta) +
               ", '" + at + "', 'x', 'x')";
    }
    static std::string snapshot(const char* id, const char* batchId, const char* product, int qty,
                                const char* asOf) {
        return std::string(
                   "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, "
                   "product_id, as_of, qty_base_units, created_at) VALUES ('") +
               id + "', 'ph', 'w1', '" + batchId + "', '" + product + "', '" + asOf + "', " +
               std::to_string(qty) + ", 'x')";
    }
    static std::string product(const char* id, const char* name, int active = 1) {
        return std::string(
                   "INSERT INTO products (id, pharmacy_id, name, dosage_form, is_active, "
                   "created_at, updated_at) VALUES ('") +
               id + "', 'ph', '" + name + "', 'tablet', " + std::to_string(active) + ", 'x', 'x')";
    }
};

// The watch starts on an empty ledger, so the first value shows that a date without rows reads as
// 0 rather than as no result.
TEST_F(RepositoryTest, DrawerBalanceSumsTheDateAndFollowsTheLedger) {
    ShiftRepository shifts(m_pool, Clock::system());
    auto balance = shifts.watchDrawerBalance(QStringLiteral("2026-03-10"));
    EXPECT_EQ(nextValue(balance), 0);  // no rows
    // 1000 - 250 = 750. The 5 booked on the day before must stay out; a sum over all dates would
    // give 755.
    sql({ledger("c1", "opening_float", 1000, "2026-03-10"),
         ledger("c2", "sale_return_cash_out", -250, "2026-03-10"),
         ledger("c3", "sale_cash_in", 5, "2026-03-09")});
    EXPECT_EQ(nextValue(balance, std::optional<std::int64_t>(0)), 750);
}

// The steps build on each other: no rows are removed between them, so each expectation depends on
// everything inserted so far and the order cannot be changed freely.
TEST_F(RepositoryTest, DrawerOpeningSteps) {
    ShiftRepository shifts(m_pool, Clock::system());
    const QString date = QStringLiteral("2026-03-10");
    // `rows` are added on top of those of the earlier steps, and `expected` is the answer for
    // 2026-03-10 after that.
    struct Step {
        const char* name;
        std::vector<std::string> rows;
        DrawerOpening expected;
    };
    // In the closure step d2 wins with 5000: d1 is older, d3 is reopened and d4 lies on the date
    // itself, not before it. The next step trades on the 9th, whose closure d3 is reopened, so
    // 5000 + 1500 - 500 = 6000 is carried and the last flag is set. Once the 10th has its own
    // float the amount is 0, although the 9th still holds 6000.
    const std::vector<Step> steps = {
        {"nothing ever opened", {}, {0, true, false, std::nullopt}},
        {"an opening float on a later date only",
         {ledger("c1", "opening_float", 500, "2026-03-12")},
         {0, false, false, std::nullopt}},
        {"the latest live closure before the date gives its float; reopened ones are skipped",
         {sealedDay("d1", "2026-03-07", 3000), sealedDay("d2", "2026-03-08", 5000),
          sealedDay("d3", "2026-03-09", 7000, true), sealedDay("d4", "2026-03-10", 9000)},
         {5000, false, false, QStringLiteral("2026-03-08")}},
        {"a day that traded after the closure and is not sealed carries its balance",
         {ledger("c2", "opening_float", 5000, "2026-03-09"),
          ledger("c3", "sale_cash_in", 1500, "2026-03-09"),
          ledger("c4", "cash_drop", -500, "2026-03-09")},
         {6000, false, false, QStringLiteral("2026-03-09"), true}},
        {"the date already has its float",
         {ledger("c5", "opening_float", 6000, "2026-03-10")},
         {0, false, true, std::nullopt}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        sql(step.rows);
        auto task = shifts.drawerOpening(date);
        EXPECT_EQ(await(std::move(task)), step.expected);
    }
}

// An amount of 0 alone could also mean that nothing was ever opened. The cleared second value and
// the named day tell a drawer that was sealed empty from one that has no past.
TEST_F(RepositoryTest, ClosureThatLeftNothingCarriesZeroButNamesItsDay) {
    ShiftRepository shifts(m_pool, Clock::system());
    sql(
        {"INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, "
         "created_at, closing_float_iqd) VALUES ('d1', 'ph', '2026-03-01', 'x', 'u1', 'x', 0)"});
    auto task = shifts.drawerOpening(QStringLiteral("2026-03-10"));
    EXPECT_EQ(await(std::move(task)),
              (DrawerOpening{0, false, false, QStringLiteral("2026-03-01")}));
}

TEST_F(RepositoryTest, ShiftSummaryFollowsItsLedgerAndSales) {
    ShiftRepository shifts(m_pool, Clock::system());
    auto summary = shifts.watchSummary(QStringLiteral("s1"));
    EXPECT_EQ(nextValue(summary), std::nullopt);
    // 1000 + 2500 - 750 = 2750. The 99 belongs to s2 and stays out although it shares the date.
    // The float counts once, through its ledger row; adding opening_float_iqd as well would give
    // 3750.
    sql(
        {"INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, opened_by, opened_at, "
         "opening_float_iqd, business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', "
         "'SHF-1', 'u1', 'x', 1000, '2026-03-10', 'x', 'x')",
         ledger("c1", "opening_float", 1000, "2026-03-10"),
         ledger("c2", "sale_cash_in", 2500, "2026-03-10"),
         ledger("c3", "expense_out", -750, "2026-03-10"),
         ledger("c4", "sale_cash_in", 99, "2026-03-10", "s2")});
    // The watched type is itself optional, so "no such shift" is a real result. std::in_place
    // builds a filled outer optional around an empty inner one; a bare nullopt would mean "no
    // previous value" and return the earlier empty result immediately.
    const auto value =
        nextValue(summary, std::optional<std::optional<ShiftSummary>>(std::in_place, std::nullopt));
    EXPECT_EQ(value, (ShiftSummary{"s1", "SHF-1", 0, 2750}));
}

}  // namespace
}  // namespace velora
