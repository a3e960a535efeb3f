// The best sellers view from its product list: the ranking by the metric,
// the search that keeps ranks and medals, the shares against the leader and
// the top ten, the empty blocks; and its holder, which asks for the list of
// the chosen days anew.

#include "features/reports/application/best_sellers_view.h"

#include "core/providers/provider_container.h"
#include "support/print_to.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Revenue and cost are totals for all units sold, so profit is simply revenue less cost. Units and
// stock are counted in pieces.
ProductProfit bestSeller(const char* name, std::int64_t units, std::int64_t revenue,
                         std::int64_t cost, std::int64_t perStrip = 1, std::int64_t onHand = 0) {
    ProductProfit p;
    p.name = QString::fromUtf8(name);
    p.units = units;
    p.revenue = revenue;
    p.cost = cost;
    // A perStrip of 1 leaves the pack empty, and the product is then counted by its pieces: 7
    // units rank as 7. With 10 to a strip, 25 units rank as 3 strips.
    if (perStrip > 1)
        p.pack = PackConfig::splitOrNull(DosageForm::tablet, perStrip * 2, perStrip);
    p.qtyOnHand = onHand;
    return p;
}

BestSellersView bestSellersOf(std::vector<ProductProfit> products,
                              BestsellerMetric metric = BestsellerMetric::units,
                              const QString& search = {}) {
    BestSellersSources s;
    // Setting the list marks it as read, even when it is empty. An empty list means nothing was
    // sold, while a list never set means still loading.
    s.products = std::move(products);
    BestSellersInput input;
    input.metric = metric;
    input.search = search;
    return best_sellers::of(s, input);
}

// Keeps the order of the rows, so comparing the names checks the ranking as well as the selection.
QStringList bestSellerNames(const BestSellersView& v) {
    QStringList out;
    for (const BestSellerRow& r : v.rows)
        out << r.name;
    return out;
}

// A share is the row's figure against the first row's, rounded to a whole percent. Strips are
// rounded before that: 2 against 3 gives 67, where the unrounded 2 against 2.5 would give 80.
TEST(BestSellersViewTest, RanksByTheMetricAndSharesAgainstTheLeader) {
    struct Case {
        const char* what;
        std::vector<ProductProfit> products;
        BestsellerMetric metric;
        QStringList order;
        QList<int> shares;
    };
    const Case cases[] = {
        // Quantity ranks strips: 25 pieces at 10 a strip are 3, 40 at 20 are 2.
        {"strips, not pieces",
         {bestSeller("B", 40, 100, 50, 20), bestSeller("A", 25, 100, 50, 10)},
         BestsellerMetric::units,
         {"A", "B"},
         {100, 67}},
        {"revenue",
         {bestSeller("A", 1, 500, 0), bestSeller("B", 9, 2000, 0), bestSeller("C", 1, 0, 0)},
         BestsellerMetric::revenue,
         {"B", "A", "C"},
         {100, 25, 0}},
        // A loss-maker by profit goes to the bottom and reads 0 %.
        {"loss at the bottom",
         {bestSeller("L", 5, 1000, 1500), bestSeller("W", 1, 1000, 600),
          bestSeller("M", 1, 1000, 800)},
         BestsellerMetric::profit,
         {"W", "M", "L"},
         {100, 50, 0}},
        {"leader at a loss",
         {bestSeller("X", 1, 100, 300), bestSeller("Y", 1, 100, 200)},
         BestsellerMetric::profit,
         {"Y", "X"},
         {0, 0}},
        {"leader at 0",
         {bestSeller("X", 1, 100, 100), bestSeller("Y", 1, 100, 150)},
         BestsellerMetric::profit,
         {"X", "Y"},
         {0, 0}},
    };
    // The profit cases guard the edges of the share. W, M and L earn 400, 200 and -500, so M reads
    // 50 and the loss is held at 0. When the leader itself is at 0 or below, every share is 0,
    // which avoids a division by zero and a loss divided by a loss.
    for (const Case& c : cases) {
        const BestSellersView v = bestSellersOf(c.products, c.metric);
        EXPECT_EQ(bestSellerNames(v), c.order) << c.what;
        QList<int> shares;
        for (const BestSellerRow& r : v.rows)
            shares << r.share;
        EXPECT_EQ(shares, c.shares) << c.what;
    }
}

TEST(BestSellersViewTest, ASearchKeepsTheRankAndItsMedal) {
    std::vector<ProductProfit> products;
    const char* names[] = {"Panadol", "Brufen", "Augmentin", "Zyrtec", "Voltaren", "Nexium"};
    // Units run 60, 50, 40, 30, 20, 10 in the order of the names, so a product's place in the
    // array gives its rank.
    for (int i = 0; i < 6; ++i)
        products.push_back(bestSeller(names[i], 60 - i * 10, 1000, 500));

    // The search ignores outer spaces and letter case. Rank and share come from the whole list
    // before it is filtered: alone on the screen, the product is still fifth and not first.
    const BestSellersView fifth = bestSellersOf(products, BestsellerMetric::units, "  VOLT ");
    ASSERT_EQ(fifth.rows.size(), 1);
    EXPECT_EQ(fifth.rows[0].rank, 5);
    EXPECT_EQ(fifth.rows[0].medal, std::nullopt);
    EXPECT_EQ(fifth.rows[0].share, 33);  // 20 of the leader's 60

    const BestSellersView second = bestSellersOf(products, BestsellerMetric::units, "brufen");
    ASSERT_EQ(second.rows.size(), 1);
    // Medals count from 0 while ranks count from 1, so the second product has medal 1. Only the
    // first three places have one.
    EXPECT_EQ(second.rows[0].medal, 1);

    // A search of spaces alone filters nothing and does not count as a search without matches.
    const BestSellersView blank = bestSellersOf(products, BestsellerMetric::units, "   ");
    EXPECT_EQ(blank.rows.size(), 6);
    EXPECT_EQ(blank.rows[2].medal, 2);
    EXPECT_EQ(blank.rows[3].medal, std::nullopt);

    const BestSellersView none = bestSellersOf(products, BestsellerMetric::units, "xyz");
    EXPECT_TRUE(none.rows.isEmpty());
    // The list has products but the search finds none, so the empty block speaks of the search.
    // The block for no sales at all has another icon and title.
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->icon, PosIcon::search);
    EXPECT_EQ(none.empty->title, QStringLiteral("لا توجد مادة مطابقة"));
}

TEST(BestSellersViewTest, TheTopTenShareIsARevenueShare) {
    struct Case {
        const char* what;
        std::vector<ProductProfit> products;
        QString value, unit;
    };
    std::vector<ProductProfit> twelve;
    // The last two sell the fewest units but bring in the most revenue. Picking the top ten by
    // revenue would give 1,100 of 1,300, or 85 %, so the expected 77 shows that the ten are chosen
    // by the current metric and only then measured by revenue.
    for (int i = 0; i < 12; ++i)
        twelve.push_back(bestSeller("P", 100 - i, i < 10 ? 100 : 150, 0));  // ranked by units
    const Case cases[] = {
        {"fewer than ten", {bestSeller("A", 1, 300, 0), bestSeller("B", 2, 700, 0)}, "100", "%"},
        {"twelve, the top ten by quantity", twelve, "77", "%"},  // 1,000 of 1,300
        {"no revenue", {bestSeller("A", 3, 0, 0)}, "—", ""},
        {"nothing sold", {}, "—", ""},
    };
    // With no revenue there is nothing to divide by, so the figure is a dash and its unit is
    // dropped too, leaving no stray percent sign.
    for (const Case& c : cases) {
        const BestSellersView v = bestSellersOf(c.products);
        EXPECT_EQ(v.stats[3].value, c.value) << c.what;
        EXPECT_EQ(v.stats[3].unit, c.unit) << c.what;
    }
}

TEST(BestSellersViewTest, FiguresStockAndTheEmptyAndLoadingPlaces) {
    const BestSellersView v =
        bestSellersOf({bestSeller("A", 25, 30000, 40000, 10, 37), bestSeller("B", 7, 900, 100)});
    EXPECT_EQ(v.stats[0].value, QStringLiteral("10"));  // 3 + 7 strips
    EXPECT_EQ(v.stats[1].value, QStringLiteral("30,900"));
    // The losses count in full: 30,000 - 40,000 = -10,000 and 900 - 100 = 800 make -9,200. Only
    // the shares are held at 0.
    EXPECT_EQ(v.stats[2].value, QStringLiteral("-9,200"));
    ASSERT_EQ(v.rows.size(), 2);
    // B's 7 strips rank above A's 3.
    EXPECT_EQ(v.rows[0].units, QStringLiteral("7"));
    EXPECT_TRUE(v.rows[0].detail.endsWith(QStringLiteral(" · مخزون 0")));
    EXPECT_EQ(v.rows[0].profitTone, Tone::ok);
    // The row writes the exact amount, 2 strips and 5 pieces, although ranking and the total count
    // it as 3 strips. The stock of 37 is written the same way, as 3+7.
    EXPECT_EQ(v.rows[1].units, QStringLiteral("2+5"));
    EXPECT_TRUE(v.rows[1].detail.endsWith(QStringLiteral(" · مخزون 3+7")));
    EXPECT_EQ(v.rows[1].profit, QStringLiteral("-10,000"));
    EXPECT_EQ(v.rows[1].profitTone, Tone::danger);

    const BestSellersView empty = bestSellersOf({});
    ASSERT_TRUE(empty.empty);
    EXPECT_EQ(empty.empty->icon, PosIcon::star);
    EXPECT_EQ(empty.empty->title, QStringLiteral("لا توجد مبيعات بعد"));
    EXPECT_FALSE(empty.loading);

    // Sources with no list and no failure mean the read is still under way, so no empty block may
    // claim that nothing was sold.
    const BestSellersView loading = best_sellers::of({}, {});
    EXPECT_TRUE(loading.loading);
    EXPECT_FALSE(loading.empty);
    // A failed read also has no list, but the failure flag takes precedence: the view is neither
    // loading nor empty and carries only the message.
    BestSellersSources failed;
    failed.failed = true;
    const BestSellersView broken = best_sellers::of(failed, {});
    EXPECT_FALSE(broken.loading);
    EXPECT_FALSE(broken.empty);
    EXPECT_EQ(broken.failure, QStringLiteral("تعذّرت قراءة المبيعات"));
}

// The holder over the real providers: a sale 10 days back is in the month
// and not in the week.
class BestSellersHolderTest : public testing::ProviderFixture {
protected:
    // Writes one posted sale with a single item. The date goes on the invoice and decides which
    // range of days it falls in. The total is for the whole line, while the cost of 10 is for one
    // piece.
    void sale(const std::string& id, const std::string& product, const std::string& date,
              int pieces, int total) {
        sql({testing::insertRow(
                 "invoices",
                 {{"id", id}, {"doc_type", "sale"}, {"status", "posted"}, {"business_date", date}}),
             testing::insertRow("invoice_items", {{"invoice_id", id},
                                                  {"product_id", product},
                                                  {"qty_base_units", std::to_string(pieces)},
                                                  {"line_total_iqd", std::to_string(total)},
                                                  {"unit_cost_iqd", "10"}})});
    }
    // The holder is built on the fixture's container, so it has to go before the base class tears
    // that down. Left to the member's own destructor, it would go only afterwards.
    void TearDown() override {
        m_holder.reset();
        ProviderFixture::TearDown();
    }
    QStringList shown() { return bestSellerNames(m_holder->state()); }
    std::unique_ptr<BestSellersViewHolder> m_holder;
};

TEST_F(BestSellersHolderTest, ChangingTheDaysAsksAnewAndKeepsSearchAndMetric) {
    sql({testing::insertRow("warehouses", {{"id", "w1"}, {"kind", "main"}}),
         testing::insertRow("products", {{"id", "p1"}, {"name", "Panadol"}}),
         testing::insertRow("products", {{"id", "p2"}, {"name", "Brufen"}})});
    sale("s1", "p1", "2026-03-09", 5, 5000);
    sale("s2", "p2", "2026-02-28", 9, 9000);
    // Created only after the rows are in place, so that its first read already finds both sales.
    m_holder = std::make_unique<BestSellersViewHolder>(*m_container);
    EXPECT_TRUE(m_holder->state().loading);
    settleUntil([&] { return !m_holder->state().loading; });
    EXPECT_EQ(shown(), (QStringList{"Brufen", "Panadol"}));

    // Metric and search work on the list already held, which is why the new rows are checked
    // without waiting for a read.
    m_holder->setMetric(BestsellerMetric::revenue);
    m_holder->setSearch(QStringLiteral("AN"));
    EXPECT_EQ(shown(), (QStringList{"Panadol"}));
    m_holder->setDays(7);
    // The chosen number of days shows at once, before the new list has arrived.
    EXPECT_EQ(m_holder->state().days, 7);
    settleUntil([&] { return !m_holder->state().loading; });
    EXPECT_EQ(m_holder->state().metric, BestsellerMetric::revenue);
    EXPECT_EQ(m_holder->state().search, QStringLiteral("AN"));
    EXPECT_EQ(shown(), (QStringList{"Panadol"}));
    // Clearing the search shows that the shorter range leaves Brufen out. While "AN" was set, the
    // filter alone would have hidden it.
    m_holder->setSearch({});
    EXPECT_EQ(shown(), (QStringList{"Panadol"}));  // Brufen sold 10 days back
    m_holder->setDays(30);
    settleUntil([&] { return !m_holder->state().loading; });
    // The metric is still revenue here, and 9,000 against 5,000 gives the same order that 9
    // against 5 pieces gave at the start.
    EXPECT_EQ(shown(), (QStringList{"Brufen", "Panadol"}));
}

}  // namespace
}  // namespace velora
