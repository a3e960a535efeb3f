// The thirty-day movement of the materials page and the product ledger of the
// product sheet.
#include "data/catalogue/catalogue_fixture.h"

#include "core/utils/clock.h"
#include "data/catalogue/materials_repository.h"
#include "data/inventory/movement_repository.h"

namespace velora::testing {
namespace {

// Reads the watched queries of both repositories once they have settled. The seed rows are plain
// INSERT texts, which lets a test choose ids, instants and notes freely.
class StockScreensTest : public CatalogueDbTest {
protected:
    // Waits until a value is there and no newer read is pending, so a result from before the last
    // change is not taken. On a timeout the expectation fails and an empty T comes back, instead
    // of an empty optional being dereferenced.
    template <class T>
    T latest(const std::shared_ptr<db::WatchedQuery<T>>& query) {
        EXPECT_TRUE(settle([&] { return query->latest().has_value() && !query->isPending(); }));
        return query->latest().value_or(T{});
    }

    // Builds the INSERT for one movement. Without a type the sign decides: below zero is sale_out,
    // otherwise purchase_in. An empty note or docId is stored as NULL. The product_id is 'p1' in
    // every row, even for a batch of another product.
    static std::string move(const std::string& id, const std::string& warehouse,
                            const std::string& batchId, long long delta, const std::string& at,
                            const std::string& type = "", const std::string& note = "",
                            const std::string& docId = "") {
        const std::string kind = type.empty() ? (delta < 0 ? "sale_out" : "purchase_in") : type;
        return "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
               "movement_type, qty_delta, occurred_at, business_date, created_at, note, doc_id) "
               "VALUES (" +
               q(id) + ", 'ph', " + q(warehouse) + ", " + q(batchId) + ", 'p1', " + q(kind) + ", " +
               std::to_string(delta) + ", " + q(at) + ", 'x', 'x', " +
               (note.empty() ? std::string("NULL") : q(note)) + ", " +
               (docId.empty() ? std::string("NULL") : q(docId)) + ")";
    }

    // The clock stands still, so the thirty-day window starts at exactly 2026-03-01T12:00Z on
    // every run.
    TestClock m_clock{QDateTime(QDate(2026, 3, 31), QTime(12, 0), Qt::UTC)};
};

TEST_F(StockScreensTest, RecentMovementCountsTheWindowOfOneWarehouseWithoutCorrectionLegs) {
    // The note tells a correction leg from an ordinary adjustment: m3 and m5 are both
    // adjustment_out, and only m5 counts.
    const std::string leg = "تصحيح التعبئة";
    sql({product("p1", "Augmentin"), product("p2", "Panadol"), batch("b1", "p1", "2027-01-01"),
         batch("b2", "p2", "2027-01-01"), move("m1", "w1", "b1", 10, "2026-03-20T08:00:00.000Z"),
         move("m2", "w1", "b1", -3, "2026-03-21T08:00:00.000Z"),
         // The two legs of a pack correction move no goods.
         move("m3", "w1", "b1", -7, "2026-03-22T08:00:00.000Z", "adjustment_out", leg),
         move("m4", "w1", "b1", 70, "2026-03-22T08:00:00.000Z", "adjustment_in", leg),
         // Another adjustment counts.
         move("m5", "w1", "b1", -1, "2026-03-23T08:00:00.000Z", "adjustment_out", "كسر"),
         // Older than thirty days, and another warehouse: not counted.
         move("m6", "w1", "b1", 100, "2026-02-28T11:59:59.000Z"),
         move("m7", "w2", "b1", 50, "2026-03-25T08:00:00.000Z"),
         move("m8", "w1", "b2", -2, "2026-03-01T12:00:00.000Z")});
    MaterialsRepository repository(m_pool, m_clock);
    const RecentMovement recent = latest(repository.watchRecentMovement(QStringLiteral("w1")));
    ASSERT_EQ(recent.size(), 2);
    // In is m1's 10; out is 3 + 1 = 4 from m2 and m5. Counting the legs would give 80 and 11.
    EXPECT_EQ(recent.value(QStringLiteral("p1")), (MovementTotals{10, 4}));
    // Exactly thirty days back is inside the window.
    EXPECT_EQ(recent.value(QStringLiteral("p2")), (MovementTotals{0, 2}));
    // A product with no movement in the window has no entry at all, so a reader of the map must
    // supply the zero totals.
    EXPECT_FALSE(recent.contains(QStringLiteral("p3")));
}

TEST_F(StockScreensTest, LedgerKeepsLegsInRowsAndBalancesButNotInTotals) {
    const std::string leg = "تصحيح التعبئة";
    // The customer and invoice i1 exist so that m3, which names i1 as its document, can show a
    // document number and a party name.
    sql(
        {"INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
         "updated_at) VALUES ('w1', 'ph', 'المخزن الرئيسي', 'main', 1, 'x', 'x')",
         "INSERT INTO customers (id, pharmacy_id, name, created_at, updated_at) VALUES ('c1', "
         "'ph', 'أحمد', 'x', 'x')",
         "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, warehouse_id, shift_id, "
         "terminal_id, customer_id, occurred_at, business_date, created_at, created_by, "
         "updated_at, device_created_at) VALUES ('i1', 'ph', 'sale', 'S-0007', 'w1', 's', 't', "
         "'c1', 'x', 'x', 'x', 'u', 'x', 'x')",
         product("p1", "Augmentin"), batch("b1", "p1", "2027-01-01"),
         batch("b2", "p1", "2027-06-01"), move("m1", "w1", "b1", 20, "2026-03-01T08:00:00.000Z"),
         move("m2", "w2", "b2", 5, "2026-03-02T08:00:00.000Z"),
         move("m3", "w1", "b1", -4, "2026-03-03T08:00:00.000Z", "", "", "i1"),
         move("m4", "w1", "b1", -21, "2026-03-04T08:00:00.000Z", "adjustment_out", leg),
         move("m5", "w1", "b1", 63, "2026-03-04T08:00:00.000Z", "adjustment_in", leg)});
    MovementRepository repository(m_pool);
    const ProductLedger ledger = latest(repository.watchLedger(QStringLiteral("p1")));
    ASSERT_EQ(ledger.rows.size(), 5);
    EXPECT_EQ(ledger.totalRows, 5);
    // In is 20 + 5 across both warehouses and out is the sale of 4; the legs of -21 and +63 are in
    // neither total.
    EXPECT_EQ(ledger.totalIn, 25);
    EXPECT_EQ(ledger.totalOut, 4);
    // Newest first by time then id; balances over every warehouse in time order.
    QStringList ids;
    QList<std::int64_t> balances;
    for (const auto& row : ledger.rows) {
        ids.append(row.id);
        balances.append(row.balanceAfter);
    }
    EXPECT_EQ(ids, (QStringList{"m5", "m4", "m3", "m2", "m1"}));
    // In time order the balance runs 20, 25, 21, 0, 63, and the rows show it reversed. m4 and m5
    // share one instant, so the id must break the tie in the running sum as well as in the
    // listing; otherwise the balance could pass through 84.
    EXPECT_EQ(balances, (QList<std::int64_t>{63, 0, 21, 25, 20}));
    // Row 2 is m3. move() writes no doc_type, so the invoice is found through doc_id alone.
    const ProductMovement& sale = ledger.rows[2];
    EXPECT_EQ(sale.docNo, QStringLiteral("S-0007"));
    EXPECT_EQ(sale.partyName, QStringLiteral("أحمد"));
    EXPECT_EQ(sale.warehouseName, QStringLiteral("المخزن الرئيسي"));
    EXPECT_EQ(sale.occurredAt.date(), QDate(2026, 3, 3));

    // An unknown product gives an empty ledger, not an error or a query without a value.
    const ProductLedger none = latest(repository.watchLedger(QStringLiteral("nobody")));
    EXPECT_EQ(none, ProductLedger{});
}

TEST_F(StockScreensTest, LedgerListsTheLatestThreeHundredButCountsAll) {
    std::vector<std::string> rows{product("p1", "Augmentin"), batch("b1", "p1", "2027-01-01")};
    // One piece comes in each minute, so the balance after a movement equals its position in time.
    // Ids run from m1000 to m1399, all of one width, so their text order agrees with the time
    // order.
    for (int i = 0; i < 400; ++i) {
        rows.push_back(move("m" + std::to_string(1000 + i), "w1", "b1", 1,
                            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                                .addSecs(i * 60)
                                .toString(Qt::ISODateWithMs)
                                .toStdString()));
    }
    sql(rows);
    MovementRepository repository(m_pool);
    const ProductLedger ledger = latest(repository.watchLedger(QStringLiteral("p1")));
    EXPECT_EQ(ledger.rows.size(), ProductLedger::kRowLimit);
    EXPECT_EQ(ledger.totalRows, 400);
    EXPECT_EQ(ledger.totalIn, 400);
    EXPECT_EQ(ledger.rows.first().balanceAfter, 400);
    // The 300 rows shown end at the 101st movement, whose balance is 101. The 100 older movements
    // are not listed but still count in the balance; summing only listed rows would give 1.
    EXPECT_EQ(ledger.rows.last().balanceAfter, 101);
}

}  // namespace
}  // namespace velora::testing
