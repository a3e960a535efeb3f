/*
 * Checks the chart widgets on two levels. The plain functions that format amounts, fit bars, scale
 * a trend, add up shares and split a bar are called with edge values and compared exactly. The
 * widgets are then rendered to images: some tests read pixels for position and colour, others read
 * counters that show whether shaped text or a finished painting was reused. The last test saves
 * pictures instead of comparing them. The display scale is shared by all the tests, so a test that
 * changes it sets it back to 100 before it ends.
 */
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/chart/chart_math.h"
#include "kit/chart/grouped_bar_chart.h"
#include "kit/chart/pareto_chart.h"
#include "kit/chart/split_bar.h"
#include "kit/chart/trend_chart.h"
#include "kit/layout/display_scaler.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"
#include "kit_test_support.h"
#include "support/test_dirs.h"

namespace velora {
namespace {

using namespace velora::chart;

// One amount and the exact text expected for it.
struct CompactCase {
    double value;
    const char* text;
};

class CompactIqdTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactIqdTest, Text) {
    // Converted to std::string so that the comparison is by content and a failure prints readable
    // text; the amount is added to the message to tell the cases apart.
    EXPECT_EQ(compactIqd(GetParam().value).toStdString(), GetParam().text) << GetParam().value;
}

// The unit is chosen from the unrounded amount, and rounding comes after: 999.5 is below 1000, so
// it reads "1000" and not "1k", and 999999 stays in thousands as "1000k". Halves go away from zero
// on both sides, so 1500 gives "2k", -1500 gives "-2k" and 1250000 gives "1.3M".
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactIqdTest,
    ::testing::Values(CompactCase{0, "0"}, CompactCase{999, "999"}, CompactCase{-250, "-250"},
                      CompactCase{999.5, "1000"}, CompactCase{1000, "1k"}, CompactCase{1499, "1k"},
                      CompactCase{1500, "2k"}, CompactCase{-1500, "-2k"},
                      CompactCase{999500, "1000k"}, CompactCase{999999, "1000k"},
                      CompactCase{1000000, "1.0M"}, CompactCase{2400000, "2.4M"},
                      CompactCase{-1500000, "-1.5M"}, CompactCase{1250000, "1.3M"}));

TEST(GroupedBars, FitStretchesOnlyWhenStrictlyWider) {
    // 4 buckets, min 50: avail = W - 36 - 30.
    const qreal exact = 36 + 30 + 4 * 50;
    // The space left is exactly 4 * 50 = 200, and an exact fit still counts as scrolling. With 40
    // more, 240 is shared by 4 groups, which gives the 60 below.
    EXPECT_TRUE(fitGroupedBars(exact, 4, 50, 14).scrolls);
    const auto wide = fitGroupedBars(exact + 40, 4, 50, 14);
    EXPECT_FALSE(wide.scrolls);
    EXPECT_DOUBLE_EQ(wide.groupWidth, 60);
    // 30 % of 60 is 18, held to the widest bar.
    EXPECT_DOUBLE_EQ(wide.barWidth, 14);
    // A narrow stretch: 30 % of the group.
    const auto narrow = fitGroupedBars(36 + 30 + 4 * 40 + 4, 4, 30, 14);
    // 164 are left for 4 groups, so each gets 41, and 30 % of that is 12.3, under the limit of 14.
    EXPECT_FALSE(narrow.scrolls);
    EXPECT_DOUBLE_EQ(narrow.barWidth, 0.3 * narrow.groupWidth);
    // 200 - 66 leaves 134 for 10 groups that need 500, so the groups keep their minimum of 50 and
    // the chart scrolls instead of squeezing them.
    const auto scrolled = fitGroupedBars(200, 10, 50, 14);
    EXPECT_TRUE(scrolled.scrolls);
    EXPECT_DOUBLE_EQ(scrolled.groupWidth, 50);
    EXPECT_DOUBLE_EQ(scrolled.barWidth, 14);
}

TEST(GroupedBars, BarHeightsAndChartHeight) {
    // No bar is lower than 3, so a zero or negative value still leaves a mark on the axis.
    EXPECT_DOUBLE_EQ(barHeight(0, 1, 130), 3);
    EXPECT_DOUBLE_EQ(barHeight(-5, 1, 130), 3);
    EXPECT_DOUBLE_EQ(barHeight(1, 1000, 130), 3);  // 0.13 is drawn as a stub
    EXPECT_DOUBLE_EQ(barHeight(1000, 1000, 130), 130);
    EXPECT_DOUBLE_EQ(barHeight(500, 1000, 130), 65);
    // The height around the bar area is fixed at 58, and the flag adds another 16.
    EXPECT_DOUBLE_EQ(groupedBarChartHeight(130, false), 130 + 58);
    EXPECT_DOUBLE_EQ(groupedBarChartHeight(130, true), 130 + 74);
}

TEST(Trend, ScaleGridAndLabels) {
    // A list of equal zeros has no range of its own, so the top is raised to 1 and the scale keeps
    // a height to divide by.
    const TrendScale zero = trendScale({0, 0, 0});
    EXPECT_EQ(zero.lo, 0);
    EXPECT_EQ(zero.hi, 1);
    // Five grid lines at quarters of the range. From 0 to 1 these are 0, 0.25, 0.5, 0.75 and 1,
    // which round to the repeated labels here; from 0 to 120000 they are 30000 apart.
    EXPECT_EQ(trendGridLabels(zero), (QStringList{"0", "0", "1", "1", "1"}));
    EXPECT_EQ(trendGridLabels(trendScale({0, 40000, 120000})),
              (QStringList{"0", "30k", "60k", "90k", "120k"}));
    const TrendScale negative = trendScale({-5000, 2000});
    EXPECT_EQ(negative.lo, -5000);
    EXPECT_EQ(negative.hi, 2000);

    // Up to seven points each get a label. Eight points already take every second one, and thirty
    // take every fifth, which leaves the six labels listed below.
    EXPECT_EQ(trendLabelStep(30), 5);
    EXPECT_EQ(trendLabelStep(8), 2);
    EXPECT_EQ(trendLabelStep(7), 1);
    EXPECT_EQ(trendLabelStep(1), 1);
    QList<int> shown;
    for (int i = 0; i < 30; i += trendLabelStep(30)) {
        shown << i;
    }
    EXPECT_EQ(shown, (QList<int>{0, 5, 10, 15, 20, 25}));

    // Day before month, without leading zeros. Text without the dashes comes back unchanged, and a
    // part that is not a number is kept as written.
    EXPECT_EQ(trendShortLabel("2025-03-05"), "5/3");
    EXPECT_EQ(trendShortLabel("2025-12-31"), "31/12");
    EXPECT_EQ(trendShortLabel("20250305"), "20250305");
    EXPECT_EQ(trendShortLabel("2025-xx-05"), "5/xx");
}

TEST(Pareto, CountForShareAndShares) {
    const QList<ParetoValue> items = {{"a", 50}, {"b", 20}, {"c", 15}, {"d", 15}};
    // The running sums are 50, 70 and 85 of 100: two items are not enough and the third crosses
    // the mark. In the 80 and 20 case below, the first item alone is enough, so reaching 80 %
    // exactly counts.
    EXPECT_EQ(countForShare(items, 100), 3);
    // The items add up to 100, only half of this total, so the mark is not reached and there is no
    // count. A zero total and an empty list give no count either.
    EXPECT_EQ(countForShare(items, 200), std::nullopt);
    EXPECT_EQ(countForShare(items, 0), std::nullopt);
    EXPECT_EQ(countForShare({{"a", 80}, {"b", 20}}, 100), 1);
    EXPECT_EQ(countForShare({}, 100), std::nullopt);
    // A total below the items' sum is drawn at the 100 % line.
    const QList<double> shares = cumulativeShares(items, 60);
    ASSERT_EQ(shares.size(), 4);
    // 50 of 60 is 83.333 %. The next sum, 70 of 60, would already be past 100 and is held there,
    // as are the ones after it.
    EXPECT_NEAR(shares[0], 83.333, 0.001);
    EXPECT_EQ(shares.mid(1), (QList<double>{100, 100, 100}));
}

TEST(Pareto, NamesCutAtCharacterBoundaries) {
    // Thirteen units are kept whole because a cut name is just as long: twelve units and the
    // ellipsis. Cutting starts at fourteen.
    EXPECT_EQ(paretoName("1234567890123"), "1234567890123");
    EXPECT_EQ(paretoName("12345678901234"), QStringLiteral("123456789012…"));
    // A surrogate pair across the 12-unit cut is kept out whole, never split.
    const QString emoji =
        QStringLiteral("12345678901") + QString::fromUcs4(U"\U0001F48A") + QStringLiteral("xyz");
    // 11 digits, 2 units for the emoji and 3 letters. Unit 12 is the first half of the pair, so
    // the cut moves back to 11.
    ASSERT_EQ(emoji.size(), 16);
    EXPECT_EQ(paretoName(emoji), QStringLiteral("12345678901…"));
    // A combining mark (shadda) stays with its letter.
    const QString arabic =
        QStringLiteral("باراسيتامولاً") + QStringLiteral("ّ") + QStringLiteral("ممم");
    const QString cut = paretoName(arabic);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    // Moving the cut to a character boundary may shorten the name but must not lengthen it beyond
    // 12 units and the ellipsis.
    EXPECT_LE(cut.size(), 13);
}

TEST(Split, PartsWeightsAndLabels) {
    // Each entry is a value and the percentage from which its part carries a label; the last
    // argument is the number of decimals. Weights are in thousandths of the total, so 750 of 1000
    // weighs 750 and reads "75%".
    auto parts = splitParts({{750, 14}, {250, 12}}, 0);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].weight, 750);
    EXPECT_EQ(parts[1].weight, 250);
    EXPECT_EQ(parts[0].text, "75%");
    EXPECT_EQ(parts[1].text, "25%");
    EXPECT_TRUE(parts[0].labelled && parts[1].labelled);

    parts = splitParts({{990, 14}, {10, 12}}, 1);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].text, "99.0%");
    EXPECT_EQ(parts[1].weight, 10);
    // 1 % is under this part's threshold of 12, so it is drawn without a label.
    EXPECT_FALSE(parts[1].labelled);

    // Without a positive total there is nothing to divide, and no parts come back.
    EXPECT_TRUE(splitParts({{0, 1}, {0, 1}}, 0).isEmpty());
    EXPECT_TRUE(splitParts({}, 0).isEmpty());
    // The negative entry is left out of both the total and the parts: 300 + 100 = 400. The index
    // still refers to the list passed in, so the second part has index 2, and 100 of 400 is
    // exactly its 25 %.
    parts = splitParts({{300, 0}, {-100, 0}, {100, 25}}, 0);
    EXPECT_EQ(splitTotal({{300, 0}, {-100, 0}, {100, 25}}), 400);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].index, 2);
    EXPECT_TRUE(parts[1].labelled);  // exactly the threshold
    parts = splitParts({{100000, 0}, {4, 0}}, 0);
    // 4 of 100004 is about 0.04 thousandths and rounds to 0. The part stays in the list, so a
    // weight of 0 has to be expected.
    EXPECT_EQ(parts[1].weight, 0);
}

// The first row (from the top) with an inked pixel, or -1.
int firstInkedRow(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QColor::rgb() drops the alpha, so opacity is tested separately; blended edge pixels
            // do not count as ink.
            if (QColor::fromRgba(image.pixel(x, y)).rgb() == colour.rgb() &&
                qAlpha(image.pixel(x, y)) == 255) {
                return y;
            }
        }
    }
    return -1;
}

TEST(GroupedBarChartWidget, TallestBarFillsTheBarAreaAndTheFirstBucketStandsRight) {
    const QColor a(0x12, 0x80, 0x30);
    const QColor b(0x90, 0x10, 0x50);
    GroupedBarChart chart({{{"1", {0, 10}, std::nullopt, std::nullopt},
                            {"2", {0, 0}, std::nullopt, std::nullopt},
                            {"3", {0, 0}, std::nullopt, std::nullopt}},
                           {{"A", a}, {"B", b}},
                           "لا شيء",
                           100,
                           40,
                           14});
    chart.setLayoutDirection(Qt::RightToLeft);
    // Only the width is changed; the height is the one the chart set for itself.
    chart.resize(400, chart.height());
    const QImage image = kit_test::render(chart);
    // The only tall bar (series B of the first bucket) starts at the top of
    // the bar area (20) and stands in the right third.
    const int top = firstInkedRow(image, b);
    EXPECT_NEAR(top, 20, 1);
    int minX = image.width();
    // Row 60 runs through the middle of the tall bar, which spans about 20 to 120. The stubs of
    // the zero values are far too low to reach it.
    for (int x = 0; x < image.width(); ++x) {
        if (QColor::fromRgba(image.pixel(x, 60)).rgb() == b.rgb()) {
            minX = std::min(minX, x);
        }
    }
    EXPECT_GT(minX, 260);
    EXPECT_FALSE(chart.scrolls());
    // Three groups of at least 40 need 120, more than 150 leaves once the 66 around the bars are
    // taken off.
    chart.resize(150, chart.height());
    EXPECT_TRUE(chart.scrolls());
}

// Labels are shaped once and kept: repaints and new values shape nothing,
// a changed label or a new scale shapes again, and a chart wider than its
// view shapes only the groups it draws.
TEST(GroupedBarChartWidget, LabelsAreShapedOnlyWhenTheirTextsOrTheScaleChange) {
    // Every bucket has the same sublabel and colour, so labels and values are all that differ
    // between the data sets below.
    const auto bucket = [](const char* label, std::int64_t value) {
        return ChartBucket{
            label, {value, 1}, std::optional<QString>("اليوم"), std::optional<QColor>(T::brand)};
    };
    const QList<ChartSeries> series = {{"وارد", T::green}, {"صادر", T::orange}};
    GroupedBarChart chart({{bucket("01-01", 3), bucket("01-02", 4), bucket("01-03", 5)},
                           series,
                           "لا شيء",
                           100,
                           40,
                           14});
    chart.setLayoutDirection(Qt::RightToLeft);
    chart.resize(400, chart.height());
    kit_test::render(chart);
    EXPECT_EQ(chart.shapeCount(), 4);  // three labels, one sublabel text
    kit_test::render(chart);
    chart.setData({{bucket("01-01", 9), bucket("01-02", 1), bucket("01-03", 2)},
                   series,
                   "لا شيء",
                   100,
                   40,
                   14});
    kit_test::render(chart);
    EXPECT_EQ(chart.shapeCount(), 4);
    // Only "01-04" is a new text. The other two labels and the shared sublabel are found again, so
    // the count rises by one.
    chart.setData({{bucket("01-01", 9), bucket("01-04", 1), bucket("01-03", 2)},
                   series,
                   "لا شيء",
                   100,
                   40,
                   14});
    kit_test::render(chart);
    EXPECT_EQ(chart.shapeCount(), 5);
    DisplayScale::setPercent(125);
    kit_test::render(chart);
    // The counter adds up over the chart's life: 5 so far, and all 4 current texts once more at
    // the new scale.
    EXPECT_EQ(chart.shapeCount(), 9);
    DisplayScale::setPercent(100);

    // 60 groups of 40 need 2400 in a view of 300, where about six are visible. The limit of 15
    // leaves room for groups cut at the edges.
    QList<ChartBucket> many;
    for (int i = 0; i < 60; ++i)
        many << ChartBucket{QString::number(i), {i, 1}, std::nullopt, std::nullopt};
    GroupedBarChart wide({many, series, "لا شيء", 100, 40, 14});
    wide.resize(300, wide.height());
    kit_test::render(wide);
    EXPECT_TRUE(wide.scrolls());
    EXPECT_GT(wide.shapeCount(), 0);
    EXPECT_LT(wide.shapeCount(), 15);

    ChartLegend legend(series);
    legend.resize(300, legend.heightForWidth(300));
    kit_test::render(legend);
    kit_test::render(legend);
    // The same names again add nothing to the first 2; the two new names further down bring the
    // count to 4.
    legend.setSeries(series);
    kit_test::render(legend);
    EXPECT_EQ(legend.shapeCount(), 2);
    legend.setSeries({{"شراء", T::green}, {"بيع", T::orange}});
    kit_test::render(legend);
    EXPECT_EQ(legend.shapeCount(), 4);
}

TEST(TrendChartWidget, PaintingIsReusedForTheSameListAndColour) {
    QList<TrendPoint> points;
    for (int i = 0; i < 30; ++i) {
        points << TrendPoint{QStringLiteral("2026-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                             i * 1000};
    }
    TrendChart chart({points, 196, T::greenDark, "المعدل", "لا أرباح"});
    chart.resize(500, chart.height());
    kit_test::render(chart);
    EXPECT_EQ(chart.paintCount(), 1);
    // QList shares its storage when copied, so the chart is handed the same buffer it already
    // painted.
    chart.setData({points, 196, T::greenDark, "المعدل", "لا أرباح"});
    kit_test::render(chart);
    EXPECT_EQ(chart.paintCount(), 1);
    // Building from iterators gives equal values in a new buffer. The repaint expected here shows
    // that the list is recognised by its storage, not compared point by point; plain assignment
    // would share the buffer and defeat the test.
    QList<TrendPoint> copy(points.begin(), points.end());
    chart.setData({copy, 196, T::greenDark, "المعدل", "لا أرباح"});
    kit_test::render(chart);
    EXPECT_EQ(chart.paintCount(), 2);
    // Same list, other colour: the colour is part of what decides on a repaint.
    chart.setData({copy, 196, T::brand, "المعدل", "لا أرباح"});
    kit_test::render(chart);
    EXPECT_EQ(chart.paintCount(), 3);
}

TEST(SplitBarWidget, EmptyTrackAndRightToLeftOrder) {
    const QColor first(0x20, 0x60, 0xA0);
    const QColor second(0xA0, 0x60, 0x20);
    SplitBar bar({{{750, first, 14}, {250, second, 12}}, 20, 0, 0});
    bar.setLayoutDirection(Qt::RightToLeft);
    bar.resize(400, 20);
    QImage image = kit_test::render(bar);
    // The first part takes 300 of the 400 pixels and starts at the right, so x = 395 lies in it
    // and x = 5 in the second.
    EXPECT_EQ(QColor::fromRgba(image.pixel(395, 2)).rgb(), first.rgb());
    EXPECT_EQ(QColor::fromRgba(image.pixel(5, 2)).rgb(), second.rgb());
    // A total of zero yields no parts, and the bare track shows in the middle.
    bar.setData({{{0, first, 0}}, 20, 0, 0});
    image = kit_test::render(bar);
    EXPECT_EQ(QColor::fromRgba(image.pixel(200, 10)).rgb(), T::soft.rgb());
}

// A gallery of the charts with realistic data, for a person to look at.
TEST(ChartScreens, Gallery) {
    const QString dir = velora::testing::testBuildDir() + QStringLiteral("/screens/kit");
    QDir().mkpath(dir);
    for (const int scale : {100, 125}) {
        // Set before the page is built, so the widgets are created and measured at this scale.
        DisplayScale::setPercent(scale);
        for (const int width : {980, 390}) {
            QWidget page;
            page.setLayoutDirection(Qt::RightToLeft);
            page.setAutoFillBackground(true);
            QPalette pal = page.palette();
            pal.setColor(QPalette::Window, T::white);
            page.setPalette(pal);
            auto* v = new QVBoxLayout(&page);
            QList<ChartBucket> buckets;
            const QStringList days = {"1/3", "2/3", "3/3", "4/3", "5/3", "6/3", "7/3"};
            for (int i = 0; i < days.size(); ++i) {
                // Only the last day carries a sublabel and a colour of its own, so both kinds of
                // label stand side by side.
                buckets << ChartBucket{days[i],
                                       {120000 + i * 35000, 80000 + (i % 3) * 40000},
                                       i == 6 ? std::optional<QString>("اليوم") : std::nullopt,
                                       i == 6 ? std::optional<QColor>(T::brand) : std::nullopt};
            }
            const QList<ChartSeries> series = {{"المبيعات", T::brand}, {"المشتريات", T::orange}};
            v->addWidget(
                new GroupedBarChart({buckets, series, "لا حركة في هذه المدة", 130, 44, 14}));
            v->addWidget(new ChartLegend(series));
            QList<TrendPoint> points;
            for (int i = 0; i < 30; ++i) {
                // A fixed scatter, the same on every run: 7919 leaves 10 when divided by 11, so
                // the factor runs 0, 10, 9, 8 and so on. Point 12 would be at the top with 130000
                // and is pulled down to 40000.
                points << TrendPoint{
                    QStringLiteral("2026-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                    40000 + ((i * 7919) % 11) * 9000 - (i == 12 ? 90000 : 0)};
            }
            v->addWidget(new TrendChart(
                {points, 196, T::greenDark, "المعدل", "لا أرباح مسجّلة في هذه المدة"}));
            // The five items add up to 980000 of 1200000, about 81.7 %, so the list covers only
            // part of the total.
            v->addWidget(new ParetoChart({{{"باراسيتامول ٥٠٠ ملغ", 420000},
                                           {"أموكسيسيلين", 260000},
                                           {"فيتامين د ١٠٠٠ وحدة دولية", 150000},
                                           {"Omeprazole 20mg", 90000},
                                           {"شراب السعال للأطفال", 60000}},
                                          1200000,
                                          214,
                                          "لا يوجد ربح لتوزيعه"}));
            v->addWidget(
                new SplitBar({{{750000, T::brand, 14}, {250000, T::green, 12}}, 26, 8, 1}));
            // A trend without points, to show the empty message.
            v->addWidget(
                new TrendChart({{}, 120, T::greenDark, "المعدل", "لا أرباح مسجّلة في هذه المدة"}));
            page.resize(width, page.sizeHint().height());
            page.show();
            QApplication::processEvents();
            const QImage image = kit_test::render(page);
            EXPECT_TRUE(
                image.save(QStringLiteral("%1/charts-%2-%3.png").arg(dir).arg(width).arg(scale)));
        }
    }
    // The scale outlives this test, so it is put back for those that follow.
    DisplayScale::setPercent(100);
}

}  // namespace
}  // namespace velora
