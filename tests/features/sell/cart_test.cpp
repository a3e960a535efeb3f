// The cart holder and what is built on it: scans, dispense notices gathered
// in time, the tendered cash and its reset, the totals and the product grid's
// filter.

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// An item with a full set of pack sizes and prices: 30 pieces to the box and 10 to the strip,
// hence three strips to a box. The default price of 3,000 is what addItem() charges for one unit,
// as the tendered cash test relies on.
CatalogueItem cartHolderItem(const char* id, const QString& name, bool rx = false,
                             bool controlled = false) {
    CatalogueItem item;
    item.id = id;
    item.name = name;
    item.unitsPerPack = 30;
    item.unitsPerStrip = 10;
    item.defaultPriceIqd = 3000;
    item.boxPriceIqd = 8000;
    item.piecePriceIqd = 350;
    item.requiresPrescription = rx;
    item.isControlled = controlled;
    // In stock, so a blank search lists the item; the catalogue test overrides this for the one
    // that must be hidden.
    item.stockLevel = StockLevel::high;
    return item;
}

// The order of the members matters, since they are initialised from top to bottom: the container
// is given the address of the clock, and the two references are read from the container.
class CartHolder : public ::testing::Test {
protected:
    TestClock clock;
    ProviderContainer container{{clockProvider.overrideWithValue(&clock)}};
    Cart& cart = container.read(cartProvider);
    LastDispenseNotice& notice = container.read(lastDispenseNoticeProvider);
};

TEST_F(CartHolder, AScanAddsAtTheLevelItsPiecesMake) {
    // A count that fills boxes or strips is added at that level: 30 is one box and 20 is two
    // strips, while 7 fits neither and stays as 7 pieces. Counts of 1 and 0 become one strip, not
    // one piece.
    const struct {
        std::int64_t pieces;
        PackLevel level;
        std::int64_t qty;
    } cases[] = {{30, PackLevel::box, 1},
                 {20, PackLevel::strip, 2},
                 {7, PackLevel::piece, 7},
                 {1, PackLevel::strip, 1},
                 {0, PackLevel::strip, 1}};
    for (const auto& c : cases) {
        // The cart outlives each case, so the previous line has to go first for the level and
        // quantity to come from this scan alone.
        cart.clear();
        cart.addScanned(cartHolderItem("t", "T"), c.pieces);
        ASSERT_EQ(cart.state().lines.size(), 1) << c.pieces;
        EXPECT_EQ(cart.state().lines[0].level, c.level) << c.pieces;
        EXPECT_EQ(cart.state().lines[0].qty, c.qty) << c.pieces;
    }
}

TEST_F(CartHolder, ClearKeepsTheIdResetGivesANewOne) {
    const QString id = cart.state().id;
    EXPECT_FALSE(id.isEmpty());
    cart.addItem(cartHolderItem("t", "T"));
    cart.setCustomer("c", "C");
    cart.clear();
    EXPECT_EQ(cart.state().id, id);
    EXPECT_TRUE(cart.state().isEmpty());
    EXPECT_EQ(cart.state().customerId, std::nullopt);
    cart.reset();
    // A posted invoice takes the id of its bill, as CheckoutTest checks, so the bill after a reset
    // must not reuse the old one.
    EXPECT_NE(cart.state().id, id);

    cart.setPaymentKind(PaymentKind::credit);
    // A negative amount is stored as 0.
    cart.setCashPaid(-5);
    EXPECT_EQ(cart.state().cashPaidIqd, 0);
    cart.setCashPaid(5000);
    cart.setPaymentKind(PaymentKind::credit);  // always puts cash paid now back to 0
    EXPECT_EQ(cart.state().cashPaidIqd, 0);
}

TEST_F(CartHolder, DispenseNoticesGatherWithinOneAndAHalfSeconds) {
    cart.addItem(cartHolderItem("a", "A", true));
    // The clock moves by hand, in milliseconds. A is added at 0 and B at 1,400, inside the 1,500
    // window, so both end up in one notice.
    clock.advance(1400);
    cart.addItem(cartHolderItem("plain", "Plain"));  // no flag: the notice stands
    cart.addItem(cartHolderItem("b", "B", false, true));
    ASSERT_TRUE(notice.state());
    EXPECT_EQ(notice.state()->prescription, QStringList{"A"});
    EXPECT_EQ(notice.state()->controlled, QStringList{"B"});
    EXPECT_EQ(notice.state()->title(), QStringLiteral("تحتاج وصفة طبية · مادة مراقَبة"));

    // C comes 1,600 after B, outside the window, so it starts a new notice and A and B are gone
    // from it.
    clock.advance(1600);
    cart.addItem(cartHolderItem("c", "C", true, true));
    EXPECT_EQ(notice.state()->prescription, QStringList{"C"});
    EXPECT_EQ(notice.state()->controlled, QStringList{"C"});
    // C is in both lists, but its name appears once.
    EXPECT_EQ(notice.state()->names(), QStringList{"C"});

    // Emptied first, so that a notice found after the next call could only have been raised by
    // that call.
    notice.clear();
    cart.addItem(cartHolderItem("c", "C", true, true));  // already on the bill
    EXPECT_EQ(notice.state(), std::nullopt);
}

TEST_F(CartHolder, TenderedCashLastsUntilTheBillChangesIdentity) {
    auto subscription = container.listen(cashTenderedProvider, [](CashTendered&) {});
    // Reads through the container on each call instead of keeping a reference, so it sees the
    // current value after a reset.
    const auto tendered = [this] { return container.read(cashTenderedProvider).state(); };
    EXPECT_EQ(container.read(cashTenderedProvider).set(-3), 0);
    cart.addItem(cartHolderItem("t", "T"));  // the first line changes the identity
    // Set only after the first line is in, because adding that line would have put it back to 0.
    // The increment below changes a quantity, not the identity, so the cash stays.
    container.read(cashTenderedProvider).set(10000);
    cart.increment("t");
    EXPECT_EQ(tendered(), 10000);
    const CartTotals totals = container.read(cartTotalsProvider);
    EXPECT_EQ(totals.totalIqd, 6000);  // no posting context: a step of 250
    EXPECT_EQ(totals.tenderedIqd, 10000);
    EXPECT_FALSE(totals.isShort());
    // The payment kind is part of the identity, so changing it drops the tendered cash.
    cart.setPaymentKind(PaymentKind::credit);
    EXPECT_EQ(tendered(), 0);

    // Given a new value so that the 0 checked below comes from opening the bill, not from the
    // reset above.
    container.read(cashTenderedProvider).set(2000);
    Bills bills(cart);
    bills.openNew();  // another bill
    EXPECT_EQ(tendered(), 0);
}

TEST(VisibleCatalogue, ABlankSearchShowsStockByNameAndASearchFindsAll) {
    CatalogueItem out = cartHolderItem("o", QStringLiteral("Zinc"));
    out.stockLevel = StockLevel::out;
    // Listed out of name order, with the out-of-stock item in the middle, so the blank search has
    // to both sort and filter.
    const CatalogueList catalogue{cartHolderItem("b", QStringLiteral("beta")), out,
                                  cartHolderItem("a", QStringLiteral("Alpha"))};
    const auto ids = [](const CatalogueList& list) {
        QStringList all;
        for (const CatalogueItem& item : list)
            all << item.id;
        return all;
    };
    EXPECT_EQ(ids(visibleCatalogue(catalogue, "  ")), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(visibleCatalogue(catalogue, " ZIN ")), QStringList{"o"});
    // Matches anywhere in the name and ignores case, so "A" finds beta as well as Alpha. The
    // search above also trims its blanks and finds Zinc although it is out of stock.
    EXPECT_EQ(ids(visibleCatalogue(catalogue, "A")), (QStringList{"a", "b"}));
    EXPECT_TRUE(visibleCatalogue(CatalogueList{}, "").isEmpty());
}

}  // namespace
}  // namespace velora
