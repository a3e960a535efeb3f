// The profits view and its four analysis cards from the product list and the
// profit trend: the table's search, tier filter and sorts, the trend slices
// and their change, the meters, the empty texts; the composition, the margin
// bands, the concentration of profit and the decision lists; and the holder,
// which moves the query and both slices with the days.

#include "features/reports/application/profits_view.h"

#include "core/providers/provider_container.h"
#include "kit/chart/pareto_chart.h"
#include "support/print_to.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// Checks the figures of the profits page without any widget. profitOf and profitsOf build product
// rows and run profits::of with today fixed at 2026-03-10, so each case table states its input and
// the expected texts side by side. The card tests call the profit_cards functions directly with
// the same kind of rows. The last test puts ProfitsViewHolder over real providers and a database,
// where a change of days has to reload the products and move the trend together.
ProductProfit profitOf(const char* name, std::int64_t revenue, std::int64_t cost,
                       std::int64_t units = 1) {
    ProductProfit p;
    p.name = QString::fromUtf8(name);
    p.revenue = revenue;
    p.cost = cost;
    p.units = units;
    return p;
}

// Both lists are assigned even when they are empty, which stands for data that has arrived and
// holds nothing. A ProfitsSources left untouched reads as loading instead, as the end of
// RowsMetersAndTheEmptyTexts shows.
ProfitsView profitsOf(std::vector<ProductProfit> products, ProfitsInput input = {},
                      std::vector<DailySales> trend = {}) {
    ProfitsSources s;
    s.products = std::move(products);
    s.trend = std::move(trend);
    s.today = QDate(2026, 3, 10);
    return profits::of(s, input);
}

// A text without its direction marks.
QString profitsPlain(QString t) {
    // U+2066 and U+2069 open and close a left-to-right isolate. They are invisible in a failure
    // message, so they are removed before a text is compared.
    for (const QChar mark : {QChar(0x2066), QChar(0x2069)})
        t.remove(mark);
    return t;
}

// Keeps the order of the rows, so one comparison covers both which products remain and how they
// are sorted.
QStringList profitNames(const ProfitsView& v) {
    QStringList out;
    for (const ProfitRow& r : v.rows)
        out << r.name;
    return out;
}

TEST(ProfitsViewTest, SearchTierAndSortShapeTheTable) {
    const std::vector<ProductProfit> products = {
        profitOf("amoxil", 1000, 700),    // 30 %, high, profit 300
        profitOf("Brufen", 1000, 1200),   // −20 %, low, profit −200
        profitOf("Cetal", 0, 0, 0),       // no margin: unknown
        profitOf("Zinc", 2000, 1600, 9),  // 20 %, mid, profit 400
        profitOf("Amlor", 500, 300, 4),   // 40 %, high, profit 200
    };
    struct Case {
        const char* what;
        ProfitSort sort;
        std::optional<MarginTier> tier;
        QString search;
        QStringList names;
    };
    // Cetal shows the difference between no profit and no margin: by profit its 0 stands above
    // Brufen's −200, by margin it goes last, below −20 %. amoxil and Brufen tie on revenue (1,000)
    // and on units (1) and come out in their input order. By name, "amoxil" is last because a
    // lower-case "a" has a higher code than "Z".
    const Case cases[] = {
        {"profit",
         ProfitSort::profit,
         std::nullopt,
         "",
         {"Zinc", "amoxil", "Amlor", "Cetal", "Brufen"}},
        // No margin goes after the negative one.
        {"margin",
         ProfitSort::margin,
         std::nullopt,
         "",
         {"Amlor", "amoxil", "Zinc", "Brufen", "Cetal"}},
        {"revenue",
         ProfitSort::revenue,
         std::nullopt,
         "",
         {"Zinc", "amoxil", "Brufen", "Amlor", "Cetal"}},
        {"sold",
         ProfitSort::sold,
         std::nullopt,
         "",
         {"Zinc", "Amlor", "amoxil", "Brufen", "Cetal"}},
        {"name by character code",
         ProfitSort::name,
         std::nullopt,
         "",
         {"Amlor", "Brufen", "Cetal", "Zinc", "amoxil"}},
        {"blank search",
         ProfitSort::profit,
         std::nullopt,
         "   ",
         {"Zinc", "amoxil", "Amlor", "Cetal", "Brufen"}},
        {"capitals find lower case", ProfitSort::profit, std::nullopt, " AM ", {"amoxil", "Amlor"}},
        {"high never lists unknown", ProfitSort::profit, MarginTier::high, "", {"amoxil", "Amlor"}},
        {"low holds the loss", ProfitSort::profit, MarginTier::low, "", {"Brufen"}},
    };
    for (const Case& c : cases) {
        // A new input for each case, so no tier or search text carries over from the case before.
        ProfitsInput input;
        input.sort = c.sort;
        input.tier = c.tier;
        input.search = c.search;
        EXPECT_EQ(profitNames(profitsOf(products, input)), c.names) << c.what;
    }
}

TEST(ProfitsViewTest, TheTrendSlicesByDateAndGivesAChangeOnlyAfterAProfit) {
    const auto day = [](const char* date, std::int64_t revenue, std::int64_t cost) {
        return DailySales{QString::fromLatin1(date), revenue, cost, 1, 1};
    };
    struct Case {
        const char* what;
        int days;
        std::vector<DailySales> trend;
        QString profit;
        std::optional<std::int64_t> tenths;
        int points;
    };
    // Counted from 2026-03-10, 02-08 is exactly 30 days back and still belongs to the current
    // slice, while 02-07 falls into the one before. The current profit is then 1,500 + 500 = 2,000
    // and the previous 1,000 + 500 = 1,500. The change is in tenths of a percent: 500 / 1,500 is
    // 33.3 %, so 333. With 60 days the slice reaches back past 01-10 and takes in four days, and
    // 01-08 alone forms the previous one. A previous profit of zero or below gives no change at
    // all.
    const Case cases[] = {
        {"30 days against the 30 before",
         30,
         {day("2026-01-08", 9000, 0), day("2026-01-10", 1000, 0), day("2026-02-07", 500, 0),
          day("2026-02-08", 2000, 500), day("2026-03-09", 1000, 500)},
         "2,000",
         333,  // 2,000 against 1,500; 01-08 is before both slices
         2},
        {"60 days moves both slices",
         60,
         {day("2026-01-08", 9000, 0), day("2026-01-10", 1000, 0), day("2026-02-07", 500, 0),
          day("2026-02-08", 2000, 500), day("2026-03-09", 1000, 500)},
         "3,500",
         -611,  // 3,500 against 9,000
         4},
        {"previous loss",
         30,
         {day("2026-01-20", 100, 300), day("2026-03-01", 500, 0)},
         "500",
         std::nullopt,
         1},
        {"previous zero",
         30,
         {day("2026-01-20", 300, 300), day("2026-03-01", 500, 0)},
         "500",
         std::nullopt,
         1},
        {"a fall", 30, {day("2026-01-20", 4000, 0), day("2026-03-01", 1000, 0)}, "1,000", -750, 1},
    };
    for (const Case& c : cases) {
        ProfitsInput input;
        input.days = c.days;
        const ProfitsView v = profitsOf({}, input, c.trend);
        EXPECT_EQ(v.profit, c.profit) << c.what;
        // Only days that have a row become points; the days between them are not filled in, so 30
        // days with two rows give 2.
        EXPECT_EQ(v.trend.size(), c.points) << c.what;
        // The change is turned into an optional number so that a missing one can be compared with
        // nullopt and is never dereferenced.
        EXPECT_EQ(v.delta ? std::optional<std::int64_t>(v.delta->tenths) : std::nullopt, c.tenths)
            << c.what;
    }
    // An untouched input stands at 30 days, and the caption has to say so.
    ProfitsInput input;
    EXPECT_EQ(profitsOf({}, input).caption, QStringLiteral("ربح آخر 30 يوم"));
}

TEST(ProfitsViewTest, RowsMetersAndTheEmptyTexts) {
    ProductProfit loss = profitOf("Loss", 900, 1200, 30);
    // The 30 base units sold count as 3 of the unit that is priced, 10 to each. Price and profit
    // follow the same unit: 900 × 10 / 30 = 300 and −300 × 10 / 30 = −100.
    loss.pack = PackConfig::splitOrNull(DosageForm::tablet, 20, 10);
    const ProfitsView v =
        profitsOf({profitOf("Rich", 1000, 380), loss, profitOf("Mid", 1000, 800)});
    // The default order is by profit: Rich 620, Mid 200, Loss −300. The indexes below depend on
    // it, not on the order in which the products were passed.
    ASSERT_EQ(v.rows.size(), 3);
    EXPECT_EQ(v.rows[0].margin, QStringLiteral("62.0%"));
    // The meter is full at a margin of 50 % and is held between 0 and 1: 62 / 50 is cut to 1.0,
    // and 20 / 50 gives 0.4.
    EXPECT_EQ(v.rows[0].meter, 1.0);  // 62 % fills the meter
    EXPECT_EQ(v.rows[1].meter, 0.4);  // 20 %
    EXPECT_EQ(v.rows[2].name, QStringLiteral("Loss"));
    EXPECT_EQ(v.rows[2].meter, 0.0);  // a negative margin leaves it empty
    EXPECT_TRUE(v.rows[2].unitProfitNegative);
    EXPECT_EQ(v.rows[2].unitPrice, QStringLiteral("300"));  // 900 × 10 / 30
    EXPECT_EQ(v.rows[2].unitProfit, QStringLiteral("-100"));
    EXPECT_EQ(v.rows[2].sold, QStringLiteral("3"));
    EXPECT_EQ(v.rows[2].profit, QStringLiteral("-300"));
    // The mark uses the same 50 % scale as the meters, and the margin already rounded to one
    // decimal: 520 / 2,900 is 17.93 %, so 17.9 / 50 = 0.358.
    EXPECT_DOUBLE_EQ(v.overallMark, 17.9 / 50.0);  // M = 520 of 2,900

    // No product at all is told apart from a search that matches none: the first names the chosen
    // days in its message, the second has a title of its own.
    ProfitsInput days60;
    days60.days = 60;
    const ProfitsView none = profitsOf({}, days60);
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->title, QStringLiteral("لا توجد مبيعات بعد"));
    EXPECT_TRUE(none.empty->message.contains(QStringLiteral("آخر 60 يوماً")));
    ProfitsInput search;
    search.search = QStringLiteral("xyz");
    const ProfitsView filtered = profitsOf({profitOf("Rich", 1000, 380)}, search);
    ASSERT_TRUE(filtered.empty);
    EXPECT_EQ(filtered.empty->title, QStringLiteral("لا توجد نتائج"));

    // Sources that have not arrived must read as loading and not as empty, or the page would claim
    // there are no sales while it is still waiting for them.
    ProfitsSources loading;
    EXPECT_TRUE(profits::of(loading, {}).loading);
    EXPECT_FALSE(profits::of(loading, {}).empty);
}

TEST(ProfitCardsTest, CompositionAndBands) {
    // The fields compared are the revenue text, cost and profit as numbers, then both again as
    // texts.
    EXPECT_EQ(profit_cards::composition(1000000, 800000),
              (CompositionCard{"1,000,000", 800000, 200000, "800,000", "200,000"}));
    // A cost above the revenue keeps its negative profit, 1,000 − 1,300 = −300; it is not raised
    // to zero.
    EXPECT_EQ(profit_cards::composition(1000, 1300).profit, -300);  // the cost alone is drawn

    // a (30 %) and b (40 %) make up the high band with 300 + 400 = 700, c (19 %) is the middle one
    // with 190, and d (−10 %) the low one with −100. The product without revenue has a loss of 50
    // but no margin; if it were counted as low, that band would show −150.
    const MarginBandsCard bands = profit_cards::marginBands(
        {profitOf("a", 1000, 700), profitOf("b", 1000, 600), profitOf("c", 1000, 810),
         profitOf("d", 1000, 1100), profitOf("none", 0, 50, 0)},
        23.5);
    EXPECT_EQ(profitsPlain(bands.header), QStringLiteral("متوسط 23.5%"));
    ASSERT_EQ(bands.bands.size(), 3);
    EXPECT_EQ(bands.bands[0], (MarginBand{MarginTier::high, marginTierLabel(MarginTier::high),
                                          "2 مادة", 700, "700"}));
    EXPECT_EQ(bands.bands[1].profit, 190);
    EXPECT_EQ(bands.bands[2].profit, -100);  // the unknown tier counts nowhere
    // Without an average margin the header says there are no sales instead of printing a figure.
    EXPECT_EQ(profit_cards::marginBands({}, std::nullopt).header, QStringLiteral("لا مبيعات"));
}

TEST(ProfitCardsTest, ConcentrationCountsForEightyPercent) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> profits;
        std::optional<int> count;
        std::int64_t share;
        std::optional<QString> note;
    };
    // The share is the profit of the items drawn over the total profit, in percent. In the case
    // with a loss-maker the total is 100 + 50 − 100 = 50, so the first product alone passes the 40
    // that make 80 %, and the two profitable items come to 150 / 50 = 300 %. With twenty products
    // of 10, the eight drawn hold 80 of 200, so there is no count and the note gives their 40 %
    // instead. A total below zero has neither count nor note.
    const Case cases[] = {
        {"500, 300, 200",
         {500, 300, 200},
         2,
         100,
         QStringLiteral("2 مادة تصنع ٨٠٪ من الربح الكلي")},
        {"ten of 100: 80 % at the eighth",
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         8,
         80,
         QStringLiteral("8 مادة تصنع ٨٠٪ من الربح الكلي")},
        {"a loss-maker lowers the total",
         {100, 50, -100},
         1,
         300,
         QStringLiteral("1 مادة تصنع ٨٠٪ من الربح الكلي")},
        {"twenty of 10: the eight never reach 80 %", std::vector<std::int64_t>(20, 10),
         std::nullopt, 40, QStringLiteral("أعلى 8 مواد تصنع 40٪ من الربح الكلي")},
        {"only losses", {-100, -50}, std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<ProductProfit> products;
        std::int64_t total = 0;
        for (std::int64_t profit : c.profits) {
            // The cost stays at 1,000 and the revenue moves around it, so the profit in the case
            // is the product's profit: −100 becomes a revenue of 900.
            products.push_back(profitOf("p", 1000 + profit, 1000));
            total += profit;
        }
        const ConcentrationCard card = profit_cards::concentration(products, total);
        EXPECT_EQ(card.countFor80, c.count) << c.what;
        EXPECT_EQ(card.share, c.share) << c.what;
        EXPECT_EQ(card.note, c.note) << c.what;
        EXPECT_LE(card.items.size(), 8) << c.what;
    }
    // The chart's own count on the same three examples.
    EXPECT_EQ(ParetoChart::countForShare({{"a", 500}, {"b", 300}, {"c", 200}}, 1000), 2);
    // Only eight of the ten products are passed, yet the total stays 1,000: the chart measures
    // against the total it is given, not against the sum of its items.
    QList<ParetoItem> eight(8, ParetoItem{"x", 100});
    EXPECT_EQ(ParetoChart::countForShare(eight, 1000), 8);
    // The loss-maker is not among the items but has already lowered the total to 50, so the first
    // item is enough to pass 40.
    EXPECT_EQ(ParetoChart::countForShare({{"a", 100}, {"b", 50}}, 50), 1);
}

TEST(ProfitCardsTest, DecisionsCompareMarginAndMovement) {
    // Margins 40, 10, 30, −50 (mean 7.5); strips 2, 20, 5, 30 (mean 14.25).
    const std::vector<ProductProfit> products = {
        profitOf("Quiet rich", 1000, 600, 2), profitOf("Busy thin", 1000, 900, 20),
        profitOf("Quiet fine", 1000, 700, 5), profitOf("Busy loss", 1000, 1500, 30),
        profitOf("Never sold", 0, 0, 0)};
    // The product that never sold stays out of both averages; with it the mean margin of 7.5 would
    // fall to 6. "Busy thin" is above both averages (10 % and 20), so it appears in neither list.
    const DecisionsCard card = profit_cards::decisions(products);
    EXPECT_DOUBLE_EQ(card.averageMargin, 7.5);
    EXPECT_EQ(profitsPlain(card.header), QStringLiteral("مقارنةً بمتوسط الهامش 7.5% ومتوسط الحركة"));
    ASSERT_EQ(card.highMarginWeakMovement.size(), 2);
    EXPECT_EQ(card.highMarginWeakMovement[0],
              (DecisionRow{"Quiet rich", "40.0%", "2 مبيع", "400"}));
    EXPECT_EQ(card.highMarginWeakMovement[1].name, QStringLiteral("Quiet fine"));
    // The loss-maker moving above the average stands in the second column.
    ASSERT_EQ(card.highMovementWeakMargin.size(), 1);
    EXPECT_EQ(card.highMovementWeakMargin[0].name, QStringLiteral("Busy loss"));

    // A single product is its own average, and a value equal to the average is neither above nor
    // below it, so both lists stay empty.
    const DecisionsCard single = profit_cards::decisions({profitOf("Alone", 1000, 500, 3)});
    EXPECT_TRUE(single.highMarginWeakMovement.isEmpty());
    EXPECT_TRUE(single.highMovementWeakMargin.isEmpty());
    EXPECT_DOUBLE_EQ(single.averageMargin, 50.0);
    // With no products the average is 0.0, not a division by zero.
    const DecisionsCard none = profit_cards::decisions({});
    EXPECT_EQ(profitsPlain(none.header), QStringLiteral("مقارنةً بمتوسط الهامش 0.0% ومتوسط الحركة"));
}

// The holder over the real providers: the days move the product query and
// both trend slices.
class ProfitsHolderTest : public testing::ProviderFixture {
protected:
    // The holder was built over *m_container, so it has to go before the fixture takes the
    // container down.
    void TearDown() override {
        m_holder.reset();
        ProviderFixture::TearDown();
    }
    // Writes a posted sale with one line of one unit. That line carries the whole total and cost
    // of the invoice, so the figures agree whether they are read from the invoice or from its
    // lines.
    void sale(const std::string& id, const std::string& date, int total, int cogs) {
        sql({testing::insertRow("invoices", {{"id", id},
                                             {"doc_type", "sale"},
                                             {"status", "posted"},
                                             {"business_date", date},
                                             {"total_iqd", std::to_string(total)},
                                             {"cogs_iqd", std::to_string(cogs)}}),
             testing::insertRow("invoice_items", {{"invoice_id", id},
                                                  {"product_id", "p1"},
                                                  {"qty_base_units", "1"},
                                                  {"line_total_iqd", std::to_string(total)},
                                                  {"unit_cost_iqd", std::to_string(cogs)}})});
    }
    std::unique_ptr<ProfitsViewHolder> m_holder;
};

TEST_F(ProfitsHolderTest, TheDaysMoveTheQueryAndBothSlices) {
    // The sales below all refer to product p1, so it is inserted before them.
    sql({testing::insertRow("warehouses", {{"id", "w1"}, {"kind", "main"}}),
         testing::insertRow("products", {{"id", "p1"}, {"name", "Panadol"}})});
    sale("a", "2026-03-05", 1000, 600);   // 5 days back
    sale("b", "2026-01-25", 3000, 1000);  // 44 days back
    sale("c", "2025-12-01", 5000, 1000);  // 99 days back
    m_holder = std::make_unique<ProfitsViewHolder>(*m_container);
    // The trend has to be waited for as well: the end of loading alone does not promise that its
    // slices are filled, and the change is computed from them.
    settleUntil([&] { return !m_holder->state().loading && !m_holder->state().trend.isEmpty(); });
    EXPECT_EQ(m_holder->state().composition.revenue, QStringLiteral("1,000"));
    EXPECT_EQ(m_holder->state().profit, QStringLiteral("400"));
    ASSERT_TRUE(m_holder->state().delta);  // 400 against 2,000
    EXPECT_EQ(m_holder->state().delta->tenths, -800);

    // Sale b moves from the previous slice into the current one, and c, 99 days back, becomes the
    // previous one. The profit is 400 + 2,000 = 2,400 against 4,000, a fall of 40 %. The
    // composition comes from the product list and the profit from the trend, so both must have
    // moved.
    m_holder->setDays(60);
    settleUntil([&] { return !m_holder->state().loading; });
    EXPECT_EQ(m_holder->state().composition.revenue, QStringLiteral("4,000"));
    EXPECT_EQ(m_holder->state().profit, QStringLiteral("2,400"));
    ASSERT_TRUE(m_holder->state().delta);  // 2,400 against 4,000
    EXPECT_EQ(m_holder->state().delta->tenths, -400);
}

}  // namespace
}  // namespace velora
