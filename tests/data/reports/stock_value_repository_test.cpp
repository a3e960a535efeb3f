// The stock value repository over a small pharmacy: per-batch stock with
// snapshots, what is left out, values at cost and at sale, the sales window,
// the supplier, the live view and its horizon, the six-month flow and the
// count of registered products.

#include "data/reports/stock_value_repository.h"

#include "reports_fixture.h"
#include "support/wait.h"

#include <ctime>

namespace velora::reports_test {
namespace {

// Runs on the clock and database of ReportsDbTest, with the time zone pinned so that every count
// of days rests on one local calendar. Each test starts with a pharmacies row and no products;
// those about positions call seedPositions() first and compare against seededPositions(), so a
// change in one of the two needs the same change in the other.
class StockValueRepositoryTest : public ReportsDbTest {
protected:
    void SetUp() override {
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Baghdad");
        // The C library reads TZ again only through tzset(). The zone is in place before the base
        // SetUp and the repository, so nothing built there starts out on the machine's own zone.
        tzset();
        ReportsDbTest::SetUp();  // today is 2026-03-10
        // Adds the pharmacies row whose expiry_warning_days the tests change or delete to steer
        // the horizon.
        pharmacy();
        m_stock = std::make_unique<StockValueRepository>(m_pool, m_clock);
    }
    void TearDown() override {
        // The repository was built on the base fixture's pool and clock, so it goes before the
        // base takes them down.
        m_stock.reset();
        ReportsDbTest::TearDown();
        qputenv("TZ", m_savedTz);
        tzset();
    }

    // The list price is for a strip, not a piece: with perStrip 10 and listPrice 1001 a piece is
    // worth 100.1. Products sold by the piece pass perStrip 1, which makes the two the same.
    void drug(const std::string& id, const std::string& name, std::int64_t perStrip,
              std::int64_t listPrice, bool active = true,
              std::optional<std::string> nameAr = std::nullopt) {
        row("products", {{"id", id},
                         {"name", name},
                         {"name_ar", nameAr},
                         {"units_per_pack", n(perStrip * 3)},
                         {"units_per_strip", n(perStrip)},
                         {"default_price_iqd", n(listPrice)},
                         {"is_active", active ? "1" : "0"}});
    }
    // A posted document with one line of `productId`.
    void document(const std::string& id, const std::string& type, const std::string& date,
                  const std::string& productId, std::int64_t qty, std::int64_t total = 0,
                  std::int64_t unitCost = 0, std::optional<std::string> supplier = std::nullopt,
                  const std::string& status = "posted") {
        // 09:00 UTC is noon in Baghdad, so the instant falls on the same local day as `date`.
        invoice({.id = id,
                 .type = type,
                 .date = date,
                 .status = status,
                 .at = date + "T09:00:00.000Z",
                 .supplierId = supplier});
        // Only the invoice and its line are written. Stock on hand comes from stockMove and
        // stockSnapshot alone, which is why Alpha still has 25 pieces after a sale of 5 and
        // purchases of 10.
        item(id, productId, qty, total, unitCost);
    }

    // Seven products of which four hold stock in w1.
    void seedPositions() {
        row("suppliers", {{"id", "s1"}, {"name", "شركة الدواء"}});
        row("suppliers", {{"id", "s2"}, {"name", "مذخر قديم"}});
        // Alpha: a snapshot of 20 and 5 pieces after it (the 100 before it
        // do not count); a batch at −5 that changes nothing; 50 pieces in w2.
        drug("pA", "  Alpha  ", 10, 1001);
        stockBatch({.id = "a1",
                    .product = "pA",
                    .cost = 80,
                    .expiry = "2026-05-19",
                    .received = "2026-01-01T08:00:00.000Z"});
        stockMove("a1", 100, "2026-02-01");
        stockSnapshot("a1", 20, "2026-03-01T00:00:00.000Z");
        stockMove("a1", 5, "2026-03-05");
        // If this batch counted, Alpha would have 20 pieces, an expiry in 5 days and a much longer
        // time held. The expected 25 pieces, 70 days and 68 days all come from a1 alone.
        stockBatch({.id = "a2",
                    .product = "pA",
                    .cost = 1,
                    .expiry = "2026-03-15",
                    .received = "2025-01-01T08:00:00.000Z"});
        stockMove("a2", -5, "2026-03-06", "sale_out");
        stockBatch({.id = "a3", .product = "pA", .cost = 1});
        stockMove("a3", 50, "2026-03-06", "purchase_in", "w2");
        document("sA", "sale", "2026-03-10", "pA", 5, 5005, 80);  // sold today
        document("bA1", "purchase", "2026-01-01", "pA", 10, 0, 80, "s2");
        // Supplier s1 must win although three of the four purchases name s2: bA1 is older, and the
        // two later ones are a draft and a void.
        document("bA2", "purchase", "2026-02-01", "pA", 10, 0, 80, "s1");  // the latest posted
        document("bA3", "purchase", "2026-03-01", "pA", 10, 0, 80, "s2", "draft");
        document("bA4", "purchase", "2026-03-02", "pA", 10, 0, 80, "s2", "void");
        // Beta: stock only in w2. Gamma: only a quarantined batch. Delta: inactive.
        drug("pB", "Beta", 1, 100);
        stockBatch({.id = "b1", .product = "pB", .cost = 1000});
        stockMove("b1", 10, "2026-03-01", "purchase_in", "w2");
        drug("pC", "Gamma", 1, 100);
        stockBatch({.id = "c1", .product = "pC", .cost = 1000, .quarantined = true});
        stockMove("c1", 10, "2026-03-01");
        drug("pD", "Delta", 1, 100, false);
        stockBatch({.id = "d1", .product = "pD", .cost = 1000});
        stockMove("d1", 10, "2026-03-01");
        // Epsilon: its batch's own price; 40 on hand, 45 sold in the window.
        drug("pE", "Epsilon", 1, 999);
        // The batch price of 50 takes the place of the list price of 999, so 40 pieces are worth
        // 2,000 at sale.
        stockBatch({.id = "e1",
                    .product = "pE",
                    .cost = 10,
                    .price = 50,
                    .expiry = "2026-05-19",
                    .received = "2026-02-01T08:00:00.000Z"});
        stockMove("e1", 40, "2026-02-01");
        // 45 sold in 90 days is one piece every two days, so 40 pieces take 40 × 90 / 45 = 80 days
        // to clear, 10 more than the 70 left to expiry.
        document("sE", "sale", "2026-02-15", "pE", 45, 2250, 10);
        // Zeta (no Latin name): returns above its sales in the window; an
        // older sale before it.
        drug("pF", "", 1, 100, true, std::string("زيتا"));
        stockBatch({.id = "f1", .product = "pF", .cost = 30, .expiry = "2027-01-01"});
        stockMove("f1", 10, "2026-01-01");
        // 129 days before today, so outside the 90-day window. Counted in, it would lift the
        // window to 10 + 2 − 5 = 7 instead of the expected 0.
        document("sF0", "sale", "2025-11-01", "pF", 10, 1000, 30);
        document("sF1", "sale", "2026-03-01", "pF", 2, 200, 30);
        // The window nets 2 sold against 5 returned, and −3 is held at 0. The return does not
        // count as a sale either: the days since the last sale run from sF1, 9 days ago, not from
        // this document.
        document("rF1", "sale_return", "2026-03-02", "pF", 5, 500, 30);
        // Eta: expired yesterday, never sold, received 180 days ago.
        drug("pG", "Eta", 1, 100);
        stockBatch({.id = "g1",
                    .product = "pG",
                    .cost = 50,
                    .expiry = "2026-03-09",
                    .received = "2025-09-11T08:00:00.000Z"});
        stockMove("g1", 3, "2025-09-11");
    }

    // The cases fill this by position, so the order of the fields matters. An empty optional means
    // there is nothing to measure: no sale ever for sinceSale, no net sales in the window for
    // toClear, no posted purchase with a supplier for supplier.
    struct Expected {
        const char* name;
        std::int64_t qty, atCost, atSale, soldWindow;
        std::optional<std::int64_t> sinceSale, toExpiry, held, toClear;
        std::optional<QString> supplier;
        IdleAction action;
    };
    static void expectPositions(const QList<StockPosition>& positions,
                                const std::vector<Expected>& expected) {
        // The sizes are compared first because the loop indexes positions by the expected count. A
        // failed ASSERT leaves this helper only, not the test that called it.
        ASSERT_EQ(positions.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const StockPosition& p = positions[static_cast<qsizetype>(i)];
            const Expected& e = expected[i];
            // Puts the product's name into each failure message, since the checks below look the
            // same for every row.
            SCOPED_TRACE(e.name);
            EXPECT_EQ(p.name, QString::fromUtf8(e.name));
            EXPECT_EQ(p.qty, e.qty);
            EXPECT_EQ(p.atCost, e.atCost);
            EXPECT_EQ(p.atSale, e.atSale);
            EXPECT_EQ(p.soldWindow, e.soldWindow);
            EXPECT_EQ(p.daysSinceSale, e.sinceSale);
            EXPECT_EQ(p.daysToExpiry, e.toExpiry);
            EXPECT_EQ(p.daysHeld, e.held);
            EXPECT_EQ(p.daysToClear(), e.toClear);
            EXPECT_EQ(p.supplierName, e.supplier);
            EXPECT_EQ(p.action(), e.action);
            // The sales window is a fixed 90 days, apart from horizonDays, which follows the
            // pharmacy's setting.
            EXPECT_EQ(p.windowDays, 90);
        }
    }
    // Listed by value at cost, highest first: 2,000, 400, 300, 150. Alpha and Epsilon would expire
    // before they clear, so they are to be discounted; Eta is already past its expiry by a day and
    // is to be discarded.
    static std::vector<Expected> seededPositions() {
        return {
            // 25 × 1,001 / 10 = 2,502 at sale; 450 days to clear, expiry in 70.
            {"Alpha", 25, 2000, 2502, 5, 0, 70, 68, 450, QStringLiteral("شركة الدواء"),
             IdleAction::discountNow},
            {"Epsilon", 40, 400, 2000, 45, 23, 70, 37, 80, std::nullopt, IdleAction::discountNow},
            {"زيتا", 10, 300, 1000, 0, 9, 297, 64, std::nullopt, std::nullopt, IdleAction::watch},
            {"Eta", 3, 150, 300, 0, std::nullopt, -1, 180, std::nullopt, std::nullopt,
             IdleAction::discard},
        };
    }

    std::unique_ptr<StockValueRepository> m_stock;
    QByteArray m_savedTz;
};

TEST_F(StockValueRepositoryTest, PositionsValueEachBatchWithStockHighestCostFirst) {
    seedPositions();
    auto task = m_stock->positions(QStringLiteral("w1"));
    const QList<StockPosition> positions = await(std::move(task));
    expectPositions(positions, seededPositions());
    EXPECT_EQ(positions[0].productId, "pA");
    EXPECT_EQ(positions[0].horizonDays, 90);
    ASSERT_TRUE(positions[0].pack);
    EXPECT_EQ(positions[0].pack->piecesPerStrip(), 10);

    // The horizon is read at every read.
    sql("UPDATE pharmacies SET expiry_warning_days = 45");
    auto again = m_stock->positions(QStringLiteral("w1"));
    EXPECT_EQ(await(std::move(again))[0].horizonDays, 45);
    // Another warehouse has Alpha's 50 pieces and Beta.
    auto other = m_stock->positions(QStringLiteral("w2"));
    const auto w2 = await(std::move(other));
    ASSERT_EQ(w2.size(), 2);
    // Beta leads with 10 × 1,000 = 10,000 at cost, against 50 × 1 = 50 for Alpha.
    EXPECT_EQ(w2[0].name, "Beta");
    EXPECT_EQ(w2[1].qty, 50);
}

TEST_F(StockValueRepositoryTest, WithoutAPharmacyRowTheHorizonIs90) {
    sql("DELETE FROM pharmacies");
    drug("pE", "Epsilon", 1, 999);
    stockBatch({.id = "e1", .product = "pE", .cost = 10});
    stockMove("e1", 4, "2026-02-01");
    auto task = m_stock->positions(QStringLiteral("w1"));
    const auto positions = await(std::move(task));
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0].horizonDays, 90);
    // Without a batch price the product's list price applies, here for a strip of one piece.
    EXPECT_EQ(positions[0].atSale, 4 * 999);
}

TEST_F(StockValueRepositoryTest, TheLiveViewReadsTheHorizonAnewAndKeepsItsDay) {
    seedPositions();
    const auto view = m_stock->watchPositions(QStringLiteral("w1"));
    ASSERT_TRUE(testing::waitUntil([&] { return view->latest().has_value(); }));
    expectPositions(*view->latest(), seededPositions());
    EXPECT_EQ(view->latest()->first().horizonDays, 90);

    // A new horizon shows with the next run; the clock past midnight does not
    // move the view's day.
    sql("UPDATE pharmacies SET expiry_warning_days = 45");
    m_clock.setNow(QDateTime(QDate(2026, 3, 12), QTime(9, 0), QTimeZone::utc()));
    stockMove("g1", 1, "2026-03-12");
    // The stock move makes the view run again. Waiting for Eta's 3 + 1 = 4 pieces proves that the
    // list checked below comes from that run and not from the first one.
    ASSERT_TRUE(
        testing::waitUntil([&] { return view->latest() && view->latest()->last().qty == 4; }));
    const QList<StockPosition>& latest = *view->latest();
    for (const StockPosition& p : latest)
        EXPECT_EQ(p.horizonDays, 45) << p.name.toStdString();
    // Counted from the new clock, Eta would be at −3 and Alpha's last sale 2 days back. Both
    // figures still start from 10 March, the day on which the view was opened.
    EXPECT_EQ(latest.last().daysToExpiry, -1);
    EXPECT_EQ(latest.first().daysSinceSale, 0);

    // Several commits in a row: the last state is the one that stays (Eta,
    // now 350 at cost, moves up past Zeta).
    for (int k = 0; k < 3; ++k)
        stockMove("g1", 1, "2026-03-12");
    // At 7 pieces Eta is worth 7 × 50 = 350 at cost, above Zeta's 10 × 30 = 300, so the two change
    // places.
    ASSERT_TRUE(
        testing::waitUntil([&] { return view->latest() && view->latest()->at(2).name == "Eta"; }));
    EXPECT_EQ(view->latest()->at(2).qty, 7);
    EXPECT_EQ(view->latest()->last().name, QStringLiteral("زيتا"));
}

TEST_F(StockValueRepositoryTest, TheFlowHasSixMonthsFromOctoberWhenRunInMarch) {
    productRow("p1", "Alpha");
    const auto empty = m_stock->watchFlow();
    ASSERT_TRUE(testing::waitUntil([&] { return empty->latest().has_value(); }));
    // Months without documents still appear, as zeros, oldest first. A month carries its number
    // but no year, so the order alone tells that 10 to 12 belong to the year before.
    EXPECT_EQ(*empty->latest(), (QList<StockFlowMonth>{{10, 0, 0, 0},
                                                       {11, 0, 0, 0},
                                                       {12, 0, 0, 0},
                                                       {1, 0, 0, 0},
                                                       {2, 0, 0, 0},
                                                       {3, 0, 0, 0}}));

    invoice({.id = "b0", .type = "purchase", .date = "2025-09-30"});  // before the start
    item("b0", "p1", 10, 0, 100);
    invoice({.id = "b1", .type = "purchase", .date = "2025-10-01"});
    item("b1", "p1", 10, 0, 100);
    invoice({.id = "b2", .type = "purchase", .date = "2025-11-03"});
    item("b2", "p1", 2, 0, 100);
    invoice({.id = "x2", .type = "purchase_return", .date = "2025-11-20"});  // above the month's
    item("x2", "p1", 5, 0, 100);
    invoice({.id = "s1", .type = "sale", .date = "2026-03-09"});
    item("s1", "p1", 5, 300, 20);
    invoice({.id = "r1", .type = "sale_return", .date = "2026-03-10"});
    item("r1", "p1", 1, 60, 20);
    invoice({.id = "d1", .type = "sale", .date = "2026-03-10", .status = "draft"});
    item("d1", "p1", 99, 9900, 20);
    // A view opened after all the documents are written has them in its first result, so the test
    // need not wait through states in between.
    const auto flow = m_stock->watchFlow();
    ASSERT_TRUE(testing::waitUntil([&] { return flow->latest().has_value(); }));
    // October is 10 × 100 = 1,000 bought. November nets 2 × 100 − 5 × 100 = −300 and is held at 0.
    // March takes the return off both figures: cost 5 × 20 − 20 = 80 and sales 300 − 60 = 240. The
    // draft of 99 pieces adds nothing.
    EXPECT_EQ(*flow->latest(), (QList<StockFlowMonth>{{10, 1000, 0, 0},
                                                      {11, 0, 0, 0},
                                                      {12, 0, 0, 0},
                                                      {1, 0, 0, 0},
                                                      {2, 0, 0, 0},
                                                      {3, 0, 80, 240}}));
}

TEST_F(StockValueRepositoryTest, RegisteredProductsCountTheActiveOnes) {
    drug("p1", "Alpha", 1, 0);
    drug("p2", "Beta", 1, 0, false);
    const auto count = m_stock->watchRegisteredProducts();
    // An empty latest() is not equal to 1, so this also waits for the first run. The inactive Beta
    // is left out.
    ASSERT_TRUE(testing::waitUntil([&] { return count->latest() == 1; }));
    drug("p3", "Gamma", 1, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return count->latest() == 2; }));
}

TEST_F(StockValueRepositoryTest, TheLastCountIsTheLatestPostedOneOfTheWarehouse) {
    auto count = [&](const char* id, const char* status, const char* warehouse,
                     std::optional<std::string> postedAt) {
        row("stock_counts", {{"id", id},
                             {"status", status},
                             {"warehouse_id", warehouse},
                             {"posted_at", std::move(postedAt)}});
    };
    auto line = [&](const char* countId, std::int64_t system, std::int64_t counted) {
        row("stock_count_lines",
            {{"count_id", countId}, {"system_qty", n(system)}, {"counted_qty", n(counted)}});
    };
    count("old", "posted", "w1", "2026-01-01T00:00:00.000Z");
    // By the Baghdad calendar this is yesterday, yet the expected daysAgo is 0: whole periods of
    // 24 hours are counted, not changes of date.
    count("latest", "posted", "w1", "2026-03-09T19:30:00.000Z");  // 23 hours before now
    count("open", "open", "w1", "2026-03-10T12:00:00.000Z");
    count("unstamped", "posted", "w1", std::nullopt);
    count("elsewhere", "posted", "w2", "2026-03-10T12:00:00.000Z");
    // Three of the four lines agree, which gives 0.75. A line of 0 against 0 counts as agreeing.
    const std::pair<int, int> latestLines[] = {{5, 5}, {3, 3}, {0, 0}, {7, 6}};
    for (const auto& [system, counted] : latestLines)
        line("latest", system, counted);
    line("old", 1, 2);

    const auto none = m_stock->watchLastCount(QStringLiteral("w3"));
    const auto last = m_stock->watchLastCount(QStringLiteral("w1"));
    // The outer optional tells whether the view has run, the inner one whether there is a count to
    // show. Both views must have run before the inner values are read.
    ASSERT_TRUE(testing::waitUntil([&] { return none->latest() && last->latest(); }));
    EXPECT_EQ(*none->latest(), std::nullopt);
    EXPECT_EQ(*last->latest(), (LastStockCount{.daysAgo = 0, .match = 0.75}));

    // A newer count without lines is a full match; one whose instant does not
    // read gives none.
    m_clock.setNow(QDateTime(QDate(2026, 3, 14), QTime(18, 0), QTimeZone::utc()));
    count("empty", "posted", "w1", "2026-03-10T18:00:00.000Z");
    ASSERT_TRUE(testing::waitUntil(
        [&] { return *last->latest() == LastStockCount{.daysAgo = 4, .match = 1.0}; }));
    // As text, "not an instant" sorts after any stamp that starts with a digit, so this count is
    // taken as the latest. The view then gives nothing rather than falling back to the count
    // before it.
    count("garbled", "posted", "w1", "not an instant");
    ASSERT_TRUE(testing::waitUntil([&] { return *last->latest() == std::nullopt; }));
}

}  // namespace
}  // namespace velora::reports_test
