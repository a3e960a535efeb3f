// The expenses page's view: the figures, the chips, the rows and what may be
// done with them, from entries and categories as the providers hand them
// over; then the holder's chips and its writes over a till.

#include "features/expenses/application/expenses_view.h"

#include "domain/common/iqd.h"
#include "domain/expenses/expense_failure.h"
#include "expenses_fixture.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Amounts are given positive for spends and reversing entries alike. What makes an entry reversed
// or reversing is set afterwards by the test, through reversedBy and reversesDocId.
ExpenseEntry expensesTestEntry(const char* id, std::int64_t amount, const char* date,
                               std::optional<QString> categoryId = std::nullopt,
                               std::optional<QString> memo = std::nullopt) {
    ExpenseEntry e;
    e.id = QString::fromLatin1(id);
    e.amountIqd = amount;
    e.businessDate = QString::fromLatin1(date);
    e.occurredAt = QDateTime(QDate::fromString(e.businessDate, Qt::ISODate), QTime(10, 0));
    e.expenseCategoryId = categoryId;
    e.memo = memo;
    // The search also reads the creator, so a test that searches by person must replace this name
    // on one of its entries.
    e.createdByName = QStringLiteral("سارة الكاتب");
    return e;
}

ExpenseCategory expensesTestCategory(const char* id, const QString& name, bool active = true) {
    ExpenseCategory c;
    c.id = QString::fromLatin1(id);
    c.name = name;
    c.isActive = active;
    return c;
}

// Starts with the gate open, the right granted and today set to 2026-03-10, so a test changes only
// the condition it is about.
ExpensesSources expensesTestSources(std::vector<ExpenseEntry> entries,
                                    std::vector<ExpenseCategory> categories = {}) {
    ExpensesSources s;
    s.entries = std::move(entries);
    s.categories = std::move(categories);
    s.businessDate = QStringLiteral("2026-03-10");
    s.posting = true;
    s.mayMoveCash = true;
    return s;
}

// Writes each chip as label, colon, count and a star if selected, such as "الكل:1*". One list
// comparison then checks order, counts and selection together.
QStringList expensesTestChips(const ExpensesView& v) {
    QStringList out;
    for (const ExpenseChipView& c : v.chips)
        out << c.label + QLatin1Char(':') + QString::number(c.count) +
                   (c.selected ? QStringLiteral("*") : QString());
    return out;
}

// The values come in a fixed order that the tests rely on: today's total, today's number of
// expenses, the total of the whole window, and the number of active categories.
QStringList expensesTestStats(const ExpensesView& v) {
    QStringList out;
    for (const ExpenseStatView& s : v.stats)
        out << s.value;
    return out;
}

class ExpensesViewTest : public ::testing::Test {
protected:
    // The grouping flag is static and other tests switch it, so it is set before each test here;
    // the expected figures, such as "4,000", depend on it.
    void SetUp() override { Iqd::groupThousands = true; }
};

// Without an open gate, or without the right, nothing is offered, while the
// list, the figures and the chips stay.
TEST_F(ExpensesViewTest, RecordingAndReversingNeedTheGateAndTheRight) {
    // Offered is true only where both conditions hold; the other two cases take away one condition
    // each.
    const struct {
        bool posting;
        bool right;
        bool offered;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.posting << c.right);
        ExpensesSources s = expensesTestSources({expensesTestEntry("e1", 4000, "2026-03-10")});
        s.posting = c.posting;
        s.mayMoveCash = c.right;
        // The empty input means no search text and no chosen category, which is why "الكل" carries
        // the star below.
        const ExpensesView v = expenses_view::of(s, {});
        EXPECT_EQ(v.recordEnabled, c.offered);
        // Fatal, because the next line indexes the first row.
        ASSERT_EQ(v.rows.size(), 1);
        EXPECT_EQ(v.rows[0].reversible, c.offered);
        EXPECT_EQ(v.stats[0].value, QStringLiteral("4,000"));
        EXPECT_EQ(expensesTestChips(v), QStringList{QStringLiteral("الكل:1*")} +
                                            QStringList{QStringLiteral("بلا فئة:1")});
    }
}

// A reversed expense and the row that reverses it stay listed, faded, and
// count nowhere: not in the totals, not on the chips.
TEST_F(ExpensesViewTest, ReversedPairsAreListedButCountNowhere) {
    ExpenseEntry reversed =
        expensesTestEntry("e1", 5000, "2026-03-09", QStringLiteral("c1"), QStringLiteral("منظفات"));
    // The pair is marked at both ends: reversedBy on the original and reversesDocId on the row
    // that undoes it. The view is given entries directly here, so no ledger fills these in.
    reversed.reversedBy = 1;
    ExpenseEntry reversing = expensesTestEntry("e2", 5000, "2026-03-10", QStringLiteral("c1"),
                                               QStringLiteral("سُجّل مرتين"));
    reversing.reversesDocId = QStringLiteral("e1");
    ExpenseEntry live = expensesTestEntry("e3", 2500, "2026-03-10");
    const ExpensesView v = expenses_view::of(
        expensesTestSources({reversing, reversed, live},
                            {expensesTestCategory("c1", QStringLiteral("نظافة"))}),
        {});

    // Only the live 2,500 counts, both for today and for the window; the two 5,000 entries are
    // left out altogether, not set against each other. The last figure is 1 because the category
    // itself is still active.
    EXPECT_EQ(expensesTestStats(v), (QStringList{QStringLiteral("2,500"), QStringLiteral("1"),
                                                 QStringLiteral("2,500"), QStringLiteral("1")}));
    // Spending today turns the figure to the warning tone; a day without any keeps the plain one.
    EXPECT_EQ(v.stats[0].tone, Tone::warn);
    // The category's only entries are the pair: no chip for it.
    EXPECT_EQ(expensesTestChips(v),
              (QStringList{QStringLiteral("الكل:1*"), QStringLiteral("بلا فئة:1")}));

    ASSERT_EQ(v.rows.size(), 3);
    // Rows keep the order in which the entries were handed over: reversing, reversed, live.
    const ExpenseRowView& back = v.rows[0];
    EXPECT_TRUE(back.reversing);
    EXPECT_FALSE(back.reversed);
    EXPECT_FALSE(back.live);
    EXPECT_FALSE(back.reversible);
    EXPECT_EQ(back.pill, QStringLiteral("قيد عكسي"));
    // The plus sign sits inside the isolate marks together with the digits, so right-to-left text
    // around it cannot move it to the other side.
    EXPECT_EQ(back.amount, QStringLiteral("\u2066+5,000\u2069"));
    EXPECT_EQ(back.amountTone, Tone::ok);
    const ExpenseRowView& gone = v.rows[1];
    EXPECT_TRUE(gone.reversed);
    EXPECT_FALSE(gone.live);
    EXPECT_FALSE(gone.reversible);
    EXPECT_EQ(gone.pill, QStringLiteral("مُلغى"));
    EXPECT_EQ(gone.amount, QStringLiteral("\u20665,000\u2069"));
    // A reversed spend keeps the tone of a spend; only the reversing row takes the ok tone.
    EXPECT_EQ(gone.amountTone, Tone::warn);
    EXPECT_TRUE(v.rows[2].live);
    EXPECT_TRUE(v.rows[2].reversible);
    EXPECT_TRUE(v.rows[2].pill.isEmpty());
}

// Today is the business date, whichever shift booked it; the window is all.
TEST_F(ExpensesViewTest, TodayIsTheBusinessDateAndTheWindowIsEverything) {
    // Half past midnight instead of the usual 10:00, with the same business date: it must count as
    // today all the same.
    ExpenseEntry earlierShift = expensesTestEntry("e1", 1000, "2026-03-10");
    earlierShift.occurredAt = QDateTime(QDate(2026, 3, 10), QTime(0, 30));
    const ExpensesView v = expenses_view::of(
        expensesTestSources({expensesTestEntry("e2", 250, "2026-03-10"), earlierShift,
                             expensesTestEntry("e3", 40000, "2026-03-09")}),
        {});
    // Today is 250 + 1,000 = 1,250 from 2 entries; the window adds yesterday's 40,000 to make
    // 41,250. No categories were passed, hence 0.
    EXPECT_EQ(expensesTestStats(v), (QStringList{QStringLiteral("1,250"), QStringLiteral("2"),
                                                 QStringLiteral("41,250"), QStringLiteral("0")}));

    // With only yesterday's entry, today's total is "0", not an empty text.
    const ExpensesView quiet =
        expenses_view::of(expensesTestSources({expensesTestEntry("e3", 40000, "2026-03-09")}), {});
    EXPECT_EQ(quiet.stats[0].value, QStringLiteral("0"));
    EXPECT_EQ(quiet.stats[0].tone, Tone::plain);
}

// The search runs over memo, category and creator, trimmed and in any case;
// the chosen category narrows it further.
TEST_F(ExpensesViewTest, SearchAndCategoryNarrowTheRows) {
    // This entry has no memo, so a search for "توصيل" can find it only through its category name.
    ExpenseEntry omar = expensesTestEntry("e1", 1000, "2026-03-10", QStringLiteral("c1"));
    omar.createdByName = QStringLiteral("Omar Haddad");
    omar.categoryName = QStringLiteral("توصيل");
    ExpenseEntry sara = expensesTestEntry("e2", 2000, "2026-03-10", QStringLiteral("c2"),
                                          QStringLiteral("أجرة المولدة"));
    // The category lacks the article, so searching "المولدة" matches this entry through its memo
    // and not through this name.
    sara.categoryName = QStringLiteral("مولدة");
    // No category list is passed: the search must work from the names carried by the entries
    // themselves.
    const ExpensesSources s = expensesTestSources({omar, sara});
    // Only spaces trim down to no search and keep both rows. In the last case "omar" leaves e1 and
    // the category c2 leaves e2, so together they leave nothing.
    const struct {
        const char* search;
        std::optional<QString> category;
        QStringList ids;
    } cases[] = {
        {"  OMAR ", std::nullopt, {QStringLiteral("e1")}},
        {"haddad", std::nullopt, {QStringLiteral("e1")}},
        {"المولدة", std::nullopt, {QStringLiteral("e2")}},
        {"توصيل", std::nullopt, {QStringLiteral("e1")}},
        {"   ", std::nullopt, {QStringLiteral("e1"), QStringLiteral("e2")}},
        {"", QStringLiteral("c2"), {QStringLiteral("e2")}},
        {"omar", QStringLiteral("c2"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        ExpensesInput input;
        input.search = QString::fromUtf8(c.search);
        input.categoryId = c.category;
        const ExpensesView v = expenses_view::of(s, input);
        QStringList ids;
        for (const ExpenseRowView& r : v.rows)
            ids << r.id;
        EXPECT_EQ(ids, c.ids);
        // Nothing matching a filter and nothing recorded at all have different titles; the second
        // is checked after the loop.
        if (c.ids.isEmpty()) {
            ASSERT_TRUE(v.empty);
            EXPECT_EQ(v.empty->title, QStringLiteral("لا مصاريف مطابقة"));
        }
    }
    const ExpensesView none = expenses_view::of(expensesTestSources({}), {});
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->title, QStringLiteral("لا مصاريف بعد"));
}

// Chips follow the live entries in the categories' order, switched-off
// categories included; the figure counts only the active categories.
TEST_F(ExpensesViewTest, ChipsFollowEntriesWhileTheFigureCountsActiveCategories) {
    ExpensesInput input;
    input.categoryId = QStringLiteral("c2");
    // Entries arrive as c2, c1, c2 but the chips read c1, c2, following the category list. c3 has
    // no entries and so no chip, and with every entry in a category there is no "بلا فئة" chip
    // either.
    const ExpensesView v = expenses_view::of(
        expensesTestSources({expensesTestEntry("e1", 1000, "2026-03-10", QStringLiteral("c2")),
                             expensesTestEntry("e2", 1000, "2026-03-10", QStringLiteral("c1")),
                             expensesTestEntry("e3", 1000, "2026-03-10", QStringLiteral("c2"))},
                            {expensesTestCategory("c3", QStringLiteral("إيجار")),
                             expensesTestCategory("c1", QStringLiteral("توصيل"), false),
                             expensesTestCategory("c2", QStringLiteral("نظافة"), false)}),
        input);
    EXPECT_EQ(expensesTestChips(v),
              (QStringList{QStringLiteral("الكل:3"), QStringLiteral("توصيل:1"),
                           QStringLiteral("نظافة:2*")}));
    // c3 is the only active category, although it is the one without a chip.
    EXPECT_EQ(v.stats[3].value, QStringLiteral("1"));
    EXPECT_EQ(v.stats[3].tone, Tone::accent);
}

TEST_F(ExpensesViewTest, StampsReadOnTheTwelveHourDial) {
    // Midnight and noon both read as 12 and differ only in the half-day letter. Hours are not
    // padded but minutes are, so 9:07 keeps its zero.
    const struct {
        QTime time;
        const char* stamp;
    } cases[] = {
        {QTime(0, 5), "2026-03-10 · 12:05 ص"},
        {QTime(12, 30), "2026-03-10 · 12:30 م"},
        {QTime(9, 7), "2026-03-10 · 9:07 ص"},
        {QTime(23, 59), "2026-03-10 · 11:59 م"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(expenses_view::stamp(QDateTime(QDate(2026, 3, 10), c.time)),
                  QString::fromUtf8(c.stamp));
    }
}

// These tests write through sql or the holder and then wait, because the holder's state follows
// the database only after the providers have read again.
class ExpensesHolderTest : public testing::ExpensesFixture {};

// "الكل" and "بلا فئة" clear the choice, a category's chip toggles it, and a
// chosen category whose chip has gone stays chosen.
TEST_F(ExpensesHolderTest, ChipsChooseAndClearTheCategory) {
    seedTill();
    sql({category("c1", "نظافة"),
         ledger("e1", -1000, "2026-03-10", "2026-03-10T06:00:00.000Z", std::string("c1")),
         ledger("e2", -2000, "2026-03-10", "2026-03-10T06:10:00.000Z")});
    ExpensesViewHolder holder(*m_container);
    // Three chips are "الكل" at 0, the category at 1 and "بلا فئة" at 2; the taps below use these
    // positions.
    settleUntil([&] { return holder.state().chips.size() == 3; });
    // Reads the state afresh on each call. An empty list means that no chip is selected, not even
    // "الكل".
    auto chosen = [&] {
        QStringList out;
        for (const ExpenseChipView& c : holder.state().chips) {
            if (c.selected)
                out << c.label;
        }
        return out;
    };
    holder.tapChip(1);
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("نظافة")});
    EXPECT_EQ(holder.state().rows.size(), 1);
    holder.tapChip(1);
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("الكل")});
    // The category is chosen first so that the tap on "بلا فئة" has a choice to clear. Both rows
    // coming back shows that this chip does not filter to entries without a category.
    holder.tapChip(1);
    holder.tapChip(2);  // "بلا فئة"
    EXPECT_EQ(chosen(), QStringList{QStringLiteral("الكل")});
    EXPECT_EQ(holder.state().rows.size(), 2);

    // The category's last live entry is reversed: its chip goes, the choice
    // stays until "الكل".
    holder.tapChip(1);
    // Reverses e1 within the same category, so c1 has two listed rows but no live one.
    sql({ledger("e3", 1000, "2026-03-10", "2026-03-10T07:00:00.000Z", std::string("c1"), {},
                std::string("e1"))});
    settleUntil([&] { return holder.state().chips.size() == 2; });
    // No chip is starred: the chosen category has none and "الكل" was not tapped. The two rows are
    // e1 and its reversal e3, still filtered by c1.
    EXPECT_EQ(chosen(), QStringList{});
    EXPECT_EQ(holder.state().rows.size(), 2);
    holder.tapChip(0);
    EXPECT_EQ(holder.state().rows.size(), 3);
}

// The holder writes with the context it is given; a refusal reaches the
// error strip word for word and the next success clears it.
TEST_F(ExpensesHolderTest, RefusalsReachTheErrorStripUnchanged) {
    seedTill();
    ExpensesViewHolder holder(*m_container);
    // Kept for the whole test, so that the last write can use it after its shift has closed.
    const auto context = holder.postingContext();
    ASSERT_TRUE(context);
    testing::await(
        holder.record(*context, ExpenseDraft{7500, std::nullopt, QStringLiteral(" مولدة ")}));
    settleUntil([&] { return holder.state().rows.size() == 1; });
    ASSERT_EQ(holder.state().rows.size(), 1);
    // The memo was given with a space on each side and is listed without them.
    EXPECT_EQ(holder.state().rows[0].title, QStringLiteral("مولدة"));
    EXPECT_EQ(holder.state().rows[0].creator, QStringLiteral("سارة الكاتب"));
    EXPECT_FALSE(holder.state().error);
    // Copied now, because the reversal adds a row and index 0 may then be a different entry.
    const QString id = holder.state().rows[0].id;

    testing::await(holder.reverse(*context, id, QStringLiteral("خطأ")));
    settleUntil([&] { return holder.state().rows.size() == 2; });
    // The same expense a second time: it is already reversed, so this is refused and adds no row.
    testing::await(holder.reverse(*context, id, QStringLiteral("مرة ثانية")));
    EXPECT_EQ(holder.state().error, QStringLiteral("هذا المصروف مُلغى مسبقاً"));
    holder.clearError();
    EXPECT_FALSE(holder.state().error);

    // A context taken before the shift closed writes nothing.
    sql({"UPDATE shifts SET status = 'closed'"});
    // Waits until the holder has seen the closed shift; before that, asking it for a new context
    // could still give one.
    settleUntil([&] { return !holder.state().recordEnabled; });
    EXPECT_FALSE(holder.postingContext());
    // The amount alone would be acceptable, so the refusal comes from the closed shift behind the
    // old context.
    testing::await(holder.record(*context, ExpenseDraft{1000, std::nullopt, QString()}));
    ASSERT_TRUE(holder.state().error);
    EXPECT_EQ(*holder.state().error, ExpenseFailure::noOpenShift().message());
    // Still the expense and its one reversal: neither refused write left a row.
    EXPECT_EQ(holder.state().rows.size(), 2);
}

}  // namespace
}  // namespace velora
