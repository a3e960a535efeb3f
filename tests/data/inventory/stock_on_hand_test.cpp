/*
 * Seeds snapshots and movements in a test database and checks that three ways of computing stock
 * on hand give one figure, that their queries are answered from indexes, and that the movement
 * writer fills the shared columns of its rows. The rule under test takes the newest snapshot of a
 * warehouse and batch and adds the movements at or after its instant; without a snapshot it starts
 * from zero. Rows go in through the fixture's helpers, while expectations read the tables or the
 * rule's own statements.
 */
#include "data/inventory/stock_on_hand.h"
#include "data/gate/guarded_write.h"
#include "data/inventory/stock_movement_writer.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace velora::testing {
namespace {

class StockOnHandTest : public InventoryDbTest {
protected:
    // The base set-up runs before product() writes its row; the batches of these tests all name p1
    // as their product.
    void SetUp() override {
        InventoryDbTest::SetUp();
        product(QStringLiteral("p1"), QStringLiteral("Amoxil"));
    }
};

// Every form of the rule gives the same figure for each pair, in a fixture
// where the other warehouse holds movements of the same batches.
TEST_F(StockOnHandTest, TheThreeFormsAgreeOnEveryCase) {
    // The seed is a stored call, not run while the table is built, so that the batch row can be
    // inserted before its snapshots and movements.
    struct Case {
        const char* name;
        QString batch;
        std::function<void()> seed;
        std::int64_t expected;
    };
    // Each case has a batch of its own, so one case's rows must not change another's figure.
    const std::vector<Case> cases = {
        {"nothing", QStringLiteral("b0"), [] {}, 0},
        {"snapshot 10, no movements", QStringLiteral("b1"),
         [&] {
             snapshot(QStringLiteral("s1"), QStringLiteral("w1"), QStringLiteral("b1"), 10, T());
         },
         10},
        {"a movement at exactly the snapshot's instant counts", QStringLiteral("b2"),
         [&] {
             // The lower bound is inclusive: 10 - 2 = 8. A strict comparison would lose the
             // movement and give 10.
             snapshot(QStringLiteral("s2"), QStringLiteral("w1"), QStringLiteral("b2"), 10, T());
             movement(QStringLiteral("w1"), QStringLiteral("b2"), -2, T());
         },
         8},
        {"a movement a second before the snapshot does not", QStringLiteral("b3"),
         [&] {
             // The snapshot of 10 was taken after this movement, so it already reflects it; adding
             // it again would give 8.
             movement(QStringLiteral("w1"), QStringLiteral("b3"), -2, beforeT());
             snapshot(QStringLiteral("s3"), QStringLiteral("w1"), QStringLiteral("b3"), 10, T());
         },
         10},
        {"only the newer snapshot and what follows it", QStringLiteral("b4"),
         [&] {
             // The older snapshot and the -4 are both superseded by s4b, which leaves 12 + 3 = 15.
             // Counting on from the older one would give 20 - 4 + 3 = 19.
             snapshot(QStringLiteral("s4a"), QStringLiteral("w1"), QStringLiteral("b4"), 20,
                      QStringLiteral("2026-03-09T06:00:00.000Z"));
             movement(QStringLiteral("w1"), QStringLiteral("b4"), -4,
                      QStringLiteral("2026-03-09T09:00:00.000Z"));
             snapshot(QStringLiteral("s4b"), QStringLiteral("w1"), QStringLiteral("b4"), 12, T());
             movement(QStringLiteral("w1"), QStringLiteral("b4"), 3, afterT(5));
         },
         15},
        {"movements of the other warehouse never count", QStringLiteral("b5"),
         [&] {
             // Only the snapshot's 5 belongs to w1. The movements of w2 stand on both sides of T,
             // so a missing warehouse filter shows either way; w2 itself comes to 7 - 3 = 4,
             // checked at the end.
             snapshot(QStringLiteral("s5"), QStringLiteral("w1"), QStringLiteral("b5"), 5, T());
             movement(QStringLiteral("w2"), QStringLiteral("b5"), -3, afterT());
             movement(QStringLiteral("w2"), QStringLiteral("b5"), 7, beforeT());
         },
         5},
        {"no snapshot: every movement", QStringLiteral("b6"),
         [&] {
             // From zero, 5 - 7 = -2: the figure may go negative and is not raised to zero. The 40
             // belongs to w2.
             movement(QStringLiteral("w1"), QStringLiteral("b6"), 5, beforeT(), "purchase_in");
             movement(QStringLiteral("w1"), QStringLiteral("b6"), -7, afterT());
             movement(QStringLiteral("w2"), QStringLiteral("b6"), 40, afterT(), "transfer_in");
         },
         -2},
        {"quarantined batch keeps its stock", QStringLiteral("bq"),
         [&] {
             snapshot(QStringLiteral("sq"), QStringLiteral("w1"), QStringLiteral("bq"), 10, T());
         },
         10},
        {"two snapshots at the same newest instant count once", QStringLiteral("b8"),
         [&] {
             // With s8-b the result is 7 - 1 = 6. Choosing s8-a would give 9, and joining both
             // snapshots would add up their quantities.
             snapshot(QStringLiteral("s8-a"), QStringLiteral("w1"), QStringLiteral("b8"), 10, T());
             snapshot(QStringLiteral("s8-b"), QStringLiteral("w1"), QStringLiteral("b8"), 7, T());
             movement(QStringLiteral("w1"), QStringLiteral("b8"), -1, afterT());
         },
         6},  // the greater id (s8-b) holds
    };
    // All cases are seeded before the first one is read, so every figure is computed with the rows
    // of the other batches present.
    for (const Case& c : cases) {
        batch(c.batch, QStringLiteral("p1"), 100, c.batch == QLatin1String("bq"));
        c.seed();
    }
    // The trace puts the case's name into the failure text, since the same three expectations run
    // for every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OnHandForms f = onHandForms(QStringLiteral("w1"), c.batch);
        EXPECT_EQ(f.perBatch, c.expected);
        EXPECT_EQ(f.warehouseWide, c.expected);
        EXPECT_EQ(f.allWarehouses, c.expected);
    }
    // The other warehouse has its own figures, from its own movements alone.
    EXPECT_EQ(onHandForms(QStringLiteral("w2"), QStringLiteral("b5")).allWarehouses, 4);
    // w2 has no snapshot of b6, so its figure is the single transfer of 40.
    EXPECT_EQ(onHandForms(QStringLiteral("w2"), QStringLiteral("b6")).perBatch, 40);
    EXPECT_EQ(onHandForms(QStringLiteral("w2"), QStringLiteral("b6")).warehouseWide, 40);
    // The warehouse-wide form keeps quarantined batches, marked, one row each.
    EXPECT_EQ(count("WITH " VELORA_WAREHOUSE_ON_HAND_CTE
                    " SELECT count(*) FROM on_hand WHERE is_quarantined = 1 AND qty = 10",
                    {QStringLiteral("w1")}),
              1);
    // One row per batch, even for b0, which has neither a snapshot nor a movement.
    EXPECT_EQ(count("WITH " VELORA_WAREHOUSE_ON_HAND_CTE " SELECT count(*) FROM on_hand",
                    {QStringLiteral("w1")}),
              static_cast<std::int64_t>(cases.size()));
}

// The per-batch statement and the warehouse-wide form read the stock indexes,
// not the tables.
TEST_F(StockOnHandTest, TheStockReadsUseTheStockIndexes) {
    // Returns the detail lines of SQLite's query plan as one text to search in. The statement and
    // its arguments are copied into the read task, so the task does not depend on this lambda's
    // parameters.
    const auto plan = [this](const std::string& sql, db::SqlArgs args) {
        return await(pool().read([sql, args](db::Connection& c) {
            QString out;
            for (const QString& line :
                 c.queryAll("EXPLAIN QUERY PLAN " + sql, args,
                            [](const db::Row& row) { return row.get<QString>("detail"); }))
                out += line + QLatin1Char('\n');
            return out;
        }));
    };
    // The per-batch statement binds warehouse and batch; the warehouse-wide form binds the
    // warehouse alone, hence pair[0].
    const db::SqlArgs pair{QStringLiteral("w1"), QStringLiteral("b1")};
    for (const QString& p :
         {plan(stock::kOnHandSql, pair),
          plan("WITH " VELORA_WAREHOUSE_ON_HAND_CTE " SELECT * FROM on_hand", {pair[0]})}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_TRUE(p.contains(QLatin1String("stock_newest_snapshots")));
        EXPECT_TRUE(p.contains(
            QLatin1String("lidx_stock_movements_warehouse_id_batch_id_occurred_at_qty_delta")));
        // SCAN in a SQLite plan means walking all entries, where SEARCH looks up a range. The
        // substring also matches a full walk through an index, so that fails too.
        EXPECT_FALSE(p.contains(QLatin1String("SCAN stock_movements")));
        EXPECT_FALSE(p.contains(QLatin1String("SCAN stock_snapshots")));
    }
}

// One movement per change, stamped from the context and one instant.
TEST_F(StockOnHandTest, TheMovementWriterStampsFromTheContext) {
    batch(QStringLiteral("b1"), QStringLiteral("p1"));
    // The 250 milliseconds show that the stored text keeps the fraction: 09:30:15.250Z.
    const QDateTime at(QDate(2026, 3, 10), QTime(9, 30, 15, 250), QTimeZone::utc());
    PostingContext ctx = context();
    auto task = gate::guardedWrite(pool(), gate::WriteGuard::system(QStringLiteral("test")),
                                   [ctx, at](db::Connection& c) {
                                       // One writer serves both movements, so they share one
                                       // instant and the context's stamps; warehouse, batch,
                                       // quantity and cost come from the movement.
                                       const StockMovementWriter writer(ctx, at);
                                       StockMovement m;
                                       m.warehouseId = QStringLiteral("w2");
                                       m.batchId = QStringLiteral("b1");
                                       m.productId = QStringLiteral("p1");
                                       m.qtyDelta = -4;
                                       m.unitCostIqd = 750;
                                       m.type = MovementType::damageOut;
                                       m.wasteId = QStringLiteral("waste-1");
                                       m.note = QStringLiteral("تالف WST-T-000001");
                                       writer.write(c, m);
                                       // The same struct is reused, so fields not set again, such
                                       // as cost and note, carry over. The waste id must be reset,
                                       // or the transfer row would hold both links.
                                       m.type = MovementType::transferIn;
                                       m.wasteId.reset();
                                       m.transferId = QStringLiteral("tr-1");
                                       m.qtyDelta = 4;
                                       // The id of the second row becomes the result of the whole
                                       // guarded write and is used below to find that row.
                                       return writer.write(c, m);
                                   });
    const QString secondId = await(std::move(task));
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 2);
    // Both rows must match, so a stamp missing from either one brings the count below 2.
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE pharmacy_id = 'ph' AND "
                    "warehouse_id = 'w2' AND shift_id = 's1' AND terminal_id = 't1' AND "
                    "business_date = '2026-03-10' AND created_by = 'u1' AND "
                    "occurred_at = '2026-03-10T09:30:15.250Z' AND created_at = occurred_at AND "
                    "unit_cost_iqd = 750 AND doc_type IS NULL AND doc_id IS NULL"),
              2);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'damage_out' AND "
                    "qty_delta = -4 AND waste_id = 'waste-1' AND transfer_id IS NULL"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE id = ? AND movement_type = "
                    "'transfer_in' AND transfer_id = 'tr-1' AND waste_id IS NULL",
                    {secondId}),
              1);
    // Captured for upload like every posting.
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'stock_movements'"), 2);
    // No snapshot exists here, so the figure is the sum -4 + 4 = 0.
    EXPECT_EQ(onHand(QStringLiteral("w2"), QStringLiteral("b1")), 0);
}

}  // namespace
}  // namespace velora::testing
