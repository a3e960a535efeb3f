// The expenses page and its dialogs on screen: an expense recorded and one
// reversed with the keyboard alone, and the pictures at each width.

#include "features/expenses/presentation/expenses_page.h"
#include "features/expenses/presentation/expense_dialogs.h"

#include "expenses_fixture.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

namespace velora {
namespace {

// Fixture for the page on screen. openPage mounts the page, shown finds a visible widget by object
// name, and key and tabTo drive whichever widget holds the focus. Rows are seeded through sql
// before the page opens, and each test waits until the providers have read them.
class ExpensesPageTest : public testing::ExpensesFixture {
protected:
    void TearDown() override {
        // The percentage is set through a static call, so it outlives the window. Putting it back
        // to 100 keeps the 125 percent picture from scaling the test that runs next.
        DisplayScale::setPercent(100);
        ExpensesFixture::TearDown();
    }

    ExpensesPage* openPage(int width, int height = 900, int percent = 100) {
        auto* w = window(width, height);
        // Nested from the outside in: scaler, layout scope, page. The final settle lets callers
        // look widgets up as soon as this returns.
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        auto* page = new ExpensesPage(*m_container);
        scope->setChild(page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        settle();
        return page;
    }
    // The shown part named `name` (the header builds its buttons per form).
    template <class W = QWidget>
    W* shown(const char* name) const {
        // Several widgets may share a name, so hidden ones are passed over and the first visible
        // one wins. Null means none is visible, which the tests also use to check that a dialog
        // has closed.
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    bool focusIn(const char* name) const {
        // Climbs from the focused widget through its parents, so the name of a field or chip group
        // matches when the focus sits on something inside it. With no focus at all the loop never
        // runs and the answer is false.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w->objectName() == QString::fromLatin1(name))
                return true;
        }
        return false;
    }
    void key(Qt::Key k) {
        QWidget* f = QApplication::focusWidget();
        // With nothing focused the key goes to the window, so the press still has a target.
        QTest::keyClick(f ? f : m_window.get(), k);
        settle();
    }
    void tabTo(const char* name) {
        // Presses nothing if the focus is already there. The limit of 40 turns a name that Tab
        // cannot reach into a failure instead of an endless loop.
        for (int i = 0; i < 40 && !focusIn(name); ++i)
            key(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(name)) << name;
    }
    int rows() {
        auto* table = shown<PageTable>("expensesTable");
        // No visible table counts as 0 rows, so this can be polled while the page goes from its
        // empty state to a list.
        return table ? table->view()->model()->rowCount() : 0;
    }
    // A cell's text without its direction marks.
    QString cell(int row, int column) {
        // Needs a visible table, so callers assert rows() first.
        QString text = shown<PageTable>("expensesTable")
                           ->view()
                           ->model()
                           ->index(row, column)
                           .data()
                           .toString();
        text.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
        return text;
    }
    QString ledgerRow(const std::string& sql) {
        const auto v = value(sql);
        return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("<none>");
    }

    void seedList() {
        // Spends are negative and a reversal positive: e3 books 5000 against e2's -5000. e4 has a
        // switched-off category and no memo, and e5 has neither category nor memo.
        sql({category("c1", "توصيل"), category("c2", "نظافة"), category("c3", "قديمة", false),
             ledger("e1", -15000, "2026-03-10", "2026-03-10T05:30:00.000Z", std::string("c1"),
                    std::string("أجرة توصيل طلبية الصباح")),
             ledger("e2", -5000, "2026-03-09", "2026-03-09T21:05:00.000Z", std::string("c2"),
                    std::string("منظفات"), {}, "u2"),
             ledger("e3", 5000, "2026-03-10", "2026-03-10T06:00:00.000Z", std::string("c2"),
                    std::string("سُجّل مرتين"), std::string("e2")),
             ledger("e4", -250000, "2026-03-08", "2026-03-08T12:30:00.000Z", std::string("c3"), {},
                    {}, "u2"),
             ledger("e5", -3000, "2026-03-10", "2026-03-10T07:15:00.000Z")});
        // The page must open on the complete seed, or the checks for 5 rows would race the reads.
        settleUntil([&] { return entriesRead() == 5 && categoriesRead() == 3; });
    }
};

// Open the dialog from the header, type the amount, move to the second
// category and choose it, write a memo and confirm: the row is listed and the
// drawer's ledger holds it in the open shift.
TEST_F(ExpensesPageTest, RecordsAnExpenseWithTheKeyboardAlone) {
    seedTill();
    sql({category("c1", "توصيل"), category("c2", "مولدة")});
    settleUntil([&] { return categoriesRead() == 2; });
    openPage(1366, 768);
    ASSERT_TRUE(shown("expensesEmpty"));

    auto* record = shown<HoverButton>("expensesRecord");
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->isActive());
    // Focus is placed by hand only here; from this point the test moves with keys alone.
    record->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(shown("expenseDialog"));
    ASSERT_TRUE(focusIn("expenseAmount"));
    // Typed in Arabic-Indic digits: the field has to show them as Latin digits with grouping,
    // 12,500.
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("١٢٥٠٠"));
    settle();
    EXPECT_EQ(shown<ModalTextField>("expenseAmount")->text(), QStringLiteral("12,500"));

    key(Qt::Key_Tab);  // the first chip, chosen on opening
    key(Qt::Key_Tab);  // the second
    // This proves only that the focus is somewhere in the chip group. That it was the second chip
    // shows in the c2 of the stored row.
    ASSERT_TRUE(focusIn("expenseCategoryChips"));
    key(Qt::Key_Space);
    key(Qt::Key_Tab);
    ASSERT_TRUE(focusIn("expenseMemo"));
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("وقود المولدة"));
    tabTo("expenseConfirm");
    snapshot(QStringLiteral("expense-dialog-filled-1366.png"));
    key(Qt::Key_Return);

    settleUntil([&] { return rows() == 1; });
    ASSERT_EQ(rows(), 1);
    EXPECT_FALSE(shown("expenseDialog"));
    // Column 1 is the memo, 2 the amount and 3 the category.
    EXPECT_EQ(cell(0, 1), QStringLiteral("وقود المولدة"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("12,500"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("مولدة"));
    // The ledger keeps the sign that the page leaves out: 12,500 on screen is -12500 here.
    EXPECT_EQ(ledgerRow("SELECT amount_iqd || '|' || shift_id || '|' || terminal_id || '|' || "
                        "expense_category_id || '|' || memo || '|' || business_date FROM "
                        "cash_ledger"),
              QStringLiteral("-12500|s1|t1|c2|وقود المولدة|2026-03-10"));
}

// Arrows to the row, Space on its reverse button, a reason, Enter: the
// reversing row lands in today's shift and both rows stay listed.
TEST_F(ExpensesPageTest, ReversesAnExpenseByKeys) {
    seedTill();
    // Dated the day before the till's 2026-03-10, so the reversing row's date can be told from the
    // original's.
    sql({ledger("e9", -8000, "2026-03-09", "2026-03-09T08:00:00.000Z", {},
                std::string("صيانة المكيف"))});
    settleUntil([&] { return entriesRead() == 1; });
    openPage(1366, 768);
    ASSERT_EQ(rows(), 1);

    tabTo("expensesTable");
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    ASSERT_TRUE(shown("reverseExpenseDialog"));
    ASSERT_TRUE(shown("reverseExpenseDateNote"));
    tabTo("reverseExpenseReason");
    // Two spaces and two letters: four characters, yet not enough of a reason to enable the
    // confirm button. The next text completes the first word.
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("  خط"));
    settle();
    EXPECT_FALSE(shown<PosModalButton>("reverseExpenseConfirm")->isEnabledButton());
    testing::typeInto(QApplication::focusWidget(), QStringLiteral("أ في المبلغ"));
    settle();
    snapshot(QStringLiteral("reverse-dialog-1366.png"));
    // The amount's figure is its own left-to-right run and its "د.ع" follows
    // it in the row's right-to-left order, not inside the run.
    auto* amount = shown<ModalKeyValue>("reverseExpenseAmount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->valueText()->text(), QStringLiteral("\u20668,000\u2069 د.ع"));
    EXPECT_FALSE(amount->valueText()->isLtr());
    tabTo("reverseExpenseConfirm");
    key(Qt::Key_Return);

    settleUntil([&] { return rows() == 2; });
    ASSERT_EQ(rows(), 2);
    // The reversing row is listed above the expense it reverses.
    EXPECT_EQ(cell(0, 2), QStringLiteral("+8,000"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("8,000")) << "a spend has no sign";
    // The amount is the opposite of the original, -8000 giving 8000, and the two spaces typed
    // before the reason are gone from the memo.
    EXPECT_EQ(ledgerRow("SELECT amount_iqd || '|' || shift_id || '|' || business_date || '|' || "
                        "memo FROM cash_ledger WHERE reverses_doc_id = 'e9'"),
              QStringLiteral("8000|s1|2026-03-10|خطأ في المبلغ"));
}

// No shift open: the list, the figures and the categories dialog work, and
// nothing may be recorded or reversed.
TEST_F(ExpensesPageTest, WithoutAnOpenShiftThePageOnlyShows) {
    seedTill(false);
    seedList();
    openPage(1366, 900);
    ASSERT_EQ(rows(), 5);
    EXPECT_FALSE(shown<HoverButton>("expensesRecord")->isActive());
    ASSERT_TRUE(shown<HoverButton>("expensesCategories")->isActive());
    snapshot(QStringLiteral("expenses-closed-1366.png"));
    shown<HoverButton>("expensesCategories")->activate();
    settle();
    ASSERT_TRUE(shown("expenseCategoriesDialog"));
    // Nothing has been typed yet, so Add is off, while switching a listed category on or off needs
    // no open shift.
    EXPECT_FALSE(shown<PosModalButton>("expenseCategoryAdd")->isEnabledButton());
    EXPECT_TRUE(shown<HoverButton>("expenseCategoryToggle")->isActive());
}

// The page and the three dialogs at each size, and the sheets at 640.
TEST_F(ExpensesPageTest, Pictures) {
    seedTill();
    seedList();
    // The tag becomes part of each file name, so it must differ per row. The 125 row reuses the
    // first window size at a larger scale.
    const struct {
        int width;
        int height;
        int percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 800, 100, "1280"},
                 {900, 1100, 100, "900"},
                 {1366, 768, 125, "1366-125"},
                 {640, 1300, 100, "640"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.tag);
        ExpensesPage* page = openPage(size.width, size.height, size.percent);
        ASSERT_EQ(rows(), 5);
        const QString tag = QString::fromLatin1(size.tag);
        snapshot(QStringLiteral("expenses-%1.png").arg(tag));

        // The dialogs are opened by direct calls, so the pictures do not depend on where each
        // width puts the buttons. Escape closes one before the next opens.
        showExpenseDialog(page, *m_container, page->holder().categories(), {});
        settle();
        snapshot(QStringLiteral("expense-dialog-%1.png").arg(tag));
        key(Qt::Key_Escape);

        showExpenseCategoriesDialog(page, *m_container);
        settle();
        snapshot(QStringLiteral("expense-categories-%1.png").arg(tag));
        key(Qt::Key_Escape);

        // The entry is dereferenced unchecked; the earlier check for 5 rows is what makes sure
        // that e4 is loaded.
        showReverseExpenseDialog(page, QStringLiteral("2026-03-10"),
                                 *page->holder().entry(QStringLiteral("e4")), {});
        settle();
        snapshot(QStringLiteral("reverse-dialog-%1.png").arg(tag));
        key(Qt::Key_Escape);
        EXPECT_FALSE(shown("reverseExpenseDialog"));
    }
}

}  // namespace
}  // namespace velora
