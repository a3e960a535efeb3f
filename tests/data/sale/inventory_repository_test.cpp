// Batches on hand per warehouse (the newest snapshot plus the movements since,
// quarantined and empty batches left out), allocation over them, and pulled
// snapshot stamps read against local movements.

#include "data/sale/inventory_repository.h"
#include "core/database/synced_transaction.h"
#include "core/sync/bundle_applier.h"
#include "core/utils/clock.h"
#include "domain/sale/fifo_allocator.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velora {
namespace {

using velora::testing::await;

// The tests seed batches, movements and snapshots by short ids and read them back through the
// repository. Product "p" and warehouse "w1" are the defaults, so a test names another one only
// when that is its point.
class InventoryRepositoryTest : public velora::testing::MigratedDbTest {
protected:
    // Every seed row is written in apply mode: snapshots are pull-only, and
    // nothing here is meant for the outbox.
    template <class F>
    void seed(F body) {
        await(db::applyTransaction(pool(), std::move(body)));
    }
    // The batch number is the id with "L-" in front, so a test can tell the two fields apart.
    static void batch(db::Connection& c, const QString& id, const QString& product,
                      const QString& expiry, const QString& receivedAt, std::int64_t cost = 100,
                      bool quarantined = false) {
        c.exec(
            "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "received_at, unit_cost_iqd, is_quarantined, created_at, updated_at) "
            "VALUES (?, 'ph', ?, ?, ?, ?, ?, ?, 'x', 'x')",
            {id, product, QStringLiteral("L-") + id, expiry, receivedAt, cost, quarantined});
    }
    // The sign picks the type: below zero is a sale_out, zero and above a purchase_in. The product
    // is fixed to "p" and the business date is the same for each movement whatever `at` says, so
    // occurred_at alone places a movement before or after a snapshot.
    static void movement(db::Connection& c, const QString& id, const QString& warehouse,
                         const QString& batchId, std::int64_t delta, const QString& at) {
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) "
            "VALUES (?, 'ph', ?, ?, 'p', ?, ?, ?, '2026-03-01', 'x')",
            {id, warehouse, batchId,
             delta < 0 ? QStringLiteral("sale_out") : QStringLiteral("purchase_in"), delta, at});
    }
    // Quantity comes before time in the parameters but after it in the columns; the argument list
    // follows the columns.
    static void snapshot(db::Connection& c, const QString& id, const QString& warehouse,
                         const QString& batchId, std::int64_t qty, const QString& asOf) {
        c.exec(
            "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "as_of, qty_base_units, created_at) VALUES (?, 'ph', ?, ?, 'p', ?, ?, 'x')",
            {id, warehouse, batchId, asOf, qty});
    }

    std::vector<BatchAvailability> available(const QString& product = "p",
                                             const QString& warehouse = "w1") {
        return await(InventoryRepository().availableBatches(pool(), product, warehouse));
    }
    // Keeps the order the repository returns, so comparing with a list checks the order of the
    // batches as well as their quantities.
    std::vector<std::pair<QString, std::int64_t>> onHand(const QString& product = "p",
                                                         const QString& warehouse = "w1") {
        std::vector<std::pair<QString, std::int64_t>> out;
        for (const auto& b : available(product, warehouse))
            out.emplace_back(b.batchId, b.qtyOnHand);
        return out;
    }
};

using OnHand = std::vector<std::pair<QString, std::int64_t>>;

// Batch c expires first and leads. Batches a and b share an expiry, so a, received a day earlier,
// comes before b.
TEST_F(InventoryRepositoryTest, NewestSnapshotPlusTheMovementsSinceInFifoOrder) {
    seed([](db::Connection& c) {
        // Received in the order c, a, b.
        batch(c, "a", "p", "2027-01-01", "2026-01-02T08:00:00.000Z", 450);
        batch(c, "b", "p", "2027-01-01", "2026-01-03T08:00:00.000Z");
        batch(c, "c", "p", "2026-06-30", "2026-01-01T08:00:00.000Z");
        // a: two days of snapshots, the newest twice (one count, not two),
        // and movements before, at and after it.
        snapshot(c, "s1", "w1", "a", 100, "2026-02-01T00:00:00.000Z");
        snapshot(c, "s2", "w1", "a", 40, "2026-02-02T00:00:00.000Z");
        // Same instant and quantity as s2 under another id. Adding both would start batch a from
        // 80 and not from 40.
        snapshot(c, "s3", "w1", "a", 40, "2026-02-02T00:00:00.000Z");
        snapshot(c, "s4", "w2", "a", 999, "2026-02-03T00:00:00.000Z");
        // Earlier than the newest snapshot, so it is already in the 40; counting it again would
        // give 42 where 47 is right.
        movement(c, "m1", "w1", "a", -5, "2026-02-01T12:00:00.000Z");
        // At the very instant of the snapshot, which counts as since: 40 - 3 + 10 = 47.
        movement(c, "m2", "w1", "a", -3, "2026-02-02T00:00:00.000Z");
        movement(c, "m3", "w1", "a", 10, "2026-02-05T09:30:00.000Z");
        movement(c, "m4", "w2", "a", -7, "2026-02-05T09:30:00.000Z");
        // b: received since the last snapshot: every movement counts.
        movement(c, "m5", "w1", "b", 12, "2026-01-03T08:00:00.000Z");
        movement(c, "m6", "w1", "b", -2, "2026-01-04T08:00:00.000Z");
        // c: only a snapshot.
        snapshot(c, "s5", "w1", "c", 6, "2026-02-02T00:00:00.000Z");
    });
    EXPECT_EQ(onHand(), (OnHand{{"c", 6}, {"a", 47}, {"b", 10}}));
    // Warehouse w2 has its own snapshot and movement, 999 - 7 = 992. Batches b and c have neither
    // there and are missing from the list, not shown with zero.
    EXPECT_EQ(onHand("p", "w2"), (OnHand{{"a", 992}}));
    EXPECT_TRUE(available("other").empty());
    EXPECT_TRUE(available("p", "w9").empty());

    // Index 1 is batch a in the order just checked. It is copied out because the vector is a
    // temporary.
    const BatchAvailability a = available()[1];
    EXPECT_EQ(a.batchNumber, QStringLiteral("L-a"));
    EXPECT_EQ(a.expiryDate, QDate(2027, 1, 1));
    EXPECT_EQ(a.receivedAt, QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(a.unitCostIqd, 450);
}

// One batch for each reason to be left out, and "ok" with a single piece to show that the limit is
// above zero.
TEST_F(InventoryRepositoryTest, QuarantinedEmptyAndOversoldBatchesAreLeftOut) {
    seed([](db::Connection& c) {
        // Fifty pieces on hand, so the quarantine flag alone keeps this batch out.
        batch(c, "q", "p", "2027-01-01", "2026-01-01T08:00:00.000Z", 100, true);
        movement(c, "m1", "w1", "q", 50, "2026-01-01T08:00:00.000Z");
        batch(c, "zero", "p", "2027-01-01", "2026-01-01T08:00:00.000Z");
        snapshot(c, "s1", "w1", "zero", 5, "2026-02-01T00:00:00.000Z");
        // The snapshot's 5 less these 5 leaves exactly 0.
        movement(c, "m2", "w1", "zero", -5, "2026-02-01T10:00:00.000Z");
        batch(c, "neg", "p", "2027-01-01", "2026-01-01T08:00:00.000Z");
        movement(c, "m3", "w1", "neg", 2, "2026-01-01T08:00:00.000Z");
        // 2 - 3 = -1: more was sold than received. A negative batch is dropped, not listed for an
        // allocator to subtract from.
        movement(c, "m4", "w1", "neg", -3, "2026-01-02T08:00:00.000Z");
        batch(c, "ok", "p", "2027-01-01", "2026-01-01T08:00:00.000Z");
        movement(c, "m5", "w1", "ok", 1, "2026-01-01T08:00:00.000Z");
    });
    EXPECT_EQ(onHand(), (OnHand{{"ok", 1}}));
}

TEST_F(InventoryRepositoryTest, AllocatesOverWhatIsOnHand) {
    seed([](db::Connection& c) {
        batch(c, "old", "p", "2026-01-01", "2025-06-01T08:00:00.000Z", 300);
        movement(c, "m1", "w1", "old", 20, "2025-06-01T08:00:00.000Z");
        batch(c, "new", "p", "2027-05-01", "2026-02-01T08:00:00.000Z", 350);
        movement(c, "m2", "w1", "new", 5, "2026-02-01T08:00:00.000Z");
    });
    // Built without a time spec, so it is local time. "old" expired in January and "new" lasts
    // until 2027, so the zone makes no difference to the result.
    const QDateTime saleTime(QDate(2026, 3, 10), QTime(11, 0));
    const Allocation blocked =
        await(InventoryRepository().allocate(pool(), false, "p", 8, saleTime, "w1"));
    ASSERT_EQ(blocked.slices.size(), 1);
    EXPECT_EQ(blocked.slices[0].batchId, QStringLiteral("new"));
    EXPECT_EQ(blocked.slices[0].qty, 5);
    EXPECT_EQ(blocked.slices[0].unitCostIqd, 350);
    // Eight are wanted and "new" has five, so three are short. blockedExpired is also 3, not the
    // 20 pieces of "old": it is the part of the shortfall that expired stock could have covered.
    EXPECT_EQ(blocked.shortfall, 3);
    EXPECT_EQ(blocked.blockedExpired, 3);

    // Inside a transaction the read sees that transaction's own writes.
    const Allocation inside = await(db::applyTransaction(pool(), [saleTime](db::Connection& c) {
        // Not committed yet when allocate reads. Passing c, and not the pool, keeps the read in
        // this transaction, so "new" counts 5 + 3 = 8.
        movement(c, "m3", "w1", "new", 3, "2026-03-10T08:00:00.000Z");
        return InventoryRepository().allocate(c, true, "p", 30, saleTime, "w1");
    }));
    ASSERT_EQ(inside.slices.size(), 2);
    EXPECT_TRUE(inside.slices[0].expired);
    // Expired stock is allowed now and the earliest expiry goes first: 20 from "old", 8 from
    // "new", and 2 of the 30 still short. Nothing was blocked, so blockedExpired is 0 in spite of
    // the shortfall.
    EXPECT_EQ(inside.slices[0].qty, 20);
    EXPECT_EQ(inside.slices[1].qty, 8);
    EXPECT_EQ(inside.shortfall, 2);
    EXPECT_EQ(inside.blockedExpired, 0);
}

// A stored expiry that is missing or cannot be read never expires: the batch
// is sold and goes after the dated ones of the same day.
TEST_F(InventoryRepositoryTest, ABatchWithoutAReadableExpiryNeverExpires) {
    // All four were received at the same moment with two pieces each, so the expiry text is the
    // one thing that sets them apart.
    seed([](db::Connection& c) {
        batch(c, "none", "p", "", "2026-01-01T08:00:00.000Z");
        batch(c, "junk", "p", "soon", "2026-01-01T08:00:00.000Z");
        batch(c, "month", "p", "2025-03", "2026-01-01T08:00:00.000Z");
        batch(c, "dated", "p", "2099-01-01", "2026-01-01T08:00:00.000Z");
        for (const char* id : {"none", "junk", "month", "dated"})
            movement(c, QStringLiteral("m-") + id, "w1", id, 2, "2026-01-01T08:00:00.000Z");
    });
    // The list does not filter by expiry: "month" is past its date at the sale below and is still
    // returned. Leaving it out is the allocator's work.
    const auto batches = available();
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].batchId, QStringLiteral("month"));
    // A year and month without a day reads as the first of that month, so this text is a date and
    // not an unreadable one.
    EXPECT_EQ(batches[0].expiryDate, QDate(2025, 3, 1));
    EXPECT_EQ(batches[1].batchId, QStringLiteral("dated"));
    // The order between the two undated batches is left open; the test asks just that both come
    // last and have no expiry.
    EXPECT_EQ(batches[2].expiryDate, std::nullopt);
    EXPECT_EQ(batches[3].expiryDate, std::nullopt);
    const Allocation a =
        FifoAllocator::allocate(false, batches, 5, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    // "month" is expired and not allowed, and "dated" has two pieces, so at least three of the
    // five must come from the batches without a readable date.
    EXPECT_EQ(a.allocatedQty(), 5);
    EXPECT_EQ(a.shortfall, 0);
}

// Snapshots come from the backend, whose instants may carry an offset, no
// fraction or a blank for the "T"; they are stored canonically, so the
// text comparison with local movement times holds: the movement at the
// snapshot's instant counts, the one a millisecond before does not.
TEST_F(InventoryRepositoryTest, PulledSnapshotStampsMeetLocalMovementsAtTheSameInstant) {
    // Five spellings of one instant; 13:00 at +03:00 is 10:00 UTC.
    const std::vector<std::string> forms = {
        "2026-03-01T10:00:00+00:00",        "2026-03-01T10:00:00Z",
        "2026-03-01 10:00:00+00",           "2026-03-01T13:00:00+03:00",
        "2026-03-01T10:00:00.000000+00:00",
    };
    // Capturing forms by reference is fine because seed waits for the transaction before it
    // returns.
    seed([&forms](db::Connection& c) {
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const QString id = QStringLiteral("b%1").arg(i);
            // A later receipt day for each batch fixes the order b0 to b4 that the last check
            // expects. The pattern holds for up to nine forms, as the day has one digit to fill.
            batch(c, id, "p", "2027-01-01", QStringLiteral("2026-01-0%1T08:00:00.000Z").arg(i + 1));
            // If this one counted, the batch would stand at 40 - 100 - 3 - 1 = -64 and vanish from
            // the list, so a wrong comparison cannot go unnoticed.
            movement(c, id + "-before", "w1", id, -100, "2026-03-01T09:59:59.999Z");
            movement(c, id + "-same", "w1", id, -3, "2026-03-01T10:00:00.000Z");
            movement(c, id + "-after", "w1", id, -1, "2026-03-01T12:00:00.000Z");
        }
    });
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // Each snapshot goes to the batch with the same index, and the sequence runs from 1 so
        // that the last row matches the cursor in the answer.
        rows.push_back({{"id", "s" + std::to_string(i)},
                        {"pharmacy_id", "ph"},
                        {"warehouse_id", "w1"},
                        {"batch_id", "b" + std::to_string(i)},
                        {"product_id", "p"},
                        {"as_of", forms[i]},
                        {"qty_base_units", 40},
                        {"created_at", "2026-03-01T10:00:05+00:00"},
                        {"sync_xid", "900"},
                        {"sync_seq", static_cast<std::int64_t>(i + 1)}});
    }
    const nlohmann::ordered_json answer = {{"cursor", {{"xid", "900"}, {"seq", forms.size()}}},
                                           {"complete", true},
                                           {"tables", {{"stock_snapshots", rows}}}};
    // Snapshots are applied as a pulled bundle and not seeded directly, because rewriting the
    // stamps is the applier's part.
    sync::BundleApplier applier(m_pool, Clock::system());
    const sync::ApplyReport report = await(applier.apply(sync::SyncBundle::parse(answer), true));
    ASSERT_EQ(report.rows, static_cast<std::int64_t>(forms.size()));

    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(forms[i]);
        // Looks at the stored text itself, since on-hand figures compare text. Kept raw, the form
        // with a blank would sort before "T09:59:59.999Z" and let the -100 in, and
        // "T13:00:00+03:00" would sort after both later movements and leave 40.
        const auto stored = value("SELECT as_of FROM stock_snapshots WHERE id = ?",
                                  {QString::fromStdString("s" + std::to_string(i))});
        EXPECT_EQ(std::get<QString>(stored), QStringLiteral("2026-03-01T10:00:00.000Z"));
    }
    // 40 - 3 - 1 = 36 for each spelling.
    EXPECT_EQ(onHand(), (OnHand{{"b0", 36}, {"b1", 36}, {"b2", 36}, {"b3", 36}, {"b4", 36}}));
}

}  // namespace
}  // namespace velora
