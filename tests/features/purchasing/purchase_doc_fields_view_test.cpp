// The head of a purchase without widgets: the supplier bar and its menu, the
// settlement block, and the boxes' typing into the form — the paper date that
// does not read or is emptied, the whole-number discount and the paid amount
// the form clamps.

#include "features/purchasing/application/purchase_doc_fields_view.h"
#include "core/utils/clock.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/purchase_form.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks the logic behind the purchase head against a form with a fixed clock and no widgets.
// Typed text goes through the purchase_doc_fields functions into the form, and the view built from
// the form then says what the boxes, the supplier bar and the notes should show. Most tests look
// at both ends: the value the form holds and the text or problem the view derives from it. Table
// cases run one after another on the same form, so each has to set what it depends on.
SupplierRow docFieldsSupplier(const char* id, const char* name, std::int64_t balance,
                              std::optional<QString> rating = std::nullopt) {
    SupplierRow row;
    row.id = QString::fromLatin1(id);
    row.name = QString::fromUtf8(name);
    row.balanceIqd = balance;
    row.rating = std::move(rating);
    row.phone = QStringLiteral("0770 123 4567");
    return row;
}

// Strip and pack both hold ten pieces, so a line comes to the same amount at either level: 10 ×
// 11,880 = 118,800 for the one line the tests use.
CatalogueItem docFieldsItem() {
    CatalogueItem item;
    item.id = QStringLiteral("P1");
    item.name = QStringLiteral("Amoxil");
    item.dosageForm = DosageForm::tablet;
    item.unitsPerStrip = 10;
    item.unitsPerPack = 10;
    return item;
}

class PurchaseDocFieldsTest : public ::testing::Test {
protected:
    // Declared before the form because members are built in this order and the form is constructed
    // from the clock.
    TestClock m_clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    PurchaseForm m_form{m_clock};

    // One line of 118,800 IQD.
    void oneLine() { m_form.addProduct(docFieldsItem(), UnitCost{11880, 1}); }
    const PurchaseFormState& form() const { return m_form.state(); }
    // Asks the form itself whether it lists this problem, on the same day the clock shows. It thus
    // checks what holds the posting and not just what the view displays.
    bool blocked(const char16_t* problem) const {
        return form().problems(QDate(2026, 5, 4)).contains(QString::fromUtf16(problem));
    }
};

TEST_F(PurchaseDocFieldsTest, TheSupplierBarFollowsTheListAndTheChoice) {
    const SupplierRow a = docFieldsSupplier("S1", "مذخر النور", 0, QStringLiteral("a"));
    const SupplierRow b = docFieldsSupplier("S2", "مذخر الرافدين", -25000);
    const QList<SupplierRow> list{a, b};

    // A list that has not arrived is passed as nullopt and reads like an empty one, with no menu
    // to open.
    auto v = purchase_doc_fields::of(form(), std::nullopt);  // still loading: empty
    EXPECT_EQ(v.supplierText, QStringLiteral("لا يوجد موردون"));
    EXPECT_FALSE(v.menuAvailable);
    EXPECT_TRUE(v.supplierMuted);
    EXPECT_TRUE(v.supplierMissing);

    v = purchase_doc_fields::of(form(), list);
    EXPECT_EQ(v.supplierText, QStringLiteral("اختر المورد"));
    EXPECT_TRUE(v.menuAvailable);
    EXPECT_FALSE(v.chip);  // the truck icon
    ASSERT_EQ(v.menu.size(), 2);
    // The chip shows the rating in capitals, and a dash for a supplier without one, while the pill
    // further down keeps the stored small letter.
    EXPECT_EQ(v.menu[0].chip, QStringLiteral("A"));
    EXPECT_EQ(v.menu[1].chip, QStringLiteral("—"));
    EXPECT_FALSE(v.menu[0].chosen || v.menu[1].chosen);

    m_form.setSupplier(a);
    v = purchase_doc_fields::of(form(), list);
    EXPECT_EQ(v.supplierText, QStringLiteral("مذخر النور"));
    EXPECT_FALSE(v.supplierMissing);
    EXPECT_EQ(v.chip, QStringLiteral("A"));
    EXPECT_EQ(v.ratingPill, QStringLiteral("تقييم a"));  // the pill as stored
    EXPECT_FALSE(v.balanceText);                         // a balance of 0
    EXPECT_TRUE(v.menu[0].chosen);

    m_form.setSupplier(b);
    v = purchase_doc_fields::of(form(), list);
    EXPECT_EQ(v.ratingPill, QStringLiteral("تقييم —"));
    // A negative balance is shown as well; zero is the case that leaves the text out.
    EXPECT_EQ(v.balanceText,
              QStringLiteral("رصيد سابق ") + Iqd::format(-25000) + QStringLiteral(" د.ع"));

    // The chosen supplier left the list: its name stays, nothing is marked.
    v = purchase_doc_fields::of(form(), QList<SupplierRow>{a});
    EXPECT_EQ(v.supplierText, QStringLiteral("مذخر الرافدين"));
    // Rating and balance are looked up in the current list, so they vanish with the supplier,
    // while the name comes from the form and stays.
    EXPECT_FALSE(v.chip);
    EXPECT_FALSE(v.ratingPill);
    EXPECT_FALSE(v.balanceText);
    EXPECT_FALSE(v.menu[0].chosen);

    m_form.setOpening(true);
    EXPECT_TRUE(purchase_doc_fields::of(form(), list).opening);
}

TEST_F(PurchaseDocFieldsTest, SettlementCasesAndTheSupplierBalanceAfter) {
    const SupplierRow s = docFieldsSupplier("S1", "مذخر النور", 50000);
    struct Case {
        PurchaseSettlement settlement;
        const char* paidTyped;  // credit only
        std::int64_t paid;
        // The text the paid box must be changed to, or nothing when what was typed can stand.
        std::optional<QString> boxRewrite;
        // What the supplier is owed once this purchase is added. With 1,500 paid it is 50,000 +
        // 118,800 − 1,500 = 167,300; paid in full it stays at 50,000.
        std::int64_t balanceAfter;
    };
    const Case cases[] = {
        {PurchaseSettlement::cash, nullptr, 118800, std::nullopt, 50000},
        {PurchaseSettlement::credit, "", 0, std::nullopt, 168800},
        {PurchaseSettlement::credit, "1,500", 1500, std::nullopt, 167300},
        {PurchaseSettlement::credit, "١٬٥٠٠", 1500, std::nullopt, 167300},
        {PurchaseSettlement::credit, "118800", 118800, std::nullopt, 50000},
        // Above the total: the form keeps the total and the box says so.
        {PurchaseSettlement::credit, "200,000", 118800, Iqd::format(118800), 50000},
        {PurchaseSettlement::credit, "abc", 0, std::nullopt, 168800},
    };
    oneLine();
    m_form.setSupplier(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paidTyped ? c.paidTyped : "cash");
        m_form.setSettlement(c.settlement);
        std::optional<QString> rewrite;
        // A cash purchase has no paid box to type in: the form itself takes the whole total as
        // paid.
        if (c.paidTyped)
            rewrite = purchase_doc_fields::typePaid(m_form, QString::fromUtf8(c.paidTyped));
        EXPECT_EQ(form().paidIqd, c.paid);
        EXPECT_EQ(rewrite, c.boxRewrite);
        EXPECT_EQ(s.balanceIqd + form().balanceIqd(), c.balanceAfter);
        const auto v = purchase_doc_fields::of(form(), QList<SupplierRow>{s});
        EXPECT_EQ(v.paidShown, c.settlement == PurchaseSettlement::credit);
        EXPECT_EQ(v.cashNote.has_value(), c.settlement == PurchaseSettlement::cash);
    }
    m_form.setSettlement(PurchaseSettlement::cash);
    EXPECT_EQ(purchase_doc_fields::of(form(), std::nullopt).cashNote,
              QStringLiteral("يُخصم ") + Iqd::withSymbol(118800) + QStringLiteral(" من الصندوق"));
}

TEST_F(PurchaseDocFieldsTest, ADateBoxThatDoesNotReadHoldsThePosting) {
    oneLine();
    // The day comes first and dots work as well as slashes, so this is 5 March and not 3 May.
    purchase_doc_fields::typeDocDate(m_form, QStringLiteral("05.03.2025"));
    EXPECT_EQ(form().supplierDocDate, QDate(2025, 3, 5));
    EXPECT_FALSE(blocked(purchase_doc_fields::kDateProblem));

    // A typo: the form must not post the last good date as if it were typed.
    purchase_doc_fields::typeDocDate(m_form, QStringLiteral("31/04/2025"));
    EXPECT_TRUE(blocked(purchase_doc_fields::kDateProblem));
    EXPECT_EQ(purchase_doc_fields::of(form(), std::nullopt).dateProblem,
              QString::fromUtf16(purchase_doc_fields::kDateProblem));

    // A date that reads again lifts the block, and the view drops its message along with it.
    purchase_doc_fields::typeDocDate(m_form, QStringLiteral("30/04/2025"));
    EXPECT_EQ(form().supplierDocDate, QDate(2025, 4, 30));
    EXPECT_FALSE(blocked(purchase_doc_fields::kDateProblem));
    EXPECT_FALSE(purchase_doc_fields::of(form(), std::nullopt).dateProblem);

    // An emptied box posts no date, not the one it held before.
    purchase_doc_fields::typeDocDate(m_form, QStringLiteral("  "));
    EXPECT_EQ(form().supplierDocDate, std::nullopt);
    // The draft is what gets posted, so the emptied date is checked there too and not just in the
    // form's state.
    EXPECT_EQ(form().toDraft().supplierDocDate, std::nullopt);
    EXPECT_FALSE(blocked(purchase_doc_fields::kDateProblem));

    // With no date in the form the box starts with today's, written day first.
    EXPECT_EQ(purchase_doc_fields::initialDateText(form(), QDate(2026, 5, 4)),
              QStringLiteral("04/05/2026"));

    // A box first shown on a form without a date puts today's in; one shown
    // on a form with a date leaves it.
    purchase_doc_fields::dateFieldShown(m_form, QDate(2026, 5, 4));
    EXPECT_EQ(form().supplierDocDate, QDate(2026, 5, 4));
    purchase_doc_fields::typeDocDate(m_form, QStringLiteral("01/05/2026"));
    purchase_doc_fields::dateFieldShown(m_form, QDate(2026, 5, 4));
    EXPECT_EQ(form().supplierDocDate, QDate(2026, 5, 1));
}

TEST_F(PurchaseDocFieldsTest, TheDiscountIsAWholePercent) {
    oneLine();
    struct Case {
        const char* typed;
        int percent;
        bool unread;
    };
    // Values out of range are brought to the nearest end (150 to 100, −3 to 0), Arabic digits are
    // read, and an empty box means 0. A fraction or letters are not rounded or dropped but marked
    // as unread.
    const Case cases[] = {
        {"10", 10, false}, {"150", 100, false}, {"٥", 5, false},  {"", 0, false},
        {"7.5", 0, true},  {"abc", 0, true},    {"-3", 0, false}, {"0", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts every case from 20, a value no case expects, so the result must come from the
        // typing and not be left over from the case before.
        m_form.setSupplierDiscountPercent(20);
        purchase_doc_fields::typeDiscount(m_form, QString::fromUtf8(c.typed));
        // For text that does not read, the percentage is not checked; what counts is that the mark
        // is set and the posting held.
        if (!c.unread) {
            EXPECT_EQ(form().supplierDiscountPercent, c.percent);
        }
        EXPECT_EQ(form().supplierDiscountUnread, c.unread);
        EXPECT_EQ(blocked(purchase_doc_fields::kDiscountProblem), c.unread);
        EXPECT_EQ(purchase_doc_fields::of(form(), std::nullopt).discountProblem.has_value(),
                  c.unread);
    }
    // A fresh form starts clean.
    m_form.reset();
    EXPECT_FALSE(form().supplierDiscountUnread);
    EXPECT_FALSE(form().supplierDocDateUnread);
}

}  // namespace
}  // namespace velora
