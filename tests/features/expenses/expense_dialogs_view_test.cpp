// The three expense dialogs' views: the new expense's amount, chips and
// draft; the reverse dialog's notes and reason; the categories dialog's add
// and toggle over a till, with and without an open shift.

#include "features/expenses/application/expense_categories_view.h"
#include "features/expenses/application/expense_dialog_view.h"
#include "features/expenses/application/reverse_expense_view.h"

#include "domain/common/bidi_text.h"
#include "expenses_fixture.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// The id is plain ASCII, but the names are Arabic and must be decoded as UTF-8; read as Latin-1,
// each byte would become a character of its own.
ExpenseCategory dialogTestCategory(const char* id, const char* name, bool active = true) {
    ExpenseCategory c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromUtf8(name);
    c.isActive = active;
    return c;
}

// A date as the notes write it: kept left to right inside the sentence.
QString dialogTestDate(const char* date) {
    return isolate(QString::fromLatin1(date), {.leftToRight = true, .unbroken = true});
}

TEST(ExpenseDialogViewTest, AmountsReadAsTypedInEitherDigits) {
    // Amount and error are separate columns because a blank field has no amount and yet is no
    // error. The upper limit is inclusive: 10,000,000 is taken and 10000001 is refused. Zero,
    // negative numbers and trailing letters are refused too, while both the Arabic and the Latin
    // thousands separators are accepted.
    const struct {
        const char* typed;
        std::optional<std::int64_t> amount;
        bool error;
    } cases[] = {
        {"", std::nullopt, false},
        {"   ", std::nullopt, false},
        {"1250", 1250, false},
        {"١٬٢٥٠", 1250, false},
        {"1,250", 1250, false},
        {"10,000,000", 10'000'000, false},
        {"12,000,000", std::nullopt, true},
        {"10000001", std::nullopt, true},
        {"0", std::nullopt, true},
        {"-5", std::nullopt, true},
        {"12a", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ExpenseDialogInput input;
        input.amountText = QString::fromUtf8(c.typed);
        EXPECT_EQ(expense_dialog_view::amountOf(input.amountText), c.amount);
        // The category list is empty on purpose: confirming depends on the amount alone, so a till
        // without categories can still record an expense.
        const ExpenseDialogView v =
            expense_dialog_view::of({}, QStringLiteral("2026-03-10"), input);
        EXPECT_EQ(v.amountError, c.error);
        EXPECT_EQ(v.confirmEnabled, c.amount.has_value());
    }
}

TEST(ReverseExpenseViewTest, TheDateNoteAndTheReason) {
    ExpenseEntry entry;
    entry.id = QStringLiteral("e1");
    // Positive here, although the ledger rows seeded by the fixture store an expense as a negative
    // amount.
    entry.amountIqd = 5000;
    entry.businessDate = QStringLiteral("2026-03-10");
    // A memo of blanks counts as none, so the subtitle below is the category name alone.
    entry.memo = QStringLiteral("  ");
    entry.categoryName = QStringLiteral("نظافة");

    // The entry is from the current business day, so no date note is due. The reason has two
    // letters once trimmed, though six characters as typed, and confirming stays off: the blanks
    // are not counted.
    const ReverseExpenseView today =
        reverse_expense_view::of(entry, QStringLiteral("2026-03-10"), QStringLiteral("  خط  "));
    EXPECT_EQ(today.subtitle, QStringLiteral("نظافة"));
    EXPECT_EQ(today.amount, QStringLiteral("\u20665,000\u2069 د.ع"));
    EXPECT_EQ(today.entryDate, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(today.dateNote);
    EXPECT_FALSE(today.confirmEnabled);

    // Two days before the current business day, which brings in the note naming both dates. The
    // reason now has three letters after trimming, one more than above, and that is enough to
    // confirm.
    entry.businessDate = QStringLiteral("2026-03-08");
    const ReverseExpenseView earlier =
        reverse_expense_view::of(entry, QStringLiteral("2026-03-10"), QStringLiteral(" خطأ "));
    // Asserted rather than expected, because the next check dereferences the note.
    ASSERT_TRUE(earlier.dateNote);
    EXPECT_EQ(*earlier.dateNote,
              QStringLiteral("القيد الأصلي من يوم ") + dialogTestDate("2026-03-08") +
                  QStringLiteral(". القيد العكسي يدخل درج اليوم الحالي (") +
                  dialogTestDate("2026-03-10") +
                  QStringLiteral(")، لأن ذلك هو اليوم الذي يعود فيه المبلغ فعلاً إلى الصندوق."));
    EXPECT_TRUE(earlier.confirmEnabled);
    EXPECT_EQ(reverse_expense_view::reasonOf(QStringLiteral(" خطأ ")), QStringLiteral("خطأ"));
}

class ExpenseDialogsHolderTest : public testing::ExpensesFixture {};

// Only active categories are offered, the first chosen; tapping the chosen
// chip leaves the expense without a category.
TEST_F(ExpenseDialogsHolderTest, NewExpenseChipsAndDraft) {
    seedTill();
    {
        // The holder lives in its own block, so it is gone before the second one is built on the
        // same container.
        ExpenseDialogViewHolder holder(
            *m_container, {dialogTestCategory("c0", "قديمة", false),
                           dialogTestCategory("c1", "توصيل"), dialogTestCategory("c2", "نظافة")});
        // The reference is used only until the first change. After that the test calls state()
        // again, so it does not rely on an old reference showing new values.
        const ExpenseDialogView& v = holder.state();
        // c0 is switched off and drops out, which makes c1 the first chip and the one chosen. The
        // size is asserted because chips[0] is read next.
        ASSERT_EQ(v.chips.size(), 2);
        EXPECT_EQ(v.chips[0].label, QStringLiteral("توصيل"));
        EXPECT_EQ(v.selectedId, QStringLiteral("c1"));
        EXPECT_FALSE(v.noCategories);
        EXPECT_EQ(v.dateNote, QStringLiteral("يُقيَّد على يوم ") + dialogTestDate("2026-03-10") +
                                  QStringLiteral(" — الجلسة المفتوحة حالياً — ويُخصم من النقد "
                                                 "المتوقع عند الإغلاق."));
        // A category is already chosen, but without an amount there is no draft.
        EXPECT_FALSE(holder.draft());
        holder.setAmountText(QStringLiteral("٢٬٠٠٠"));
        holder.setMemo(QStringLiteral("طلبية"));
        EXPECT_EQ(holder.draft(),
                  (ExpenseDraft{2000, QStringLiteral("c1"), QStringLiteral("طلبية")}));
        holder.tapChip(QStringLiteral("c1"));
        // Only the category goes: the draft still exists, with its category empty.
        EXPECT_FALSE(holder.state().selectedId);
        EXPECT_EQ(holder.draft()->categoryId, std::nullopt);
        holder.tapChip(QStringLiteral("c2"));
        EXPECT_EQ(holder.draft()->categoryId, QStringLiteral("c2"));
    }
    // Having only switched-off categories counts as having none, and an expense can still be
    // drafted. QString() also equals an empty text, so the memo check does not tell null from
    // empty.
    ExpenseDialogViewHolder switchedOff(*m_container, {dialogTestCategory("c0", "قديمة", false)});
    EXPECT_TRUE(switchedOff.state().chips.isEmpty());
    EXPECT_TRUE(switchedOff.state().noCategories);
    switchedOff.setAmountText(QStringLiteral("500"));
    EXPECT_EQ(switchedOff.draft(), (ExpenseDraft{500, std::nullopt, QString()}));
}

// Adding needs an open gate and a name; switching does not. A refusal is
// held and the next success clears it.
TEST_F(ExpenseDialogsHolderTest, CategoriesAddWithTheGateAndToggleWithout) {
    seedTill(false);
    // Both ledger rows carry c1, which is where the count of "2" comes from.
    sql({testing::ExpensesFixture::category("c1", "نظافة"),
         ledger("e1", -1000, "2026-03-10", "2026-03-10T06:00:00.000Z", std::string("c1")),
         ledger("e2", -1000, "2026-03-10", "2026-03-10T06:05:00.000Z", std::string("c1"))});
    ExpenseCategoriesViewHolder holder(*m_container);
    settleUntil([&] { return holder.state().rows.size() == 1; });
    // Reading rows[0] on an empty list would be out of range, so the size is asserted before the
    // row is touched.
    ASSERT_EQ(holder.state().rows.size(), 1);
    EXPECT_EQ(holder.state().rows[0].count, QStringLiteral("2"));
    EXPECT_EQ(holder.state().rows[0].toggleTip, QStringLiteral("إيقاف الفئة"));
    holder.setName(QStringLiteral("توصيل"));
    EXPECT_FALSE(holder.state().addEnabled);
    // A name has been entered, so it is the closed gate that refuses the add.
    EXPECT_FALSE(testing::await(holder.add()));

    testing::await(holder.toggle(QStringLiteral("c1")));
    // The test waits for the row itself to change instead of assuming that it has done so once the
    // toggle returns.
    settleUntil([&] { return !holder.state().rows[0].active; });
    EXPECT_EQ(holder.state().rows[0].toggleTip, QStringLiteral("إعادة تفعيلها"));
    EXPECT_FALSE(holder.state().error);

    // The shift opens: a name already used is refused, a new one added.
    sql({testing::shift({.id = "s1",
                         .terminal_id = "t1",
                         .status = "open",
                         .opened_by = "u1",
                         .business_date = "2026-03-10"})});
    // No name is typed here: the one from the refused add is still held, so opening the shift is
    // enough to enable adding.
    settleUntil([&] { return holder.state().addEnabled; });
    // The padded name matches c1 after trimming. c1 was switched off above, so the name of an
    // inactive category still counts as used.
    holder.setName(QStringLiteral("  نظافة "));
    EXPECT_FALSE(testing::await(holder.add()));
    EXPECT_EQ(holder.state().error, QStringLiteral("هذه الفئة موجودة مسبقاً"));
    holder.setName(QStringLiteral("توصيل"));
    EXPECT_TRUE(testing::await(holder.add()));
    EXPECT_FALSE(holder.state().error);
    // The refused duplicate left no row behind: c1 and the new category make two.
    settleUntil([&] { return holder.state().rows.size() == 2; });
    EXPECT_EQ(holder.state().rows[0].name, QStringLiteral("توصيل"));
    EXPECT_FALSE(holder.state().addEnabled);  // the name was cleared
}

// Without moveCash nothing is offered: no add, no toggle.
TEST_F(ExpenseDialogsHolderTest, CategoriesWithoutTheRightOfferNothing) {
    // The shift is open and the list of rights is empty, so the missing right is the only thing
    // that can hold the add back.
    seedTill(true, {});
    sql({testing::ExpensesFixture::category("c1", "نظافة")});
    ExpenseCategoriesViewHolder holder(*m_container);
    settleUntil([&] { return holder.state().rows.size() == 1; });
    holder.setName(QStringLiteral("توصيل"));
    EXPECT_FALSE(holder.state().addEnabled);
    // An empty tip is how the row shows that it has no toggle to offer.
    EXPECT_TRUE(holder.state().rows[0].toggleTip.isEmpty());
}

}  // namespace
}  // namespace velora
