// The simple sell screen without widgets: a line's figures and chips, the
// compact row and the payment row by width, the bill tabs and their unit
// counts, the search column's stages and its cap, the party field; then the
// holder on a till: Enter with and without a result, the flash, the party
// choices and the tab numbers after a middle tab is closed.

#include "features/sell/application/simple_sell_view.h"
#include "cart_lines.h"
#include "checkout_fixture.h"
#include "core/providers/state_holder_provider.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "kit/text/figure_text.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A line of a box of 3 strips of 10 tablets, at `level`.
CartLine simplePackLine(const char* id, PackLevel level, std::int64_t qty) {
    // The unit price follows the level: a box is 3 × 10 pieces at 100, so 3000, and a strip is 10
    // at 100, so 1000. Keep piecePriceIqd, the pack counts and these two prices in step, or the
    // line describes a pack that contradicts itself.
    CartLine line = sell_test::pieceLine(id, qty, level == PackLevel::box ? 3000 : 1000);
    line.level = level;
    line.stripsPerBox = 3;
    line.piecesPerStrip = 10;
    line.piecePriceIqd = 100;
    return line;
}

// Builds the input of simple_sell_view::of by hand for a till with one restored, active bill and
// the right to discount. The active bill's contents are in s.cart and not in bills.parked. The
// catalogue and the unit costs stay empty until a test fills them.
SimpleSellSources simpleSources(QList<CartLine> lines, PaymentKind kind = PaymentKind::cash) {
    SimpleSellSources s;
    s.cart = freshCart(QStringLiteral("b1"), kind);
    s.cart.lines = std::move(lines);
    s.bills.order = {QStringLiteral("b1")};
    s.bills.activeId = QStringLiteral("b1");
    s.bills.restored = true;
    // The totals are taken from the cart as it stands here, so the lines must already be in it. A
    // test that changes the lines afterwards has to work them out again.
    s.totals = cartTotalsOf(s.cart, 250, 0);
    s.canDiscount = true;
    // A fixed day keeps the expiry checks from depending on the date the tests are run.
    s.today = QDate(2026, 3, 10);
    return s;
}

// The stock level is worked out from the quantity against a threshold of 5, so 3 on hand comes out
// low. Pass the quantity as an argument: setting qtyOnHand later would leave stockLevel behind.
CatalogueItem simpleItem(const char* id, const char* name, std::int64_t qty = 20) {
    CatalogueItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromUtf8(name);
    item.defaultPriceIqd = 1250;
    item.qtyOnHand = qty;
    item.stockLevel = stock_level::of(qty, 5);
    return item;
}

TEST(SimpleSellFigures, TotalNetUnitPercentAndProfit) {
    // The expected figures run in the order of the test's name: total, net unit price, discount
    // percent, whether there is a discount, then profit. Profit stays empty when no cost is given.
    struct Case {
        const char* what;
        CartLine line;
        std::optional<std::int64_t> cost;
        SimpleLineFigures want;
    };
    // In the first case 3 × 1000 − 500 = 2500, the unit is 2500 / 3 = 833 and the percent is 500 /
    // 3000 = 16.7, rounded to 17. With a cost of 900, two at 1250 leave 2500 − 1800 = 700, while
    // one at 750 gives −150. A discount of 1 on 200 is 0.5%, which rounds to 1. A count of 0 must
    // not be divided by, so the unit price falls back to 1000.
    const Case cases[] = {
        {"3 × 1,000 less 500",
         sell_test::pieceLine("a", 3, 1000, 500),
         std::nullopt,
         {2500, 833, 17, true, std::nullopt}},
        {"no discount with a cost",
         sell_test::pieceLine("a", 2, 1250),
         900,
         {2500, 1250, 0, false, 700}},
        {"a loss", sell_test::pieceLine("a", 1, 1000, 250), 900, {750, 750, 25, true, -150}},
        {"half a percent rounds up",
         sell_test::pieceLine("a", 1, 200, 1),
         std::nullopt,
         {199, 199, 1, true, std::nullopt}},
        {"no count keeps the price",
         sell_test::pieceLine("a", 0, 1000),
         std::nullopt,
         {0, 1000, 0, false, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simple_sell_view::figuresOf(c.line, c.cost), c.want) << c.what;
}

TEST(SimpleSellLines, ChipsAndTotalsOfALine) {
    // The grouping switch is shared static state, and the texts below such as "2,500" need it on,
    // so the test sets it itself instead of relying on what ran before.
    Iqd::groupThousands = true;
    struct Case {
        const char* what;
        CartLine line;
        QString qtyLabel;
        QString priceLabel;
        QString priceText;
        QString totalText;
        bool alert;
        bool unitSwitch;
    };
    // A discount takes over the price chip: the label turns into the percent, the text into the
    // net unit price (833, not 1,000) and the alert goes on. Without one the label names the price
    // of the level sold. The quantity label names a level, and the unit switch appears, just for
    // the lines that have strips and pieces to switch between.
    const Case cases[] = {
        {"a discounted line", sell_test::pieceLine("a", 3, 1000, 500), QStringLiteral("العدد"),
         QStringLiteral("خصم 17%"), QStringLiteral("833"), QStringLiteral("2,500"), true, false},
        {"one level", sell_test::pieceLine("a", 2, 1250), QStringLiteral("العدد"),
         QStringLiteral("سعر البيع"), QStringLiteral("1,250"), QStringLiteral("2,500"), false,
         false},
        {"by the box", simplePackLine("a", PackLevel::box, 1), QStringLiteral("العدد · علبة"),
         QStringLiteral("سعر العلبة"), QStringLiteral("3,000"), QStringLiteral("3,000"), false,
         true},
        {"by the strip", simplePackLine("a", PackLevel::strip, 2), QStringLiteral("العدد · شريط"),
         QStringLiteral("سعر الشريط"), QStringLiteral("1,000"), QStringLiteral("2,000"), false,
         true},
    };
    for (const Case& c : cases) {
        const SimpleSellView v = simple_sell_view::of(simpleSources({c.line}), {});
        // This is an ASSERT because at(0) below needs a row to exist.
        ASSERT_EQ(v.lines.size(), 1) << c.what;
        const SimpleSellLine& row = v.lines.at(0);
        EXPECT_EQ(row.qtyLabel, c.qtyLabel) << c.what;
        EXPECT_TRUE(row.showPriceChip) << c.what;
        EXPECT_EQ(row.priceLabel, c.priceLabel) << c.what;
        EXPECT_EQ(row.priceText, c.priceText) << c.what;
        EXPECT_EQ(row.totalText, c.totalText) << c.what;
        EXPECT_EQ(row.priceAlert, c.alert) << c.what;
        EXPECT_EQ(row.showUnitSwitch, c.unitSwitch) << c.what;
        // No allocation read yet: no profit and no purchase price.
        EXPECT_EQ(row.profitText, QStringLiteral("—")) << c.what;
        EXPECT_FALSE(row.costText) << c.what;
    }
}

TEST(SimpleSellLines, BadgesCostAndThePriceChipByRight) {
    // Two products are sold but the catalogue set below holds just "a", so the second line
    // exercises the case where the lookup finds nothing.
    SimpleSellSources s =
        simpleSources({sell_test::pieceLine("a", 2, 1250), sell_test::pieceLine("gone", 1, 500)});
    // Three on hand is under the threshold of 5, which gives the low level. The expiry is 41 days
    // after the fixed day of 10 March, well inside the alert window, so its badge appears as month
    // and year.
    CatalogueItem item = simpleItem("a", "Amoxil", 3);
    item.requiresPrescription = true;
    item.nearestExpiry = QDate(2026, 4, 20);  // within the 90 alert days
    s.catalogue = CatalogueList({item});
    // With a unit cost of 900, two sold at 1250 earn 2500 − 1800 = 700. The cost chip shows the
    // cost of one unit, while the profit covers the whole line.
    s.unitCosts.insert(QStringLiteral("a"), 900);
    SimpleSellView v = simple_sell_view::of(s, {});
    // This reference, like the one to the second line further down, points into v. Both have to be
    // read before v is assigned again at the end of the test.
    const SimpleSellLine& a = v.lines.at(0);
    EXPECT_TRUE(a.prescription);
    EXPECT_EQ(a.stockText, isolate(QStringLiteral("3")) + QStringLiteral(" بالمخزن"));
    EXPECT_EQ(a.stockLevel, StockLevel::low);
    EXPECT_EQ(a.expiryText, QStringLiteral("04/2026"));
    EXPECT_EQ(a.costText, QStringLiteral("شراء 900"));
    EXPECT_EQ(a.profitText, QStringLiteral("ربح ") + figureText(700));
    EXPECT_EQ(a.profitTone, Tone::ok);
    // Sold below its cost: the profit below zero, in the danger tone.
    s.unitCosts.insert(QStringLiteral("a"), 1500);
    // The row is copied because the view it comes from is a temporary that ends with this
    // statement; a reference to it would dangle. The profit is now 2500 − 2 × 1500 = −500.
    const SimpleSellLine loss = simple_sell_view::of(s, {}).lines.at(0);
    // The expected text uses the Unicode minus sign, not a hyphen, and wraps the figure in
    // directional isolates so that the sign stays with the number inside right-to-left text.
    EXPECT_EQ(loss.profitText, QStringLiteral("ربح \u2066\u2212500\u2069"));
    EXPECT_EQ(loss.profitTone, Tone::danger);
    // At a cost equal to the price the profit is exactly 0, which counts as neither a gain nor a
    // loss and gets the muted tone.
    s.unitCosts.insert(QStringLiteral("a"), 1250);
    EXPECT_EQ(simple_sell_view::of(s, {}).lines.at(0).profitTone, Tone::muted);
    // A product no longer in the selling catalogue shows no badges.
    const SimpleSellLine& gone = v.lines.at(1);
    EXPECT_FALSE(gone.stockText || gone.expiryText || gone.prescription);

    // Without the discount right the price chip goes from both lines, including the one whose
    // product the catalogue does not know.
    s.canDiscount = false;
    v = simple_sell_view::of(s, {});
    for (const SimpleSellLine& line : v.lines)
        EXPECT_FALSE(line.showPriceChip) << line.productId.toStdString();
}

// The two layout switches have separate limits, and the widths sit on both sides of each one.
TEST(SimpleSellLayout, CompactRowAndThePaymentRowByWidth) {
    struct Case {
        int width;
        SimpleRowMetrics metrics;
        bool ownRow;
    };
    // The payment row moves to its own row at 1300 and below, and the compact metrics start at
    // 1250 and below. Between the two, as at 1251, the payment already has its own row while the
    // lines keep the larger metrics.
    const Case cases[] = {
        {1366, {92, 12, 118}, false}, {1301, {92, 12, 118}, false}, {1300, {92, 12, 118}, true},
        {1251, {92, 12, 118}, true},  {1250, {76, 9, 96}, true},    {1093, {76, 9, 96}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simple_sell_view::rowMetrics(c.width), c.metrics) << c.width;
        EXPECT_EQ(simple_sell_view::paymentOnOwnRow(c.width), c.ownRow) << c.width;
    }
}

TEST(SimpleSellTabs, NumbersUnitsCloseAndTheLimit) {
    // The active bill holds 1 box and 2 strips: 3 units, whatever the level.
    SimpleSellSources s = simpleSources(
        {simplePackLine("a", PackLevel::box, 1), simplePackLine("b", PackLevel::strip, 2)});
    // Units are the sum of the line quantities, so 1 box + 2 strips is 3, not the 50 tablets they
    // contain. The summary sets that beside the number of lines, 2.
    SimpleSellView v = simple_sell_view::of(s, {});
    ASSERT_EQ(v.tabs.size(), 1);
    EXPECT_EQ(v.tabs.at(0).label, QStringLiteral("فاتورة 1"));
    EXPECT_EQ(v.tabs.at(0).unitsText, QStringLiteral("· 3"));
    // The sole open bill cannot be closed; once there are three, each tab can be.
    EXPECT_FALSE(v.tabs.at(0).closable);
    EXPECT_EQ(v.summaryCount, QStringLiteral("3 وحدة · 2 مادة"));

    // A parked empty bill and one whose contents are missing show no count.
    s.bills.order = {QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("b2")};
    // Three sources of a count meet here: b0 is parked with an empty cart, b1 is active and read
    // from s.cart, and b2 is in the order but has no parked cart. The view must cope with b2
    // without inventing a figure.
    s.bills.parked.insert(QStringLiteral("b0"), freshCart(QStringLiteral("b0")));
    v = simple_sell_view::of(s, {});
    ASSERT_EQ(v.tabs.size(), 3);
    EXPECT_EQ(v.tabs.at(0).unitsText, QString());
    // The same bill b1 was number 1 above. It is now 2 because b0 stands before it, so the label
    // comes from the position and not from the id.
    EXPECT_EQ(v.tabs.at(1).label, QStringLiteral("فاتورة 2"));
    EXPECT_TRUE(v.tabs.at(1).active);
    EXPECT_EQ(v.tabs.at(2).unitsText, QString());
    for (const SimpleSellTab& tab : v.tabs)
        EXPECT_TRUE(tab.closable);
    EXPECT_TRUE(v.canAddBill);
    EXPECT_EQ(v.newBillTip, QStringLiteral("فاتورة جديدة"));

    // This brings the order to six bills, where adding is refused and the tip changes to say so.
    // The test shows that three still allow another bill and six do not; it does not pin down the
    // counts in between.
    s.bills.order << QStringLiteral("b3") << QStringLiteral("b4") << QStringLiteral("b5");
    v = simple_sell_view::of(s, {});
    EXPECT_FALSE(v.canAddBill);
    EXPECT_EQ(v.newBillTip, QStringLiteral("بلغت الحد الأقصى من الفواتير المفتوحة"));
}

TEST(SimpleSellResults, StagesAndTheCap) {
    QList<CatalogueItem> items;
    for (int i = 0; i < 50; ++i)
        items.append(simpleItem("x", "Panadol"));
    // The ids are made unique, p0 to p49, in a second pass over the 50 copies. The out-of-stock
    // item is appended afterwards, so it keeps its own id.
    for (int i = 0; i < 50; ++i)
        items[i].id = QStringLiteral("p%1").arg(i);
    items.append(simpleItem("z", "Zinnat", 0));
    SimpleSellSources s = simpleSources({});
    s.catalogue = CatalogueList(items);
    struct Case {
        const char* query;
        bool firstLoad;
        SimpleSellView::Results stage;
        int rows;
        bool clear;
    };
    // Spaces alone count as no search, so the hint stays, yet the clear button shows because the
    // field is not empty. "pana" matches 50 items and is cut to 40 rows. The last case repeats
    // that query during the first load: loading wins and no rows are given, even though the
    // catalogue here already holds matches.
    const Case cases[] = {
        {"", false, SimpleSellView::Results::hint, 0, false},
        {"   ", false, SimpleSellView::Results::hint, 0, true},
        {"z", false, SimpleSellView::Results::list, 1, true},  // out of stock too
        {"pana", false, SimpleSellView::Results::list, 40, true},
        {"qqq", false, SimpleSellView::Results::none, 0, true},
        {"pana", true, SimpleSellView::Results::loading, 0, true},
    };
    for (const Case& c : cases) {
        s.catalogueFirstLoad = c.firstLoad;
        const SimpleSellView v = simple_sell_view::of(s, {QString::fromLatin1(c.query), {}});
        // The stage and the row count are checked together, since stages other than the list must
        // come with no rows.
        EXPECT_EQ(v.results, c.stage) << c.query;
        EXPECT_EQ(v.resultRows.size(), c.rows) << c.query;
        EXPECT_EQ(v.showClear, c.clear) << c.query;
    }
}

TEST(SimpleSellFooter, PartyFieldAndCreateButton) {
    struct Case {
        const char* what;
        PaymentKind kind;
        std::optional<QString> customerId;
        std::optional<QString> name;
        QString text;
        bool warn;
    };
    // The warning needs both a credit sale and no customer. Cash with nobody is an ordinary sale
    // and shows its own text, and a chosen customer's name replaces either message.
    const Case cases[] = {
        {"cash, nobody", PaymentKind::cash, std::nullopt, std::nullopt, QStringLiteral("بيع نقدي"),
         false},
        {"credit, nobody", PaymentKind::credit, std::nullopt, std::nullopt,
         QStringLiteral("البيع بالآجل يحتاج عميلاً"), true},
        {"credit, a customer", PaymentKind::credit, QStringLiteral("c1"), QStringLiteral("سعاد"),
         QStringLiteral("سعاد"), false},
    };
    for (const Case& c : cases) {
        SimpleSellSources s = simpleSources({sell_test::pieceLine("a", 1, 1000)}, c.kind);
        s.cart.customerId = c.customerId;
        s.cart.customerName = c.name;
        const SimpleSellView v = simple_sell_view::of(s, {});
        EXPECT_EQ(v.partyText, c.text) << c.what;
        EXPECT_EQ(v.partyWarn, c.warn) << c.what;
        EXPECT_EQ(v.partyIsCustomer, c.customerId.has_value()) << c.what;
        // The checkout refuses a credit sale without a customer, not the button.
        EXPECT_TRUE(v.createEnabled) << c.what;
    }
    // The create button depends on two things shown here: it is off while a sale is being posted,
    // even with a line in the cart, and off for an empty cart.
    SimpleSellSources s = simpleSources({sell_test::pieceLine("a", 1, 1000)});
    s.posting = true;
    EXPECT_FALSE(simple_sell_view::of(s, {}).createEnabled);
    EXPECT_FALSE(simple_sell_view::of(simpleSources({}), {}).createEnabled);
}

TEST(SimpleSellHeader, RoleLabels) {
    // The last role has no label of its own and falls back to a dash, so an unfamiliar role name
    // does not reach the screen as raw text.
    const std::pair<const char*, QString> cases[] = {
        {"owner", QStringLiteral("الحساب الرئيسي")},
        {"manager", QStringLiteral("مدير")},
        {"pharmacist", QStringLiteral("صيدلي")},
        {"cashier", QStringLiteral("كاشير")},
        {"auditor", QStringLiteral("—")},
    };
    for (const auto& [role, label] : cases)
        EXPECT_EQ(simple_sell_view::roleLabel(QString::fromLatin1(role)), label) << role;
}

// Runs the view holder on the checkout fixture's container with a catalogue handed in by the test,
// so actions pass through the real cart and bills and are checked both there and in the view.
class SimpleSellHolderTest : public checkout_test::CheckoutFixture {
protected:
    std::vector<ProviderOverride> overrides() override {
        auto list = CheckoutFixture::overrides();
        list.push_back(checkout_test::handedCatalogue());
        return list;
    }
    void SetUp() override {
        CheckoutFixture::SetUp();
        // The steps depend on each other: the base SetUp comes first because the catalogue and the
        // holder need its container, and the holder is built on that container. The wait then lets
        // the open bills be restored, as the tests act on the active bill straight away.
        handCatalogue(
            CatalogueList({simpleItem("q", "Panadol"), simpleItem("p", "Panadol Extra")}));
        m_holder = std::make_unique<SimpleSellViewHolder>(*m_container);
        settleUntil([&] { return m_holder->sources().bills.restored; });
    }
    void TearDown() override {
        // The holder was built on the container, so it is released before the base class tears its
        // own state down.
        m_holder.reset();
        CheckoutFixture::TearDown();
    }
    // Call this anew after an action instead of keeping the reference, so that the check reads the
    // current state.
    const SimpleSellView& view() const { return m_holder->state(); }

    std::unique_ptr<SimpleSellViewHolder> m_holder;
};

TEST_F(SimpleSellHolderTest, EnterAddsTheFirstResultOnlyAndNothingWithoutOne) {
    m_holder->setQuery(QStringLiteral("zzz"));
    // With no match, submit returns nothing, leaves the cart empty and keeps the typed text, so
    // the user can correct it.
    EXPECT_EQ(m_holder->submit(), std::nullopt);
    EXPECT_TRUE(cart().state().isEmpty());
    EXPECT_EQ(view().query, QStringLiteral("zzz"));

    m_holder->setQuery(QStringLiteral("pana"));
    ASSERT_EQ(view().resultRows.size(), 2);
    // Two products match, and submit adds the first and returns its id. It also clears the query,
    // which takes the results column back to the hint.
    EXPECT_EQ(m_holder->submit(), QStringLiteral("q"));
    ASSERT_EQ(cart().state().lineCount(), 1);
    EXPECT_EQ(cart().state().lines.at(0).productId, QStringLiteral("q"));
    EXPECT_EQ(view().query, QString());
    EXPECT_EQ(view().results, SimpleSellView::Results::hint);
    ASSERT_EQ(view().lines.size(), 1);
    EXPECT_TRUE(view().lines.at(0).flashed);
    // The highlight goes after 700 ms; a second add starts it afresh.
    m_clock.advance(500);
    m_holder->add(QStringLiteral("q"));
    // The clock now stands at 1000 ms after the first add but 500 ms after the second, so the row
    // is still lit only because the second add restarted the 700 ms. Adding the same product
    // raised the quantity to 2 on the existing line.
    m_clock.advance(500);
    EXPECT_TRUE(view().lines.at(0).flashed);
    EXPECT_EQ(cart().state().lines.at(0).qty, 2);
    // This reaches 700 ms after the second add, the exact moment at which the highlight must be
    // gone.
    m_clock.advance(200);
    EXPECT_FALSE(view().lines.at(0).flashed);
}

TEST_F(SimpleSellHolderTest, ThePartyChoices) {
    cart().addItem(simpleItem("q", "Panadol"));
    cart().setCustomer(QStringLiteral("c1"), QStringLiteral("سعاد"));
    // A dismissed picker leaves the bill as it is.
    m_holder->applyCustomer(std::nullopt);
    EXPECT_EQ(cart().state().customerId, QStringLiteral("c1"));
    EXPECT_TRUE(view().partyIsCustomer);
    // "نقد" removes the customer, as the picker's cash answer does.
    m_holder->chooseCash();
    EXPECT_EQ(cart().state().customerId, std::nullopt);
    EXPECT_EQ(view().partyText, QStringLiteral("بيع نقدي"));
    m_holder->applyCustomer(CustomerChoice{QStringLiteral("c2"), QStringLiteral("علي")});
    EXPECT_EQ(view().partyText, QStringLiteral("علي"));
    // An empty choice is an answer that means cash and removes the customer, unlike the nullopt
    // above, which means no answer and changes nothing.
    m_holder->applyCustomer(CustomerChoice{});
    EXPECT_FALSE(view().partyIsCustomer);
}

TEST_F(SimpleSellHolderTest, TabsAreNumberedByPositionAfterAMiddleTabCloses) {
    // The ids are copied from activeId right after each step, which works because opening a bill
    // makes it the active one.
    const QString first = bills().state().activeId;
    m_holder->openBill();
    const QString second = bills().state().activeId;
    m_holder->openBill();
    const QString third = bills().state().activeId;
    ASSERT_EQ(view().tabs.size(), 3);
    // The closed bill is not the active one, so the third stays active. It moves from position 3
    // to 2 and takes that number, while its id is unchanged.
    m_holder->closeBill(second);
    ASSERT_EQ(view().tabs.size(), 2);
    EXPECT_EQ(view().tabs.at(0).id, first);
    EXPECT_EQ(view().tabs.at(1).id, third);
    EXPECT_EQ(view().tabs.at(1).label, QStringLiteral("فاتورة 2"));
    EXPECT_TRUE(view().tabs.at(1).active);
}

}  // namespace
}  // namespace velora
