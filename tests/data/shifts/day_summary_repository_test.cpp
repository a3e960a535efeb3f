// The day summary's figures: the frozen report with the day's hours, ranked
// lines and trend, the stock alerts of the warehouse, and the two watches of
// the sealed days.

#include "data/shifts/day_summary_repository.h"

#include "day_closure_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace velora::day_closure_test {
namespace {

using testing::insertRow;

// Checks the day summary built from a sealed date, the stock alerts of a warehouse and the two
// watches on closures. seal() writes the frozen figures, while doc() and item() write the trade
// from which hours, rankings and earlier days are worked out; cases often give the two sources
// different amounts to show which one is used. load() yields a summary only when the date has a
// live closure, so a case seals before it loads. The watches pick up closures inserted after they
// start, and the last cases compute figures on plain DaySummary values without a database.
class DaySummaryRepositoryTest : public DayClosureTest {
protected:
    // The base set-up comes first, so that the repository is built on a fixture that is ready.
    void SetUp() override {
        DayClosureTest::SetUp();
        m_summaries = std::make_unique<DaySummaryRepository>(m_pool, m_clock);
    }

    void row(const std::string& table, const testing::RowCells& cells) {
        sql(insertRow(table, cells));
    }
    // A sealed date with its report figures.
    void seal(const QString& date, std::int64_t sales, std::int64_t returns, std::int64_t cogs,
              std::int64_t invoices = 2, const char* reopenedAt = nullptr) {
        // closed_at is the same instant whatever date is sealed, so cases must tell closures apart
        // by business_date. The closing float is fixed at 25000 as well.
        testing::RowCells cells{{"business_date", date.toStdString()},
                                {"closed_at", "2026-03-10T13:40:00.000Z"},
                                {"closed_by", "u1"},
                                {"total_sales_iqd", std::to_string(sales)},
                                {"total_returns_iqd", std::to_string(returns)},
                                {"cogs_iqd", std::to_string(cogs)},
                                {"invoice_count", std::to_string(invoices)},
                                {"closing_float_iqd", "25000"}};
        // The three reopen columns are set together; without them the row is a live closure.
        if (reopenedAt) {
            cells["reopened_at"] = reopenedAt;
            cells["reopened_by"] = "own";
            cells["reopen_reason"] = "تصحيح";
        }
        row("day_closures", cells);
    }
    // The business date and the instant are independent: the date places the document on a day,
    // the instant on an hour. A case that passes only another date keeps an instant on 2026-03-10,
    // which is fine as long as it doesn't look at hours.
    void doc(const std::string& id, const char* type, std::int64_t total, std::int64_t cogs,
             const QString& date = kDay, const char* at = "2026-03-10T09:15:00.000Z",
             const char* status = "posted") {
        row("invoices", {{"id", id},
                         {"doc_type", type},
                         {"status", status},
                         {"total_iqd", std::to_string(total)},
                         {"cogs_iqd", std::to_string(cogs)},
                         {"business_date", date.toStdString()},
                         {"occurred_at", at}});
    }
    // The name is stored on the line itself, so the ranking cases get by without any row in
    // products.
    void item(const std::string& invoice, const char* product, const char* name, std::int64_t qty,
              std::int64_t lineTotal) {
        row("invoice_items", {{"invoice_id", invoice},
                              {"product_id", product},
                              {"product_name_snapshot", name},
                              {"qty_base_units", std::to_string(qty)},
                              {"line_total_iqd", std::to_string(lineTotal)}});
    }

    // Leaving the warehouse out gives a summary without stock alerts.
    std::optional<DaySummary> load(const QString& date = kDay,
                                   std::optional<QString> warehouse = std::nullopt) {
        auto task = m_summaries->load(date, std::move(warehouse));
        return await(std::move(task));
    }

    std::unique_ptr<DaySummaryRepository> m_summaries;
};

// Goes from no closure to a reopened one to a live one. The reopened row remains when the date is
// sealed again and must not hide the new one.
TEST_F(DaySummaryRepositoryTest, NoneWithoutALiveClosure) {
    EXPECT_FALSE(load());
    seal(kDay, 1000, 0, 400, 1, "2026-03-10T22:00:00.000Z");
    EXPECT_FALSE(load()) << "a reopened day that was not sealed again";
    seal(kDay, 1000, 0, 400, 1);
    EXPECT_TRUE(load());
}

// The sealed sales of 90000 equal s1, s2 and s3 together. The other documents each carry an amount
// that would show up in the hours if it were counted by mistake.
TEST_F(DaySummaryRepositoryTest, WorkedDayGathersHoursRanksAndReport) {
    seal(kDay, 90000, 7000, 50000, 3);
    doc("s1", "sale", 30000, 10000, kDay, "2026-03-10T09:15:00.000Z");
    doc("s2", "sale", 40000, 20000, kDay, "2026-03-10T09:50:00.000Z");
    doc("s3", "sale", 20000, 20000, kDay, "2026-03-10T23:05:00.000Z");
    // A posted sale whose time can't be read belongs to no hour; it must not land in hour 0, which
    // is expected to be zero.
    doc("s4", "sale", 99999, 0, kDay, "not a time");
    doc("v1", "sale", 55555, 0, kDay, "2026-03-10T10:00:00.000Z", "void");
    doc("d1", "sale", 55555, 0, kDay, "2026-03-10T10:00:00.000Z", "draft");
    doc("r0", "sale_return", 4000, 0, kDay, "2026-03-10T11:00:00.000Z");
    // Six products; B and C tie and rank by name; F falls off the list.
    item("s1", "pa", "أموكسيل", 10, 10000);
    item("s2", "pb", "باراسيتامول", 6, 6000);
    item("s2", "pc", "بروفين", 6, 6000);
    item("s3", "pd", "ديكلوفيناك", 4, 4000);
    item("s3", "pe", "سيتريزين", 3, 3000);
    item("s1", "pf", "فيتامين", 1, 1000);
    // Fifty pieces on a void invoice would put this product at the top of the ranking if void
    // documents were counted.
    item("v1", "pf", "فيتامين", 50, 50000);

    const auto s = load();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->report.grossSalesIqd, 90000);
    EXPECT_EQ(s->closingFloatIqd, 25000);
    // Net sales are 90000 - 7000 = 83000, profit takes off the cost of 50000 and leaves 33000, and
    // 83000 / 3 = 27666.67 rounds to 27667.
    EXPECT_EQ(s->netSalesIqd(), 83000);
    EXPECT_EQ(s->profitIqd(), 33000);
    EXPECT_EQ(s->averageInvoiceIqd(), 27667) << "net sales over invoices";
    std::array<std::int64_t, 24> hours{};
    // Two sales share the hour, 30000 + 40000; the lone sale at 23:05 fills the last slot of the
    // array.
    hours[9] = 70000;
    hours[23] = 20000;
    EXPECT_EQ(s->hourlySalesIqd, hours) << "void, draft, returns and unreadable times left out";

    QStringList sold;
    // The amount of a sold line is its quantity in base units, not money. The list ends at five,
    // so the product with a single piece is missing.
    for (const DaySummaryLine& l : s->topSold)
        sold << l.name + QLatin1Char('=') + QString::number(l.amount);
    EXPECT_EQ(sold, (QStringList{"أموكسيل=10", "باراسيتامول=6", "بروفين=6", "ديكلوفيناك=4",
                                 "سيتريزين=3"}));
    // r0 is a posted return but has no lines, so there is nothing to rank.
    EXPECT_TRUE(s->topReturned.isEmpty());
}

// Here the amount is money, and it decides the rank: one piece worth 4500 comes before three
// pieces worth 3000. Pieces only appear in the detail text.
TEST_F(DaySummaryRepositoryTest, MostReturnedRanksByPositiveLineTotals) {
    seal(kDay, 50000, 9000, 0);
    doc("s1", "sale", 50000, 0);
    // Two returns as the return posting writes them: quantities and line
    // totals stored positive, one line per returned item.
    doc("r1", "sale_return", 6500, 0);
    item("r1", "pa", "أموكسيل", 2, 2000);
    item("r1", "pb", "بروفين", 1, 4500);
    doc("r2", "sale_return", 2500, 0);
    // The same product comes back on a second return, so its lines must be added up: 2000 + 1000
    // in value and 2 + 1 in pieces.
    item("r2", "pa", "أموكسيل", 1, 1000);
    item("r2", "pc", "زنك", 3, 1500);

    const auto s = load();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->topReturned.size(), 3);
    EXPECT_EQ(s->topReturned[0], (DaySummaryLine{"بروفين", 4500, "1 وحدة"}));
    EXPECT_EQ(s->topReturned[1], (DaySummaryLine{"أموكسيل", 3000, "3 وحدة"}));
    EXPECT_EQ(s->topReturned[2], (DaySummaryLine{"زنك", 1500, "3 وحدة"}));
}

// The week is the seven days ending on the date, 23 February to 1 March, so it also crosses a
// month end. The comparison day is the date minus seven, 22 February.
TEST_F(DaySummaryRepositoryTest, TrendCoversTheWeekAndTheSameWeekdayBefore) {
    const QString day = QStringLiteral("2025-03-01");
    seal(day, 10000, 1000, 4000);
    doc("a", "sale", 99999, 1, day);  // the sealed figures stand for the date itself
    doc("b", "sale", 8000, 3000, QStringLiteral("2025-02-27"));
    // A return lowers both sides of the 27th: net sales 8000 - 500 = 7500, cost 3000 - 200 = 2800,
    // profit 4700.
    doc("c", "sale_return", 500, 200, QStringLiteral("2025-02-27"));
    doc("d", "sale", 7000, 1000, QStringLiteral("2025-02-22"));
    // Eight days back is outside both the week and the comparison day, so this sale must not
    // appear anywhere.
    doc("e", "sale", 7000, 1000, QStringLiteral("2025-02-21"));

    const auto s = load(day);
    ASSERT_TRUE(s);
    // Days without documents are present with zeros, which keeps the list at seven entries. The
    // last entry comes from the closure: 10000 - 1000 = 9000 net, less 4000 cost gives 5000.
    const QList<DayFigures> week{{"2025-02-23", 0, 0},       {"2025-02-24", 0, 0},
                                 {"2025-02-25", 0, 0},       {"2025-02-26", 0, 0},
                                 {"2025-02-27", 7500, 4700}, {"2025-02-28", 0, 0},
                                 {"2025-03-01", 9000, 5000}};
    EXPECT_EQ(s->week, week);
    EXPECT_EQ(s->lastWeek, (DayFigures{"2025-02-22", 7000, 6000}));
    EXPECT_TRUE(s->bestOfWeek());
}

// Tells a day with no documents, which gives no figures, from a day with documents but no sales,
// which gives zeros.
TEST_F(DaySummaryRepositoryTest, LastWeekIsNoneWithoutDocumentsAndZeroWithOnlyAPurchase) {
    seal(kDay, 1000, 0, 0);
    auto s = load();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->lastWeek);
    // 3 March is exactly seven days before kDay. The purchase makes that day exist for the
    // comparison but adds nothing to its sales or profit.
    doc("p", "purchase", 50000, 0, QStringLiteral("2026-03-03"));
    s = load();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->lastWeek, (DayFigures{"2026-03-03", 0, 0}));
}

TEST_F(DaySummaryRepositoryTest, StockAlertsOfTheWarehouse) {
    seal(kDay, 1000, 0, 0);
    // This floor stands in for products that have no reorder point of their own; p2 is such a
    // product and shows 5 as its limit.
    sql("UPDATE pharmacies SET low_stock_floor_units = 5");
    row("products", {{"id", "p1"}, {"name", "أسبرين"}, {"reorder_point_units", "20"}});
    // The blank name makes the Arabic name appear in both lists.
    row("products", {{"id", "p2"}, {"name", " "}, {"name_ar", "بنادول"}});
    row("products", {{"id", "p3"}, {"name", "كافي"}, {"reorder_point_units", "2"}});
    // An inactive product stays out of both lists, even though its batch has pieces and expires in
    // two days.
    row("products", {{"id", "p4"}, {"name", "متوقف"}, {"is_active", "0"}});
    const auto batch = [&](const char* id, const char* product, const char* expiry,
                           const char* number, std::int64_t snapshot, bool quarantined = false) {
        row("batches", {{"id", id},
                        {"product_id", product},
                        {"batch_number", number},
                        {"expiry_date", expiry},
                        {"is_quarantined", quarantined ? "1" : "0"}});
        sql(insertRow("stock_snapshots", {{"warehouse_id", "w1"},
                                          {"batch_id", id},
                                          {"product_id", product},
                                          {"as_of", "2026-03-01T00:00:00.000Z"},
                                          {"qty_base_units", std::to_string(snapshot)}}));
    };
    // The batches mark the edges of the expiry window around 10 March: today is 0 days and counts,
    // yesterday is out, 9 April is 30 days and counts, 10 April is 31 and is out.
    batch("b-today", "p1", "2026-03-10", "L1", 4);
    // Expired pieces still count as stock on hand: p1 reaches 12 only with 4 from each of its
    // three batches.
    batch("b-expired", "p1", "2026-03-09", "L2", 4);
    batch("b-31", "p1", "2026-04-10", "L3", 4);
    batch("b-30", "p2", "2026-04-09", "L4", 3);
    // No pieces are left in it, so the batch is missing from the expiry list although its date is
    // inside the window.
    batch("b-empty", "p3", "2026-03-12", "L5", 0);
    // Quarantined pieces don't count as stock. With these 9 included, p3 would be above its limit
    // of 2 and would not be listed as short.
    batch("b-quarantine", "p3", "2026-03-12", "L6", 9, true);
    batch("b-inactive", "p4", "2026-03-12", "L7", 9);
    // A sale since the snapshot takes a piece of the 30-day batch.
    sql(insertRow("stock_movements", {{"warehouse_id", "w1"},
                                      {"batch_id", "b-30"},
                                      {"product_id", "p2"},
                                      {"movement_type", "sale_out"},
                                      {"qty_delta", "-1"},
                                      {"occurred_at", "2026-03-05T00:00:00.000Z"}}));

    EXPECT_TRUE(load()->shortages.isEmpty()) << "no warehouse, no alerts";
    const auto s = load(kDay, QStringLiteral("w1"));
    ASSERT_TRUE(s);
    // The amount is the pieces on hand, and the list runs from the emptiest up. For p2 that is the
    // snapshot of 3 less the one sold since, so 2 against the floor of 5.
    EXPECT_EQ(s->shortages, (QList<DaySummaryLine>{{"كافي", 0, "حد الطلب 2"},
                                                   {"بنادول", 2, "حد الطلب 5"},
                                                   {"أسبرين", 12, "حد الطلب 20"}}));
    // The expiry list keeps a quarantined batch: its pieces still expire.
    EXPECT_EQ(s->expiringSoon, (QList<DaySummaryLine>{{"أسبرين", 0, "L1 · 4 وحدة · 03/2026"},
                                                      {"كافي", 2, "L6 · 9 وحدة · 03/2026"},
                                                      {"بنادول", 30, "L4 · 2 وحدة · 04/2026"}}));
}

// A batch never counted has every movement of the warehouse; a counted one
// its count plus the movements from the count's instant on. Other
// warehouses' movements never count.
TEST_F(DaySummaryRepositoryTest, StockIsTheCountPlusTheMovementsSinceOrEveryMovement) {
    seal(kDay, 1000, 0, 0);
    row("products", {{"id", "p1"}, {"name", "أموكسيل"}, {"reorder_point_units", "100"}});
    row("products", {{"id", "p2"}, {"name", "زنك"}, {"reorder_point_units", "100"}});
    // This product has no batch, count or movement, and must still be reported with 0 pieces
    // instead of falling out of the list.
    row("products", {{"id", "p3"}, {"name", "فيتامين"}, {"reorder_point_units", "1"}});
    row("batches",
        {{"id", "b1"}, {"product_id", "p1"}, {"batch_number", "A"}, {"expiry_date", "2026-03-20"}});
    row("batches",
        {{"id", "b2"}, {"product_id", "p2"}, {"batch_number", "B"}, {"expiry_date", "2026-03-25"}});
    const auto move = [&](const char* id, const char* warehouse, const char* batch,
                          const char* product, std::int64_t qty, const char* at) {
        sql(insertRow("stock_movements", {{"id", id},
                                          {"warehouse_id", warehouse},
                                          {"batch_id", batch},
                                          {"product_id", product},
                                          {"qty_delta", std::to_string(qty)},
                                          {"occurred_at", at}}));
    };
    move("m1", "w1", "b1", "p1", 40, "2026-01-02T08:00:00.000Z");
    move("m2", "w1", "b1", "p1", -5, "2026-02-02T08:00:00.000Z");
    // The 70 pieces belong to another warehouse; adding them would lift p1 over its limit of 100
    // and off the shortage list.
    move("m3", "w2", "b1", "p1", 70, "2026-02-03T08:00:00.000Z");
    // This lies before the count of b2, so the 20 counted already stand for it and it must not be
    // added again.
    move("m4", "w1", "b2", "p2", 30, "2026-01-02T08:00:00.000Z");
    move("m5", "w1", "b2", "p2", -6, "2026-03-01T00:00:00.000Z");
    move("m6", "w1", "b2", "p2", -2, "2026-03-04T08:00:00.000Z");
    move("m7", "w1", "b1", "p1", 9, "2026-03-04T08:00:00.000Z");
    // b2 was counted at 20 on the instant of m5, which counts after it.
    sql(insertRow("stock_snapshots", {{"warehouse_id", "w1"},
                                      {"batch_id", "b2"},
                                      {"product_id", "p2"},
                                      {"as_of", "2026-03-01T00:00:00.000Z"},
                                      {"qty_base_units", "20"}}));
    // Stock must follow changed and removed movements, not only new ones. As first written, b1
    // holds 40 - 5 + 9 = 44 and b2 holds 20 - 6 - 2 = 12; after this update and the delete below
    // they are 40 - 4 = 36 and 20 - 6 = 14.
    sql("UPDATE stock_movements SET qty_delta = -4 WHERE id = 'm2'");
    sql("DELETE FROM stock_movements WHERE id IN ('m6', 'm7')");

    const auto s = load(kDay, QStringLiteral("w1"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->shortages, (QList<DaySummaryLine>{{"فيتامين", 0, "حد الطلب 1"},
                                                   {"زنك", 14, "حد الطلب 100"},
                                                   {"أموكسيل", 36, "حد الطلب 100"}}));
    EXPECT_EQ(s->expiringSoon, (QList<DaySummaryLine>{{"أموكسيل", 10, "A · 36 وحدة · 03/2026"},
                                                      {"زنك", 15, "B · 14 وحدة · 03/2026"}}));
}

// Each watch holds an optional inside an optional: the outer one is empty until the first result
// arrives, the inner one is empty when no day qualifies.
TEST_F(DaySummaryRepositoryTest, WatchesFollowTheLiveClosures) {
    auto latest = m_summaries->watchLatestSealedDay();
    auto recent = m_summaries->watchRecentSealedDay(QStringLiteral("2025-06-09"));
    // Both watches need a first result before the case may look inside them, and before the first
    // closure is written, so that the change is seen as an update.
    testing::waitUntil([&] { return latest->latest() && recent->latest(); });
    EXPECT_EQ(*latest->latest(), std::nullopt);
    seal(QStringLiteral("2025-06-08"), 5000, 1000, 0);
    testing::waitUntil([&] { return *latest->latest() == std::optional<QString>("2025-06-08"); });
    EXPECT_EQ(*recent->latest(), std::nullopt) << "older than yesterday";
    // This date is equal to the bound given to watchRecentSealedDay(), so it is the earliest that
    // qualifies.
    seal(QStringLiteral("2025-06-09"), 5000, 1000, 0);
    testing::waitUntil([&] { return recent->latest()->has_value(); });
    // The figure is net of returns, 5000 - 1000.
    EXPECT_EQ(*recent->latest(), (RecentSealedDay{"2025-06-09", 4000}));
}

// The cases below fill these fields by position, so their order must not change without changing
// the rows.
struct SummaryFigureCase {
    std::int64_t sales, returns, cogs, invoices, expected;
};

// Halves move away from zero on both sides: 10001 / 2 = 5000.5 gives 5001, and (10 - 13) / 2 =
// -1.5 gives -2. Below a half it rounds down, 10 / 3 giving 3. Without invoices the average is 0,
// so there is no division by zero.
TEST(DaySummaryFigures, AverageInvoiceIsNetOverInvoicesHalvesAway) {
    const SummaryFigureCase cases[] = {
        {10001, 0, 0, 2, 5001},    {10000, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
        {10000, 2000, 0, 2, 4000}, {10, 13, 0, 2, -2},  {10, 0, 0, 3, 3},
    };
    for (const auto& c : cases) {
        DaySummary s;
        s.report.grossSalesIqd = c.sales;
        s.report.returnsIqd = c.returns;
        s.report.invoiceCount = c.invoices;
        EXPECT_EQ(s.averageInvoiceIqd(), c.expected) << c.sales << " / " << c.invoices;
    }
}

// The day's profit is compared with each day of the week. With no cost and no returns it is 1000,
// level with all seven entries, and level still counts as best.
TEST(DaySummaryFigures, BestOfWeekCountsATie) {
    DaySummary s;
    s.report.grossSalesIqd = 1000;
    EXPECT_FALSE(s.bestOfWeek()) << "fewer than two days";
    for (int i = 0; i < 7; ++i)
        s.week.append(DayFigures{QString::number(i), 1000, 1000});
    EXPECT_TRUE(s.bestOfWeek());
    // Only the profit of one day moves, by 1, and that is enough to lose the title; its net sales
    // are unchanged.
    s.week[2].profitIqd = 1001;
    EXPECT_FALSE(s.bestOfWeek());
    s.report.countedCashIqd = 7000;
    s.report.expectedCashIqd = 9000;
    s.closingFloatIqd = 2500;
    // The difference is counted minus expected, 7000 - 9000, so a shortage is negative. The amount
    // withdrawn is the counted cash less the float that stays, 7000 - 2500 = 4500.
    EXPECT_EQ(s.drawerDiffIqd(), -2000);
    EXPECT_EQ(s.withdrawnIqd(), 4500);
}

}  // namespace
}  // namespace velora::day_closure_test
