// One line's card without widgets: the grid's switch at 462 px, the expired
// and missing expiry, the labels by unit, the notes under cost and price, the
// totals and the free-goods note, and the expiry box's typing.

#include "features/purchasing/application/purchase_line_editor_view.h"
#include "domain/common/iqd.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks the card's figures and texts as plain values. Each test starts from editorLine, changes a
// few fields and passes the line to purchase_line_editor::of with a discount share and a fixed
// day, so the expiry results do not depend on when the tests run. Typing into the expiry box goes
// through typedExpiry, which returns a changed line, or nothing when the text is not a usable
// month.
const QDate kEditorToday(2026, 5, 4);

// Without `boxed` the line has no pack and counts in single units; with it, a box is 20 pieces in
// strips of 10. Ten units at 1,000 make the 10,000 that the notes below start from.
PurchaseDraftLine editorLine(bool boxed) {
    PurchaseDraftLine l;
    l.productId = QStringLiteral("P1");
    l.productName = QStringLiteral("Amoxil");
    if (boxed) {
        l.pack = PackConfig::fromPieces(DosageForm::tablet, 20, 10);
        l.level = PackLevel::box;
    }
    l.qty = 10;
    l.unitCostIqd = 1000;
    l.currentPriceIqd = 0;
    l.expiryDate = QDate(2027, 3, 1);
    l.expiryEntered = true;
    return l;
}

TEST(PurchaseLineEditorView, TheGridSwitchesAt462) {
    // The expected widths match gaps of 10 px between columns, rounded down: (700 - 20) / 3 gives
    // 226, and at 462 px two columns give (462 - 10) / 2 = 226. The switch keeps fields from
    // getting narrower than 147 px just above it.
    const std::tuple<int, int, int> cases[] = {
        {700, 3, 226}, {641, 3, 207}, {463, 3, 147}, {462, 2, 226}, {300, 2, 145}};
    for (const auto& [width, cols, field] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(purchase_line_editor::columns(width), cols);
        EXPECT_EQ(purchase_line_editor::fieldWidth(width), field);
    }
}

TEST(PurchaseLineEditorView, WarnsOnExpiryAndNamesTheUnit) {
    struct Case {
        const char* name;
        QDate expiry;
        bool entered;
        bool expired;
        bool warning;
    };
    // Expiry goes by month: 1 May still counts as good on 4 May, while April has expired. A date
    // that was not entered warns but is not called expired, whatever day the line holds.
    const Case cases[] = {
        {"next year", QDate(2027, 3, 1), true, false, false},
        {"this month", QDate(2026, 5, 1), true, false, false},
        {"last month", QDate(2026, 4, 1), true, true, true},
        {"not entered", QDate(2027, 3, 1), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseDraftLine l = editorLine(false);
        l.expiryDate = c.expiry;
        l.expiryEntered = c.entered;
        const auto v = purchase_line_editor::of(l, 0, kEditorToday);
        EXPECT_EQ(v.expired, c.expired);
        EXPECT_EQ(v.expiryWarning, c.warning);
    }
    const auto single = purchase_line_editor::of(editorLine(false), 0, kEditorToday);
    EXPECT_EQ(single.costLabel, QStringLiteral("كلفة الوحدة"));
    EXPECT_EQ(single.priceLabel, QStringLiteral("سعر البيع"));
    EXPECT_EQ(single.priceHint, QStringLiteral("بلا تغيير"));
    EXPECT_EQ(single.unitsText, QStringLiteral("10 وحدة"));
    const auto boxed = purchase_line_editor::of(editorLine(true), 0, kEditorToday);
    EXPECT_EQ(boxed.costLabel, QStringLiteral("كلفة العلبة"));
    EXPECT_EQ(boxed.priceLabel, QStringLiteral("سعر بيع العلبة"));
}

TEST(PurchaseLineEditorView, NotesFollowTheDiscountAndTheFreeUnits) {
    PurchaseDraftLine l = editorLine(false);
    auto v = purchase_line_editor::of(l, 0, kEditorToday);
    EXPECT_FALSE(v.costNote);
    EXPECT_FALSE(v.bonusNote);
    EXPECT_EQ(v.valueText, Iqd::format(10000));

    // The supplier's discount share lowers the actual cost.
    v = purchase_line_editor::of(l, 500, kEditorToday);
    // The share of 500 is taken off the whole line: 10,000 - 500 = 9,500, which over 10 units is
    // 950 each.
    EXPECT_EQ(v.costNote, QStringLiteral("الفعلية ") + Iqd::format(950));
    EXPECT_EQ(v.valueText, Iqd::format(9500));

    // Free units spread the same cost over more pieces: 10,000 / 12 rounds down to 833. Since 833
    // × 12 is 9,996, the remaining 4 is named in the note as a cost difference.
    l.bonusQty = 2;
    v = purchase_line_editor::of(l, 0, kEditorToday);
    EXPECT_EQ(v.unitsText, QStringLiteral("12 وحدة"));
    ASSERT_TRUE(v.bonusNote);
    EXPECT_EQ(*v.bonusNote, QStringLiteral("10 + 2 مجاناً — كلفة الوحدة تصبح ") + Iqd::format(833) +
                                QStringLiteral(" بعد توزيع الكلفة على 12 وحدة (فرق ") +
                                Iqd::format(4) + QStringLiteral(" يُسجّل كفرق كلفة)"));
}

TEST(PurchaseLineEditorView, TheExpiryBoxPushesOnlyAWholeMonth) {
    const PurchaseDraftLine l = editorLine(false);
    struct Case {
        const char* typed;
        bool pushed;
        QDate expiry;
        bool entered;
    };
    // A month is stored as its first day. One year digit or a month 13 returns nothing, so the
    // caller has no line to push; an emptied box does return a line, with the old date kept and
    // only the entered mark removed.
    const Case cases[] = {
        {"05/26", true, QDate(2026, 5, 1), true},
        {"05/2026", true, QDate(2026, 5, 1), true},
        {"05/20", true, QDate(2020, 5, 1), true},  // May 2020 at once, until more follow
        {"05/2", false, {}, false},
        {"13/26", false, {}, false},
        {"", true, QDate(2027, 3, 1), false},  // the date stays, not entered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto out = purchase_line_editor::typedExpiry(l, QString::fromUtf8(c.typed));
        ASSERT_EQ(out.has_value(), c.pushed);
        // Refused texts have no line to look at, so the empty dates in their cases are never
        // compared.
        if (out) {
            EXPECT_EQ(out->expiryDate, c.expiry);
            EXPECT_EQ(out->expiryEntered, c.entered);
        }
    }
}

}  // namespace
}  // namespace velora
