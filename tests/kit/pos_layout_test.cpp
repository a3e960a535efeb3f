/*
 * Pins the numbers of the responsive layout and the tile grid, using plain sizes and no widgets. A
 * table gives one row per screen size, and a single parameterised test compares each row with a
 * PosLayout built from its width and height. The other tests cover what the table leaves out:
 * column counts, which depend on an available width too, equality and hashing, and the placing of
 * tiles in both directions.
 */
#include <gtest/gtest.h>

#include "kit/layout/min_extent_grid_delegate.h"
#include "kit/layout/pos_layout.h"

namespace velora {
namespace {

// The measures expected at one size. Rows fill the fields by position, so a field added or moved
// here has to change in each row too; two numbers of the same type would swap without a compile
// error.
struct LayoutCase {
    qreal w, h;
    PosFormFactor form;
    bool compactRail, hideRailUser, launcherCompact, modalSheet, columnsStack;
    SettingsNavForm navForm;
    bool navDescription, rowStacks;
    qreal railGap;
    QMarginsF railPadding;
    qreal railWidth, railItemWidth, railAvatar, railIcon, railFont, cartWidth;
    QMarginsF contentPadding, pagePadding, topBarPadding, filterBarPadding;
    qreal gridGap, tileMin, statGap;
    int statColumns;
    qreal statValue;
    QMarginsF statPadding, launcherPadding;
};

// Names the size in a failure message; without it the test library prints the parameter as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const LayoutCase& c) {
    return os << c.w << "x" << c.h;
}

constexpr auto phone = PosFormFactor::phone;
constexpr auto tablet = PosFormFactor::tablet;
constexpr auto desktop = PosFormFactor::desktop;
constexpr auto chips = SettingsNavForm::chipRow;
constexpr auto grid = SettingsNavForm::grid;
constexpr auto sidebar = SettingsNavForm::sidebar;

// QMarginsF takes left, top, right, bottom, so hv(12, 10) is 12 at the sides and 10 above and
// below.
QMarginsF hv(qreal h, qreal v) {
    return {h, v, h, v};
}

const QMarginsF kPhoneContent(12, 12, 12, 140), kWideContent(20, 18, 20, 24);
const QMarginsF kPhonePage(12, 14, 12, 22), kWidePage(24, 20, 24, 28);
const QMarginsF kLauncherCompact(16, 20, 16, 32), kLauncherWide(30, 34, 30, 40);

// w, h, form, compactRail, hideRailUser, launcherCompact, modalSheet, stack,
// navForm, navDescription, rowStacks, railGap, railPadding, railWidth,
// railItemWidth, avatar, icon, font, cart, content, page, topBar, filterBar,
// gridGap, tileMin, statGap, statColumns, statValue, statPadding, launcherPadding
const LayoutCase kCases[] = {
    // A phone's rail is never compact, whatever the height.
    {390,        500,        phone,      false,      false,
     true,       true,       true,       chips,      false,
     true,       4,          hv(8, 6),   96,         76,
     56,         22,         10,         404,        kPhoneContent,
     kPhonePage, hv(12, 10), hv(10, 10), 10,         146,
     9,          2,          18,         hv(13, 12), kLauncherCompact},
    {640,        900,        phone,      false,      false,
     true,       true,       true,       chips,      false,
     true,       4,          hv(8, 6),   96,         76,
     56,         22,         10,         404,        kPhoneContent,
     kPhonePage, hv(12, 10), hv(10, 10), 10,         146,
     9,          2,          18,         hv(13, 12), kLauncherCompact},
    {640.5,      900,        phone,      false,      false,
     true,       false,      true,       chips,      false,
     true,       4,          hv(8, 6),   96,         76,
     56,         22,         10,         404,        kPhoneContent,
     kPhonePage, hv(12, 10), hv(10, 10), 10,         146,
     9,          2,          18,         hv(13, 12), kLauncherCompact},
    {720,        900,        phone,      false,      false,
     true,       false,      true,       chips,      false,
     true,       4,          hv(8, 6),   96,         76,
     56,         22,         10,         404,        kPhoneContent,
     kPhonePage, hv(12, 10), hv(10, 10), 10,         146,
     9,          2,          18,         hv(13, 12), kLauncherCompact},
    {900,        600,        phone,      false,      false,
     false,      false,      true,       chips,      false,
     true,       4,          hv(8, 6),   96,         76,
     56,         22,         10,         404,        kPhoneContent,
     kPhonePage, hv(12, 10), hv(10, 10), 10,         146,
     9,          2,          18,         hv(13, 12), kLauncherWide},
    {900.5,     900,          tablet,    false,      false,      false,
     false,     true,         grid,      false,      true,       6,
     hv(7, 14), 78,           64,        46,         22,         10.5,
     352,       kWideContent, kWidePage, hv(20, 14), hv(14, 12), 14,
     180,       12,           2,         21,         hv(16, 14), kLauncherWide},
    {1100,      860,        tablet,     true, false, false, false, true, grid,       false,
     true,      3,          hv(7, 14),  78,   64,    42,    19,    10.5, 352,        kWideContent,
     kWidePage, hv(20, 14), hv(14, 12), 14,   180,   12,    2,     21,   hv(16, 14), kLauncherWide},
    {1180,      700,        tablet,     true, true, false, false, true, grid,       true,
     false,     3,          hv(7, 14),  78,   64,   42,    19,    10.5, 352,        kWideContent,
     kWidePage, hv(20, 14), hv(14, 12), 14,   180,  12,    2,     21,   hv(16, 14), kLauncherWide},
    {1180.5,     860.5,        desktop,   false,      false,      false,
     false,      false,        sidebar,   true,       false,      6,
     hv(10, 18), 96,           76,        56,         22,         11.5,
     404,        kWideContent, kWidePage, hv(20, 14), hv(14, 12), 14,
     180,        12,           4,         21,         hv(16, 14), kLauncherWide},
    {1366,      860,          desktop,   true,       false,      false,
     false,     false,        sidebar,   true,       false,      3,
     hv(8, 12), 96,           76,        42,         19,         10,
     404,       kWideContent, kWidePage, hv(20, 14), hv(14, 12), 14,
     180,       12,           4,         21,         hv(16, 14), kLauncherWide},
    {1920,      700,        desktop,    true, true, false, false, false, sidebar,    true,
     false,     3,          hv(8, 12),  96,   76,   42,    19,    10,    404,        kWideContent,
     kWidePage, hv(20, 14), hv(14, 12), 14,   180,  12,    4,     21,    hv(16, 14), kLauncherWide},
    {1920,      700.5,        desktop,   true,       false,      false,
     false,     false,        sidebar,   true,       false,      3,
     hv(8, 12), 96,           76,        42,         19,         10,
     404,       kWideContent, kWidePage, hv(20, 14), hv(14, 12), 14,
     180,       12,           4,         21,         hv(16, 14), kLauncherWide},
};

// Many sizes sit on a limit or half a pixel past it, and the limit itself belongs to the smaller
// side. By width, 640 still has sheets, 900 is the last phone and 1180 the last tablet. By height,
// and not on a phone, 860 still makes the rail compact and 700 still hides its user. Moving a
// limit means changing the rows on both sides of it.
class PosLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PosLayoutTable, GivesEveryMeasureOfItsSize) {
    const LayoutCase& c = GetParam();
    const PosLayout l(c.w, c.h);
    EXPECT_EQ(l.formFactor(), c.form);
    EXPECT_EQ(l.isPhone(), c.form == phone);
    EXPECT_EQ(l.isTablet(), c.form == tablet);
    EXPECT_EQ(l.isDesktop(), c.form == desktop);
    EXPECT_EQ(l.compactRail(), c.compactRail);
    EXPECT_EQ(l.hideRailUser(), c.hideRailUser);
    EXPECT_EQ(l.launcherIsCompact(), c.launcherCompact);
    EXPECT_EQ(l.modalIsSheet(), c.modalSheet);
    EXPECT_EQ(l.pageColumnsStack(), c.columnsStack);
    EXPECT_EQ(l.settingsNavForm(), c.navForm);
    // This and the stacking of settings rows change within the tablet form: at 1100 the rows stack
    // and descriptions are hidden, at 1180 the reverse. Neither can be derived from the form
    // factor alone.
    EXPECT_EQ(l.settingsNavShowsDescription(), c.navDescription);
    EXPECT_EQ(l.settingsRowStacks(), c.rowStacks);
    // A compact rail halves the gap from 6 to 3 and takes avatar and icon to 42 and 19, on tablet
    // and desktop alike. Padding and font shrink on the desktop only, the font from 11.5 to 10,
    // while the tablet keeps 10.5. The phone has its own gap of 4.
    EXPECT_EQ(l.railGap(), c.railGap);
    EXPECT_EQ(l.railPadding(), c.railPadding);
    EXPECT_EQ(l.railWidth(), c.railWidth);
    EXPECT_EQ(l.railItemWidth(), c.railItemWidth);
    EXPECT_EQ(l.railAvatarSize(), c.railAvatar);
    EXPECT_EQ(l.railIconSize(), c.railIcon);
    EXPECT_EQ(l.railItemFontSize(), c.railFont);
    EXPECT_EQ(l.cartWidth(), c.cartWidth);
    // Not in the table, as it follows from the height: 0.82 * 900 = 738. The product may round,
    // hence the comparison with tolerance.
    EXPECT_DOUBLE_EQ(l.cartSheetHeight(), 0.82 * c.h);
    EXPECT_EQ(l.contentPadding(), c.contentPadding);
    EXPECT_EQ(l.pagePadding(), c.pagePadding);
    EXPECT_EQ(l.topBarPadding(), c.topBarPadding);
    EXPECT_EQ(l.filterBarPadding(), c.filterBarPadding);
    EXPECT_EQ(l.productGridGap(), c.gridGap);
    EXPECT_EQ(l.productTileMin(), c.tileMin);
    EXPECT_EQ(l.statGap(), c.statGap);
    EXPECT_EQ(l.statColumns(), c.statColumns);
    EXPECT_EQ(l.statValueSize(), c.statValue);
    EXPECT_EQ(l.statPadding(), c.statPadding);
    EXPECT_EQ(l.launcherPadding(), c.launcherPadding);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PosLayoutTable, ::testing::ValuesIn(kCases));

TEST(PosLayout, ColumnCountsNeverFallToZero) {
    // The argument of the column counts is the available width, apart from the screen size given
    // here. The second launcher column starts at 478, and a width of 0 still gives 1, so the count
    // can serve as a divisor.
    const PosLayout wide(1000, 800);
    EXPECT_EQ(wide.launcherColumns(200), 1);
    EXPECT_EQ(wide.launcherColumns(477), 1);
    EXPECT_EQ(wide.launcherColumns(478), 2);
    EXPECT_EQ(wide.launcherColumns(0), 1);
    // At 720 the launcher is compact and keeps two columns at 100 as well as at 5000.
    EXPECT_EQ(PosLayout(720, 800).launcherColumns(100), 2);
    EXPECT_EQ(PosLayout(720, 800).launcherColumns(5000), 2);
    for (const PosLayout& l : {PosLayout(400, 800), PosLayout(1500, 800)}) {
        EXPECT_EQ(l.settingsNavColumns(150), 1);
        EXPECT_EQ(l.settingsNavColumns(384), 1);
        EXPECT_EQ(l.settingsNavColumns(385), 2);
    }
}

TEST(PosLayout, EqualityAndHashFollowTheSizeAlone) {
    EXPECT_EQ(PosLayout(1000, 800), PosLayout(QSizeF(1000, 800)));
    EXPECT_NE(PosLayout(1000, 800), PosLayout(1000, 801));
    // Equal layouts must hash alike to be found as a key. Different sizes may share a hash, so
    // nothing is asked of them.
    EXPECT_EQ(qHash(PosLayout(1000, 800)), qHash(PosLayout(1000, 800)));
}

TEST(MinExtentGridDelegate, FitsColumnsAndMirrorsRightToLeft) {
    // The fields are least tile width, tile height, column gap and row gap. Here floor((100 + 10)
    // / 156) is 0, raised to one column, and its tile takes the 100 there is although that is
    // below the least width.
    const MinExtentGridDelegate narrow{146, 120, 10, 10};
    const auto one = narrow.geometryFor(100);
    EXPECT_EQ(one.columns, 1);
    EXPECT_DOUBLE_EQ(one.tileWidth, 100);

    const MinExtentGridDelegate d{180, 150, 14, 12};
    // floor((800 + 14) / 194) = 4 columns of (800 - 3 * 14) / 4.
    const auto g = d.geometryFor(800);
    EXPECT_EQ(g.columns, 4);
    EXPECT_DOUBLE_EQ(g.tileWidth, 189.5);
    EXPECT_DOUBLE_EQ(g.columnStride, 203.5);
    EXPECT_DOUBLE_EQ(g.rowStride, 162);
    EXPECT_EQ(d.tileRect(0, 800, Qt::LeftToRight), QRectF(0, 0, 189.5, 150));
    // Right to left mirrors the column and leaves the row: tile 0 goes to column 3 and ends at
    // 610.5 + 189.5 = 800. Tile 5 is in row 1, column 1, so it lands in column 2 at 407.
    EXPECT_EQ(d.tileRect(0, 800, Qt::RightToLeft), QRectF(3 * 203.5, 0, 189.5, 150));
    EXPECT_EQ(d.tileRect(5, 800, Qt::RightToLeft), QRectF(2 * 203.5, 162, 189.5, 150));
    // Five tiles in four columns take two rows, with a gap between them and none below: 312.
    EXPECT_DOUBLE_EQ(d.contentHeight(5, 800), 2 * 150 + 12);
    EXPECT_FALSE(d.shouldRelayout(d));
    // Only the row gap differs, 13 for 12. The columns stay as they are, but the second row moves,
    // so a relayout is due.
    EXPECT_TRUE(d.shouldRelayout(MinExtentGridDelegate{180, 150, 14, 13}));
}

}  // namespace
}  // namespace velora
