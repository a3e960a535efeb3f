// The sales report view from its lists: the current and previous periods by
// listed days, the change of the daily revenue, the week buckets, the best
// and weakest day and the latest sales.

#include "features/reports/application/sales_report_view.h"

#include "support/print_to.h"

#include <QDate>

#include <gtest/gtest.h>

namespace velora {
namespace {

// `n` consecutive days from 2026-01-01, each with `revenue` (or the day's
// position + 1 when none), cost a tenth of it, two invoices and three pieces.
std::vector<DailySales> salesDays(int n, std::optional<std::int64_t> revenue = std::nullopt) {
    std::vector<DailySales> out;
    for (int i = 0; i < n; ++i) {
        // Without a given revenue the days rise by 1000: the first has 1000 and the twentieth
        // 20,000, so the newest day is the highest.
        const std::int64_t r = revenue.value_or((i + 1) * 1000);
        out.push_back(
            {QDate(2026, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd")), r, r / 10, 2, 3});
    }
    return out;
}

SalesReportSources salesSources(std::vector<DailySales> days,
                                std::vector<RecentInvoice> recent = {}) {
    // The failure flags keep their defaults; the tests for failed reads set them on their own
    // object.
    SalesReportSources s;
    s.days = std::move(days);
    s.recent = std::move(recent);
    return s;
}

QString salesPlain(QString t) {
    // Drops the word joiner and the direction isolates and turns no-break spaces into plain ones,
    // so the expected texts can be typed as they are read. It works on its own copy, so the view
    // stays unchanged.
    for (const QChar mark :
         {QChar(0x2060), QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        t.remove(mark);
    return t.replace(QChar(0x00A0), QLatin1Char(' '));
}

QString salesSummary(const SalesReportView& v, const QString& label) {
    for (const SalesSummaryRow& r : v.summary) {
        if (r.label == label)
            return salesPlain(r.value);
    }
    // No expected value looks like this, so a missing or renamed label fails the test and cannot
    // pass as a dash or a 0.
    return QStringLiteral("<none>");
}

TEST(SalesReportViewTest, PeriodsCountListedDays) {
    struct Case {
        std::size_t n, w, currentFirst, previousFirst, previousEnd;
    };
    // The window takes the last w days and the previous period up to w days before them, its end
    // not included. For 40 days and a window of 14, the current period is 26 to 39 and the
    // previous 12 to 25. Equal previousFirst and previousEnd mean that there is no previous
    // period.
    const Case cases[] = {
        {10, 14, 0, 0, 0},  // fewer days than the window: all current, no previous
        {14, 14, 0, 0, 0},   {20, 14, 6, 0, 6},  // the previous period is the first 6
        {28, 14, 14, 0, 14}, {40, 14, 26, 12, 26}, {91, 90, 1, 0, 1},  // the oldest day alone
        {0, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto p = sales_report::periods(c.n, c.w);
        EXPECT_EQ(p.currentFirst, c.currentFirst) << c.n << "/" << c.w;
        EXPECT_EQ(p.previousFirst, c.previousFirst) << c.n << "/" << c.w;
        EXPECT_EQ(p.previousEnd, c.previousEnd) << c.n << "/" << c.w;
    }
}

TEST(SalesReportViewTest, TheChangeComparesDailyRevenueWhateverTheMetric) {
    struct Case {
        const char* what;
        std::vector<DailySales> days;
        int window;
        SalesMetric metric;
        std::optional<SalesDelta> delta;
        QString comparison;
    };
    // Four days at 1000, then four at 2000, which a window of 4 splits in the middle. The pieces
    // go from 3 to 99 a day, so a change worked out from units would come to 3200 % and not 100 %.
    std::vector<DailySales> flatThenDouble = salesDays(4, 1000);
    // The added "x" keeps the second four dates different from the first four, since salesDays
    // starts from the same day each time.
    for (DailySales& d : salesDays(4, 2000))
        flatThenDouble.push_back({d.businessDate + QStringLiteral("x"), d.revenue, 0, 1, 99});
    // With a window of 1 the previous period is a single day of revenue 0. A percentage of 0 has
    // no value, so no change is expected.
    std::vector<DailySales> zeroThenSold = salesDays(2, 0);
    zeroThenSold.push_back({QStringLiteral("2026-02-01"), 5000, 0, 1, 1});
    const std::vector<DailySales> fall = {{QStringLiteral("2026-01-01"), 3000, 0, 1, 1},
                                          {QStringLiteral("2026-01-02"), 1000, 0, 1, 1}};
    const QString none = QStringLiteral("لا توجد فترة سابقة للمقارنة");
    const QString lead = QStringLiteral("مقارنة معدل الإيراد اليومي بالفترة السابقة: ");
    // The first number of a SalesDelta is in tenths of a percent, rounded: from 3000 to 1000 is
    // -2000 / 3000, hence -667 and "66.7%". Its text has no sign; the comparison line adds one,
    // with U+2212 for a fall. No change at all counts as a rise and reads +0.0%.
    const Case cases[] = {
        {"10 days in a 14-day window", salesDays(10), 14, SalesMetric::revenue, std::nullopt, none},
        {"previous average 0", zeroThenSold, 1, SalesMetric::revenue, std::nullopt, none},
        {"doubled", flatThenDouble, 4, SalesMetric::revenue, SalesDelta{1000, true, "100.0%"},
         lead + "+100.0%"},
        {"units leave the change alone", flatThenDouble, 4, SalesMetric::units,
         SalesDelta{1000, true, "100.0%"}, lead + "+100.0%"},
        {"exactly 0", salesDays(4, 700), 2, SalesMetric::invoices, SalesDelta{0, true, "0.0%"},
         lead + "+0.0%"},
        {"a fall, minus sign", fall, 1, SalesMetric::revenue, SalesDelta{-667, false, "66.7%"},
         lead + QStringLiteral("\u221266.7%")},
    };
    for (const Case& c : cases) {
        SalesReportInput input;
        input.window = c.window;
        input.metric = c.metric;
        const SalesReportView v = sales_report::of(salesSources(c.days), input);
        EXPECT_EQ(v.delta, c.delta) << c.what;
        EXPECT_EQ(salesPlain(v.comparison), c.comparison) << c.what;
    }
}

TEST(SalesReportViewTest, TheMetricMovesTheBarsTitleAndPeakOnly) {
    std::vector<DailySales> days = salesDays(20);
    // The defaults are revenue by day over 14 days; only the metric differs between the two views.
    SalesReportInput input;
    const SalesReportView revenue = sales_report::of(salesSources(days), input);
    input.metric = SalesMetric::units;
    const SalesReportView units = sales_report::of(salesSources(days), input);

    EXPECT_EQ(revenue.chartTitle, QStringLiteral("الإيراد عبر الزمن"));
    EXPECT_EQ(units.chartTitle, QStringLiteral("الوحدات عبر الزمن"));
    ASSERT_EQ(units.buckets.size(), 14);
    // Of 20 days the window drops the first six, so the first bar is 7 January. Each day sold 3
    // pieces, which is also why the peak in units is 3.
    EXPECT_EQ(units.buckets.front(), (SalesBucket{QStringLiteral("01-07"), 3}));
    EXPECT_EQ(salesPlain(revenue.peak), QStringLiteral("الأعلى: 20,000"));
    EXPECT_EQ(salesPlain(units.peak), QStringLiteral("الأعلى: 3"));
    // The change, its comparison and the cards must be the same whichever metric the bars show.
    EXPECT_EQ(units.delta, revenue.delta);
    EXPECT_EQ(units.comparison, revenue.comparison);
    EXPECT_EQ(units.stats, revenue.stats);
}

TEST(SalesReportViewTest, WeeksStartOnTheSaturdayOnOrBefore) {
    const std::vector<DailySales> days = {{QStringLiteral("2024-03-14"), 100, 0, 1, 1},  // Thu
                                          {QStringLiteral("2024-03-15"), 200, 0, 2, 1},  // Fri
                                          {QStringLiteral("2024-03-16"), 400, 0, 3, 1},  // Sat
                                          {QStringLiteral("bad date"), 800, 0, 4, 1}};
    // Thursday and Friday belong to the week of Saturday 9 March, so 100 + 200 = 300; the 16th is
    // itself a Saturday and opens the next week. A date that cannot be read has no week, so its
    // 800 is left out.
    EXPECT_EQ(sales_report::buckets(days, SalesMetric::revenue, SalesGrain::week),
              (QList<SalesBucket>{{QStringLiteral("03-09"), 300}, {QStringLiteral("03-16"), 400}}));
    // By day nothing needs to be worked out from the date, so the unreadable one keeps its bar and
    // its own text as label.
    EXPECT_EQ(sales_report::buckets(days, SalesMetric::invoices, SalesGrain::day),
              (QList<SalesBucket>{{QStringLiteral("03-14"), 1},
                                  {QStringLiteral("03-15"), 2},
                                  {QStringLiteral("03-16"), 3},
                                  {QStringLiteral("bad date"), 4}}));
}

TEST(SalesReportViewTest, TheSummaryNamesTheBestAndWeakestDay) {
    struct Case {
        const char* what;
        std::vector<DailySales> days;
        QString best, weakest, margin, average, invoice;
    };
    // A single day is both the best and the weakest. Its margin is (12,000 - 9,000) / 12,000 = 25
    // %, and 12,000 over 3 invoices gives 4,000. With no revenue the margin has nothing to divide
    // by and shows a dash, while the averages fall back to 0. In the ties case 12,000 is shared by
    // 4 days and 4 invoices, 3,000 each.
    const Case cases[] = {
        {"no day", {}, "—", "—", "—", "0", "0"},
        {"no invoice, no revenue",
         {{QStringLiteral("2026-03-01"), 0, 0, 0, 0}},
         "03-01 · 0",
         "03-01 · 0",
         "—",
         "0",
         "0"},
        {"one day",
         {{QStringLiteral("2026-03-01"), 12000, 9000, 3, 4}},
         "03-01 · 12,000",
         "03-01 · 12,000",
         "25.0%",
         "12,000",
         "4,000"},
        // Among days of equal revenue the more recent one is named.
        {"ties",
         {{QStringLiteral("2026-03-01"), 5000, 0, 1, 1},
          {QStringLiteral("2026-03-02"), 1000, 0, 1, 1},
          {QStringLiteral("2026-03-03"), 5000, 0, 1, 1},
          {QStringLiteral("2026-03-04"), 1000, 0, 1, 1}},
         "03-03 · 5,000",
         "03-04 · 1,000",
         "100.0%",
         "3,000",
         "3,000"},
    };
    for (const Case& c : cases) {
        const SalesReportView v = sales_report::of(salesSources(c.days), {});
        EXPECT_EQ(salesSummary(v, QStringLiteral("أفضل يوم")), c.best) << c.what;
        EXPECT_EQ(salesSummary(v, QStringLiteral("أضعف يوم")), c.weakest) << c.what;
        EXPECT_EQ(salesSummary(v, QStringLiteral("هامش الربح")), c.margin) << c.what;
        EXPECT_EQ(salesSummary(v, QStringLiteral("معدل الإيراد اليومي")), c.average) << c.what;
        // The fourth card holds the average per invoice, so the order of the cards matters to this
        // check.
        EXPECT_EQ(v.stats[3].value, c.invoice) << c.what;
    }
    // Sources with no days still give a full view: the summary keeps its rows, and the chart
    // explains why it has no bars.
    const SalesReportView none = sales_report::of({}, {});
    EXPECT_EQ(none.summary[2].tone, Tone::muted);
    EXPECT_TRUE(none.buckets.isEmpty());
    EXPECT_EQ(none.chartEmpty, QStringLiteral("لا توجد مبيعات مسجلة في هذه الفترة"));
}

TEST(SalesReportViewTest, LatestSalesNameTheCustomerOrACashCustomer) {
    const QDateTime at(QDate(2026, 3, 9), QTime(14, 5));
    // A named customer, a name of spaces only and no name at all; the last two must end as the
    // same cash customer.
    const std::vector<RecentInvoice> recent = {{"i1", "INV-1", 25000, at, QStringLiteral("سارة")},
                                               {"i2", "INV-2", 4000, at, QStringLiteral("   ")},
                                               {"i3", "INV-3", 750, at, std::nullopt}};
    // The latest sales come from their own list, so they appear even when there are no days.
    const SalesReportView v = sales_report::of(salesSources({}, recent), {});
    ASSERT_EQ(v.recent.size(), 3);
    // The second text joins the document number with month and day; the time of day is left out.
    EXPECT_EQ(v.recent[0], (RecentSaleRow{QStringLiteral("سارة"), "INV-1 · 03-09", "25,000"}));
    EXPECT_EQ(v.recent[1].party, QStringLiteral("زبون نقدي"));
    EXPECT_EQ(v.recent[2].party, QStringLiteral("زبون نقدي"));
    EXPECT_FALSE(v.recentFailure);

    // Both lists are empty here as well, so only the flags tell a failed read from a till without
    // sales, and the chart text must differ from the one for no sales.
    SalesReportSources failed;
    failed.daysFailed = true;
    failed.recentFailed = true;
    const SalesReportView broken = sales_report::of(failed, {});
    EXPECT_EQ(broken.chartEmpty, QStringLiteral("تعذّرت قراءة المبيعات"));
    EXPECT_TRUE(broken.recentFailure);
}

}  // namespace
}  // namespace velora
