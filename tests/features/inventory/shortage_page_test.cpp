// The shortage page on screen: the pictures at each width and at 125 %,
// three items chosen and handed over by keys alone, and a scan that selects
// its product.

#include "features/inventory/presentation/shortage_page.h"

#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/shortage_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_table.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include "support/screen_fixture.h"

#include <QLineEdit>

namespace velora {
namespace {

// Drives the real page widget in a window, over a fixed list of five short products put in place
// of the live list. Each test opens the page through the fixture, acts by the holder, by key
// presses or by a scan, lets the event loop settle, and then reads the holder's state, the widgets
// found by name, or the shared container. The page and the assertions use the same container, so a
// hand-over made on the page can be checked in the purchase form and the active destination.
// Pictures are taken only after settling.
ShortageRow pageRow(const char* id, const char* name, std::int64_t onHand, std::int64_t reorder,
                    std::int64_t perBox, std::int64_t perStrip, const char* supplier,
                    std::int64_t cost) {
    ShortageRow r;
    r.productId = QString::fromLatin1(id);
    r.displayName = QString::fromUtf8(name);
    r.onHand = onHand;
    r.effectiveReorderPoint = reorder;
    r.suggestedQty = ShortageRow::suggestedQtyFor(reorder, onHand);
    r.piecesPerBox = perBox;
    r.piecesPerStrip = perStrip;
    r.lastCostIqd = cost;
    // A null supplier leaves the id, the name and so the row's supplier unset, as for p4; the id
    // is otherwise built from the name, so equal names share one supplier.
    if (supplier) {
        r.supplierId = QStringLiteral("s-") + QString::fromUtf8(supplier);
        r.supplierName = QString::fromUtf8(supplier);
    }
    return r;
}

class ShortagePageTest : public testing::ScreenFixture {
protected:
    ShortagePageTest() : ScreenFixture(QStringLiteral("inventory")) {}

    // The list is fixed here because the tests depend on its mix: two suppliers with two products
    // each, one product without a supplier or a pack, and both Arabic and Latin names.
    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(),
                shortagesProvider.overrideWithValue(
                    {pageRow("p1", "Amoxil 500 كبسول", 0, 20, 20, 10, "الرافدين", 250),
                     pageRow("p2", "بنادول إكسترا", 3, 30, 24, 12, "الرافدين", 150),
                     pageRow("p3", "Augmentin 1g", 6, 20, 14, 7, "دجلة", 900),
                     pageRow("p4", "شراب السعال للأطفال", 2, 10, 1, 1, nullptr, 0),
                     pageRow("p5", "Vitamin D3 50000", 9, 12, 30, 10, "دجلة", 120)})};
    }

    // Can be called repeatedly in one test: the first call makes the window, later ones resize it
    // and put in a new page. m_page then points at the newest page, so pointers to parts of an
    // earlier one must not be kept.
    void openPage(int width, int height) {
        if (!m_window)
            window(width, height);
        else
            m_window->resize(width, height);
        auto* scope = new PosLayoutScope;
        m_page = new ShortagePage(*m_container);
        scope->setChild(m_page);
        m_window->setCentralWidget(scope);
        keep(purchaseFormProvider);
        settle();
    }

    void key(QWidget* target, int k, const QString& text = {}) {
        QTest::keyClick(target, static_cast<Qt::Key>(k), Qt::NoModifier);
        (void)text;
        settle();
    }

    ShortagePage* m_page = nullptr;
};

TEST_F(ShortagePageTest, PicturesAtEachWidth) {
    struct Size {
        int width;
        int height;
        int scale;
        const char* file;
    };
    const Size sizes[] = {{1366, 768, 100, "shortage-1366.png"},
                          {1280, 800, 100, "shortage-1280.png"},
                          {900, 800, 100, "shortage-900.png"},
                          {1366, 768, 125, "shortage-1366-125.png"}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.file);
        // The scale is set before the page is built, so that the page is laid out at that scale
        // from the start.
        DisplayScale::setPercent(s.scale);
        openPage(s.width, s.height);
        m_page->holder().toggle(QStringLiteral("p2"));
        // p3 starts at 56 pieces (3 × 20 − 6 = 54, rounded up to four boxes of 14), so this shows
        // five boxes, 70.
        m_page->holder().stepUp(QStringLiteral("p3"));
        settle();
        snapshot(QString::fromLatin1(s.file));
    }
    DisplayScale::setPercent(100);
}

TEST_F(ShortagePageTest, ThreeItemsChosenAndHandedOverByKeys) {
    openPage(1366, 768);
    auto* rows = part<PageTableView>("shortageRows");
    ASSERT_TRUE(rows);
    rows->setFocus(Qt::TabFocusReason);
    key(rows, Qt::Key_Down);  // the first row
    key(rows, Qt::Key_Space);
    key(rows, Qt::Key_Down);
    key(rows, Qt::Key_Plus);  // stepping up chooses the row
    key(rows, Qt::Key_Down);
    key(rows, Qt::Key_Space);
    // Lowers the third row without unselecting it. The draft below still gets three lines, which
    // also needs this row to stay above zero, since rows at nothing are not ordered.
    key(rows, Qt::Key_Minus);
    const ShortageView& v = m_page->holder().state();
    EXPECT_EQ(v.footerLine.left(1), QStringLiteral("3"));
    auto* hand = part<PageButton>("shortageHandOver");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->label(), QStringLiteral("إنشاء قائمة شراء"));

    key(rows, ShortagePage::kHandOverKey);
    const PurchaseFormState& draft = m_container->read(purchaseFormProvider).state();
    ASSERT_EQ(draft.lines.size(), 3);
    EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::buy);
    // The hand-over clears the selection, so there is nothing left to act on, while the button's
    // label now offers to add to the existing draft.
    EXPECT_FALSE(m_page->holder().state().actionsEnabled);
    EXPECT_EQ(hand->label(), QStringLiteral("إضافة إلى قائمة الشراء"));
}

TEST_F(ShortagePageTest, AScanOfAShortProductSelectsIt) {
    openPage(1280, 800);
    m_container->read(inventoryScanProvider)
        .set(QStringLiteral("6221000"), std::nullopt, QStringList{QStringLiteral("p3")});
    settle();
    const ShortageView& v = m_page->holder().state();
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_TRUE(v.rows[0].chosen);
    auto* search = part<PageSearchField>("shortageSearch");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->edit()->text(), QStringLiteral("6221000"));
    snapshot(QStringLiteral("shortage-scan.png"));

    // Typing returns to the ordinary search.
    search->edit()->setFocus();
    // Selecting the code first makes the typed letter replace it; appended, it would search for
    // "6221000a" and match nothing.
    search->edit()->selectAll();
    testing::typeInto(search->edit(), QStringLiteral("a"));
    settle();
    EXPECT_FALSE(m_page->holder().input().scanMatch);
    // The letter is in Amoxil, Augmentin and Vitamin, so more than the scanned row is back.
    EXPECT_GT(m_page->holder().state().rows.size(), 1);
}

}  // namespace
}  // namespace velora
