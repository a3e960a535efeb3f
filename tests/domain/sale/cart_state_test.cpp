// Adding a product to the bill: level, price, merge and the dispensing notice.

#include "domain/sale/cart_state.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// 3 strips of 10 tablets: strip 3,000, box 8,000, piece 350.
CatalogueItem tablets() {
    CatalogueItem item;
    item.id = "t";
    item.name = QStringLiteral("Tablets");
    item.unitsPerPack = 30;
    item.unitsPerStrip = 10;
    item.defaultPriceIqd = 3000;
    item.boxPriceIqd = 8000;
    item.piecePriceIqd = 350;
    return item;
}

TEST(CartAddItem, NewLineAtTheDefaultLevelWithItsPrice) {
    const CartAddition added = addCartItem({}, tablets(), std::nullopt, 2);
    ASSERT_EQ(added.cart.lines.size(), 1);
    const CartLine& line = added.cart.lines[0];
    EXPECT_EQ(line.level, PackLevel::strip);
    EXPECT_EQ(line.unitFactor, 10);
    EXPECT_EQ(line.unitPriceIqd, 3000);
    EXPECT_EQ(line.quantity, 2);
    EXPECT_FALSE(added.dispensingNotice);

    const CartAddition box = addCartItem({}, tablets(), PackLevel::box);
    EXPECT_EQ(box.cart.lines[0].unitPriceIqd, 8000);
    EXPECT_EQ(box.cart.lines[0].unitFactor, 30);
}

TEST(CartAddItem, MergesByLevel) {
    struct Case {
        const char* what;
        PackLevel first;
        std::int64_t firstQty;
        PackLevel second;
        std::int64_t secondQty;
        PackLevel level;
        std::int64_t qty;
        std::int64_t unitPrice;
    };
    const Case cases[] = {
        {"same level adds", PackLevel::strip, 2, PackLevel::strip, 3, PackLevel::strip, 5, 3000},
        {"a box into strips divides", PackLevel::strip, 1, PackLevel::box, 1, PackLevel::strip, 4,
         3000},
        {"a strip into boxes does not: pieces", PackLevel::box, 1, PackLevel::strip, 1,
         PackLevel::piece, 40, 350},
        {"pieces into strips: pieces", PackLevel::strip, 1, PackLevel::piece, 3, PackLevel::piece,
         13, 350},
        {"strips into pieces divide", PackLevel::piece, 5, PackLevel::strip, 1, PackLevel::piece,
         15, 350},
    };
    for (const Case& c : cases) {
        const CartState once = addCartItem({}, tablets(), c.first, c.firstQty).cart;
        const CartAddition twice = addCartItem(once, tablets(), c.second, c.secondQty);
        ASSERT_EQ(twice.cart.lines.size(), 1) << c.what;
        EXPECT_EQ(twice.cart.lines[0].level, c.level) << c.what;
        EXPECT_EQ(twice.cart.lines[0].quantity, c.qty) << c.what;
        EXPECT_EQ(twice.cart.lines[0].unitPriceIqd, c.unitPrice) << c.what;
    }
}

TEST(CartAddItem, DispensingNoticeOnlyForANewRestrictedProduct) {
    CatalogueItem rx = tablets();
    rx.requiresPrescription = true;
    const CartAddition first = addCartItem({}, rx);
    EXPECT_TRUE(first.dispensingNotice);
    EXPECT_FALSE(addCartItem(first.cart, rx).dispensingNotice);

    CatalogueItem controlled = tablets();
    controlled.id = "c";
    controlled.isControlled = true;
    EXPECT_TRUE(addCartItem(first.cart, controlled).dispensingNotice);
}

TEST(CartAddItem, APieceWithoutItsPriceIsSuggestedFromTheMargin) {
    CatalogueItem item = tablets();
    item.piecePriceIqd = std::nullopt;
    const CartAddition piece = addCartItem({}, item, PackLevel::piece, 1, 25);
    EXPECT_EQ(piece.cart.lines[0].unitPriceIqd, suggestPiecePrice(25, 10, 3000));
}

}  // namespace
}  // namespace velora
