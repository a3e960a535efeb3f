/*
 * Runs the expiry repository against a real database and checks which batches it lists, in what
 * order, and with what days, bands and details. Tests seed stock through expiring(), then read it
 * once through list() or follow it through watchBatches() and holds(). Expiry dates are laid out
 * from the constant kToday, while the repository takes today from m_localClock, so a test can move
 * the clock without moving the dates.
 */
#include "data/inventory/expiry_repository.h"
#include "core/utils/logger.h"
#include "inventory_fixture.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <mutex>

namespace velora {

// GoogleTest finds this printer by argument-dependent lookup, so it stands in velora and not in
// the testing namespace below.
void PrintTo(const ExpiringBatch& b, std::ostream* os) {
    *os << b.batchId.toStdString() << " «" << b.productName.toStdString() << "» "
        << b.expiryDate.toString(Qt::ISODate).toStdString() << " in " << b.daysLeft << " days, "
        << b.onHand << " on hand";
}

namespace testing {
namespace {

// The warnings of the "expiry" logger; records may come from a reader.
class ExpiryLogCapture {
public:
    ExpiryLogCapture() {
        // The listener keeps a bare pointer to this object, so the object must outlive its
        // registration; the destructor takes the listener off before the members go.
        logging::setListener([this](const LogRecord& r) {
            if (r.logger == QLatin1String("expiry") && r.level == LogLevel::Warning) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(r.message);
            }
        });
    }
    ~ExpiryLogCapture() { logging::setListener({}); }
    QStringList lines() {
        std::lock_guard lock(m_mutex);
        // The copy is made while the lock is still held, so the caller can read it while further
        // records arrive.
        return m_lines;
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

class ExpiryRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the statements below need its database.
        InventoryDbTest::SetUp();
        // No warning days are given here; the tests expect a horizon of 90 with this row as it
        // stands.
        sql("INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'ص', 'x', "
            "'x')");
        sql(insertRow("warehouses", {{"id", "w1"}, {"name", "المخزن"}}));
        product(QStringLiteral("p1"), QStringLiteral("Augmentin"));
    }

    // A batch of `productId` with `qty` in w1, expiring `days` after today.
    void expiring(const QString& id, int days, std::int64_t qty = 10,
                  const QString& productId = QStringLiteral("p1"), const QString& number = {}) {
        batch(id, productId, 250, false, kToday.addDays(days).toString(Qt::ISODate), number);
        // A quantity of 0 writes no movement at all, which leaves a batch without any stock
        // history in w1.
        if (qty != 0)
            movement(QStringLiteral("w1"), id, qty, afterT());
    }
    // Each call makes a new repository on the same pool and clock. In the live tests it is a
    // temporary that is gone after the statement, while the live list is used further on.
    ExpiryRepository repository() { return ExpiryRepository(m_pool, m_localClock); }
    QList<ExpiringBatch> list() { return await(repository().batches(QStringLiteral("w1"))); }
    static QStringList idsOf(const QList<ExpiringBatch>& rows) {
        QStringList ids;
        for (const ExpiringBatch& b : rows)
            ids << b.batchId;
        return ids;
    }
    template <class Live>
    static bool holds(const std::shared_ptr<Live>& live, const QStringList& ids) {
        // The latest value is tested first because no run may have finished yet. The ids must
        // match in order as well, so a list still missing a row keeps the wait going.
        return waitUntil([&] { return live->latest() && idsOf(*live->latest()) == ids; });
    }

    const QDate kToday{2026, 3, 10};
    // Built without a time zone, so this is noon in local time, unlike the UTC m_clock of the
    // base. It reads kToday, which must therefore stay declared before it.
    TestClock m_localClock{QDateTime(kToday, QTime(12, 0))};
};

TEST_F(ExpiryRepositoryTest, DaysAndBandsCountFromTheLocalDate) {
    // Seeded out of order, so the sorted result cannot come from the order of insertion. The
    // values sit on both sides of each band's edge: -1 and 0, 30 and 31, 90 and 91.
    for (int days : {91, -1, 0, 30, 31, 90})
        expiring(QStringLiteral("d%1").arg(days), days);
    const QList<ExpiringBatch> rows = list();
    ASSERT_EQ(idsOf(rows), (QStringList{"d-1", "d0", "d30", "d31", "d90", "d91"}));
    // Matched to the rows by index, so it must keep the order asserted above; that assertion also
    // keeps the loop from running past the end of this table.
    const std::pair<int, ExpiryBand> expected[] = {
        {-1, ExpiryBand::expired}, {0, ExpiryBand::soon},   {30, ExpiryBand::soon},
        {31, ExpiryBand::watch},   {90, ExpiryBand::watch}, {91, ExpiryBand::ok}};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].batchId.toStdString());
        EXPECT_EQ(rows[i].daysLeft, expected[i].first);
        EXPECT_EQ(rows[i].band(), expected[i].second);
        EXPECT_EQ(rows[i].horizon, 90);
    }
    // Horizon 20: 25 days are soon, 31 are fine, nothing is watched.
    sql("UPDATE pharmacies SET expiry_warning_days = 20");
    expiring(QStringLiteral("d25"), 25);
    QList<ExpiryBand> bands;
    for (const ExpiringBatch& b : list()) {
        EXPECT_EQ(b.horizon, 20);
        bands << b.band();
    }
    // In order of days these are -1, 0, 25, 30, 31, 90 and 91. The 30 stays soon although it lies
    // beyond the horizon of 20: a shorter horizon takes away the watch band but does not shrink
    // the soon band.
    EXPECT_EQ(bands, (QList<ExpiryBand>{ExpiryBand::expired, ExpiryBand::soon, ExpiryBand::soon,
                                        ExpiryBand::soon, ExpiryBand::ok, ExpiryBand::ok,
                                        ExpiryBand::ok}));
    // Without a pharmacies row the horizon is 90.
    sql("DELETE FROM pharmacies");
    // The horizon was 20 just before, so 90 shows that the fallback is used and not the last value
    // read.
    EXPECT_EQ(list().first().horizon, 90);
}

// Which batches the list holds: stock here above 0 of an active product,
// quarantined ones too; by expiry, then batch number.
TEST_F(ExpiryRepositoryTest, ListsTheBatchesOnHandOfActiveProducts) {
    product(QStringLiteral("p2"), QStringLiteral("Old"));
    sql("UPDATE products SET is_active = 0 WHERE id = 'p2'");
    expiring(QStringLiteral("quarantined"), 40);
    sql("UPDATE batches SET is_quarantined = 1 WHERE id = 'quarantined'");
    expiring(QStringLiteral("inactive"), 40, 10, QStringLiteral("p2"));
    // Quantity 0 keeps this batch out of w1; its only stock is the 30 that the next line puts in
    // w2.
    expiring(QStringLiteral("elsewhere"), 40, 0);
    movement(QStringLiteral("w2"), QStringLiteral("elsewhere"), 30, afterT());
    expiring(QStringLiteral("empty"), 40, 5);
    // 5 - 5 leaves exactly 0, the edge of the rule, while the oversold batch below stands at -3.
    movement(QStringLiteral("w1"), QStringLiteral("empty"), -5, afterT(2));
    expiring(QStringLiteral("oversold"), 40, -3);
    // LB is inserted before LA with the same expiry, so only the batch number can put "first"
    // ahead of "second".
    expiring(QStringLiteral("second"), 50, 10, QStringLiteral("p1"), QStringLiteral("LB"));
    expiring(QStringLiteral("first"), 50, 10, QStringLiteral("p1"), QStringLiteral("LA"));
    EXPECT_EQ(idsOf(list()), (QStringList{"quarantined", "first", "second"}));
}

TEST_F(ExpiryRepositoryTest, RowsCarryTheProductBatchAndPlaceDetails) {
    // The blank name makes the list fall back to the Arabic one. With 20 units per pack and 10 per
    // strip, the pack expected below has 20 / 10 = 2 strips of 10.
    product(QStringLiteral("p2"), QStringLiteral("  "), QStringLiteral("شراب"), std::nullopt, 20,
            10, QStringLiteral("bottle"));
    sql(insertRow("suppliers", {{"id", "s1"}, {"name", "Pharma Co"}}));
    sql(insertRow("product_barcodes", {{"id", "k1"}, {"product_id", "p2"}, {"barcode", "111"}}));
    sql(insertRow("product_barcodes", {{"id", "k2"}, {"product_id", "p2"}, {"barcode", "AB-2"}}));
    expiring(QStringLiteral("b1"), 40, 36, QStringLiteral("p1"), QStringLiteral("L1"));
    expiring(QStringLiteral("b2"), 50, 12, QStringLiteral("p2"), QStringLiteral("L2"));
    // The batch() helper sets no supplier and expiring() fixes the cost at 250, so both are
    // changed afterwards.
    sql("UPDATE batches SET supplier_id = 's1', unit_cost_iqd = 900 WHERE id = 'b2'");
    const QList<ExpiringBatch> rows = list();
    ASSERT_EQ(rows.size(), 2);
    const ExpiringBatch& plain = rows[0];
    EXPECT_EQ(plain.productName, QStringLiteral("Augmentin"));
    EXPECT_EQ(plain.barcodes, QString());
    // The index is the name, batch number and barcodes in lower case, joined by spaces; without
    // barcodes the last space remains.
    EXPECT_EQ(plain.searchIndex(), QStringLiteral("augmentin l1 "));
    // p1 has the default of 1 unit per pack and per strip, which gives no pack.
    EXPECT_EQ(plain.pack, std::nullopt);
    EXPECT_EQ(plain.onHand, 36);
    EXPECT_EQ(plain.supplierName, std::nullopt);
    EXPECT_EQ(plain.warehouseName, QStringLiteral("المخزن"));
    const ExpiringBatch& syrup = rows[1];
    EXPECT_EQ(syrup.productName, QStringLiteral("شراب"));
    EXPECT_EQ(syrup.barcodes, QStringLiteral("111 AB-2"));
    EXPECT_EQ(syrup.searchIndex(), QStringLiteral("شراب l2 111 ab-2"));
    EXPECT_EQ(syrup.dosageForm, DosageForm::bottle);
    EXPECT_EQ(syrup.pack, PackConfig(DosageForm::bottle, 2, 10));
    EXPECT_EQ(syrup.expiryDate, kToday.addDays(50));
    EXPECT_EQ(syrup.unitCostIqd, 900);
    EXPECT_EQ(syrup.supplierName, QStringLiteral("Pharma Co"));
}

// A date that does not read leaves its batch out, with a warning naming it,
// instead of failing the whole list.
TEST_F(ExpiryRepositoryTest, ABatchWhoseExpiryDoesNotReadIsLeftOutAndLogged) {
    expiring(QStringLiteral("good1"), 10);
    expiring(QStringLiteral("bad"), 20);
    expiring(QStringLiteral("good2"), 30);
    sql("UPDATE batches SET expiry_date = '2026-13-45' WHERE id = 'bad'");
    // The capture starts after the seeding and right before the read, so the one line counted
    // below belongs to that read.
    ExpiryLogCapture log;
    EXPECT_EQ(idsOf(list()), (QStringList{"good1", "good2"}));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().contains(QStringLiteral("bad")))
        << log.lines().front().toStdString();

    // Opened only after the lines were counted, since a run of the live list may log the same
    // batch again.
    auto live = repository().watchBatches(QStringLiteral("w1"));
    EXPECT_TRUE(holds(live, {"good1", "good2"}));
}

// Today is taken at every run of the live list: one left open across local
// midnight counts from the new date at its next run. The horizon is read
// again too, though a change of it alone does not run the list.
TEST_F(ExpiryRepositoryTest, TheLiveListTakesTodayAndTheHorizonAtEveryRun) {
    m_localClock.setNow(QDateTime(kToday, QTime(23, 59)));
    expiring(QStringLiteral("b1"), 10);
    auto live = repository().watchBatches(QStringLiteral("w1"));
    // The first run has to finish before the clock moves, or the 10 days below would never be
    // seen.
    ASSERT_TRUE(holds(live, {"b1"}));
    EXPECT_EQ(live->latest()->front().daysLeft, 10);

    // Two minutes in milliseconds: 23:59 on 10 March becomes 00:01 on 11 March.
    m_localClock.advance(2 * 60 * 1000);
    sql("UPDATE pharmacies SET expiry_warning_days = 45");
    // This insert is what makes the list run again. The batch is written before its movement, so a
    // run in between would not show b2 yet; the wait below covers that.
    expiring(QStringLiteral("b2"), 20);
    ASSERT_TRUE(holds(live, {"b1", "b2"}));
    // b1 expires on 20 March and b2 on 30 March, which is 9 and 19 days from 11 March.
    EXPECT_EQ(live->latest()->front().daysLeft, 9);
    EXPECT_EQ(live->latest()->back().daysLeft, 19);
    EXPECT_EQ(live->latest()->front().horizon, 45);
}

}  // namespace
}  // namespace testing
}  // namespace velora
