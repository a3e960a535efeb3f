// The dialog asked when a supplier's invoice number is already posted for it:
// its title and subtitle, the parts with their lines, and when the further
// part may be chosen.

#include "features/purchasing/application/supplier_doc_clash_view.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velora::testing {
namespace {

using Parts = AsyncValue<QList<SupplierDocPart>>;

// Number, date and total all follow from n, so parts can be told apart: part(2) is PUR-T1-000002
// of 2026-03-02 for 25,000. The patterns leave room for one digit, so n must stay within 1 to 9 to
// give a valid date.
SupplierDocPart part(int n, QList<SupplierDocLine> lines = {}) {
    return {QStringLiteral("PUR-T1-00000%1").arg(n), n, QStringLiteral("2026-03-0%1").arg(n),
            12500 * n, std::move(lines)};
}

TEST(SupplierDocClashViewTest, TitleAndSubtitleOfTheNumber) {
    // The number goes in with a blank on both sides and must come out trimmed in the title. Parts
    // still loading are enough here, since the heading must be ready before they are read.
    const SupplierDocClashView named = supplier_doc_clash_view::of(
        QStringLiteral(" INV-7 "), QStringLiteral("مذخر الأمل"), Parts::loading());
    EXPECT_EQ(named.title, QStringLiteral("رقم القائمة INV-7 مُدخل مسبقاً"));
    EXPECT_EQ(named.subtitle, QStringLiteral("من مذخر الأمل — راجع ما أُدخل منها قبل المتابعة"));
    // Without a supplier name the subtitle is dropped whole, as its sentence would otherwise have
    // a gap where the name belongs.
    EXPECT_TRUE(supplier_doc_clash_view::of(QStringLiteral("INV-7"), QString(), Parts::loading())
                    .subtitle.isEmpty());
}

TEST(SupplierDocClashViewTest, ThePartsAsTheyAreRead) {
    struct Case {
        const char* name;
        Parts parts;
        SupplierDocClashView::Parts shows;
        QString text;
        bool further;
    };
    // The further part stays barred until the earlier parts are known: both loading and failure
    // refuse it. An empty list is a finished reading and allows it, though the dialog then says
    // that the earlier invoice is gone.
    const Case cases[] = {
        {"reading", Parts::loading(), SupplierDocClashView::Parts::loading, QString(), false},
        {"failed", Parts::failure(std::make_exception_ptr(std::runtime_error("x"))),
         SupplierDocClashView::Parts::failed, QStringLiteral("تعذّر قراءة الفاتورة السابقة"), false},
        {"none any more", Parts::data({}), SupplierDocClashView::Parts::none,
         QStringLiteral("لم تعد الفاتورة السابقة موجودة على هذا الجهاز"), true},
        {"one part", Parts::data({part(1)}), SupplierDocClashView::Parts::shown, QString(), true},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as the expectations below are the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        const SupplierDocClashView v =
            supplier_doc_clash_view::of(QStringLiteral("INV-7"), QString(), c.parts);
        EXPECT_EQ(v.parts, c.shows);
        EXPECT_EQ(v.partsText, c.text);
        EXPECT_EQ(v.furtherEnabled, c.further);
    }
}

TEST(SupplierDocClashViewTest, PartLabelsOnlyForSeveralPartsAndTheLinesWithTheirUnits) {
    // A lone part carries no label, since there is nothing to tell it from. The total of part 1 is
    // 12500 * 1, and both it and the quantity 2400 are shown with a thousands separator.
    const SupplierDocClashView one = supplier_doc_clash_view::of(
        QStringLiteral("INV-7"), QString(),
        Parts::data({part(1, {{QStringLiteral("Amox"), 2400, QStringLiteral("علبة")}})}));
    ASSERT_EQ(one.cards.size(), 1);
    EXPECT_FALSE(one.cards[0].partLabel);
    EXPECT_EQ(one.cards[0].total, QStringLiteral("12,500 د.ع"));
    EXPECT_EQ(
        one.cards[0].lines,
        (QList<SupplierDocClashLine>{{QStringLiteral("Amox"), QStringLiteral("2,400 علبة")}}));

    // Two parts bring the labels in. The second has one line with no unit at all and one with an
    // empty unit, and both must fall back to the same general word for a unit.
    const SupplierDocClashView two = supplier_doc_clash_view::of(
        QStringLiteral("INV-7"), QString(),
        Parts::data({part(1), part(2, {{QString(), 7, std::nullopt},
                                       {QStringLiteral("Gauze"), 3, QString()}})}));
    // Asserted rather than expected, because the lines below index into the cards.
    ASSERT_EQ(two.cards.size(), 2);
    EXPECT_EQ(two.cards[0].partLabel, QStringLiteral("الجزء 1"));
    EXPECT_EQ(two.cards[1].partLabel, QStringLiteral("الجزء 2"));
    EXPECT_TRUE(two.cards[0].lines.isEmpty());  // "بلا مواد"
    EXPECT_EQ(two.cards[1].lines[0].quantity, QStringLiteral("7 وحدة"));
    EXPECT_EQ(two.cards[1].lines[1].quantity, QStringLiteral("3 وحدة"));
}

}  // namespace
}  // namespace velora::testing
