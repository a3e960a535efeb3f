// Drawer expenses and their reversals, the categories, the live lists, and
// the checks every expense write runs inside its transaction: the right, the
// open shift and the unsealed day.

#include "data/parties/parties_fixture.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/expenses/expense_providers.h"
#include "data/expenses/expense_repository.h"
#include "domain/expenses/expense_failure.h"
#include "domain/staff/permission.h"

#include <functional>

namespace velora::testing {
namespace {

// Runs ExpenseRepository against the fixture's database and clock. The helpers wait for each call
// to finish, so a test can read the tables straight afterwards. Rows come either from the
// repository, with its checks, or from direct SQL where a test needs a chosen id, date or state.
class ExpenseRepositoryTest : public PartiesDbTest {
protected:
    void SetUp() override {
        PartiesDbTest::SetUp();
        m_expenses = std::make_unique<ExpenseRepository>(m_pool, m_clock);
        // The default context() posts as this person in shift s1, on terminal t1 and dated
        // 2026-03-10, as the row read in the first test shows. Without the right or the shift, a
        // plain record() would be refused.
        person(QStringLiteral("u1"), QStringLiteral("cashier"), {QStringLiteral("move_cash")});
        shift(QStringLiteral("s1"));
    }

    void record(std::int64_t amount, std::optional<QString> category = std::nullopt,
                const QString& memo = QString(), const PostingContext& ctx = context()) {
        // The caller passes a positive amount; the repository stores it negated, so record(2500)
        // is found again as -2500.
        await(m_expenses->record(amount, std::move(category), ctx, memo));
    }
    void reverse(const QString& id, const QString& reason = QString(),
                 const PostingContext& ctx = context()) {
        await(m_expenses->reverse(ctx, id, reason));
    }
    QString addCategory(const QString& name, const PostingContext& ctx = context()) {
        return await(m_expenses->addCategory(ctx, name));
    }
    // The failure's code and message, or "" when the call went through.
    static QString refusal(const std::function<void()>& run) {
        // Only ExpenseFailure is turned into text. Another exception leaves the helper and fails
        // the test instead of passing for a refusal.
        try {
            run();
        } catch (const ExpenseFailure& failure) {
            return failure.code() + QLatin1Char('|') + failure.message();
        }
        // An empty text never equals an expected() one, which holds at least the separator, so a
        // call that wrongly goes through fails the comparison.
        return {};
    }
    // Has the same shape as refusal(), so one comparison covers the code and the wording,
    // including a date placed in the message.
    static QString expected(const ExpenseFailure& failure) {
        return failure.code() + QLatin1Char('|') + failure.message();
    }
    // The default start lies before the dates of the rows that tests list through it, so the
    // window hides none of them.
    std::vector<ExpenseEntry> entries(const QString& since = QStringLiteral("2026-01-01")) {
        return settled(m_expenses->watchEntries(since));
    }
    std::vector<ExpenseCategory> categories() { return settled(m_expenses->watchCategories()); }
    QString row(const std::string& sql, db::SqlArgs args = {}) {
        const auto v = value(sql, std::move(args));
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<none>");
    }
    // Meant for the moment when one row without a reversal link exists. Tests take the id before
    // they add another, because with two the query would not say which one it returns.
    QString onlyExpenseId() {
        return row("SELECT id FROM cash_ledger WHERE reverses_doc_id IS NULL");
    }
    std::int64_t ledgerRows() { return count("SELECT count(*) FROM cash_ledger"); }
    // Counts distinct txn_id values and not outbox rows: a posting may leave several rows, yet
    // adds one to this figure.
    std::int64_t transactions() { return count("SELECT count(DISTINCT txn_id) FROM outbox"); }
    // A ledger row as another till or an earlier day wrote it.
    void expenseRow(const QString& id, std::int64_t amount, const QString& occurredAt,
                    const QString& date, std::optional<QString> category = std::nullopt,
                    std::optional<QString> memo = std::nullopt,
                    const QString& type = QStringLiteral("expense_out")) {
        // Goes around the repository, so no right, shift or seal is checked and the amount is
        // stored as given: an expense has to be passed as negative here, unlike in record(). The
        // row belongs to shift s0 on terminal t2, and created_at repeats occurred_at.
        sql("INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
            "amount_iqd, occurred_at, business_date, created_at, created_by, memo, "
            "expense_category_id) VALUES (?, 'ph', 's0', 't2', ?, ?, ?, ?, ?, 'u1', ?, ?)",
            {id, type, amount, occurredAt, date, occurredAt, memo, category});
    }
    void category(const QString& id, const QString& name, bool active = true) {
        // Inserting directly lets the test choose the id and start with an inactive category in
        // one step.
        sql("INSERT INTO expense_categories (id, pharmacy_id, name, is_active, created_at) "
            "VALUES (?, 'ph', ?, ?, 'x')",
            {id, name, std::int64_t{active ? 1 : 0}});
    }

    std::unique_ptr<ExpenseRepository> m_expenses;
};

TEST_F(ExpenseRepositoryTest, RecordWritesTheNegativeDrawerRowInTheOpenShift) {
    // The category is inactive on purpose: recording needs it to exist, not to be active.
    category(QStringLiteral("c1"), QStringLiteral("توصيل"), false);
    // 10'000'000 is the largest amount accepted; one more is refused in the next test. The spaces
    // around the memo must be gone from the stored row.
    record(10'000'000, QStringLiteral("c1"), QStringLiteral("  أجرة المولدة  "));
    // The last two parts are comparisons that give 1 when true: both instants are equal, and the
    // document, party and reversal links are all NULL. That is the "|1|1" at the end of the
    // expected text.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || entry_type || '|' || memo || '|' || shift_id || "
                  "'|' || terminal_id || '|' || business_date || '|' || created_by || '|' || "
                  "pharmacy_id || '|' || expense_category_id || '|' || occurred_at || '|' || "
                  "(occurred_at = created_at) || '|' || (doc_type IS NULL AND doc_id IS NULL AND "
                  "party_kind IS NULL AND party_id IS NULL AND reverses_doc_id IS NULL AND "
                  "reverses_entry_id IS NULL) FROM cash_ledger"),
              QStringLiteral("-10000000|expense_out|أجرة المولدة|s1|t1|2026-03-10|u1|ph|c1|") +
                  canonicalInstantText(m_clock.now()) + QStringLiteral("|1|1"));
    EXPECT_EQ(transactions(), 1);

    // A memo of spaces counts as no memo and is stored as NULL, not as an empty text.
    record(2500, std::nullopt, QStringLiteral("   "));
    EXPECT_EQ(row("SELECT (memo IS NULL) || '|' || (expense_category_id IS NULL) FROM cash_ledger "
                  "WHERE amount_iqd = -2500"),
              QStringLiteral("1|1"));
    EXPECT_EQ(transactions(), 2);
}

// Refused before any transaction: a person without the right still hears
// about the amount, and nothing reaches the ledger or the outbox.
TEST_F(ExpenseRepositoryTest, AmountsOutsideTheRangeAreRefusedFirst) {
    person(QStringLiteral("nobody"), QStringLiteral("cashier"), {});
    const struct {
        // Zero, a negative and the first amount above the limit: the two edges of the range 1 to
        // 10'000'000.
        std::int64_t amount;
        ExpenseFailure failure;
    } cases[] = {
        {0, ExpenseFailure::amountNotPositive()},
        {-5000, ExpenseFailure::amountNotPositive()},
        {10'000'001, ExpenseFailure::amountTooLarge()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(
            refusal([&] { record(c.amount, std::nullopt, {}, context(QStringLiteral("nobody"))); }),
            expected(c.failure));
    }
    // Posted by u1 in the open shift with a valid amount, so the unknown category is the one thing
    // left to refuse.
    EXPECT_EQ(refusal([&] { record(1, QStringLiteral("missing")); }),
              expected(ExpenseFailure::categoryGone()));
    EXPECT_EQ(ledgerRows(), 0);
    EXPECT_EQ(outboxRows(), 0);
}

TEST_F(ExpenseRepositoryTest, ReversalLandsInTodaysShiftWithTheOppositeAmount) {
    category(QStringLiteral("c1"), QStringLiteral("نظافة"));
    // Yesterday's expense, stored as -5000 in s1; the rest of the test undoes it from a different
    // shift and date.
    record(5000, QStringLiteral("c1"), QStringLiteral("منظفات"));
    const QString expense = onlyExpenseId();

    // The next day, in another shift.
    sql("UPDATE shifts SET status = 'closed'");
    // s1 was closed just before, so the reversal can only land in s2.
    shift(QStringLiteral("s2"));
    // The clock takes milliseconds; this is one full day, so that the reversal's occurred_at
    // differs from the original's.
    m_clock.advance(24 * 3600 * 1000);
    reverse(expense, QStringLiteral("  "),
            context(QStringLiteral("u1"), QStringLiteral("s2"), QStringLiteral("2026-03-11")));
    // The reversing row keeps the entry type and category of the expense but takes shift, date and
    // time from the moment of undoing. The reason given was blank, so the stored memo is the
    // default text.
    EXPECT_EQ(row("SELECT amount_iqd || '|' || entry_type || '|' || expense_category_id || '|' || "
                  "shift_id || '|' || business_date || '|' || memo || '|' || occurred_at FROM "
                  "cash_ledger WHERE reverses_doc_id = ?",
                  {expense}),
              QStringLiteral("5000|expense_out|c1|s2|2026-03-11|إلغاء مصروف|") +
                  canonicalInstantText(m_clock.now()));

    const auto listed = entries();
    // Newest first: the reversal at index 0, the expense at index 1.
    ASSERT_EQ(listed.size(), 2u);
    const ExpenseEntry& reversal = listed[0];
    const ExpenseEntry& original = listed[1];
    EXPECT_EQ(original.id, expense);
    // The number of rows that reverse this one.
    EXPECT_EQ(original.reversedBy, 1);
    // The list shows magnitudes: the original is stored as -5000 and the reversal as 5000, and
    // both read 5000.
    EXPECT_EQ(original.amountIqd, 5000);
    EXPECT_EQ(original.title(), QStringLiteral("منظفات"));
    EXPECT_EQ(original.createdByName, QStringLiteral("name of u1"));
    EXPECT_EQ(original.businessDate, QStringLiteral("2026-03-10"));
    EXPECT_EQ(original.occurredAt, m_clock.now().addMSecs(-24 * 3600 * 1000));
    EXPECT_EQ(reversal.amountIqd, 5000);
    EXPECT_EQ(reversal.reversesDocId, expense);
    EXPECT_EQ(reversal.categoryName, QStringLiteral("نظافة"));
    // Neither half of the pair is live: one has been undone and the other is the undoing.
    EXPECT_FALSE(original.isLive());
    EXPECT_FALSE(reversal.isLive());

    // A given reason is the reversing row's memo.
    const PostingContext today =
        context(QStringLiteral("u1"), QStringLiteral("s2"), QStringLiteral("2026-03-11"));
    // The default context still names s1, now closed, so this expense has to be posted with
    // today's.
    record(700, std::nullopt, {}, today);
    // Found by its amount, because two rows without a reversal link now exist and onlyExpenseId()
    // could return either.
    const QString second = row("SELECT id FROM cash_ledger WHERE amount_iqd = -700");
    reverse(second, QStringLiteral("  سُجّل مرتين "), today);
    EXPECT_EQ(row("SELECT memo FROM cash_ledger WHERE reverses_doc_id = ?", {second}),
              QStringLiteral("سُجّل مرتين"));
}

// In order: a row that is not an expense, a reversing row, a reversed one.
TEST_F(ExpenseRepositoryTest, ReverseRefusesWhatCannotBeUndone) {
    record(5000);
    // Read before the cash drop is inserted, while the expense is the single row.
    const QString expense = onlyExpenseId();
    expenseRow(QStringLiteral("drop"), -3000, at(10), dateOf(10), std::nullopt, std::nullopt,
               QStringLiteral("cash_drop"));
    reverse(expense);
    const QString reversal = row("SELECT id FROM cash_ledger WHERE reverses_doc_id = ?", {expense});
    // Both baselines come after the successful reversal, so the checks at the end cover the
    // refused calls alone.
    const std::int64_t rows = ledgerRows();
    const std::int64_t outbox = outboxRows();

    // An unknown id and a row of another type get the same answer. A reversal cannot itself be
    // reversed, and an expense can be reversed once.
    const struct {
        QString id;
        ExpenseFailure failure;
    } cases[] = {
        {QStringLiteral("missing"), ExpenseFailure::entryGone()},
        {QStringLiteral("drop"), ExpenseFailure::entryGone()},
        {reversal, ExpenseFailure::reversingEntry()},
        {expense, ExpenseFailure::alreadyReversed()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(refusal([&] { reverse(c.id); }), expected(c.failure));
    }
    EXPECT_EQ(ledgerRows(), rows);
    EXPECT_EQ(outboxRows(), outbox);
}

TEST_F(ExpenseRepositoryTest, CategoriesAreUniqueByTrimmedNameWhateverTheirState) {
    // The outer spaces go; the inner space and the letter case stay as typed.
    const QString id = addCategory(QStringLiteral("  Generator Fuel "));
    EXPECT_EQ(row("SELECT name || '|' || is_active || '|' || pharmacy_id || '|' || created_at "
                  "FROM expense_categories WHERE id = ?",
                  {id}),
              QStringLiteral("Generator Fuel|1|ph|") + canonicalInstantText(m_clock.now()));
    // From here on the one category is inactive, so the clashes below show that a switched-off
    // name is still taken.
    await(m_expenses->setCategoryActive(false, id, QStringLiteral("u1")));
    EXPECT_EQ(row("SELECT is_active || '|' || name FROM expense_categories WHERE id = ?", {id}),
              QStringLiteral("0|Generator Fuel"));

    // Different case, different case with a leading space, and trailing spaces: each is the stored
    // name once trimmed and compared without regard to case.
    for (const QString& name : {QStringLiteral("generator fuel"), QStringLiteral(" GENERATOR FUEL"),
                                QStringLiteral("Generator Fuel  ")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(refusal([&] { addCategory(name); }), expected(ExpenseFailure::categoryExists()));
    }
    // Spaces and a tab trim to nothing, which is refused as an empty name and not as a duplicate.
    EXPECT_EQ(refusal([&] { addCategory(QStringLiteral(" \t ")); }),
              expected(ExpenseFailure::categoryNameEmpty()));
    EXPECT_EQ(refusal([&] {
                  await(m_expenses->setCategoryActive(true, QStringLiteral("gone"),
                                                      QStringLiteral("u1")));
              }),
              expected(ExpenseFailure::categoryGone()));
    // One row after five refused calls: none of them inserted anything.
    EXPECT_EQ(count("SELECT count(*) FROM expense_categories"), 1);
    // Another name is its own category.
    addCategory(QStringLiteral("Generator"));
    // Whole names are compared, so "Generator" does not clash with "Generator Fuel", which it
    // begins.
    EXPECT_EQ(count("SELECT count(*) FROM expense_categories"), 2);
}

TEST_F(ExpenseRepositoryTest, CategoriesListActiveFirstByNameWithTheirEntries) {
    category(QStringLiteral("b"), QStringLiteral("نظافة"));
    category(QStringLiteral("a"), QStringLiteral("توصيل"));
    // By name alone this one would come first, so its last place below shows that the active state
    // is compared before the name.
    category(QStringLiteral("off"), QStringLiteral("أجور"), false);
    record(5000, QStringLiteral("b"));
    const QString expense = onlyExpenseId();
    // Inserted as b, a, off and expected as a, b, off: the order is not that of insertion.
    auto before = categories();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0], (ExpenseCategory{QStringLiteral("a"), QStringLiteral("توصيل"), true, 0}));
    EXPECT_EQ(before[1], (ExpenseCategory{QStringLiteral("b"), QStringLiteral("نظافة"), true, 1}));
    EXPECT_EQ(before[2],
              (ExpenseCategory{QStringLiteral("off"), QStringLiteral("أجور"), false, 0}));

    record(1200, QStringLiteral("b"));
    reverse(expense);
    // Counts ledger rows, reversals included: 5000, 1200 and the row reversing the first make 3.
    EXPECT_EQ(categories()[1].entryCount, 3);
}

// The category of a pulled row may not have arrived yet.
TEST_F(ExpenseRepositoryTest, EntryTitlesFallBackToTheCategoryThenTheWordExpense) {
    category(QStringLiteral("c1"), QStringLiteral("توصيل"));
    // The three rows are an hour apart and the list is newest first, so e1 is read at index 2, e2
    // at index 1 and e3 at index 0.
    expenseRow(QStringLiteral("e1"), -100, at(5, QTime(9, 0)), dateOf(5), QStringLiteral("not-yet"),
               QStringLiteral(" ملاحظة "));
    expenseRow(QStringLiteral("e2"), -200, at(5, QTime(10, 0)), dateOf(5),
               QStringLiteral("not-yet"));
    expenseRow(QStringLiteral("e3"), -300, at(5, QTime(11, 0)), dateOf(5), QStringLiteral("c1"),
               QStringLiteral("   "));
    const auto listed = entries();
    ASSERT_EQ(listed.size(), 3u);
    // The category's id is kept although no name can be found for it, and the entry is still
    // listed.
    EXPECT_EQ(listed[2].categoryName, std::nullopt);
    EXPECT_EQ(listed[2].expenseCategoryId, QStringLiteral("not-yet"));
    // The memo wins and is trimmed. With neither memo nor category name the title is the general
    // word, and a memo of spaces gives way to the category's name.
    EXPECT_EQ(listed[2].title(), QStringLiteral("ملاحظة"));
    EXPECT_EQ(listed[1].title(), QStringLiteral("مصروف"));
    EXPECT_EQ(listed[0].title(), QStringLiteral("توصيل"));
    EXPECT_TRUE(listed[0].isLive());
}

TEST_F(ExpenseRepositoryTest, EntriesHoldThe300NewestOfTheWindowTiesByIdDescending) {
    // 310 rows on one day, two to a minute, and one before the window.
    for (int i = 0; i < 310; ++i) {
        // Padded to three digits so that ordering ids as text matches their numeric order: e009
        // comes before e010.
        const QString id = QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0'));
        // Integer division pairs the rows: 308 and 309 both give 154 minutes after 08:00, which is
        // 10:34, so only the id can order them.
        expenseRow(id, -(i + 1), at(6, QTime(8, 0).addSecs(60 * (i / 2))), dateOf(6));
    }
    // Its instant is later than that of the 310 rows but its business date is before the window,
    // so it is the date that must keep it out.
    expenseRow(QStringLiteral("old"), -1, at(9), dateOf(4));
    // The newest row of all and inside the window, left out because its type is not an expense.
    expenseRow(QStringLiteral("drop"), -1, at(9), dateOf(9), std::nullopt, std::nullopt,
               QStringLiteral("cash_drop"));
    const auto listed = entries(dateOf(5));
    ASSERT_EQ(listed.size(), 300u);
    EXPECT_EQ(listed[0].id, QStringLiteral("e309"));
    EXPECT_EQ(listed[1].id, QStringLiteral("e308"));
    // Index 299 counted down from e309 is e010; the ten oldest rows, e000 to e009, are cut.
    EXPECT_EQ(listed[299].id, QStringLiteral("e010"));
    EXPECT_EQ(entries(dateOf(7)).size(), 0u);
}

// The shift closed or the day was sealed after the dialog took its context:
// the check inside the transaction refuses and nothing is written.
TEST_F(ExpenseRepositoryTest, PostingsRecheckTheShiftAndTheDayInsideTheTransaction) {
    record(5000);
    const QString expense = onlyExpenseId();
    // Taken while one expense exists; each refusal below must leave both figures as they are.
    const std::int64_t rows = ledgerRows();
    const std::int64_t outbox = outboxRows();

    sql("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
    EXPECT_EQ(refusal([&] { record(1000); }), expected(ExpenseFailure::noOpenShift()));
    EXPECT_EQ(refusal([&] { reverse(expense); }), expected(ExpenseFailure::noOpenShift()));
    // A shift open on another terminal is not this till's.
    sql("UPDATE shifts SET status = 'open', terminal_id = 't2' WHERE id = 's1'");
    // The shift is open again, yet the context's terminal is t1 and the shift now belongs to t2.
    EXPECT_EQ(refusal([&] { record(1000); }), expected(ExpenseFailure::noOpenShift()));

    // Gives the shift back to t1, still open from the step before, so that the seal is the only
    // obstacle left.
    sql("UPDATE shifts SET terminal_id = 't1' WHERE id = 's1'");
    seal(QStringLiteral("2026-03-10"));
    EXPECT_EQ(refusal([&] { record(1000); }),
              expected(ExpenseFailure::dayClosed(QStringLiteral("2026-03-10"))));
    // Undoing is refused for the day it would be posted on, like recording.
    EXPECT_EQ(refusal([&] { reverse(expense); }),
              expected(ExpenseFailure::dayClosed(QStringLiteral("2026-03-10"))));
    EXPECT_EQ(ledgerRows(), rows);
    EXPECT_EQ(outboxRows(), outbox);
}

TEST_F(ExpenseRepositoryTest, EveryWriteNeedsMoveCash) {
    category(QStringLiteral("c1"), QStringLiteral("توصيل"));
    record(5000);
    const QString expense = onlyExpenseId();
    // The role grants it; the person's own row takes it away.
    person(QStringLiteral("u2"), QStringLiteral("cashier"), {QStringLiteral("move_cash")});
    // A row with allowed = 0 for the person outweighs the grant the role carries.
    sql("INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
        "updated_at) VALUES ('pp1', 'ph', 'u2', 'move_cash', 0, 'x')");
    const PostingContext denied = context(QStringLiteral("u2"));
    const std::int64_t rows = ledgerRows();
    const std::int64_t outbox = outboxRows();

    const QString message = expected(ExpenseFailure::notPermitted());
    // Pins the wording as well: the message names the missing right by its label, so the two must
    // change together.
    EXPECT_EQ(message, QStringLiteral("not_permitted|تسجيل المصاريف يحتاج صلاحية «") +
                           permissions::label(Permission::moveCash) + QStringLiteral("»"));
    EXPECT_EQ(refusal([&] { record(1000, std::nullopt, {}, denied); }), message);
    EXPECT_EQ(refusal([&] { reverse(expense, {}, denied); }), message);
    EXPECT_EQ(refusal([&] { addCategory(QStringLiteral("نظافة"), denied); }), message);
    EXPECT_EQ(
        refusal([&] {
            // The last argument is the acting person; this call takes no posting context.
            await(m_expenses->setCategoryActive(false, QStringLiteral("c1"), QStringLiteral("u2")));
        }),
        message);
    EXPECT_EQ(ledgerRows(), rows);
    EXPECT_EQ(outboxRows(), outbox);
    // Ledger counts would not reveal a change to categories. This figure would be 2 had the new
    // one been added and 0 had c1 been switched off.
    EXPECT_EQ(count("SELECT count(*) FROM expense_categories WHERE is_active = 1"), 1);
}

// The provider's window is the 31 business dates ending today.
TEST_F(ExpenseRepositoryTest, EntriesProviderCoversThirtyDaysBeforeTheBusinessDate) {
    // Thirty days back: ten reach 28 February 2026 and twenty more reach the 8th. The second case
    // lands on a leap day.
    EXPECT_EQ(expenseWindowStart(QStringLiteral("2026-03-10")), QStringLiteral("2026-02-08"));
    EXPECT_EQ(expenseWindowStart(QStringLiteral("2024-03-30")), QStringLiteral("2024-02-29"));
    // One row on the first day of the window and one a day earlier, so an error of a single day in
    // either direction changes the list.
    expenseRow(QStringLiteral("first"), -100, at(1), QStringLiteral("2026-02-08"));
    expenseRow(QStringLiteral("before"), -100, at(1), QStringLiteral("2026-02-07"));

    ProviderContainer container(
        {databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock)});
    // The listener writes to these by reference. They are declared before the subscription and so
    // are destroyed after it.
    std::vector<ExpenseEntry> seen;
    bool heard = false;
    auto subscription = container.listen(expenseEntriesProvider,
                                         [&](const AsyncValue<std::vector<ExpenseEntry>>& value) {
                                             // A state without a value, such as loading, is passed
                                             // over, so heard turns true at the first real list.
                                             if (const auto* list = value.valueOrNull()) {
                                                 seen = *list;
                                                 heard = true;
                                             }
                                         },
                                         {.fireImmediately = true});
    ASSERT_TRUE(waitUntil([&] { return heard; }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, QStringLiteral("first"));

    record(900);
    // Nothing asks for the list again: the subscription has to deliver the new row by itself.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[0].amountIqd, 900);
}

}  // namespace
}  // namespace velora::testing
