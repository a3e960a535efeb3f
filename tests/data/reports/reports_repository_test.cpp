// The live sales views over a small fixture: windows by business date, net
// of returns, stock on hand by snapshot and movements, the latest sales and
// the busy-hours rows.

#include "data/reports/reports_repository.h"

#include "reports_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <ctime>

namespace velora::reports_test {
namespace {

// Runs the views with the process in Baghdad time, three hours ahead of UTC, because the day
// windows and the busy hours depend on the local zone. Seeding comes from the base fixture, and
// `next` bridges the gap between a committed row and the watched query's result.
class ReportsRepositoryTest : public ReportsDbTest {
protected:
    void SetUp() override {
        // The zone belongs to the whole process, so the old value is kept for TearDown to put
        // back.
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Baghdad");
        // The C library reads TZ again only on this call, so it has to follow the change of the
        // variable and come before anything turns an instant into local time.
        tzset();
        ReportsDbTest::SetUp();
        // Needs the pool, which exists only after the base SetUp has run.
        m_reports = std::make_unique<ReportsRepository>(m_pool);
    }
    void TearDown() override {
        // The database is taken down first, while the zone is still the one the test ran in.
        ReportsDbTest::TearDown();
        qputenv("TZ", m_savedTz);
        tzset();
    }

    // The next result of `query` that differs from `previous` (bounded wait).
    template <class T>
    static T next(const std::shared_ptr<db::WatchedQuery<T>>& query,
                  const std::optional<T>& previous = std::nullopt) {
        // Results arrive through the event loop, so the wait has to process events rather than
        // sleep. It ends once there is a result and, if `previous` was given, once that result
        // differs from it. Ten seconds is the upper bound, not the usual wait.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() &&
               (!query->latest() || (previous && *query->latest() == *previous))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // This catches only a query that never delivered. If the time runs out while the result
        // still equals `previous`, the old value is returned and the caller's own assertions have
        // to notice.
        EXPECT_TRUE(query->latest().has_value());
        // An empty T stands in for a missing result, so a failed wait is reported without reading
        // an empty optional.
        return query->latest().value_or(T{});
    }
    // A local time in March 2026. It means Baghdad time only because SetUp has already changed the
    // zone: noon here is 09:00 UTC.
    static QDateTime local(int day, int hour = 12) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
    }

    void product(const std::string& id, const std::string& name, std::int64_t perPack = 1,
                 std::int64_t perStrip = 1, std::optional<std::string> nameAr = std::nullopt) {
        // Unlike `productRow`, pack and strip are separate: 30 and 10 give a box of three strips.
        // No dosage form is written.
        row("products", {{"id", id},
                         {"name", name},
                         {"name_ar", nameAr},
                         {"units_per_pack", n(perPack)},
                         {"units_per_strip", n(perStrip)}});
    }
    // A sold line of `product` on invoice `invoiceId`.
    void sold(const std::string& invoiceId, const std::string& productId, std::int64_t qty,
              std::int64_t lineTotal, std::int64_t unitCost) {
        // Quantities and totals are given as positive numbers for returns as well. The document
        // type of the invoice decides whether the line adds or subtracts.
        row("invoice_items", {{"invoice_id", invoiceId},
                              {"product_id", productId},
                              {"qty_base_units", n(qty)},
                              {"line_total_iqd", n(lineTotal)},
                              {"unit_cost_iqd", n(unitCost)}});
    }
    void batch(const std::string& id, const std::string& productId, bool quarantined = false) {
        row("batches",
            {{"id", id}, {"product_id", productId}, {"is_quarantined", quarantined ? "1" : "0"}});
    }
    void snapshot(const std::string& batchId, const std::string& productId, std::int64_t qty,
                  const std::string& asOf, const std::string& warehouse = "w1") {
        // The product id comes from the caller here and is not looked up from the batch, so it
        // must match the one given to `batch`.
        row("stock_snapshots", {{"batch_id", batchId},
                                {"product_id", productId},
                                {"warehouse_id", warehouse},
                                {"qty_base_units", n(qty)},
                                {"as_of", asOf}});
    }
    void moved(const std::string& batchId, const std::string& productId, std::int64_t delta,
               const std::string& at, const std::string& warehouse = "w1") {
        // Only the instant is given, with no business date or movement type. Stock on hand is
        // worked out by comparing this instant with the snapshot's `as_of`.
        row("stock_movements", {{"batch_id", batchId},
                                {"product_id", productId},
                                {"warehouse_id", warehouse},
                                {"qty_delta", n(delta)},
                                {"occurred_at", at}});
    }

    std::unique_ptr<ReportsRepository> m_reports;
    QByteArray m_savedTz;
};

TEST_F(ReportsRepositoryTest, DailySalesFromTheWindowStartDayNetOfReturns) {
    invoice({.id = "a0", .date = "2026-03-04", .total = 999, .cogs = 1});  // the day before
    invoice({.id = "a1", .date = "2026-03-05", .total = 10000, .cogs = 6000});
    invoice({.id = "a2", .date = "2026-03-05", .total = 5000, .cogs = 3000});
    sold("a1", "p1", 10, 10000, 600);
    sold("a2", "p1", 5, 5000, 600);
    // A return in the window of the older sale lowers its own day.
    invoice({.id = "r0", .type = "sale_return", .date = "2026-03-06", .total = 999, .cogs = 1});
    // One piece at a cost of 1, so the return's effect on the 6th can be told apart from the sales
    // of the 5th.
    sold("r0", "p1", 1, 999, 1);
    // What never counts.
    invoice({.id = "p", .type = "purchase", .date = "2026-03-06", .total = 50000});
    invoice({.id = "d", .date = "2026-03-06", .total = 50000, .status = "draft"});
    invoice({.id = "v", .date = "2026-03-07", .total = 50000, .status = "void"});
    invoice({.id = "pr", .type = "purchase_return", .date = "2026-03-07", .total = 50000});

    // Late evening of the 5th in Baghdad: the window starts on the 5th.
    auto query = m_reports->watchDailySales(local(5, 23));
    const auto days = next(query);
    // The 5th sums two invoices: 10000 + 5000 = 15000 in sales, 6000 + 3000 = 9000 in cost, 2
    // invoices and 10 + 5 = 15 pieces. The 6th holds only the return, so its money and pieces are
    // negative, and its invoice count is 0 because a return is not counted as a sale. The 7th has
    // only a void sale and a purchase return, so it gets no row.
    EXPECT_EQ(days, (std::vector<DailySales>{{"2026-03-05", 15000, 9000, 2, 15},
                                             {"2026-03-06", -999, -1, 0, -1}}));
    // The same moment passed as 20:00 UTC still gives the local day.
    EXPECT_EQ(ReportsRepository::windowStart(local(5, 23).toUTC()), "2026-03-05");

    // A committed sale re-emits the view.
    invoice({.id = "a3", .date = "2026-03-07", .total = 2000, .cogs = 500});
    // Passing the earlier result makes the wait go past it; without it `next` would return at once
    // with the value already held.
    const auto again = next(query, std::optional(days));
    ASSERT_EQ(again.size(), 3U);
    // This sale has no lines, yet shows 2000 and 500 with 0 pieces: the money comes from the
    // invoice and the pieces from its lines.
    EXPECT_EQ(again[2], (DailySales{"2026-03-07", 2000, 500, 1, 0}));
}

TEST_F(ReportsRepositoryTest, ProductProfitsWithTheirStockOnHandInOneWarehouse) {
    product("p1", "أموكسيل", 30, 10);
    product("p2", "  ", 1, 1, "شاش");  // a blank name shows the Arabic one
    product("p3", "محجور", 1, 1);      // only quarantined stock
    product("p4", "بلا مخزون", 1, 1);  // no snapshot or movement at all
    product("p5", "غير مباع", 1, 1);   // stock but no sale
    invoice({.id = "s1", .date = "2026-03-05"});
    sold("s1", "p1", 30, 45000, 1000);
    sold("s1", "p2", 4, 2000, 300);
    sold("s1", "p3", 1, 500, 100);
    sold("s1", "p4", 1, 100, 100);
    invoice({.id = "r1", .type = "sale_return", .date = "2026-03-06"});
    sold("r1", "p1", 2, 3000, 1000);
    // Dated before the window, so its 100 pieces must not appear in the sold units.
    invoice({.id = "old", .date = "2026-03-01"});
    sold("old", "p1", 100, 99999, 1);

    // p1: a snapshot, a later one that wins, a movement before it (already in
    // it) and after it; a second batch without a snapshot; another warehouse.
    batch("b1", "p1");
    snapshot("b1", "p1", 50, "2026-03-01T00:00:00.000Z");
    snapshot("b1", "p1", 40, "2026-03-05T00:00:00.000Z");
    moved("b1", "p1", -7, "2026-03-04T10:00:00.000Z");
    // Stamped at exactly the snapshot's instant and still counted, so the cut is "at or after" the
    // snapshot.
    moved("b1", "p1", -3, "2026-03-05T00:00:00.000Z");
    moved("b1", "p1", -2, "2026-03-06T10:00:00.000Z");
    batch("b2", "p1");
    moved("b2", "p1", 20, "2026-03-02T10:00:00.000Z");
    moved("b2", "p1", -5, "2026-03-03T10:00:00.000Z");
    // A snapshot in another warehouse must not replace the movements of b2 in w1, although it is
    // later than both.
    snapshot("b2", "p1", 999, "2026-03-09T00:00:00.000Z", "w2");
    moved("b1", "p1", 500, "2026-03-06T10:00:00.000Z", "w2");
    batch("b3", "p2");
    moved("b3", "p2", 12, "2026-03-02T10:00:00.000Z");
    batch("b4", "p3", true);
    snapshot("b4", "p3", 80, "2026-03-05T00:00:00.000Z");
    batch("b5", "p5");
    moved("b5", "p5", 9, "2026-03-02T10:00:00.000Z");

    auto query = m_reports->watchProductProfits(local(5), QStringLiteral("w1"));
    const auto products = next(query);
    // p5 has stock but no sale and is left out. The other four come in falling order of revenue:
    // 42000, 2000, 500 and 100.
    ASSERT_EQ(products.size(), 4U);
    const ProductProfit& p1 = products[0];
    EXPECT_EQ(p1.name, QStringLiteral("أموكسيل"));
    // Sales less returns: 30 - 2 = 28 pieces, 45000 - 3000 = 42000 in revenue, and 28 pieces at
    // 1000 each in cost.
    EXPECT_EQ(p1.units, 28);
    EXPECT_EQ(p1.revenue, 42000);
    EXPECT_EQ(p1.cost, 28000);
    // b1 starts from its later snapshot of 40 and loses 3 and 2; b2 has no snapshot in w1, so its
    // movements 20 - 5 = 15 are summed from the start. That makes 50.
    EXPECT_EQ(p1.qtyOnHand, 40 - 3 - 2 + 15);
    ASSERT_TRUE(p1.pack);
    EXPECT_EQ(p1.pack->piecesPerStrip(), 10);
    // 28 pieces in strips of 10 are 2.8, shown as 3. The price below is per strip and uses the
    // exact pieces: 42000 / 28 x 10 = 15000, where 3 rounded strips would give 14000.
    EXPECT_EQ(p1.stripsSold(), 3);
    EXPECT_EQ(p1.unitPriceIqd(), 15000);
    EXPECT_EQ(products[1].name, QStringLiteral("شاش"));
    EXPECT_EQ(products[1].qtyOnHand, 12);
    // With one piece to the pack and to the strip there is no pack to describe, and the strips
    // sold are simply the 4 pieces.
    EXPECT_FALSE(products[1].pack);
    EXPECT_EQ(products[1].stripsSold(), 4);
    EXPECT_EQ(products[2].name, QStringLiteral("محجور"));
    // The 80 pieces of the quarantined batch do not count as on hand, but the product stays listed
    // because it was sold.
    EXPECT_EQ(products[2].qtyOnHand, 0);
    EXPECT_EQ(products[3].name, QStringLiteral("بلا مخزون"));
    EXPECT_EQ(products[3].qtyOnHand, 0);
    // Sold at cost, 100 against 100, so the margin is zero, which is graded low and not unknown.
    EXPECT_EQ(products[3].tier(), MarginTier::low);
    EXPECT_EQ(products[3].dosageForm, DosageForm::tablet);
}

TEST_F(ReportsRepositoryTest, AProductWhoseSalesWereAllReturnedIsListedAtZero) {
    product("p1", "أموكسيل", 30, 10);
    invoice({.id = "s1", .date = "2026-03-05"});
    sold("s1", "p1", 10, 15000, 1000);
    invoice({.id = "r1", .type = "sale_return", .date = "2026-03-05"});
    sold("r1", "p1", 10, 15000, 1000);
    auto query = m_reports->watchProductProfits(local(5), QStringLiteral("w1"));
    const auto products = next(query);
    ASSERT_EQ(products.size(), 1U);
    // The return cancels the sale exactly, but the product keeps its row. With no revenue there is
    // no margin to grade, and the unit price is 0 instead of a division by zero pieces.
    EXPECT_EQ(products[0].units, 0);
    EXPECT_EQ(products[0].revenue, 0);
    EXPECT_EQ(products[0].tier(), MarginTier::unknown);
    EXPECT_EQ(products[0].unitPriceIqd(), 0);
}

TEST_F(ReportsRepositoryTest, RecentInvoicesAreTheSixLatestSales) {
    row("customers", {{"id", "c1"}, {"name", "أحمد علي"}});
    // Seven sales an hour apart, from 01:00 to 07:00 UTC, so that more rows exist than the list
    // may hold.
    for (int i = 1; i <= 7; ++i) {
        invoice({.id = "s" + std::to_string(i),
                 .docNo = "INV-" + std::to_string(i),
                 .total = i * 1000,
                 .at = "2026-03-10T0" + std::to_string(i) + ":00:00.000Z"});
    }
    // Two at the last instant: the larger id first; one names a customer gone.
    invoice({.id = "s9",
             .docNo = "INV-9",
             .total = 9000,
             .at = "2026-03-10T08:00:00.000Z",
             .customerId = "c-gone",
             .snapshot = "زبون مطبوع"});
    invoice({.id = "s8",
             .docNo = "INV-8",
             .total = 8000,
             .at = "2026-03-10T08:00:00.000Z",
             .customerId = "c1",
             .snapshot = "اسم قديم"});
    // The return and the draft are later than the valid sales, so either would stand near the top
    // if the type or status were not checked.
    invoice({.id = "r1", .type = "sale_return", .at = "2026-03-10T09:00:00.000Z"});
    invoice({.id = "d1", .status = "draft", .at = "2026-03-10T09:00:00.000Z"});
    invoice({.id = "bad", .at = "not a time"});

    auto query = m_reports->watchRecentInvoices();
    const auto recent = next(query);
    ASSERT_EQ(recent.size(), 6U);
    QStringList ids;
    for (const RecentInvoice& r : recent)
        ids.append(r.id);
    // Text order puts the unreadable instant first; it reads as the epoch.
    EXPECT_EQ(ids, (QStringList{"bad", "s9", "s8", "s7", "s6", "s5"}));
    EXPECT_EQ(recent[0].at, QDateTime::fromMSecsSinceEpoch(0));
    // The customer id has no row, so the name printed on the invoice is used. For s8 the customer
    // exists, and the current name wins over the older printed one. With neither, as for s7, there
    // is no name.
    EXPECT_EQ(recent[1].partyName, QStringLiteral("زبون مطبوع"));
    EXPECT_EQ(recent[2].partyName, QStringLiteral("أحمد علي"));
    EXPECT_EQ(recent[3].partyName, std::nullopt);
    EXPECT_EQ(recent[1].docNo, "INV-9");
    EXPECT_EQ(recent[1].totalIqd, 9000);
    EXPECT_EQ(recent[1].at, QDateTime(QDate(2026, 3, 10), QTime(11, 0)));
    // Checked separately because QDateTime equality compares instants, so a UTC value of 08:00
    // would pass the line above too.
    EXPECT_EQ(recent[1].at.timeSpec(), Qt::LocalTime);
}

TEST_F(ReportsRepositoryTest, BusyHoursReadSalesAndShiftsAnOldOpenShiftIncluded) {
    const QDateTime now = local(10, 20);
    invoice({.id = "s1", .total = 5000, .at = "2026-03-10T06:00:00.000Z"});  // 09:00 Baghdad
    invoice({.id = "s2", .total = 3000, .at = "2026-03-10T07:30:00.000Z"});  // 10:30
    invoice({.id = "s3", .total = 1, .at = "garbage"});                      // skipped
    invoice({.id = "r1", .type = "sale_return", .at = "2026-03-10T07:00:00.000Z"});
    invoice({.id = "old", .date = "2026-01-10", .at = "2026-01-10T07:00:00.000Z"});
    // Opened months earlier and never closed, so u1 still counts as present on 10 March. h3 was
    // opened at the same moment but closed that day, so u3 does not count.
    row("shifts", {{"id", "h1"},
                   {"opened_by", "u1"},
                   {"opened_at", "2025-12-01T05:00:00.000Z"},
                   {"closed_at", std::nullopt},
                   {"status", "open"}});
    row("shifts", {{"id", "h2"},
                   {"opened_by", "u2"},
                   {"opened_at", "2026-03-10T05:00:00.000Z"},
                   {"closed_at", "2026-03-10T07:00:00.000Z"},
                   {"status", "closed"}});
    row("shifts", {{"id", "h3"},
                   {"opened_by", "u3"},
                   {"opened_at", "2025-12-01T05:00:00.000Z"},
                   {"closed_at", "2025-12-01T09:00:00.000Z"},
                   {"status", "closed"}});

    auto query = m_reports->watchBusyHours(now);
    const BusyHours b = next(query);
    // Only hours with a sale are listed. The shift h2 begins at 08:00 in Baghdad, yet hour 8 is
    // absent.
    EXPECT_EQ(b.hours(), (QList<int>{9, 10}));
    // 10 March 2026 is a Tuesday, day 2 when Monday is 1. The second argument of `cell` is a
    // position in `hours()`, so 0 is nine o'clock and 1 is ten o'clock.
    const int tuesday = busyDayIndex(2);
    EXPECT_EQ(b.cell(tuesday, 0), (BusyCell{1, 5000, 2}));  // u1 and u2
    EXPECT_EQ(b.cell(tuesday, 1), (BusyCell{1, 3000, 1}));  // u2 left at 10:00
    EXPECT_EQ(b.weeks(), 1);
}

}  // namespace
}  // namespace velora::reports_test
