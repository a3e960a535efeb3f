// The customer picker's matching and debt pill without widgets.

#include "features/sell/application/customer_picker_view.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks what customer_picker_view makes of a small fixed customer list: which rows a search
// keeps, the text given when none are left, the debt pill for a balance and the phone a row
// carries. The helper here builds one customer, and a shared list of three feeds the search tests.
// pickerIds() cuts a view down to its row ids, so one comparison covers both which customers
// matched and their order.
CustomerSummary pickerCustomer(const char* id, const QString& name, std::optional<QString> phone,
                               std::int64_t debt = 0) {
    CustomerSummary c;
    c.id = QString::fromLatin1(id);
    c.name = name;
    c.phone = std::move(phone);
    c.debtIqd = debt;
    return c;
}

const QList<CustomerSummary>& pickerCustomers() {
    // Built once and handed out by reference, which stays valid because the list is static. The
    // middle customer has no phone, so each search also runs over a missing number.
    static const QList<CustomerSummary> list = {
        pickerCustomer("c1", QStringLiteral("أحمد كريم"), QStringLiteral("07701234567")),
        pickerCustomer("c2", QStringLiteral("Sara Adel"), std::nullopt),
        pickerCustomer("c3", QStringLiteral("علي حسين"), QStringLiteral("07809998877")),
    };
    return list;
}

QStringList pickerIds(const CustomerPickerView& v) {
    QStringList ids;
    for (const CustomerPickerRow& r : v.rows)
        ids << r.id;
    return ids;
}

TEST(CustomerPickerView, MatchesNameOrPhoneInTheListsOrder) {
    struct Case {
        QString search;
        QStringList ids;
    };
    // Blank text keeps the whole list, and a phone matches anywhere inside it: 1234 sits in the
    // middle of 07701234567. 07 finds c1 and c3 but not c2, which has no phone.
    const Case cases[] = {
        {QString(), {"c1", "c2", "c3"}},
        {QStringLiteral("   "), {"c1", "c2", "c3"}},
        {QStringLiteral("SARA"), {"c2"}},
        {QStringLiteral(" adel "), {"c2"}},
        {QStringLiteral("حسين"), {"c3"}},
        {QStringLiteral("1234"), {"c1"}},
        {QStringLiteral("07"), {"c1", "c3"}},
        // Arabic-Indic and Extended Arabic-Indic digits meet the stored western ones.
        {QStringLiteral("٠٧٧٠"), {"c1"}},
        {QStringLiteral("۰۷۸۰۹"), {"c3"}},
        {QStringLiteral("zzz"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickerIds(customer_picker_view::of(pickerCustomers(), c.search)), c.ids)
            << c.search.toStdString();
}

TEST(CustomerPickerView, SaysWhyNothingIsListed) {
    EXPECT_EQ(customer_picker_view::of(pickerCustomers(), QStringLiteral("zzz")).none,
              QStringLiteral("لا توجد نتائج مطابقة"));
    // With no customers at all, a blank search gets a different text from a search that missed.
    EXPECT_EQ(customer_picker_view::of({}, QStringLiteral("  ")).none,
              QStringLiteral("لا يوجد عملاء — يُضافون من شاشة العملاء"));
    EXPECT_EQ(customer_picker_view::of(pickerCustomers(), {}).none, std::nullopt);
}

TEST(CustomerPickerView, TheDebtPillByBalance) {
    struct Case {
        std::int64_t debt;
        QString text;
        Tone tone;
    };
    // The sign picks the tone. A negative balance is shown by its size after a word, so -2500
    // reads 2,500 with no minus.
    const Case cases[] = {
        {1, QStringLiteral("1"), Tone::danger},
        {125000, QStringLiteral("125,000"), Tone::danger},
        {0, QStringLiteral("مسدد"), Tone::ok},
        {-2500, QStringLiteral("له 2,500"), Tone::accent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(customer_picker_view::debtPill(c.debt), (DebtPill{c.text, c.tone})) << c.debt;
}

TEST(CustomerPickerView, AnEmptyPhoneIsNotShown) {
    // The phone here is an optional that holds an empty string, which is not the same as no value;
    // the row must turn it into no value.
    const auto v = customer_picker_view::of(
        {pickerCustomer("c9", QStringLiteral("زبون"), QString())}, QString());
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_EQ(v.rows[0].phone, std::nullopt);
}

}  // namespace
}  // namespace velora
