// The profit and best-seller documents over a small month of sales and
// returns: strips from pieces, per-strip figures from the exact pieces,
// margins, ranks, shares and the figures of an empty window.

#include "reports_fixture.h"

namespace velora::reports_test {
namespace {

class ProfitReportsTest : public ReportsDbTest {
protected:
    void SetUp() override {
        ReportsDbTest::SetUp();
        pharmacy();
    }
    // Five products sold or returned in March, and what never counts.
    void seedMonth() {
        productRow("p1", "Alpha", 10);                           // 25 pieces: 3 strips
        productRow("p2", "Beta", 10, "bottle");                  // 24 pieces: 2 strips
        productRow("p3", "Gamma", 10);                           // net −7 pieces: 0 strips
        productRow("p4", "", 1, "tablet", std::string("دلتا"));  // only a return
        productRow("p5", "Epsilon", 1);                          // a margin of 17.9
        invoice({.id = "s1", .date = "2026-03-05"});
        item("s1", "p1", 25, 25000, 800);  // margin 20.0
        item("s1", "p2", 24, 12000, 410);  // margin exactly 18.0
        item("s1", "p3", 3, 3000, 250);
        item("s1", "p5", 10, 10000, 821);
        invoice({.id = "r1", .type = "sale_return", .date = "2026-03-06"});
        item("r1", "p3", 10, 10000, 250);
        item("r1", "p4", 5, 2500, 300);
        // Outside the window, unposted, a purchase, a product that is gone.
        invoice({.id = "o1", .date = "2026-02-28"});
        item("o1", "p1", 100, 100000, 1);
        invoice({.id = "d1", .status = "draft"});
        item("d1", "p1", 100, 100000, 1);
        invoice({.id = "b1", .type = "purchase"});
        item("b1", "p1", 100, 100000, 1);
        item("s1", "gone", 1, 99999, 1);
    }
};

TEST_F(ProfitReportsTest, ProfitsListEveryProductByRevenueWithTheOverallMarginInTheTotals) {
    seedMonth();
    const ReportDoc summary = profits(ReportDetail::summary);
    EXPECT_EQ(summary.title, QStringLiteral("الأرباح"));
    EXPECT_EQ(summary.slug, "profits");
    EXPECT_EQ(summary.window, (ReportWindow{"2026-03-01", "2026-03-10"}));
    EXPECT_FALSE(summary.landscape);
    EXPECT_FALSE(summary.asOf);
    EXPECT_FALSE(summary.note);
    EXPECT_EQ(titles(summary.columns),
              (QStringList{"المادة", "المُباع", "الإيراد", "الكلفة", "الربح", "الهامش"}));
    // Largest revenue first; a net of −7 pieces is 0 strips, −5 single pieces −5.
    const QList<QStringList> rows = {
        {"Alpha", "3", "25,000", "20,000", "5,000", "20.0%"},
        {"Beta", "2", "12,000", "9,840", "2,160", "18.0%"},
        {"Epsilon", "10", "10,000", "8,210", "1,790", "17.9%"},
        {"دلتا", "-5", "-2,500", "-1,500", "-1,000", "40.0%"},
        {"Gamma", "0", "-7,000", "-1,750", "-5,250", "75.0%"},
    };
    ASSERT_EQ(summary.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(texts(summary.rows[i]), rows[i]) << i;
    EXPECT_EQ(summary.rows[0][5].percent, 20.0);
    // The last cell is the overall margin (2,700 of 37,500), not a sum.
    ASSERT_TRUE(summary.totals);
    EXPECT_EQ(texts(*summary.totals),
              (QStringList{"الإجمالي", "10", "37,500", "34,800", "2,700", "7.2%"}));
    EXPECT_EQ(summary.totals->last().percent, 7.2);
    // 18.0 is not low; only 17.9 is.
    EXPECT_EQ(figureValues(summary),
              (QStringList{"الربح المتحقق=2,700", "متوسط الهامش=7.2%",
                           "إيراد المواد المبيعة=37,500", "مواد بهامش منخفض=1"}));
    EXPECT_EQ(summary.summary[1].amount, std::nullopt);

    // Full detail: the built-in form and the per-strip figures from the exact
    // pieces (Gamma: −7,000 over −7 pieces is 10,000 a strip).
    const ReportDoc full = profits(ReportDetail::full);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(titles(full.columns),
              (QStringList{"المادة", "الشكل", "المُباع", "سعر الوحدة", "كلفة الوحدة", "ربح الوحدة",
                           "الإيراد", "الكلفة", "الربح", "الهامش"}));
    EXPECT_EQ(texts(full.rows[0]), (QStringList{"Alpha", "Tablet", "3", "10,000", "8,000", "2,000",
                                                "25,000", "20,000", "5,000", "20.0%"}));
    EXPECT_EQ(texts(full.rows[1]).mid(1, 5), (QStringList{"Syrup", "2", "5,000", "4,100", "900"}));
    EXPECT_EQ(texts(full.rows[4]).mid(2, 4), (QStringList{"0", "10,000", "2,500", "7,500"}));
    EXPECT_EQ(texts(*full.totals).mid(0, 6), (QStringList{"الإجمالي", "", "10", "", "", ""}));
    EXPECT_EQ(figureValues(full), figureValues(summary));
}

TEST_F(ProfitReportsTest, ARevenueOfZeroHasADashForItsMargin) {
    productRow("p1", "Free", 10);
    invoice({.id = "s1"});
    item("s1", "p1", 4, 0, 0);
    const ReportDoc doc = profits(ReportDetail::full);
    ASSERT_EQ(doc.rows.size(), 1);
    EXPECT_EQ(texts(doc.rows[0]),
              (QStringList{"Free", "Tablet", "0", "0", "0", "0", "0", "0", "0", "—"}));
    EXPECT_EQ(doc.rows[0].last().percent, std::nullopt);
    EXPECT_EQ(doc.totals->last().text, "—");
    EXPECT_EQ(figureValues(doc)[1], "متوسط الهامش=—");
}

TEST_F(ProfitReportsTest, BestSellersRankByTheChosenMetricWithShares) {
    seedMonth();
    struct Case {
        BestsellerMetric metric;
        const char* note;
        QStringList names;   // in rank order
        QStringList shares;  // "الحصة" of each, in that order
    };
    const Case cases[] = {
        // Exact strips: 10.0, 2.5, 2.4, −0.7, −5.0; shares of the 10 rounded strips.
        {BestsellerMetric::units,
         "الترتيب حسب: الكمية",
         {"Epsilon", "Alpha", "Beta", "Gamma", "دلتا"},
         {"100.0%", "30.0%", "20.0%", "0.0%", "-50.0%"}},
        {BestsellerMetric::revenue,
         "الترتيب حسب: الإيراد",
         {"Alpha", "Beta", "Epsilon", "دلتا", "Gamma"},
         {"66.7%", "32.0%", "26.7%", "-6.7%", "-18.7%"}},
        {BestsellerMetric::profit,
         "الترتيب حسب: الربح",
         {"Alpha", "Beta", "Epsilon", "دلتا", "Gamma"},
         {"185.2%", "80.0%", "66.3%", "-37.0%", "-194.4%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const ReportDoc doc = bestsellers(ReportDetail::summary, c.metric);
        EXPECT_EQ(doc.title, QStringLiteral("الأكثر مبيعاً"));
        EXPECT_EQ(doc.slug, "bestsellers");
        EXPECT_EQ(doc.note, QString::fromUtf8(c.note));
        ASSERT_EQ(doc.rows.size(), c.names.size());
        for (qsizetype i = 0; i < doc.rows.size(); ++i) {
            EXPECT_EQ(doc.rows[i][0].text, QString::number(i + 1));
            EXPECT_EQ(doc.rows[i][1].text, c.names[i]);
            EXPECT_EQ(doc.rows[i][5].text, c.shares[i]);
        }
        // The rank is a number, so "الإجمالي" stands under the product.
        EXPECT_EQ(texts(*doc.totals), (QStringList{"", "الإجمالي", "10", "37,500", "2,700", ""}));
        // Fewer than ten products: the first ten hold all the revenue.
        EXPECT_EQ(figureValues(doc), (QStringList{"وحدات مبيعة=10", "إجمالي الإيراد=37,500",
                                                  "صافي الربح=2,700", "حصة أعلى ١٠ مواد=100.0%"}));
    }
    const ReportDoc full = bestsellers(ReportDetail::full, BestsellerMetric::revenue);
    EXPECT_TRUE(full.landscape);
    EXPECT_EQ(titles(full.columns), (QStringList{"الترتيب", "المادة", "الشكل", "الوحدات", "الإيراد",
                                                 "الكلفة", "الربح", "الحصة", "الهامش"}));
    EXPECT_EQ(texts(full.rows[0]), (QStringList{"1", "Alpha", "Tablet", "3", "25,000", "20,000",
                                                "5,000", "66.7%", "20.0%"}));
    EXPECT_EQ(texts(*full.totals),
              (QStringList{"", "الإجمالي", "", "10", "37,500", "34,800", "2,700", "", ""}));
}

TEST_F(ProfitReportsTest, BestSellersOrderByExactStripsThenByNameAndTheTopTenShareIsOfRevenue) {
    // Zeta's 30 pieces and Alpha's 25 both show 3 strips; Zeta's exact 3.0
    // comes before Alpha's 2.5. Eleven products of equal revenue stand by name
    // in the revenue ranking.
    productRow("z", "Zeta", 10);
    productRow("a", "Alpha", 10);
    invoice({.id = "s1"});
    item("s1", "z", 30, 1000, 0);
    item("s1", "a", 25, 9000, 0);
    for (int k = 0; k < 9; ++k) {
        const std::string id = "k" + std::to_string(k);
        productRow(id, "Kappa " + std::to_string(8 - k), 1);
        item("s1", id, 1, 1000, 0);
    }
    const ReportDoc byUnits = bestsellers(ReportDetail::summary, BestsellerMetric::units);
    ASSERT_EQ(byUnits.rows.size(), 11);
    EXPECT_EQ(byUnits.rows[0][1].text, "Zeta");
    EXPECT_EQ(byUnits.rows[1][1].text, "Alpha");
    EXPECT_EQ(byUnits.rows[0][2].text, "3");
    EXPECT_EQ(byUnits.rows[1][2].text, "3");
    // Nine products of one strip each, by name.
    EXPECT_EQ(byUnits.rows[2][1].text, "Kappa 0");
    EXPECT_EQ(byUnits.rows[10][1].text, "Kappa 8");
    // Ranked by units, the first ten hold all but Kappa 8's 1,000 of 19,000.
    EXPECT_EQ(figureValues(byUnits).last(), "حصة أعلى ١٠ مواد=94.7%");

    const ReportDoc byRevenue = bestsellers(ReportDetail::summary, BestsellerMetric::revenue);
    EXPECT_EQ(byRevenue.rows[0][1].text, "Alpha");
    // Equal revenue of 1,000: by name, so Zeta comes last.
    EXPECT_EQ(byRevenue.rows[1][1].text, "Kappa 0");
    EXPECT_EQ(byRevenue.rows[10][1].text, "Zeta");
    EXPECT_EQ(figureValues(byRevenue).last(), "حصة أعلى ١٠ مواد=94.7%");
}

TEST_F(ProfitReportsTest, AnEmptyWindowGivesNoRowsAndDashesForTheShares) {
    productRow("p1", "Alpha", 10);
    invoice({.id = "o1", .date = "2026-02-28"});
    item("o1", "p1", 25, 25000, 800);
    const ReportDoc profit = profits(ReportDetail::full);
    EXPECT_TRUE(profit.isEmpty());
    EXPECT_FALSE(profit.totals);
    EXPECT_EQ(profit.columns.size(), 10);
    EXPECT_EQ(figureValues(profit), (QStringList{"الربح المتحقق=0", "متوسط الهامش=—",
                                                 "إيراد المواد المبيعة=0", "مواد بهامش منخفض=0"}));
    const ReportDoc best = bestsellers(ReportDetail::summary, BestsellerMetric::profit);
    EXPECT_TRUE(best.isEmpty());
    EXPECT_FALSE(best.totals);
    EXPECT_EQ(figureValues(best), (QStringList{"وحدات مبيعة=0", "إجمالي الإيراد=0", "صافي الربح=0",
                                               "حصة أعلى ١٠ مواد=—"}));
}

}  // namespace
}  // namespace velora::reports_test
