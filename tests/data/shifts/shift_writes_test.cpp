// Opening, moving cash and handing over, over a migrated database.

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/shifts/shift_repository.h"
#include "domain/staff/permission.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;

// The date the helpers fall back on. Tests that need another day pass it explicitly.
const QString kDay = QStringLiteral("2026-03-10");

// Drives the writing side of ShiftRepository through open(), move() and close(), each of which
// waits for its task and lets a ShiftFailure through to the test. ledgerRow(), seal() and sql()
// put rows in directly, to set up states these three calls do not produce. Results are checked
// with plain SELECTs on shifts, cash_ledger and outbox, so a test sees what was stored and not
// just what was returned.
class ShiftWritesTest : public testing::MigratedDbTest {
protected:
    // The base set-up has to come first, since the repository is built on m_pool and person()
    // writes through the pool.
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_shifts = std::make_unique<ShiftRepository>(m_pool, Clock::system());
        // u1, the cashier at the till, holds what a cashier's shift needs.
        person("u1", "cashier", {"open_shift", "close_own_shift", "move_cash"});
    }

    // A person of the pharmacy whose role grants `rights`.
    void person(const char* id, const char* role, std::vector<std::string> rights) {
        // The id doubles as the full name. Both strings are copied so that the callback owns its
        // text instead of holding the caller's pointers.
        const std::string who = id;
        const std::string as = role;
        await(db::applyTransaction(pool(), [who, as, rights](db::Connection& c) {
            c.exec(
                "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
                "VALUES (?, 'ph', ?, ?, 'x', 'x')",
                {QString::fromStdString(who), QString::fromStdString(who),
                 QString::fromStdString(as)});
            for (const auto& right : rights) {
                // Rights hang on the role, not the person, so a grant here reaches everyone with
                // that role. The row id is role and right joined, such as "cashier:move_cash", and
                // OR IGNORE lets a second person of the same role repeat a grant.
                c.exec(
                    "INSERT OR IGNORE INTO role_permissions (id, pharmacy_id, role, permission, "
                    "allowed, updated_at) VALUES (?, 'ph', ?, ?, 1, 'x')",
                    {QString::fromStdString(as + ":" + right), QString::fromStdString(as),
                     QString::fromStdString(right)});
            }
        }));
    }

    // `typed` is the float the cashier enters; it is used only when there is no earlier drawer to
    // carry from, as the opening-float test shows. The terminal goes in twice, and its upper-case
    // form turns up in the shift number: "t1" gives SHF-T1-000001.
    QString open(std::optional<std::int64_t> typed, const QString& date = kDay,
                 const QString& terminal = QStringLiteral("t1"),
                 const QString& actor = QStringLiteral("u1")) {
        auto task = m_shifts->openShift(date, typed, QStringLiteral("ph"), actor,
                                        terminal.toUpper(), terminal);
        return await(std::move(task));
    }
    // `amount` is passed as a positive number in both directions; `direction` decides the sign
    // stored in the ledger. The default reason is not blank, because a blank one is refused.
    void move(std::int64_t amount, CashDirection direction, const QString& shift,
              const QString& reason = QStringLiteral("سبب"), const QString& date = kDay,
              const QString& actor = QStringLiteral("u1"),
              const QString& terminal = QStringLiteral("t1")) {
        auto task = m_shifts->moveCash(amount, date, direction, QStringLiteral("ph"), actor, reason,
                                       shift, terminal);
        await(std::move(task));
    }
    // Leaving `counted` empty means the drawer was not counted, which differs from counting 0: the
    // first stores NULL and books no difference.
    ShiftHandOver close(const QString& shift, std::optional<std::int64_t> counted,
                        std::optional<QString> note = std::nullopt,
                        const QString& actor = QStringLiteral("u1")) {
        auto task = m_shifts->closeShift(counted, note, actor, shift);
        return await(std::move(task));
    }
    // Sums the whole date over every shift and terminal, which is the drawer's balance and not one
    // shift's. COALESCE turns a date without rows into 0.
    std::int64_t balance(const QString& date = kDay) {
        return count("SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ?",
                     {date});
    }
    // A row another subsystem's posting writes on the shift.
    void ledgerRow(const QString& shift, const char* type, std::int64_t amount,
                   const QString& date = kDay) {
        const std::string t = type;
        await(db::applyTransaction(pool(), [=](db::Connection& c) {
            // The random id lets one test post several rows without inventing keys. `amount` is
            // stored as given, so payouts must be passed as negative.
            c.exec(
                "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
                "amount_iqd, occurred_at, business_date, created_at, created_by) "
                "VALUES (lower(hex(randomblob(8))), 'ph', ?, 't1', ?, ?, 'x', ?, 'x', 'u1')",
                {shift, QString::fromStdString(t), amount, date});
        }));
    }
    // Writes the closure row alone and leaves open shifts as they are, which is how a test gets a
    // sealed day with a shift still open. An empty `closingFloat` is stored as NULL, not as 0.
    void seal(const QString& date, std::optional<std::int64_t> closingFloat) {
        await(db::applyTransaction(pool(), [=](db::Connection& c) {
            c.exec(
                "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, "
                "closed_by, created_at, closing_float_iqd) VALUES (?, 'ph', ?, 'x', 'u1', "
                "'x', ?)",
                {QStringLiteral("dc-") + date, date,
                 closingFloat ? db::SqlValue(*closingFloat) : db::SqlValue(nullptr)});
        }));
    }
    void sql(const std::string& statement, db::SqlArgs args) {
        await(db::applyTransaction(
            pool(), [statement, args](db::Connection& c) { c.exec(statement, args); }));
    }
    std::int64_t outboxRows() { return count("SELECT count(*) FROM outbox"); }
    std::int64_t ledgerRows() { return count("SELECT count(*) FROM cash_ledger"); }

    // The code of the ShiftFailure `run` throws, or "" when it throws none.
    template <class F>
    static QString refusal(F run) {
        // Catches ShiftFailure alone; another exception escapes to the test framework and fails
        // the test instead of passing for a refusal.
        try {
            run();
        } catch (const ShiftFailure& failure) {
            return failure.code();
        }
        return {};
    }

    // Held by pointer because it can be built only in SetUp(), once the pool exists.
    std::unique_ptr<ShiftRepository> m_shifts;
};

// 50000 + 10000 - 2000 - 3000 = 55000. The move is passed as a positive 3000 and lowers the sum
// because its direction is out of the drawer.
TEST_F(ShiftWritesTest, ExpectedCashIsTheShiftsSignedMovement) {
    const QString shift = open(50000);
    ledgerRow(shift, "sale_cash_in", 10000);
    ledgerRow(shift, "sale_return_cash_out", -2000);
    move(3000, CashDirection::outOfDrawer, shift);
    auto task = m_shifts->summarise(shift);
    const auto summary = await(std::move(task));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->expectedIqd, 55000);
    EXPECT_EQ(summary->shiftNo, QStringLiteral("SHF-T1-000001"));
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts WHERE id = ?", {shift}), 50000);
    // The opening row's memo carries the shift number, which ties the float in the ledger to the
    // shift that booked it.
    EXPECT_EQ(value("SELECT memo FROM cash_ledger WHERE entry_type = 'opening_float'"),
              db::SqlValue(QStringLiteral("SHF-T1-000001")));
    EXPECT_GT(outboxRows(), 0) << "every write is captured for upload";
}

TEST_F(ShiftWritesTest, OpeningFloatIsBookedOncePerDateFromTheRightSource) {
    // First ever, typed 0: no row, and the next opening asks again.
    const QString first = open(0);
    EXPECT_EQ(ledgerRows(), 0);
    // The terminal must be free before t1 can open again further down, as an open shift on it
    // would be refused with already_open.
    close(first, std::nullopt);
    auto again = m_shifts->drawerOpening(kDay);
    EXPECT_TRUE(await(std::move(again)).firstEver);

    // A sealed day that left 250,000: the next shift books it with its number.
    seal(kDay, 250000);
    const QString next = QStringLiteral("2026-03-11");
    // The typed 999 is ignored because the sealed day supplies the float.
    const QString carried = open(999, next);
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts WHERE id = ?", {carried}), 250000);
    EXPECT_EQ(value("SELECT memo FROM cash_ledger WHERE entry_type = 'opening_float' AND "
                    "amount_iqd = 250000"),
              value("SELECT shift_no FROM shifts WHERE id = ?", {carried}));

    // A second shift of that date, on another terminal: 0 and no row.
    const auto rows = ledgerRows();
    // t1 is still held by the shift just opened, hence t2. The typed 777 is ignored too: the date
    // already has its float, and booking another would count the same cash twice.
    const QString second = open(777, next, QStringLiteral("t2"));
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts WHERE id = ?", {second}), 0);
    EXPECT_EQ(ledgerRows(), rows);
}

// The day before was never sealed: its drawer balance opens the next day,
// not the older closure's float a second time.
TEST_F(ShiftWritesTest, AnUnsealedDayCarriesItsBalanceNotTheOlderFloat) {
    // The closure of the 9th supplies 250000 to the first opening on the 10th. With the sale of
    // 10000 that day ends at 260000, and it is never sealed.
    seal(QStringLiteral("2026-03-09"), 250000);
    const QString day1 = open(std::nullopt);
    ledgerRow(day1, "sale_cash_in", 10000);
    const QString nextDay = QStringLiteral("2026-03-11");
    auto task = m_shifts->drawerOpening(nextDay);
    // 260000 comes from the unsealed 10th, which the named day and the final flag both say.
    // Falling back on the older closure would give 250000 and lose the day's sale.
    EXPECT_EQ(await(std::move(task)), (DrawerOpening{260000, false, false, kDay, true}));
    const QString day2 = open(std::nullopt, nextDay, QStringLiteral("t2"));
    EXPECT_EQ(count("SELECT opening_float_iqd FROM shifts WHERE id = ?", {day2}), 260000);
    // The new day's ledger holds exactly the carried amount, so the float was booked once and at
    // full value.
    EXPECT_EQ(balance(nextDay), 260000);
}

TEST_F(ShiftWritesTest, CashMovesStayWithinTheDrawer) {
    const QString shift = open(50000);
    move(50000, CashDirection::outOfDrawer, shift);  // equal to the balance
    EXPECT_EQ(balance(), 0);
    // The drawer is at 0 after the previous move, so even 1 more is refused. Together the two
    // moves fix the limit: up to and including the balance, not beyond.
    EXPECT_EQ(refusal([&] { move(1, CashDirection::outOfDrawer, shift); }),
              QStringLiteral("overdrawn"));
    // The blanks around the reason are there on purpose: the memo read back below must have them
    // trimmed.
    move(25000, CashDirection::intoDrawer, shift, QStringLiteral("  فكة من الخزنة  "));
    EXPECT_EQ(balance(), 25000);
    EXPECT_EQ(value("SELECT memo FROM cash_ledger WHERE entry_type = 'cash_pickup'"),
              db::SqlValue(QStringLiteral("فكة من الخزنة")));
    EXPECT_EQ(count("SELECT amount_iqd FROM cash_ledger WHERE entry_type = 'cash_drop'"), -50000);
}

// Counting more or less than the drawer holds books one over_short row with the signed difference,
// counted minus balance: 45000 - 50000 = -5000. An exact count, or none, books nothing.
TEST_F(ShiftWritesTest, HandOverBooksTheDifferenceOfACount) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> counted;
        std::optional<std::int64_t> booked;
        const char* memo;
    };
    const std::vector<Case> cases = {
        {"no count", std::nullopt, std::nullopt, ""},
        {"5,000 short", 45000, -5000, "نقص في الصندوق"},
        {"5,000 over", 55000, 5000, "زيادة في الصندوق"},
        {"equal", 50000, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a new date after the one before it was sealed with 50,000.
        const auto index = &c - cases.data();
        // Case 0 seals 04-01 and opens 04-02, case 1 seals 04-02 and opens 04-03, and so on.
        // Sealing with 50000 first gives each case the same start, whatever difference the case
        // before it booked. The one-digit day pattern has room for eight cases.
        const QString date = QStringLiteral("2026-04-0%1").arg(index + 2);
        seal(QStringLiteral("2026-04-0%1").arg(index + 1), 50000);
        const QString shift = open(std::nullopt, date);
        const ShiftHandOver result = close(shift, c.counted, QStringLiteral("ملاحظة"));
        // This is the balance before the difference is booked. In the short case it still says
        // 50000, although the new -5000 row brings the date's ledger sum down to 45000.
        EXPECT_EQ(result.drawerBalanceIqd, 50000);
        EXPECT_EQ(result.summary.expectedIqd, 50000) << "the summary leaves the variance out";
        EXPECT_EQ(count("SELECT expected_cash_iqd FROM shifts WHERE id = ?", {shift}), 50000);
        EXPECT_EQ(value("SELECT counted_cash_iqd FROM shifts WHERE id = ?", {shift}),
                  c.counted ? db::SqlValue(*c.counted) : db::SqlValue(nullptr));
        EXPECT_EQ(value("SELECT status FROM shifts WHERE id = ?", {shift}),
                  db::SqlValue(QStringLiteral("closed")));
        // A null here stands for no over_short row, which is expected both without a count and
        // with an equal one.
        const auto booked = value(
            "SELECT amount_iqd FROM cash_ledger WHERE shift_id = ? AND entry_type = 'over_short'",
            {shift});
        EXPECT_EQ(booked, c.booked ? db::SqlValue(*c.booked) : db::SqlValue(nullptr));
        if (c.booked) {
            EXPECT_EQ(value("SELECT memo FROM cash_ledger WHERE shift_id = ? AND "
                            "entry_type = 'over_short'",
                            {shift}),
                      db::SqlValue(QString::fromUtf8(c.memo)));
        }
    }
}

// The 10th holds 40000. The 11th carries that over and gains 5000, so it stands at 45000. Counting
// 40000 for the older shift must match its own day; measured against the 11th it would book a
// false shortage of 5000.
TEST_F(ShiftWritesTest, AnEarlierDaysShiftIsCountedAgainstThatDay) {
    const QString shift = open(40000);
    const QString today = QStringLiteral("2026-03-11");
    const QString other = open(std::nullopt, today, QStringLiteral("t2"));
    move(5000, CashDirection::intoDrawer, other, QStringLiteral("فكة"), today, QStringLiteral("u1"),
         QStringLiteral("t2"));
    const ShiftHandOver result = close(shift, 40000);
    EXPECT_EQ(result.drawerBalanceIqd, 40000);
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger WHERE entry_type = 'over_short'"), 0);
}

// Every case must fail with its own code and leave both the ledger and the outbox as they were, so
// one pair of baselines, taken after the set-up writes, serves the whole table.
TEST_F(ShiftWritesTest, RefusalsWriteNothing) {
    const QString shift = open(1000);
    // A shift opened and closed at once, on its own terminal so that the open one on t1 is not in
    // its way. The cases that need a closed shift use it.
    const QString closed = open(0, kDay, QStringLiteral("t3"));
    close(closed, std::nullopt);
    seal(QStringLiteral("2026-03-12"), 0);
    const auto outbox = outboxRows();
    const auto rows = ledgerRows();
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* code;
    };
    // Each case aims at one rule, so the other inputs are kept valid: t9 has no open shift, which
    // stops already_open from hiding the refusal under test. The move of 0 with a blank reason
    // breaks two rules on purpose, to fix which is reported first. A missing shift gives the same
    // code as a closed one.
    const std::vector<Case> cases = {
        {"negative float", [&] { open(-1, kDay, QStringLiteral("t9")); }, "negative_float"},
        {"second open on the terminal", [&] { open(0); }, "already_open"},
        {"open on a sealed date",
         [&] { open(0, QStringLiteral("2026-03-12"), QStringLiteral("t9")); }, "day_closed"},
        {"move of 0, reason blank: the amount first",
         [&] { move(0, CashDirection::intoDrawer, shift, QStringLiteral("  ")); }, "not_positive"},
        {"reason of blanks",
         [&] { move(5, CashDirection::intoDrawer, shift, QStringLiteral(" ")); }, "no_reason"},
        {"move on a closed shift", [&] { move(5, CashDirection::intoDrawer, closed); }, "not_open"},
        {"cash into a sealed date",
         [&] {
             move(5, CashDirection::intoDrawer, shift, QStringLiteral("فكة"),
                  QStringLiteral("2026-03-12"));
         },
         "day_sealed"},
        {"negative count", [&] { close(shift, -1); }, "negative_count"},
        {"hand over a closed shift", [&] { close(closed, std::nullopt); }, "not_open"},
        {"hand over a missing shift", [&] { close(QStringLiteral("nope"), 0); }, "not_open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.run), QString::fromLatin1(c.code));
        EXPECT_EQ(outboxRows(), outbox);
        EXPECT_EQ(ledgerRows(), rows);
    }
    // The refused opens took no shift number.
    const QString later = open(0, kDay, QStringLiteral("t9"));
    EXPECT_EQ(value("SELECT shift_no FROM shifts WHERE id = ?", {later}),
              db::SqlValue(QStringLiteral("SHF-T9-000001")));
}

// The repository asks for each write's right itself, inside the
// transaction, whatever the screen above it checked.
TEST_F(ShiftWritesTest, EachWriteNeedsItsRight) {
    person("u2", "pharmacist", {});
    person("m1", "manager", {"close_any_shift"});
    person("c9", "owner", {"close_any_shift"});  // only a colleague's shift
    const QString shift = open(1000);
    const auto outbox = outboxRows();
    // Returns the text of the refusal, or an empty string when the write goes through, and checks
    // on the way that the refusal is about rights and not another rule.
    const auto message = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const ShiftFailure& failure) {
            EXPECT_EQ(failure.code(), QStringLiteral("not_allowed"));
            return failure.message();
        }
        return QString();
    };
    // Builds the expected text from the same factory and label the application uses, so the test
    // checks which right is named without depending on the wording.
    const auto lacking = [](Permission p) {
        return ShiftFailure::notAllowed(permissions::label(p)).message();
    };
    // t2 is free, so the missing right is the only thing that can stop this opening.
    EXPECT_EQ(message([&] { open(0, kDay, QStringLiteral("t2"), QStringLiteral("u2")); }),
              lacking(Permission::openShift));
    EXPECT_EQ(message([&] {
                  move(5, CashDirection::intoDrawer, shift, QStringLiteral("فكة"), kDay,
                       QStringLiteral("u2"));
              }),
              lacking(Permission::moveCash));
    // u2 did not open this shift, so the right asked for is the one over other people's shifts.
    EXPECT_EQ(message([&] { close(shift, std::nullopt, std::nullopt, QStringLiteral("u2")); }),
              lacking(Permission::closeAnyShift));
    // An actor without a profile is refused like one who lacks the right, not with an error of its
    // own.
    EXPECT_EQ(message([&] { close(shift, 0, std::nullopt, QStringLiteral("nobody")); }),
              lacking(Permission::closeAnyShift));
    EXPECT_EQ(outboxRows(), outbox);

    // A shift of one's own needs closeOwnShift, even for who may close others'.
    sql("UPDATE shifts SET opened_by = 'c9' WHERE id = ?", {shift});
    EXPECT_EQ(message([&] { close(shift, std::nullopt, std::nullopt, QStringLiteral("c9")); }),
              lacking(Permission::closeOwnShift));
    // A colleague's shift with closeAnyShift goes through.
    EXPECT_EQ(message([&] { close(shift, std::nullopt, std::nullopt, QStringLiteral("m1")); }),
              QString());
    EXPECT_EQ(value("SELECT closed_by FROM shifts WHERE id = ?", {shift}),
              db::SqlValue(QStringLiteral("m1")));
}

// A drawer a forced seal left open is not handed over onto the sealed day:
// nothing is booked and the shift stays open until the owner reopens the day.
TEST_F(ShiftWritesTest, AHandOverOnASealedDayIsRefusedAndLeavesTheShiftOpen) {
    const QString shift = open(50000);
    // Seals the date while the shift is still open.
    seal(kDay, 50000);
    const std::int64_t rows = ledgerRows();
    const std::int64_t outbox = outboxRows();
    // A count of 49000 would book a shortage of 1000, so the unchanged ledger below shows that the
    // refusal came before any booking was kept.
    EXPECT_EQ(refusal([&] { close(shift, 49000); }), QStringLiteral("day_sealed"));
    EXPECT_EQ(ledgerRows(), rows);
    EXPECT_EQ(outboxRows(), outbox);
    EXPECT_EQ(value("SELECT status FROM shifts WHERE id = ?", {shift}),
              db::SqlValue(QStringLiteral("open")));

    // A non-null reopened_at lifts the seal. The same hand-over then goes through, and it reports
    // 50000 because the balance is taken before the shortage.
    sql("UPDATE day_closures SET reopened_at = 'x' WHERE business_date = ?", {kDay});
    EXPECT_EQ(close(shift, 49000).drawerBalanceIqd, 50000);
    EXPECT_EQ(value("SELECT status FROM shifts WHERE id = ?", {shift}),
              db::SqlValue(QStringLiteral("closed")));
}

}  // namespace
}  // namespace velora
