// The phone sell screen without widgets: the search sheet and its 40-result
// cap, the line cards' figures, the footer, the swipe rule, and the view's
// actions on the bill: Enter, a swipe and its undo.

#include "features/sell/application/phone_sell_view.h"
#include "cart_lines.h"
#include "checkout_fixture.h"
#include "core/providers/state_holder_provider.h"
#include "data/catalogue/catalogue_providers.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Builds the sell screen's inputs by hand, derives the view from them and compares texts, figures
// and flags with expected values, with no widget involved. The plain tests pass a fixed date and a
// ready cart to the functions in phone_sell_view, so nothing depends on the clock or a database.
// The later tests go through PhoneSellViewHolder on the fixture's container: a query, swipe or
// undo goes in through the holder and its effect is read back from the cart. They act on a live
// bill, so set-up waits until the stored bills are restored before a test starts.
CatalogueItem phoneItem(int i, const QString& name) {
    CatalogueItem item;
    item.id = QStringLiteral("p%1").arg(i);
    item.name = name;
    item.defaultPriceIqd = 1000 + 250 * i;
    item.unitsPerStrip = 10;
    item.unitsPerPack = 30;
    item.qtyOnHand = 35;
    return item;
}

// Ids and names count up together from 0, so the item at position i has the id "p" followed by i.
// The check on the fortieth result relies on this.
CatalogueList phoneCatalogue(int count, const QString& stem) {
    QList<CatalogueItem> items;
    for (int i = 0; i < count; ++i)
        items.append(phoneItem(i, stem + QStringLiteral(" %1").arg(i)));
    return CatalogueList(items);
}

// The totals are computed here from the finished cart. A test that changes lines or the invoice
// discount afterwards must compute them again, while changing the customer or the posting flag, as
// the footer test does, leaves them valid.
PhoneSellSources phoneSources(QList<CartLine> lines, std::int64_t invoiceDiscount = 0) {
    PhoneSellSources s;
    s.cart = freshCart(QStringLiteral("bill"));
    s.cart.lines = std::move(lines);
    s.cart.invoiceDiscountIqd = invoiceDiscount;
    s.totals = cartTotalsOf(s.cart, 250, 0);
    s.today = QDate(2026, 3, 10);
    return s;
}

// The catalogue holds 55 matching products, 15 more than the cap, so a missing cap would show up
// as 55 results.
TEST(PhoneSellSheet, OpensOnAnyTextAndCapsItsResults) {
    PhoneSellSources s = phoneSources({});
    s.catalogue = phoneCatalogue(55, QStringLiteral("Panadol"));
    struct Case {
        const char* query;
        bool open;
        qsizetype results;
        bool none;
    };
    // Three blanks count as text: the sheet opens but finds nothing, while an empty query keeps it
    // closed and does not report "no results". Matching ignores case, and "PANADOL 7" must hit one
    // name of the 55, so the 7 inside "Panadol 17" or "Panadol 27" does not count.
    const Case cases[] = {
        {"", false, 0, false},         {"   ", true, 0, true}, {"panadol", true, 40, false},
        {"PANADOL 7", true, 1, false}, {"zzz", true, 0, true},
    };
    for (const Case& c : cases) {
        const PhoneSellView v = phone_sell_view::of(s, QString::fromLatin1(c.query));
        EXPECT_EQ(v.sheetOpen, c.open) << c.query;
        EXPECT_EQ(v.results.size(), c.results) << c.query;
        EXPECT_EQ(v.noResults, c.none) << c.query;
    }
    // The first forty in the search's own order.
    EXPECT_EQ(phone_sell_view::resultsIn(s.catalogue, QStringLiteral("panadol")).at(39).id,
              QStringLiteral("p39"));
    // The first load shows the loading pane instead of "no results".
    s.catalogueFirstLoad = true;
    // With the list empty, "pan" would otherwise count as a search without results; the first-load
    // flag has to win over that.
    s.catalogue = {};
    const PhoneSellView loading = phone_sell_view::of(s, QStringLiteral("pan"));
    EXPECT_TRUE(loading.sheetLoading);
    EXPECT_FALSE(loading.noResults);
}

// 35 units at 10 to the strip read as 3+5, three strips and five loose units, although a pack
// holds 30. The price of item 2 is 1000 + 250 * 2 = 1,500. An expiry already past on the given day
// is still shown, as month and year.
TEST(PhoneSellSheet, ResultRowShowsStockExpiryAndPrice) {
    CatalogueItem item = phoneItem(2, QStringLiteral("Brufen"));
    item.nearestExpiry = QDate(2026, 2, 1);
    item.requiresPrescription = true;
    const PhoneResultRow row = phone_sell_view::rowOf(item, QDate(2026, 3, 10));
    EXPECT_EQ(row.stockText, QStringLiteral("3+5 بالمخزن · 02/2026"));
    EXPECT_EQ(row.priceText, QStringLiteral("1,500"));
    EXPECT_TRUE(row.prescription);
    // Without an expiry date the separator goes too, not just the date.
    item.nearestExpiry.reset();
    EXPECT_EQ(phone_sell_view::rowOf(item, QDate(2026, 3, 10)).stockText,
              QStringLiteral("3+5 بالمخزن"));
}

TEST(PhoneSellLines, PriceBlockAndCaption) {
    // Strips per box and pieces per strip give this line more than one unit level, which is what
    // brings up the unit switch and the per-strip caption in the last case.
    CartLine boxed = sell_test::pieceLine("b", 2, 1250);
    boxed.stripsPerBox = 3;
    boxed.piecesPerStrip = 10;
    struct Case {
        const char* name;
        CartLine line;
        const char* net;
        const char* caption;
        bool danger;
        bool unitSwitch;
    };
    // The discounted line is 3 * 1000 - 500 = 2,500 net, and 500 / 3000 is 16.7 %, shown as 17 %.
    // A discount replaces the unit price in the caption and turns it to the danger colour.
    const Case cases[] = {
        {"discounted", sell_test::pieceLine("a", 3, 1000, 500), "2,500", "خصم 17%", true, false},
        {"one level", sell_test::pieceLine("a", 1, 1250), "1,250", "1,250 للوحدة", false, false},
        {"strips", boxed, "2,500", "1,250 للشريط", false, true},
    };
    for (const Case& c : cases) {
        const PhoneLineCard card = phone_sell_view::cardOf(c.line, true);
        EXPECT_EQ(card.netText, QString::fromUtf8(c.net)) << c.name;
        EXPECT_EQ(card.caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(card.captionDanger, c.danger) << c.name;
        EXPECT_EQ(card.showUnitSwitch, c.unitSwitch) << c.name;
    }
    EXPECT_FALSE(phone_sell_view::cardOf(sell_test::pieceLine("a", 1, 100), false).priceTappable);
    // Half a percent rounds away from zero; a zero gross gives 0.
    EXPECT_EQ(phone_sell_view::discountPercent(sell_test::pieceLine("a", 1, 1000, 5)), 1);
    // The percentage divides by the gross, so a free line needs its own answer instead of a
    // division by zero.
    EXPECT_EQ(phone_sell_view::discountPercent(sell_test::pieceLine("a", 1, 0)), 0);
}

// The invoice discount is 1,000 on 10,000. Two equal lines carry 500 apiece, so both cards show
// 4,500 and 10 % although neither line has a discount of its own.
TEST(PhoneSellLines, InvoiceDiscountShowsOnEachLineAndTheTotalAfterIt) {
    const PhoneSellView v = phone_sell_view::of(
        phoneSources({sell_test::pieceLine("a", 1, 5000), sell_test::pieceLine("b", 1, 5000)},
                     1000),
        QString());
    ASSERT_EQ(v.lines.size(), 2);
    for (const PhoneLineCard& card : v.lines) {
        EXPECT_EQ(card.netText, QStringLiteral("4,500"));
        EXPECT_EQ(card.caption, QStringLiteral("خصم 10%"));
    }
    EXPECT_EQ(v.totalText, QStringLiteral("9,000"));
}

// Checkout needs a line on the bill and no sale being posted. The customer button shows a prompt
// for a walk-in and the name once a customer is set.
TEST(PhoneSellFooter, CustomerTotalAndCheckout) {
    PhoneSellSources empty = phoneSources({});
    PhoneSellView v = phone_sell_view::of(empty, QString());
    EXPECT_TRUE(v.empty);
    EXPECT_FALSE(v.checkoutEnabled);
    EXPECT_EQ(v.totalText, QStringLiteral("0"));
    EXPECT_TRUE(v.walkIn);
    EXPECT_EQ(v.customerText, QStringLiteral("اختيار عميل"));

    PhoneSellSources s = phoneSources({sell_test::pieceLine("a", 1, 1000)});
    s.cart.customerId = QStringLiteral("c1");
    s.cart.customerName = QStringLiteral("سعاد");
    v = phone_sell_view::of(s, QString());
    EXPECT_TRUE(v.checkoutEnabled);
    EXPECT_FALSE(v.walkIn);
    EXPECT_EQ(v.customerText, QStringLiteral("سعاد"));
    s.posting = true;
    v = phone_sell_view::of(s, QString());
    EXPECT_FALSE(v.checkoutEnabled);
    EXPECT_TRUE(v.posting);
}

TEST(PhoneSellSwipe, RemovesPastTheThresholdOrOnAFling) {
    struct Case {
        qreal dx;
        qreal velocity;
        bool removes;
    };
    // On a card 350 wide a slow drag of 100 stays and one of 140 removes, in either direction. A
    // fling removes after a shorter drag, but its velocity must point the same way as the drag: 60
    // at 900 removes, 60 at -900 does not. A drag of 20 at 400 is too little of both.
    const Case cases[] = {
        {0, 0, false},   {100, 0, false},   {-100, 0, false},  {140, 0, true},   {-140, 0, true},
        {60, 900, true}, {-60, -900, true}, {60, -900, false}, {20, 400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phone_sell_view::swipeRemoves(c.dx, 350, c.velocity), c.removes)
            << c.dx << " at " << c.velocity;
}

TEST(PhoneSellSwipe, UndoActsOnlyOnTheSameBillWithoutTheProduct) {
    CartState cart = freshCart(QStringLiteral("bill"));
    cart.lines = {sell_test::pieceLine("b", 1, 100)};
    const RemovedLine removed{QStringLiteral("bill"), sell_test::pieceLine("a", 2, 500), 0};
    EXPECT_TRUE(phone_sell_view::canRestore(removed, cart));
    CartState other = cart;
    other.id = QStringLiteral("other");
    EXPECT_FALSE(phone_sell_view::canRestore(removed, other));
    // The quantity differs from the removed line's (1 against 2), yet undo is refused: having the
    // product on the bill is enough.
    cart.lines.append(sell_test::pieceLine("a", 1, 500));
    EXPECT_FALSE(phone_sell_view::canRestore(removed, cart));
}

// The view's actions on a live bill.
class PhoneSellHolderTest : public checkout_test::CheckoutFixture {
protected:
    // The catalogue override is added to the base fixture's list, so the overrides the checkout
    // fixture needs stay in place.
    std::vector<ProviderOverride> overrides() override {
        auto list = CheckoutFixture::overrides();
        list.push_back(checkout_test::handedCatalogue());
        return list;
    }
    // The catalogue is handed over before the holder is created, and the wait keeps a test from
    // adding lines while the stored bills are still coming back.
    void SetUp() override {
        CheckoutFixture::SetUp();
        handCatalogue(phoneCatalogue(3, QStringLiteral("Zinnat")));
        m_holder = std::make_unique<PhoneSellViewHolder>(*m_container);
        settleUntil([&] { return bills().state().restored; });
    }
    // The holder was built on the container, so it is released before the base fixture tears down.
    void TearDown() override {
        m_holder.reset();
        CheckoutFixture::TearDown();
    }
    std::vector<std::pair<QString, std::int64_t>> lines() {
        std::vector<std::pair<QString, std::int64_t>> out;
        for (const auto& l : cart().state().lines)
            out.emplace_back(l.productId, l.qty);
        return out;
    }
    using Lines = std::vector<std::pair<QString, std::int64_t>>;

    std::unique_ptr<PhoneSellViewHolder> m_holder;
};

TEST_F(PhoneSellHolderTest, EnterAddsTheFirstResultAndEmptiesTheSearch) {
    // Blanks open the sheet without a result, so Enter has nothing to add: it returns false and
    // leaves both query and cart alone.
    m_holder->setQuery(QStringLiteral("   "));
    EXPECT_FALSE(m_holder->submit());
    EXPECT_EQ(m_holder->state().query, QStringLiteral("   "));
    EXPECT_TRUE(cart().state().isEmpty());

    for (int i = 0; i < 2; ++i) {
        m_holder->setQuery(QStringLiteral("zinnat 1"));
        ASSERT_EQ(m_holder->state().results.size(), 1);
        EXPECT_TRUE(m_holder->submit());
        EXPECT_EQ(m_holder->state().query, QString());
        EXPECT_FALSE(m_holder->state().sheetOpen);
    }
    // The same product twice is one line.
    EXPECT_EQ(lines(), (Lines{{"p1", 2}}));
}

TEST_F(PhoneSellHolderTest, ASwipedLineComesBackWhereItWas) {
    cart().add(checkout_test::pieceLine(QStringLiteral("a"), 1, 1000));
    cart().add(checkout_test::pieceLine(QStringLiteral("b"), 3, 500));
    cart().add(checkout_test::pieceLine(QStringLiteral("c"), 1, 250));
    cart().setLineDiscount(QStringLiteral("b"), 250);
    // A copy, not the pointer from lineOf: the line leaves the cart in the next step, and the copy
    // is compared later to show that the discount came back as well.
    const CartLine before = *cart().state().lineOf(QStringLiteral("b"));

    const auto removed = m_holder->swipeRemove(QStringLiteral("b"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(lines(), (Lines{{"a", 1}, {"c", 1}}));
    EXPECT_TRUE(m_holder->restore(*removed));
    EXPECT_EQ(lines(), (Lines{{"a", 1}, {"b", 3}, {"c", 1}}));
    EXPECT_EQ(*cart().state().lineOf(QStringLiteral("b")), before);
    // A second undo finds the product back and changes nothing.
    EXPECT_FALSE(m_holder->restore(*removed));
    EXPECT_EQ(lines(), (Lines{{"a", 1}, {"b", 3}, {"c", 1}}));
}

// The bill is empty after the swipe, so the product itself would not block the undo. The refusal
// comes from the bill id alone.
TEST_F(PhoneSellHolderTest, UndoNeverReachesAnotherBill) {
    cart().add(checkout_test::pieceLine(QStringLiteral("a"), 2, 1000));
    const auto removed = m_holder->swipeRemove(QStringLiteral("a"));
    ASSERT_TRUE(removed);
    settleUntil([&] { return bills().state().restored; });
    bills().openNew();
    EXPECT_NE(cart().state().id, removed->billId);
    EXPECT_FALSE(m_holder->restore(*removed));
    EXPECT_TRUE(cart().state().isEmpty());
}

}  // namespace
}  // namespace velora
