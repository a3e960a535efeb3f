// The shortage page's view: order units and quantities, the stepper, the
// figures over the chosen rows, the supplier chips and filters, the empty
// blocks, scans, select-all over the visible rows and the hand-over to the
// purchase form (rows stepped down to nothing are not ordered).

#include "features/inventory/application/shortage_page_view.h"

#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/shortage_providers.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/purchasing/application/purchase_form_provider.h"

#include "support/print_to.h"
#include "support/provider_fixture.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks the page's logic without widgets, on two levels. The first tests pass rows and an input
// straight to shortage_view::of and inspect the view it returns, with no container involved. The
// later ones run the holder over a container with a fixed list and the real purchase form: taps,
// steps and scans change the holder's input, the view is read again after each, and a hand-over is
// followed into the draft and the active destination. Expected quantities start from three times
// the reorder point less the stock, rounded up to whole boxes.
ShortageRow shortRow(const char* id, std::int64_t onHand, std::int64_t reorder,
                     std::int64_t perBox = 1, std::int64_t perStrip = 1) {
    ShortageRow r;
    r.productId = QString::fromLatin1(id);
    r.displayName = QStringLiteral("Item ") + r.productId;
    r.onHand = onHand;
    r.effectiveReorderPoint = reorder;
    r.suggestedQty = ShortageRow::suggestedQtyFor(reorder, onHand);
    r.piecesPerBox = perBox;
    r.piecesPerStrip = perStrip;
    return r;
}

// Takes the row by value, so the caller's row stays as it was and calls can be nested around
// shortRow.
ShortageRow fromSupplier(ShortageRow r, const char* id, const char* name, std::int64_t cost) {
    r.supplierId = QString::fromLatin1(id);
    r.supplierName = QString::fromUtf8(name);
    r.lastCostIqd = cost;
    return r;
}

// Gives null when the product is not among the visible rows, for instance when a filter hides it.
// The pointer goes into the view's own rows, so look the row up again after each change to the
// holder instead of keeping it.
const ShortageRowView* rowIn(const ShortageView& v, const char* id) {
    for (const ShortageRowView& row : v.rows) {
        if (row.productId == QLatin1String(id))
            return &row;
    }
    return nullptr;
}

// A label that is not found gives "?", which fails the comparison with a readable value.
QString stat(const ShortageView& v, const char* label) {
    for (const ShortageStat& s : v.stats) {
        if (s.label == QString::fromUtf8(label))
            return s.value;
    }
    return QStringLiteral("?");
}

TEST(ShortageViewTest, OrderUnitsRoundTheSuggestionUpAndShowTheUnit) {
    // Suggested 25 (3 × 15 − 20) with a box of 20 pieces: two boxes.
    const ShortageRow boxed = shortRow("A", 20, 15, 20, 10);
    ASSERT_EQ(boxed.suggestedQty, 25);
    const ShortageRow plain = fromSupplier(shortRow("B", 0, 4), "s1", "مذخر", 0);
    // Nothing is chosen here: quantities and prices are worked out for every listed row, chosen or
    // not.
    const ShortageView v = shortage_view::of({{boxed, plain}}, {});
    const ShortageRowView* a = rowIn(v, "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->qty, 40);
    EXPECT_EQ(a->step, 20);
    EXPECT_EQ(a->quantity, QStringLiteral("2 علبة"));
    const ShortageRowView* b = rowIn(v, "B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->step, 1);  // no pack: one piece at a time, plain figures
    EXPECT_EQ(b->quantity, QStringLiteral("12"));
    EXPECT_EQ(b->price, QStringLiteral("—"));  // never bought
    // The quantity is 12 (3 × 4 − 0), but with a last cost of 0 the total stays 0, while the price
    // shows a dash.
    EXPECT_EQ(b->total, QStringLiteral("0"));
    EXPECT_EQ(b->detail.endsWith(QStringLiteral(" · مذخر")), true);
    EXPECT_EQ(b->levelLabel, QStringLiteral("نافد"));
}

TEST(ShortageViewTest, SupplierChipsFilterWhileAllCountsEveryRow) {
    const QList<ShortageRow> rows{fromSupplier(shortRow("A", 1, 10), "s1", "الرافدين", 100),
                                  shortRow("B", 2, 10),
                                  fromSupplier(shortRow("C", 3, 10), "s1", "الرافدين", 100)};
    ShortageInput input;
    // kNoSupplier is a filter of its own, for rows without a supplier; an unset filter means all
    // rows.
    input.supplierFilter = shortage_view::kNoSupplier;
    const ShortageView v = shortage_view::of({rows}, input);
    ASSERT_EQ(v.chips.size(), 3);
    EXPECT_EQ(v.chips[0].label, QStringLiteral("كل المذاخر"));
    EXPECT_EQ(v.chips[0].count, 3);
    EXPECT_FALSE(v.chips[0].selected);
    EXPECT_EQ(v.chips[1].label, QStringLiteral("الرافدين"));
    EXPECT_EQ(v.chips[1].count, 2);
    EXPECT_EQ(v.chips[2].label, QStringLiteral("بلا مذخر"));
    EXPECT_TRUE(v.chips[2].selected);
    ASSERT_EQ(v.rows.size(), 1);
    EXPECT_EQ(v.rows[0].productId, QStringLiteral("B"));
    // Like the chips' counts, this figure covers the whole list, although the filter leaves one
    // row visible.
    EXPECT_EQ(stat(v, "مواد ناقصة"), QStringLiteral("3"));
}

TEST(ShortageViewTest, TheEmptyBlockSaysWhyNothingShows) {
    struct Case {
        const char* name;
        QList<ShortageRow> rows;
        QString search;
        // Three states matter: unset is an ordinary text search, an empty list is a scanned code
        // that belongs to no product, and a filled list holds the products of the code, which may
        // not be short.
        std::optional<QStringList> scan;
        const char* title;
        const char* text;
    };
    const QList<ShortageRow> one{shortRow("A", 1, 10)};
    const Case cases[] = {
        {"no rows",
         {},
         {},
         std::nullopt,
         "لا نواقص",
         "كل مادة لها حد إعادة طلب فوق ذلك الحد — المواد بلا حد محدد لا تظهر هنا"},
        {"search", one, QStringLiteral("zzz"), std::nullopt, "لا نواقص مطابقة",
         "المخزون فوق الحد الأدنى في هذا النطاق"},
        {"unknown code", one, QStringLiteral("123"), QStringList{}, "لا نواقص مطابقة",
         "الباركود غير مسجّل على أي مادة"},
        {"not short", one, QStringLiteral("123"), QStringList{QStringLiteral("Z")},
         "المادة ليست من النواقص", "رصيدها فوق حد إعادة الطلب، أو لا حد محدد لها"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortageInput input;
        input.search = c.search;
        input.scanMatch = c.scan;
        const ShortageView v = shortage_view::of({c.rows}, input);
        ASSERT_TRUE(v.empty);
        EXPECT_EQ(v.empty->title, QString::fromUtf8(c.title));
        EXPECT_EQ(v.empty->text, QString::fromUtf8(c.text));
        // The filter bar depends on the unfiltered list, so it stays when a search or scan hides
        // every row and the user can still undo it.
        EXPECT_EQ(v.filterBar, !c.rows.isEmpty());
    }
}

TEST(ShortageViewTest, SearchMatchesTheDisplayNameOnlyInAnyCase) {
    ShortageRow r = shortRow("A", 1, 10);
    r.displayName = QStringLiteral("Panadol Extra");
    ShortageInput input;
    input.search = QStringLiteral("  EXTRA ");
    EXPECT_EQ(shortage_view::of({{r}}, input).rows.size(), 1);
    input.search = QStringLiteral("باراسيتامول");  // an Arabic name or alias is not searched
    EXPECT_TRUE(shortage_view::of({{r}}, input).rows.isEmpty());
}

TEST(ShortageViewTest, AChosenProductThatLeftTheListCountsOnlyAsSelected) {
    ShortageInput input;
    // The second id has no row, as when a product is restocked while chosen. It counts in the
    // figure of selected products, but the footer and the cost use only listed rows: 3 × 10 − 0 =
    // 30 pieces at 250 make 7,500.
    input.selection = {QStringLiteral("A"), QStringLiteral("gone")};
    const ShortageView v =
        shortage_view::of({{fromSupplier(shortRow("A", 0, 10), "s1", "x", 250)}}, input);
    EXPECT_EQ(stat(v, "محدّدة للطلب"), QStringLiteral("2"));
    EXPECT_EQ(v.footerLine, QStringLiteral("1 مادة محدّدة · 30 وحدة"));
    EXPECT_EQ(stat(v, "كلفة الطلب"), QStringLiteral("7,500"));
    EXPECT_TRUE(v.actionsEnabled);
}

// The holder over the live list and the real purchase form.
class ShortageHolderTest : public testing::ProviderFixture {
protected:
    // The container needs each test's own rows as an override, so start() makes it instead of the
    // set-up.
    bool makesContainerAtSetUp() override { return false; }

    void start(QList<ShortageRow> rows) {
        makeContainer({noCloudIdentity(), shortagesProvider.overrideWithValue(std::move(rows))});
        keep(purchaseFormProvider);
        m_holder = std::make_unique<ShortagePageViewHolder>(*m_container);
        // The holder begins in a loading state; without this wait the first lookups could find no
        // rows.
        settleUntil([&] { return !m_holder->state().loading; });
    }
    const ShortageView& view() const { return m_holder->state(); }
    PurchaseForm& form() { return m_container->read(purchaseFormProvider); }

    // The holder was built on the container, so it is released before the base fixture tears down.
    void TearDown() override {
        m_holder.reset();
        ProviderFixture::TearDown();
    }

    std::unique_ptr<ShortagePageViewHolder> m_holder;
};

TEST_F(ShortageHolderTest, TheStepperStopsAtNothingAndSteppingUpSelects) {
    start({shortRow("A", 20, 15, 20, 10), shortRow("B", 0, 4)});
    struct Step {
        bool up;
        std::int64_t qty;
        const char* text;
    };
    // The steps build on each other. A starts at 40 (25 rounded up to two boxes of 20), goes down
    // to 20 and 0, stays at 0, and the last step returns it to 20.
    const Step steps[] = {
        {false, 20, "1 علبة"}, {false, 0, "0 علبة"}, {false, 0, "0 علبة"}, {true, 20, "1 علبة"}};
    for (const Step& s : steps) {
        s.up ? m_holder->stepUp(QStringLiteral("A")) : m_holder->stepDown(QStringLiteral("A"));
        const ShortageRowView* a = rowIn(view(), "A");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->qty, s.qty);
        EXPECT_EQ(a->quantity, QString::fromUtf8(s.text));
    }
    // Stepping down to nothing did not select it; stepping up did.
    EXPECT_TRUE(rowIn(view(), "A")->chosen);
    m_holder->stepDown(QStringLiteral("A"));
    EXPECT_TRUE(rowIn(view(), "A")->chosen);  // 0 keeps the row chosen
    EXPECT_EQ(view().footerLine, QStringLiteral("1 مادة محدّدة · 0 وحدة"));
    m_holder->stepUp(QStringLiteral("B"));
    // B has no pack, so it moves by one piece from its suggestion: 3 × 4 − 0 = 12, then 13.
    EXPECT_EQ(rowIn(view(), "B")->qty, 13);
    EXPECT_TRUE(rowIn(view(), "B")->chosen);
}

TEST_F(ShortageHolderTest, SelectAllActsOnTheVisibleRowsOnly) {
    start({fromSupplier(shortRow("A", 1, 10), "s1", "x", 1), shortRow("B", 1, 10),
           shortRow("C", 1, 10)});
    m_holder->tapChip(shortage_view::kNoSupplier);
    // With this filter only B and C are visible, so these two are chosen and A is not.
    m_holder->toggleAllVisible();
    EXPECT_TRUE(view().allVisibleChosen);
    m_holder->tapChip(std::nullopt);
    EXPECT_FALSE(rowIn(view(), "A")->chosen);
    EXPECT_TRUE(rowIn(view(), "B")->chosen);
    // A is chosen and then hidden by the filter, to show that unselecting all visible rows leaves
    // a hidden choice alone.
    m_holder->toggle(QStringLiteral("A"));
    m_holder->tapChip(shortage_view::kNoSupplier);
    m_holder->toggleAllVisible();                   // all visible chosen: unselects them
    m_holder->tapChip(shortage_view::kNoSupplier);  // the filter in force clears
    EXPECT_TRUE(rowIn(view(), "A")->chosen);
    EXPECT_FALSE(rowIn(view(), "B")->chosen);
    EXPECT_FALSE(rowIn(view(), "C")->chosen);
}

TEST_F(ShortageHolderTest, HandingOverSetsTheSupplierOnlyWhenAllShareOne) {
    struct Case {
        const char* name;
        QList<ShortageRow> rows;
        std::optional<QString> supplier;
    };
    const ShortageRow a = fromSupplier(shortRow("A", 1, 10), "s1", "الرافدين", 100);
    const ShortageRow b = fromSupplier(shortRow("B", 2, 10), "s1", "الرافدين", 200);
    const Case cases[] = {
        {"one supplier", {a, b}, QStringLiteral("s1")},
        {"another supplier",
         {a, b, fromSupplier(shortRow("C", 3, 10), "s2", "دجلة", 5)},
         std::nullopt},
        {"one without", {a, b, shortRow("C", 3, 10)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new container, and so an empty draft; the label checked below, which
        // offers to create a list, depends on that.
        start(c.rows);
        for (const ShortageRow& r : c.rows)
            m_holder->toggle(r.productId);
        EXPECT_EQ(view().handOverLabel, QStringLiteral("إنشاء قائمة شراء"));
        m_holder->handOver();
        const PurchaseFormState& draft = form().state();
        EXPECT_EQ(draft.lines.size(), c.rows.size());
        // One row of another supplier, or one with none, is enough to leave the draft's supplier
        // unset; all the lines are still added.
        EXPECT_EQ(draft.supplierId, c.supplier);
        EXPECT_EQ(stat(view(), "محدّدة للطلب"), QStringLiteral("0"));
        EXPECT_EQ(stat(view(), "كلفة الطلب"), QStringLiteral("0"));
        EXPECT_EQ(view().handOverLabel, QStringLiteral("إضافة إلى قائمة الشراء"));
        EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::buy);
    }
}

TEST_F(ShortageHolderTest, AProductAlreadyOnTheDraftIsNotAddedAgain) {
    start({fromSupplier(shortRow("A", 1, 10), "s1", "x", 100)});
    m_holder->toggle(QStringLiteral("A"));
    m_holder->handOver();
    // Going back to the shortage page first lets the last check prove that the second hand-over
    // opens the purchase page even though it adds no line.
    m_container->read(activeDestinationProvider).select(Destination::shortage);
    // The first hand-over cleared the selection, so the product must be chosen again.
    m_holder->toggle(QStringLiteral("A"));
    m_holder->handOver();
    EXPECT_EQ(form().state().lines.size(), 1);
    EXPECT_EQ(m_container->read(activeDestinationProvider).state(), Destination::buy);
}

TEST_F(ShortageHolderTest, ARowSteppedToNothingIsNotOrdered) {
    // Two chosen rows of different suppliers; the one of s2 stepped to 0 is
    // left out, so the draft gets one line and the supplier of the other.
    start({fromSupplier(shortRow("A", 1, 10), "s1", "الرافدين", 100),
           fromSupplier(shortRow("B", 2, 10), "s2", "دجلة", 100)});
    m_holder->toggle(QStringLiteral("A"));
    m_holder->toggle(QStringLiteral("B"));
    // B starts at 28 pieces (3 × 10 − 2) and goes down one at a time. The lookup is repeated on
    // each pass, and B must stay visible, as the result is used without a null check.
    while (rowIn(view(), "B")->qty > 0)
        m_holder->stepDown(QStringLiteral("B"));
    m_holder->handOver();
    ASSERT_EQ(form().state().lines.size(), 1);
    EXPECT_EQ(form().state().lines[0].productId, QStringLiteral("A"));
    EXPECT_EQ(form().state().supplierId, QStringLiteral("s1"));
}

TEST_F(ShortageHolderTest, ScansFilterByTheirProductsAndTypingEndsIt) {
    start({fromSupplier(shortRow("A", 1, 10), "s1", "x", 1), shortRow("B", 1, 10)});
    // A filter that hides B is set first: the scan has to clear it, or its own product would not
    // show.
    m_holder->tapChip(QStringLiteral("x"));
    auto& scans = m_container->read(inventoryScanProvider);
    scans.set(QStringLiteral("6221"), std::nullopt, QStringList{QStringLiteral("B")});
    ASSERT_EQ(view().rows.size(), 1);
    EXPECT_TRUE(view().rows[0].chosen);
    EXPECT_EQ(m_holder->input().search, QStringLiteral("6221"));
    EXPECT_FALSE(m_holder->input().supplierFilter);

    // A scan with no product list at all must still count as a scan that matched nothing. Taken as
    // plain text, "999" would give the search's wording instead of the unknown barcode's.
    scans.set(QStringLiteral("999"), std::nullopt, std::nullopt);
    ASSERT_TRUE(view().empty);
    EXPECT_EQ(view().empty->text, QStringLiteral("الباركود غير مسجّل على أي مادة"));
    // Even an empty text ends the scan, so both rows return.
    m_holder->setSearch(QString());
    EXPECT_EQ(view().rows.size(), 2);
}

}  // namespace
}  // namespace velora
