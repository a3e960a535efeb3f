// The sell page's rules without widgets: the grid's measures by layout, the
// columns of a narrow grid, which stage the page shows, the frame of a
// product card and its badges, and what Enter hands on from the search.

#include "features/sell/application/sell_page_view.h"
#include "features/sell/presentation/product_card.h"
#include "kit/layout/pos_layout.h"
#include "kit/theme/colour_roles.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Hands plain values to the sell page's view, card and filter functions and compares what comes
// back, so no widget is ever built. Structs that pair an input with its expected result feed the
// parameterised tests, and the single tests keep short tables of their own. Catalogue items come
// from one helper. Expiry flags come from another that counts from a fixed date, and they pass on
// into the frame and badge functions. The tests share no changing state, so they can run in any
// order.
CatalogueItem sellPageItem(const QString& id, std::int64_t qty = 10) {
    CatalogueItem item;
    item.id = id;
    item.name = QStringLiteral("Item ") + id;
    item.qtyOnHand = qty;
    item.stockLevel = qty > 0 ? StockLevel::high : StockLevel::out;
    return item;
}

// The width is the input and the other fields are the measures expected for it. One gap value
// serves both rows and columns.
struct GridMetricsCase {
    qreal width;
    qreal minTile;
    qreal gap;
    qreal tileHeight;
    qreal picture;
    qreal nameSize;
    qreal nameBox;
};

class SellPageGridMetrics : public ::testing::TestWithParam<GridMetricsCase> {};

TEST_P(SellPageGridMetrics, FollowTheLayoutsWidth) {
    const auto c = GetParam();
    // Only the width varies between cases; the height stays at 800, so a difference in the
    // measures can only come from the width.
    const auto m = sell_page_view::gridMetrics(PosLayout(c.width, 800));
    EXPECT_EQ(m.minTileWidth, c.minTile);
    EXPECT_EQ(m.gap, c.gap);
    EXPECT_EQ(m.tileHeight, c.tileHeight);
    EXPECT_EQ(m.pictureHeight, c.picture);
    EXPECT_EQ(m.nameFontSize, c.nameSize);
    EXPECT_EQ(m.nameBoxHeight, c.nameBox);
    EXPECT_EQ(m.grid().rowGap, c.gap);
    EXPECT_EQ(m.grid().columnGap, c.gap);
}

// The pair 901 and 900 pins the switch: 900 still takes the small measures and 901 already takes
// the large ones. 1366 and 390 check that the same two sets hold further out on either side.
INSTANTIATE_TEST_SUITE_P(Widths, SellPageGridMetrics,
                         ::testing::Values(GridMetricsCase{901, 180, 14, 239, 92, 14, 38},
                                           GridMetricsCase{1366, 180, 14, 239, 92, 14, 38},
                                           GridMetricsCase{900, 146, 10, 219, 76, 12.5, 34},
                                           GridMetricsCase{390, 146, 10, 219, 76, 12.5, 34}));

TEST(SellPageGrid, ColumnsFitTilesOfTheMinimumWidthAndNeverFallBelowOne) {
    const auto grid = sell_page_view::gridMetrics(PosLayout(1366, 800)).grid();
    struct Case {
        qreal extent;
        int columns;
    };
    // With 180 wide tiles and gaps of 14, two columns need 2 * 180 + 14 = 374, so 373 still gives
    // one. Five need 5 * 180 + 4 * 14 = 956 and six need 1150, so 1000 gives five. 60 and 179 are
    // below a single tile and must not give zero columns.
    for (const Case c : {Case{60, 1}, Case{179, 1}, Case{373, 1}, Case{374, 2}, Case{1000, 5}}) {
        const auto g = grid.geometryFor(c.extent);
        EXPECT_EQ(g.columns, c.columns) << c.extent;
        // The tiles share the width left after the gaps.
        EXPECT_DOUBLE_EQ(g.columns * g.tileWidth + (g.columns - 1) * 14, c.extent) << c.extent;
    }
    // Narrower than one tile: one column as wide as the grid, in either
    // direction.
    EXPECT_EQ(grid.tileRect(0, 120, Qt::RightToLeft), QRectF(0, 0, 120, 239));
    // With one column the second tile starts a new row, at the tile height plus the gap: 239 + 14
    // = 253.
    EXPECT_EQ(grid.tileRect(1, 120, Qt::RightToLeft), QRectF(0, 253, 120, 239));
    // Right to left, the first tile is the rightmost.
    EXPECT_GT(grid.tileRect(0, 374, Qt::RightToLeft).left(),
              grid.tileRect(1, 374, Qt::RightToLeft).left());
}

// The texts are plain UTF-8 literals, so the test has to decode them with fromUtf8 before
// comparing; the Arabic titles would not survive a Latin-1 reading.
struct StageCase {
    const char* name;
    bool firstLoad;
    int products;
    const char* search;
    SellPageView::Stage stage;
    const char* title;
    const char* subtitle;
};

class SellPageStage : public ::testing::TestWithParam<StageCase> {};

TEST_P(SellPageStage, ShowsOneOfLoadingEmptyOrProducts) {
    const auto c = GetParam();
    SellPageSources sources;
    sources.firstLoad = c.firstLoad;
    QList<CatalogueItem> items;
    for (int i = 0; i < c.products; ++i)
        items.append(sellPageItem(QString::number(i)));
    sources.visible = CatalogueList(items);
    sources.search = QString::fromUtf8(c.search);
    // Id 0 is on the bill in every case. Being on the bill must not take a product off the page:
    // the Loaded case still expects all three.
    sources.inBill = {QStringLiteral("0")};
    const auto view = sell_page_view::of(sources);
    EXPECT_EQ(view.stage, c.stage);
    EXPECT_EQ(view.emptyTitle, QString::fromUtf8(c.title));
    EXPECT_EQ(view.emptySubtitle, QString::fromUtf8(c.subtitle));
    // The product list is filled only in the products stage and has to stay empty in the other
    // two.
    EXPECT_EQ(view.products.size(), c.stage == SellPageView::Stage::products ? c.products : 0);
}

// The last argument turns each case's name into the end of its test name. GoogleTest wants those
// names unique and made of letters, digits and underscores, so a new case must not reuse a name or
// put a space in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SellPageStage,
    ::testing::Values(
        // Neither the empty texts nor products during the first load.
        StageCase{"FirstLoadEmpty", true, 0, "", SellPageView::Stage::loading, "", ""},
        StageCase{"FirstLoadWithSearch", true, 0, "amox", SellPageView::Stage::loading, "", ""},
        // Later reloads keep the list on screen.
        StageCase{"Loaded", false, 3, "", SellPageView::Stage::products, "", ""},
        StageCase{"NoStock", false, 0, "", SellPageView::Stage::empty, "لا يوجد مخزون",
                  "ابحث بالاسم لإيجاد مادة غير متوفرة"},
        StageCase{"BlanksAreNoSearch", false, 0, "   ", SellPageView::Stage::empty, "لا يوجد مخزون",
                  "ابحث بالاسم لإيجاد مادة غير متوفرة"},
        StageCase{"NoMatch", false, 0, "zzz", SellPageView::Stage::empty, "لا توجد نتائج",
                  "جرّب تعديل البحث أو إزالة المرشّحات"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SellPageInBill, HoldsTheIdsOfTheBillsLines) {
    CartState cart;
    for (const char* id : {"a", "b"}) {
        CartLine line;
        line.productId = QString::fromLatin1(id);
        cart.lines.append(line);
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(sell_page_view::inBillOf(cart), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(sell_page_view::inBillOf(CartState{}).isEmpty());
}

// A fixed today keeps the flags and the badge texts the same whatever day the tests run.
const QDate kSellPageToday(2026, 3, 10);

// Negative days give a date already past and zero gives today itself. The result is empty when the
// date earns no mark.
std::optional<ProductExpiryFlag> sellPageFlag(int daysFromToday) {
    return productExpiryFlag(90, kSellPageToday.addDays(daysFromToday), kSellPageToday);
}

struct FrameCase {
    const char* name;
    int expiresIn;  // days from today; 1000: no mark
    bool inBill;
    bool hovered;
    QColor border;
    bool shadow;
};

class ProductCardFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ProductCardFrame, TheExpiryMarkWinsOverTheBillAndTheHover) {
    const auto c = GetParam();
    // 1000 is a sentinel and is never turned into a date: the case goes straight to an empty flag.
    const auto flag = c.expiresIn == 1000 ? std::nullopt : sellPageFlag(c.expiresIn);
    const auto frame = product_card::frameOf(flag, c.inBill, c.hovered);
    EXPECT_EQ(frame.border, c.border);
    EXPECT_EQ(!frame.shadows.isEmpty(), c.shadow);
    EXPECT_EQ(frame.expiry, flag.has_value());
    // The picture and the price foot follow the bill whatever the mark.
    EXPECT_EQ(product_card::accentOf(c.inBill), c.inBill ? T::orange : T::green);
    EXPECT_EQ(product_card::pictureTintOf(c.inBill), c.inBill ? T::orangeSoft : T::hoverTint);
}

// The cases fix the order of precedence. A mark beats the bill, so SoonInBill gets the soon line
// and not orange; the bill beats the hover, so InBillHovered stays orange without a shadow. Only
// the hover alone gives the brand border.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductCardFrame,
    ::testing::Values(FrameCase{"AtRest", 1000, false, false, T::line, false},
                      FrameCase{"Hovered", 1000, false, true, T::brand, true},
                      FrameCase{"InBill", 1000, true, false, T::orange, false},
                      FrameCase{"InBillHovered", 1000, true, true, T::orange, false},
                      FrameCase{"SoonInBill", 30, true, false, Roles::expirySoonLine, true},
                      FrameCase{"ExpiredInBillHovered", -1, true, true, T::danger, true}),
    [](const auto& info) { return std::string(info.param.name); });

// This plain test can share the suite name because the parameterised cases are registered under
// the prefix Cases/.
TEST(ProductCardFrame, ExpiryGroundsAndGlows) {
    const auto expired = product_card::expiryFrame(sellPageFlag(-3), false);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->groundTop, T::dangerSoft);
    EXPECT_EQ(expired->groundStop, 0.62);
    // Expired glows alike hovered or not.
    EXPECT_EQ(product_card::expiryFrame(sellPageFlag(-3), true)->shadows, expired->shadows);
    const auto soon = product_card::expiryFrame(sellPageFlag(5), false);
    const auto soonHovered = product_card::expiryFrame(sellPageFlag(5), true);
    EXPECT_EQ(soon->groundTop, Roles::expirySoonSoft);
    EXPECT_EQ(soon->groundStop, 0.58);
    // Hovering lifts a soon card: its second shadow drops from 3 to 8. An expired card has no such
    // step.
    EXPECT_EQ(soon->shadows[1].offset, QPointF(0, 3));
    EXPECT_EQ(soonHovered->shadows[1].offset, QPointF(0, 8));
    EXPECT_EQ(soonHovered->shadows[1].blur, 22);
    EXPECT_FALSE(product_card::expiryFrame(std::nullopt, true));
}

TEST(ProductCardBadges, ExpiryAndStockTexts) {
    // Dereferencing is valid only because these dates are known to give a flag. One day before 10
    // March 2026 is still in March, hence 03/2026.
    const auto expired = *sellPageFlag(-1);
    EXPECT_EQ(product_card::expiryBadgeTip(expired), QStringLiteral("منتهي الصلاحية"));
    EXPECT_EQ(product_card::expiryBadgeColour(expired), T::dangerDeep);
    EXPECT_EQ(product_card::expiryBadgeText(expired), QStringLiteral("03/2026"));
    const auto today = *sellPageFlag(0);
    // The expiry day itself counts as soon with 0 days left; expired starts the day after.
    EXPECT_EQ(today.state, ProductExpiryState::soon);
    EXPECT_EQ(product_card::expiryBadgeTip(today), QStringLiteral("ينتهي بعد 0 يوم"));
    EXPECT_EQ(product_card::expiryBadgeColour(today), Roles::expirySoonBadge);

    auto item = sellPageItem(QStringLiteral("s"), 0);
    item.unitsPerStrip = 10;
    item.unitsPerPack = 30;
    EXPECT_EQ(product_card::stockText(item), QStringLiteral("0"));
    item.qtyOnHand = 23;
    // 23 units at 10 per strip are 2 strips and 3 loose units; a pack of 30 is not reached, so no
    // pack shows.
    EXPECT_EQ(product_card::stockText(item), QStringLiteral("2+3"));
    item.qtyOnHand = -20;
    // The sign must be the true minus U+2212, not the ASCII hyphen.
    EXPECT_TRUE(product_card::stockText(item).startsWith(QChar(0x2212)));
}

TEST(SellFilterBarRules, EnterHandsOnTheTrimmedTextAndIgnoresBlanks) {
    struct Case {
        const char* text;
        std::optional<QString> code;
    };
    // An empty optional means there is nothing to hand on, which differs from handing on an empty
    // string. Only the outer blanks go; the bill number passes unchanged.
    for (const Case& c : {Case{"", std::nullopt}, Case{"   ", std::nullopt},
                          Case{"  6291100012345 ", QStringLiteral("6291100012345")},
                          Case{"INV-T1-000012", QStringLiteral("INV-T1-000012")}})
        EXPECT_EQ(sell_filter_bar::submitted(QString::fromUtf8(c.text)), c.code) << c.text;
}

TEST(SellFilterBarRules, TheViewSwitchNeedsAWideLayoutAndRoom) {
    struct Case {
        qreal layoutWidth;
        qreal barWidth;
        bool shows;
    };
    // Both conditions must hold: a layout wider than 900 and a bar of at least 760. A 900 layout
    // fails even with a 900 bar, and a 1366 layout fails with a bar of 759.5.
    for (const Case c : {Case{900, 900, false}, Case{390, 390, false}, Case{901, 759, false},
                         Case{1366, 759.5, false}, Case{901, 760, true}, Case{1366, 1014, true}})
        EXPECT_EQ(sell_filter_bar::showsViewSwitch(PosLayout(c.layoutWidth, 800), c.barWidth),
                  c.shows)
            << c.layoutWidth << " " << c.barWidth;
    // The hint changes at the same step from 900 to 901, the short one leaving out the brand.
    EXPECT_EQ(sell_filter_bar::searchHint(PosLayout(901, 800)),
              QStringLiteral("ابحث عن دواء، علامة تجارية، أو امسح الباركود…"));
    EXPECT_EQ(sell_filter_bar::searchHint(PosLayout(900, 800)),
              QStringLiteral("ابحث عن دواء أو امسح الباركود…"));
}

}  // namespace
}  // namespace velora
