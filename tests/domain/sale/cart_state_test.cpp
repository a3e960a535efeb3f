// The bill's lines and figures: merges across pack levels, scans, level
// changes, discounts and their split, the sale draft and the totals.

#include "domain/sale/cart_state.h"

#include "domain/sale/invoice_discount.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// 3 strips of 10 tablets: strip 3,000, box 8,000, piece 350.
CatalogueItem cartTestTablets() {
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

// The cart goes in by value and the changed one comes back, so callers must keep the result. The
// 25 handed to lineFromItem is the same one used for the suggested piece price further down.
CartState cartTestAdd(CartState cart, const CatalogueItem& item, std::optional<PackLevel> level,
                      std::int64_t qty = 1) {
    return cart_ops::add(cart, lineFromItem(item, level, qty, 25));
}

// A line without a pack split: strip and piece share one price and no box price is set. Gross is
// simply price x quantity, which keeps the discount sums easy to follow.
CartLine cartTestPlain(const char* id, std::int64_t price, std::int64_t qty,
                       std::int64_t discount = 0) {
    CartLine line;
    line.productId = id;
    line.productName = id;
    line.unitPriceIqd = price;
    line.qty = qty;
    line.discountIqd = discount;
    line.stripPriceIqd = price;
    line.piecePriceIqd = price;
    return line;
}

OverrideGrant cartTestGrant(OverrideKind kind, std::optional<QString> productId,
                            QString approvedBy = {}) {
    OverrideGrant grant;
    grant.kind = kind;
    grant.productId = std::move(productId);
    grant.approvedBy = std::move(approvedBy);
    return grant;
}

TEST(CartLines, ANewLineTakesTheItemsPackAndPrices) {
    // With no level given, this pack sells by the strip: factor 10, at the default price of 3000.
    // Its 30 pieces make 3 strips a box.
    const CartState cart = cartTestAdd({}, cartTestTablets(), std::nullopt, 2);
    ASSERT_EQ(cart.lines.size(), 1);
    const CartLine& line = cart.lines[0];
    EXPECT_EQ(line.level, PackLevel::strip);
    EXPECT_EQ(line.unitFactor(), 10);
    EXPECT_EQ(line.unitPriceIqd, 3000);
    EXPECT_EQ(line.qty, 2);
    EXPECT_EQ(line.stripsPerBox, 3);
    EXPECT_EQ(line.piecesPerStrip, 10);
    EXPECT_EQ(line.boxPriceIqd, std::optional<std::int64_t>(8000));
    EXPECT_EQ(line.unitName(), std::optional<QString>(QStringLiteral("شريط")));
    EXPECT_EQ(cartTestAdd({}, cartTestTablets(), PackLevel::box).lines[0].unitPriceIqd, 8000);

    // An item without a piece price gets one suggested from the strip price, instead of a line at
    // no price.
    CatalogueItem suggested = cartTestTablets();
    suggested.piecePriceIqd = std::nullopt;
    EXPECT_EQ(cartTestAdd({}, suggested, PackLevel::piece).lines[0].unitPriceIqd,
              suggestPiecePrice(25, 10, 3000));
}

TEST(CartLines, MergesAcrossLevels) {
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
    // The line keeps its level when the added unit is a whole number of its own units: 1 box is 3
    // strips, so 2 strips become 5. Otherwise both sides are turned into pieces: 1 box and 1 strip
    // are 30 + 10 = 40 pieces, charged at 350 each and no longer at the box price.
    const Case cases[] = {
        {"same level adds", PackLevel::strip, 2, PackLevel::strip, 3, PackLevel::strip, 5, 3000},
        {"1 box (3 strips) into 2 strips: 5 strips", PackLevel::strip, 2, PackLevel::box, 1,
         PackLevel::strip, 5, 3000},
        {"1 strip into 1 box: 40 pieces at the piece price", PackLevel::box, 1, PackLevel::strip, 1,
         PackLevel::piece, 40, 350},
        {"pieces into strips: pieces", PackLevel::strip, 1, PackLevel::piece, 3, PackLevel::piece,
         13, 350},
        {"strips into pieces divide", PackLevel::piece, 5, PackLevel::strip, 1, PackLevel::piece,
         15, 350},
    };
    for (const Case& c : cases) {
        const CartState once = cartTestAdd({}, cartTestTablets(), c.first, c.firstQty);
        const CartState twice = cartTestAdd(once, cartTestTablets(), c.second, c.secondQty);
        ASSERT_EQ(twice.lines.size(), 1) << c.what;
        EXPECT_EQ(twice.lines[0].level, c.level) << c.what;
        EXPECT_EQ(twice.lines[0].qty, c.qty) << c.what;
        EXPECT_EQ(twice.lines[0].unitPriceIqd, c.unitPrice) << c.what;
    }

    // A box of 12 unsplit strips plus one strip: 13 single strips.
    CatalogueItem twelve = cartTestTablets();
    // With one piece per strip, a strip and a piece are the same amount. The merge still ends at
    // piece level, 12 + 1 = 13, but takes the strip price of 3000 and not the item's piece price
    // of 350.
    twelve.unitsPerPack = 12;
    twelve.unitsPerStrip = 1;
    twelve.dosageForm = DosageForm::bottle;
    twelve.boxPriceIqd = std::nullopt;
    const CartState boxed = cartTestAdd({}, twelve, PackLevel::box);
    const CartState more = cartTestAdd(boxed, twelve, PackLevel::strip);
    EXPECT_EQ(more.lines[0].level, PackLevel::piece);
    EXPECT_EQ(more.lines[0].qty, 13);
    EXPECT_EQ(more.lines[0].unitPriceIqd, 3000);
}

// The kept discount of a line turned into pieces is capped at the merged
// line's value, not at one piece price times the old count.
TEST(CartLines, AMergeIntoPiecesKeepsItsDiscountUpToTheNewValue) {
    CartState cart = cartTestAdd({}, cartTestTablets(), PackLevel::box);
    cart = cart_ops::setLineDiscount(cart, "t", 2000);
    // The merged line is worth 40 x 350 = 14,000, so the 2000 fits. A cap taken before the
    // quantity changes would be 350 x 1 and cut the discount.
    cart = cartTestAdd(cart, cartTestTablets(), PackLevel::strip);
    ASSERT_EQ(cart.lines[0].qty, 40);
    EXPECT_EQ(cart.lines[0].discountIqd, 2000);

    // Capped and floored to the step when the new value is smaller.
    CartLine line = cartTestAdd({}, cartTestTablets(), PackLevel::box).lines[0];
    // The merge prices pieces from the line's own stored price, not from the item added later,
    // which still says 350. At 350 the line would be worth 10,850 and the 8000 would survive.
    line.piecePriceIqd = 20;  // 31 pieces at 20: 620
    line.discountIqd = 8000;
    CartState small;
    small.lines = {line};
    small = cartTestAdd(small, cartTestTablets(), PackLevel::piece);
    EXPECT_EQ(small.lines[0].qty, 31);
    EXPECT_EQ(small.lines[0].discountIqd, 500);
}

TEST(CartLines, AScanTakesTheLargestLevelThatDivides) {
    const PackConfig pack = cartTestTablets().pack();
    using Level = std::optional<std::pair<PackLevel, std::int64_t>>;
    // Largest level first: 30 pieces are 1 box, 20 are 2 strips, and 7 divide into neither, so
    // they stay pieces. A scan of a single piece names no level and leaves the choice to the
    // default.
    EXPECT_EQ(cart_ops::scannedLevel(pack, 30), Level({PackLevel::box, 1}));
    EXPECT_EQ(cart_ops::scannedLevel(pack, 20), Level({PackLevel::strip, 2}));
    EXPECT_EQ(cart_ops::scannedLevel(pack, 7), Level({PackLevel::piece, 7}));
    EXPECT_EQ(cart_ops::scannedLevel(pack, 1), std::nullopt);  // one default-level unit
    EXPECT_EQ(cart_ops::scannedLevel(PackConfig(DosageForm::bottle), 4),
              Level({PackLevel::strip, 4}));
}

TEST(CartLines, LevelQuantityAndRemoval) {
    CartState cart = cartTestAdd({}, cartTestTablets(), PackLevel::box, 2);
    cart = cart_ops::setLineDiscount(cart, "t", 99999);
    EXPECT_EQ(cart.lines[0].discountIqd, 16000);  // clamped to the gross
    // A change of level keeps the count and not the amount of goods: 2 boxes become 2 strips. The
    // gross drops from 16,000 to 6000, and the discount has to drop with it or the line would go
    // below zero.
    cart = cart_ops::setLevel(cart, "t", PackLevel::strip);
    EXPECT_EQ(cart.lines[0].qty, 2);
    EXPECT_EQ(cart.lines[0].unitPriceIqd, 3000);
    EXPECT_EQ(cart.lines[0].discountIqd, 6000);  // cut to the new gross
    // Setting the level a line already has, or naming a product that is not in the cart, returns
    // an equal cart.
    EXPECT_EQ(cart_ops::setLevel(cart, "t", PackLevel::strip), cart);
    EXPECT_EQ(cart_ops::setLevel(cart, "nope", PackLevel::box), cart);
    cart = cart_ops::setQty(cart, "t", 1);
    EXPECT_EQ(cart.lines[0].discountIqd, 3000);

    // Grants are told apart by kind and product together. The second credit limit grant has the
    // same kind and no product, so it takes the place of the first and brings its approver along.
    cart = cart_ops::grantOverride(cart, cartTestGrant(OverrideKind::belowCost, "t"));
    cart = cart_ops::grantOverride(cart, cartTestGrant(OverrideKind::creditLimit, std::nullopt));
    cart =
        cart_ops::grantOverride(cart, cartTestGrant(OverrideKind::creditLimit, std::nullopt, "b"));
    ASSERT_EQ(cart.overrides.size(), 2);  // the same kind and product replaces
    EXPECT_EQ(cart.overrides.last().approvedBy, "b");
    // A quantity of 0 removes the line and the grants tied to its product. The credit limit grant
    // names no product, so it stays with the bill.
    cart = cart_ops::setQty(cart, "t", 0);
    EXPECT_TRUE(cart.isEmpty());
    ASSERT_EQ(cart.overrides.size(), 1);  // the product's grant went with it
    EXPECT_EQ(cart.overrides[0].kind, OverrideKind::creditLimit);
}

TEST(CartDiscounts, TheMapReplacesEveryLineDiscount) {
    CartState cart;
    cart.lines = {cartTestPlain("a", 1000, 2, 500), cartTestPlain("b", 3000, 1, 250)};
    // A line missing from the map loses its discount, so callers must pass all the discounts they
    // want to keep. The 5000 is capped at the line's 2 x 1000, and a negative invoice discount
    // becomes 0.
    cart = cart_ops::setDiscounts(cart, {{"a", 5000}}, -10);
    EXPECT_EQ(cart.lines[0].discountIqd, 2000);
    EXPECT_EQ(cart.lines[1].discountIqd, 0);
    EXPECT_EQ(cart.invoiceDiscountIqd, 0);
    // Without an invoice discount there is nothing to split, so the lines are posted unchanged.
    EXPECT_EQ(cart.postingLines(), cart.lines);
    cart = cart_ops::setDiscounts(cart, {}, 750);
    EXPECT_EQ(cart.lines[0].discountIqd, 0);
    EXPECT_EQ(cart.invoiceDiscountIqd, 750);
}

// The invoice discount is split over each line's value after its own
// discount, so no line is discounted beyond its value.
TEST(CartDiscounts, SharesFollowEachLinesNetOfItsOwnDiscount) {
    CartState cart;
    // Line a has 100 left after its own discount and line b 9000. The exact share of a would be
    // about 22 and comes out as 0, so b carries the whole 2000. A split by gross would give a 200,
    // and 900 + 200 is more than its 1000.
    cart.lines = {cartTestPlain("a", 1000, 1, 900), cartTestPlain("b", 9000, 1)};
    cart.invoiceDiscountIqd = 2000;
    EXPECT_EQ(cart.discountShares(), (std::vector<std::int64_t>{0, 2000}));
    const QList<CartLine> posting = cart.postingLines();
    EXPECT_EQ(posting[0].discountIqd, 900);
    EXPECT_EQ(posting[1].discountIqd, 2000);
    // The total is 900 on the line plus 2000 on the invoice, and 10,000 - 2900 = 7100.
    EXPECT_EQ(cart.discountIqd(), 2900);
    EXPECT_EQ(cart.netIqd(), 7100);
    for (const CartLine& line : posting)
        EXPECT_LE(line.discountIqd, line.grossIqd());
}

TEST(CartDraft, PostsTheLinesAsTheyStandWithThePaymentKind) {
    CartState cart;
    cart.id = "bill";
    cart.lines = {cartTestAdd({}, cartTestTablets(), PackLevel::box, 2).lines[0],
                  cartTestPlain("x", 500, 3)};
    cart.invoiceDiscountIqd = 1000;
    cart.paymentKind = PaymentKind::credit;
    cart.cashPaidIqd = 5000;
    cart.customerId = "c";
    cart.note = "n";
    const SaleDraft draft = cart.toDraft();
    EXPECT_EQ(draft.id, "bill");
    // Credit with some cash paid now is posted as mixed, although the cart itself still says
    // credit.
    EXPECT_EQ(draft.paymentKind, PaymentKind::mixed);
    EXPECT_EQ(draft.cashPaidIqd, 5000);
    ASSERT_EQ(draft.lines.size(), 2);
    EXPECT_EQ(draft.lines[0].unitFactor, 30);
    // The draft keeps the quantity in the sold unit and derives the pieces: 2 boxes x 30 = 60.
    EXPECT_EQ(draft.lines[0].pieces(), 60);
    EXPECT_EQ(draft.lines[0].unitName, std::optional<QString>(QStringLiteral("علبة")));
    EXPECT_EQ(draft.lines[1].unitName, std::nullopt);  // a one-level pack
    EXPECT_EQ(draft.discountIqd(), 1000);
    EXPECT_EQ(draft.customerId, std::optional<QString>("c"));
    EXPECT_TRUE(cart.takesCash());

    cart.paymentKind = PaymentKind::cash;  // cash paid now only counts on credit
    EXPECT_EQ(cart.toDraft().cashPaidIqd, 0);
    EXPECT_EQ(cart.toDraft().paymentKind, PaymentKind::cash);
    cart.paymentKind = PaymentKind::credit;
    // With no cash paid the bill is plain credit again, so it takes no cash and is not posted as
    // mixed.
    cart.cashPaidIqd = 0;
    EXPECT_FALSE(cart.takesCash());
    EXPECT_EQ(cart.postingKind(), PaymentKind::credit);
}

TEST(CartTotalsOf, RoundsTheNetToTheCashStep) {
    struct Case {
        std::int64_t net;
        std::int64_t step;
        std::int64_t rounding;
        std::int64_t total;
    };
    // The net goes to the nearest multiple of the step and a half goes up: 12,100 is 100 above
    // 12,000 and 150 below 12,250, so it drops by 100, while 12,125 lies midway and rises by 125.
    // A step of 1 changes nothing.
    const Case cases[] = {
        {12100, 250, -100, 12000}, {12125, 250, 125, 12250}, {12100, 1, 0, 12100},
        {12000, 250, 0, 12000},    {0, 250, 0, 0},
    };
    for (const Case& c : cases) {
        CartState cart;
        // A net of 0 is tested with an empty cart instead of a line priced at 0.
        if (c.net > 0)
            cart.lines = {cartTestPlain("a", c.net, 1)};
        const CartTotals totals = cartTotalsOf(cart, c.step, 0);
        EXPECT_EQ(totals.roundingIqd, c.rounding) << c.net << " step " << c.step;
        EXPECT_EQ(totals.totalIqd, c.total) << c.net << " step " << c.step;
        // Nothing tendered does not count as short. The checks below show that a positive amount
        // under the total does, and that the exact amount is enough.
        EXPECT_FALSE(totals.isShort());
    }
    CartState cart;
    cart.lines = {cartTestPlain("a", 12000, 1)};
    EXPECT_TRUE(cartTotalsOf(cart, 250, 5000).isShort());
    EXPECT_FALSE(cartTotalsOf(cart, 250, 12000).isShort());
    // A negative tendered amount is read as 0.
    EXPECT_EQ(cartTotalsOf(cart, 250, -5).tenderedIqd, 0);
}

}  // namespace
}  // namespace velora
