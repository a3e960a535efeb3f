/*
 * Takes stocktakes through their whole life on a test database: a count is started under a
 * document number, batches are counted or cleared, and posting turns the differences into
 * adjustment movements. The first count of a batch fixes the expected quantity on its line; later
 * counts change only what was counted, and posting works from that stored difference. Once posted,
 * a count accepts no more changes and its warehouse can start another. The tests also cover
 * refusals, which must leave no rows and use up no number, and the lists read by search, by batch
 * and by session.
 */
#include "data/inventory/stocktake_repository.h"

#include "core/database/database_error.h"
#include "core/utils/instant_text.h"
#include "domain/inventory/stocktake_failure.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

namespace velora::testing {
namespace {

// Fixture with one batch in stock: b1 holds 10 pieces in w1 at a unit cost of 250. The default
// context acts as u1, who holds the right to count stock; u2 may only sell.
class StocktakeRepositoryTest : public InventoryDbTest {
protected:
    void SetUp() override {
        InventoryDbTest::SetUp();
        person(QStringLiteral("u1"), QStringLiteral("manager"), {QStringLiteral("count_stock")});
        person(QStringLiteral("u2"), QStringLiteral("cashier"), {QStringLiteral("sell")});
        openShift();
        product(QStringLiteral("p1"), QStringLiteral("Amoxil"));
        batch(QStringLiteral("b1"), QStringLiteral("p1"), 250);
        snapshot(QStringLiteral("s1"), QStringLiteral("w1"), QStringLiteral("b1"), 10, T());
    }

    // Builds a new repository for every call over the same pool and clock, so whatever one step
    // leaves for the next has to be in the database.
    StocktakeRepository repo() { return StocktakeRepository(m_pool, m_clock); }

    QString start(const PostingContext& ctx = context()) { return await(repo().start(ctx)); }
    // The count id comes first here but second in the repository's call. Both are QString, so the
    // compiler would not notice a swap.
    void countBatch(const QString& countId, const QString& batchId, std::int64_t counted,
                    const PostingContext& ctx = context()) {
        await(repo().count(batchId, countId, counted, ctx));
    }
    // Reads the list of w1 only; no category and an empty query mean no filter.
    QList<StocktakeLine> lines(const QString& countId, const QString& query = {},
                               std::optional<QString> category = std::nullopt) {
        return await(repo().lines(category, countId, query, QStringLiteral("w1")));
    }
    // An empty result means the batch is not listed at all. A listed batch that is still uncounted
    // comes back as a line without counted pieces.
    std::optional<StocktakeLine> lineOf(const QString& countId, const QString& batchId) {
        for (const StocktakeLine& l : lines(countId)) {
            if (l.batchId == batchId)
                return l;
        }
        return std::nullopt;
    }

    // Returns the message of the StocktakeFailure that the task ends in. Another exception type is
    // not caught and fails the test, and a task that succeeds is reported as a failure too, so a
    // missing refusal cannot pass unnoticed. Messages built from SaleFailure also arrive as
    // StocktakeFailure.
    template <class Task>
    QString refusal(Task task) {
        try {
            await(std::move(task));
        } catch (const StocktakeFailure& f) {
            return f.message();
        }
        ADD_FAILURE() << "the write was not refused";
        return {};
    }

    // Counts movements of every warehouse, so a row written to the wrong one is noticed as well.
    std::int64_t movements() { return count("SELECT count(*) FROM stock_movements"); }
};

TEST_F(StocktakeRepositoryTest, TheExpectedIsFixedAtTheFirstCountAndPostedAsOneAdjustment) {
    const QString id = start();
    EXPECT_EQ(value("SELECT doc_no FROM stock_counts WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("CNT-T-000001")));

    // Expected is 10 and counted is 8, which stores a variance of -2, worth -500 at a cost of 250.
    countBatch(id, QStringLiteral("b1"), 8);
    auto line = lineOf(id, QStringLiteral("b1"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->expectedPieces, 10);
    EXPECT_EQ(line->countedPieces, 8);
    EXPECT_EQ(line->varianceIqd(), -2 * 250);
    EXPECT_EQ(count("SELECT variance_qty FROM stock_count_lines WHERE count_id = ?", {id}), -2);
    EXPECT_EQ(value("SELECT note FROM stock_count_lines WHERE count_id = ?", {id}),
              db::SqlValue(QString(QLatin1String(""))));

    // A sale goes on; the recount keeps the expected of the first count.
    movement(QStringLiteral("w1"), QStringLiteral("b1"), -3, afterT());
    // Stock now stands at 7. Had the recount read it again, the variance would turn from -2 into
    // +1 and posting would undo part of the sale.
    countBatch(id, QStringLiteral("b1"), 8);
    line = lineOf(id, QStringLiteral("b1"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->expectedPieces, 10);
    EXPECT_EQ(count("SELECT variance_qty FROM stock_count_lines WHERE count_id = ?", {id}), -2);

    // Posted from a terminal whose own warehouse is another one.
    PostingContext elsewhere = context();
    // The adjustment must go to the warehouse the count was started on, w1, not to the one in the
    // posting context.
    elsewhere.warehouseId = QStringLiteral("w2");
    // The result is the number of movements written, not the number of lines counted.
    EXPECT_EQ(await(repo().post(id, elsewhere)), 1);
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE movement_type = 'adjustment_out' "
                    "AND qty_delta = -2 AND warehouse_id = 'w1' AND unit_cost_iqd = 250 AND "
                    "note = 'جرد CNT-T-000001' AND doc_type IS NULL AND doc_id IS NULL AND "
                    "doc_line_id IS NULL AND waste_id IS NULL AND transfer_id IS NULL AND "
                    "shift_id = 's1' AND created_by = 'u1' AND occurred_at = created_at"),
              1);
    // 10 from the snapshot, 3 sold and 2 adjusted away leave 5. The sale made during the count
    // survives because posting adds a difference and does not set the stock to the counted 8.
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 5);
    EXPECT_EQ(value("SELECT status FROM stock_counts WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("posted")));
    // The lines stay after posting.
    EXPECT_EQ(count("SELECT count(*) FROM stock_count_lines WHERE count_id = ?", {id}), 1);
}

TEST_F(StocktakeRepositoryTest, CountsEqualToStockPostNothingAndClearingTakesAFreshExpected) {
    batch(QStringLiteral("b2"), QStringLiteral("p1"));
    snapshot(QStringLiteral("s2"), QStringLiteral("w1"), QStringLiteral("b2"), 4, T());
    const QString id = start();
    // Counting exactly the expected quantity still stores a line; only its variance is zero.
    countBatch(id, QStringLiteral("b1"), 10);
    countBatch(id, QStringLiteral("b2"), 0);  // counted to nothing: stays listed
    ASSERT_EQ(lines(id).size(), 2);
    EXPECT_FALSE(lineOf(id, QStringLiteral("b1"))->hasVariance());

    // Cleared, the batch is uncounted again; counted anew it takes today's stock.
    await(repo().clearCount(QStringLiteral("b2"), id));
    // Clearing deletes the line, and with it the expected quantity fixed at the first count.
    EXPECT_EQ(count("SELECT count(*) FROM stock_count_lines WHERE batch_id = 'b2'"), 0);
    // The batch is still listed because 4 pieces are in stock, so the optional may be
    // dereferenced.
    EXPECT_FALSE(lineOf(id, QStringLiteral("b2"))->countedPieces);
    movement(QStringLiteral("w1"), QStringLiteral("b2"), -1, afterT());
    countBatch(id, QStringLiteral("b2"), 0);
    // The new line takes 4 - 1 = 3 as expected, not the 4 of the deleted line.
    EXPECT_EQ(lineOf(id, QStringLiteral("b2"))->expectedPieces, 3);
    // Stock gone, the counted batch is still listed.
    movement(QStringLiteral("w1"), QStringLiteral("b2"), -3, afterT(2));
    // Stock is now 3 - 3 = 0, so only the count line keeps the batch in the list.
    EXPECT_TRUE(lineOf(id, QStringLiteral("b2")));

    EXPECT_EQ(await(repo().post(id, context())), 1);  // b2 only; b1 had no difference
    EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE batch_id = 'b1' AND "
                    "movement_type LIKE 'adjustment%'"),
              0);

    // A count with no difference at all is posted and writes nothing.
    const QString none = start();
    // Moving the clock between start and post shows that posted_at is the time of posting.
    m_clock.advance(5 * 60 * 1000);
    const std::int64_t before = movements();
    // This count has no lines at all; posting it is allowed and returns 0.
    EXPECT_EQ(await(repo().post(none, context())), 0);
    EXPECT_EQ(movements(), before);
    EXPECT_EQ(value("SELECT status FROM stock_counts WHERE id = ?", {none}),
              db::SqlValue(QStringLiteral("posted")));
    EXPECT_EQ(value("SELECT posted_at FROM stock_counts WHERE id = ?", {none}),
              db::SqlValue(QStringLiteral("2026-03-10T12:05:00.000Z")));
}

TEST_F(StocktakeRepositoryTest, RefusalsCarryTheirMessages) {
    // This count stays open through the first refusals, so the second start meets it on the same
    // warehouse.
    const QString id = start();
    // A second count on the warehouse; it consumes no number.
    EXPECT_EQ(refusal(repo().start(context())),
              QStringLiteral("هناك جرد مفتوح على هذا المخزن — أكمله أو رحّله أولاً"));
    EXPECT_EQ(refusal(repo().count(QStringLiteral("b1"), id, -1, context())),
              QStringLiteral("الكمية المعدودة لا تكون سالبة"));
    // The count exists here and the batch does not; in the next call it is the other way round, so
    // each message can be tied to its own cause.
    EXPECT_EQ(refusal(repo().count(QStringLiteral("nope"), id, 1, context())),
              QStringLiteral("لم تعد الدفعة موجودة"));
    EXPECT_EQ(refusal(repo().count(QStringLiteral("b1"), QStringLiteral("gone"), 1, context())),
              QStringLiteral("لم يعد الجرد موجوداً"));
    EXPECT_EQ(refusal(repo().clearCount(QStringLiteral("b1"), QStringLiteral("gone"))),
              QStringLiteral("لم يعد الجرد موجوداً"));
    EXPECT_EQ(refusal(repo().post(QStringLiteral("gone"), context())),
              QStringLiteral("لم يعد الجرد موجوداً"));
    // None of the refused writes left a line behind.
    EXPECT_EQ(count("SELECT count(*) FROM stock_count_lines"), 0);

    // Zero is a real count, different from an uncounted batch, and gives a variance of 0 - 10 =
    // -10.
    countBatch(id, QStringLiteral("b1"), 0);  // counting 0 is accepted
    await(repo().post(id, context()));
    const QString posted = QStringLiteral("هذا الجرد مُرحَّل — لا يقبل تعديلاً");
    // Counting and clearing share one message on a posted count, while posting it twice has a
    // message of its own.
    EXPECT_EQ(refusal(repo().count(QStringLiteral("b1"), id, 3, context())), posted);
    EXPECT_EQ(refusal(repo().clearCount(QStringLiteral("b1"), id)), posted);
    EXPECT_EQ(refusal(repo().post(id, context())), QStringLiteral("هذا الجرد مُرحَّل مسبقاً"));

    // The warehouse is free again; the refused start took no number.
    const QString next = start();
    // Number 2 follows directly on number 1, which shows that the start refused in between did not
    // use one up.
    EXPECT_EQ(value("SELECT doc_no FROM stock_counts WHERE id = ?", {next}),
              db::SqlValue(QStringLiteral("CNT-T-000002")));
}

TEST_F(StocktakeRepositoryTest, StartingAndPostingNeedTheCountRightButCountingDoesNot) {
    // The expected text is built from the permission's label, so rewording the label does not
    // break this test.
    const QString notPermitted =
        SaleFailure::notPermitted(permissions::label(Permission::countStock)).message();
    EXPECT_EQ(refusal(repo().start(context(QStringLiteral("u2")))), notPermitted);
    EXPECT_EQ(count("SELECT count(*) FROM stock_counts"), 0);

    const QString id = start();
    // The first number is still free, so the refused start of u2 did not take it.
    EXPECT_EQ(value("SELECT doc_no FROM stock_counts WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("CNT-T-000001")));
    // u2 lacks the right to count stock and may still enter a quantity; the same person is then
    // refused when posting.
    countBatch(id, QStringLiteral("b1"), 7, context(QStringLiteral("u2")));
    EXPECT_EQ(refusal(repo().post(id, context(QStringLiteral("u2")))), notPermitted);
    EXPECT_EQ(value("SELECT status FROM stock_counts WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("open")));
    // The refusal comes before anything is written: the count stays open and no adjustment exists.
    EXPECT_EQ(movements(), 0);
    // A person who is not there at all cannot count either.
    EXPECT_EQ(refusal(repo().count(QStringLiteral("b1"), id, 7, context(QStringLiteral("ghost")))),
              notPermitted);
}

TEST_F(StocktakeRepositoryTest, PostingChecksTheShiftAndTheDayInsideTheWrite) {
    const QString id = start();
    countBatch(id, QStringLiteral("b1"), 8);
    // The shift closes after the count was made, so posting has to look at the shift's state in
    // the database and cannot rely on the context, which still names s1.
    sql("UPDATE shifts SET status = 'closed' WHERE id = 's1'");
    EXPECT_EQ(refusal(repo().post(id, context())), QStringLiteral("لا توجد جلسة نقدية مفتوحة"));
    // The shift is opened again so that the next refusal can only come from the sealed day.
    sql("UPDATE shifts SET status = 'open' WHERE id = 's1'");
    seal(QStringLiteral("2026-03-10"));
    EXPECT_EQ(refusal(repo().post(id, context())),
              SaleFailure::dayClosed(QStringLiteral("2026-03-10")).message());
    // A count is still open on w1 at this point, yet the message is the one about the day: the
    // closed day is reported ahead of the open count.
    EXPECT_EQ(refusal(repo().start(context())),
              SaleFailure::dayClosed(QStringLiteral("2026-03-10")).message());
    EXPECT_EQ(value("SELECT status FROM stock_counts WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("open")));
    EXPECT_EQ(movements(), 0);
    // Counting writes no dated row: it goes on while the day is sealed.
    countBatch(id, QStringLiteral("b1"), 9);
}

TEST_F(StocktakeRepositoryTest, AStartWhoseHeaderIsRefusedLeavesNoCountAndNoNumber) {
    PostingContext broken = context();
    // With a null pharmacy id the write fails in the database and not by a rule of the stocktake,
    // so it surfaces as DatabaseError and refusal() would not catch it.
    broken.pharmacyId = QString();
    EXPECT_THROW(await(repo().start(broken)), db::DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM stock_counts"), 0);
    // Rows captured for upload must disappear together with the failed write, or the outbox would
    // announce a count that does not exist.
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 0);
    const QString id = start();
    // The number had to be given back as well; the next start gets the first one.
    EXPECT_EQ(value("SELECT doc_no FROM stock_counts WHERE id = ?", {id}),
              db::SqlValue(QStringLiteral("CNT-T-000001")));
}

// Two terminals that both entered the first count of a batch before sync
// leave two lines of it in one count.
TEST_F(StocktakeRepositoryTest, TwoLinesOfOneBatchCountOnce) {
    const QString id = start();
    // The lines are inserted directly because count() updates a line that is already there and
    // would not create the second one. l-b is five minutes newer than l-a.
    sql("INSERT INTO stock_count_lines (id, pharmacy_id, count_id, batch_id, product_id, "
        "system_qty, counted_qty, variance_qty, note, created_at) VALUES "
        "('l-a', 'ph', ?1, 'b1', 'p1', 10, 8, -2, '', '2026-03-10T07:00:00.000Z'), "
        "('l-b', 'ph', ?1, 'b1', 'p1', 10, 9, -1, '', '2026-03-10T07:05:00.000Z')",
        {id});
    const auto listed = lines(id);
    ASSERT_EQ(listed.size(), 1);
    // The newest line stands for the batch: 9 counted, not 8, and no second row in the list.
    EXPECT_EQ(listed[0].lineId, QStringLiteral("l-b"));
    EXPECT_EQ(listed[0].countedPieces, 9);
    // Reading the single batch must choose between the two lines in the same way as the list does.
    EXPECT_EQ(
        await(repo().line(QStringLiteral("b1"), std::nullopt, id, QString(), QStringLiteral("w1"))),
        listed[0]);

    // A recount lands on the newest line.
    countBatch(id, QStringLiteral("b1"), 7);
    EXPECT_EQ(count("SELECT counted_qty FROM stock_count_lines WHERE id = 'l-b'"), 7);
    EXPECT_EQ(count("SELECT counted_qty FROM stock_count_lines WHERE id = 'l-a'"), 8);

    // The recount makes l-b's variance 7 - 10 = -3, and that alone is posted. Adding the -2 of l-a
    // would take off 5 pieces and leave 5 in stock, not 7.
    EXPECT_EQ(await(repo().post(id, context())), 1);
    EXPECT_EQ(count("SELECT sum(qty_delta) FROM stock_movements"), -3);
    EXPECT_EQ(onHand(QStringLiteral("w1"), QStringLiteral("b1")), 7);
}

TEST_F(StocktakeRepositoryTest, TheListKeepsOnlyWhatMayBeCounted) {
    // The name is stored with its blanks. They are trimmed for display but still decide the sort
    // order, which is checked below.
    product(QStringLiteral("p2"), QStringLiteral("  Zinc 50% cream "), {}, QStringLiteral("c1"));
    // The trade name is empty, so the list shows the other name, and a search finds the product by
    // it too.
    product(QStringLiteral("p3"), QStringLiteral(""), QStringLiteral("فيتامين_د"));
    product(QStringLiteral("p4"), QStringLiteral("Plain"));
    batch(QStringLiteral("b2"), QStringLiteral("p2"), 100, false, QStringLiteral("2027-01-31"),
          QStringLiteral("ZX-77"));
    batch(QStringLiteral("b3"), QStringLiteral("p3"));
    batch(QStringLiteral("b4"), QStringLiteral("p4"));
    batch(QStringLiteral("bq"), QStringLiteral("p4"), 100, true);  // quarantined
    batch(QStringLiteral("b0"), QStringLiteral("p4"));             // no stock
    batch(QStringLiteral("bn"), QStringLiteral("p4"));             // stock below zero
    // bq gets the same stock as the others, so only its quarantine mark can keep it out of the
    // list.
    for (const char* b : {"b2", "b3", "b4", "bq"})
        snapshot(QStringLiteral("s-") + QLatin1String(b), QStringLiteral("w1"), QLatin1String(b), 3,
                 T());
    // Without a snapshot bn stands at -2. The 9 pieces of b0 are in w2 and must not bring it into
    // the list of w1.
    movement(QStringLiteral("w1"), QStringLiteral("bn"), -2, afterT());
    movement(QStringLiteral("w2"), QStringLiteral("b0"), 9, afterT(), "purchase_in");
    sql("INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, created_at) "
        "VALUES ('bc', 'ph', 'p4', '06221234567890', 'x')");
    const QString id = start();

    const auto batchesOf = [](const QList<StocktakeLine>& list) {
        QStringList out;
        for (const StocktakeLine& l : list)
            out << l.batchId;
        return out;
    };
    struct Case {
        QString query;
        std::optional<QString> category;
        QStringList expected;
    };
    // A query is trimmed, ignores case and matches inside the batch number, so "  zx-7 " finds
    // ZX-77. The signs % and _ are searched for literally: each finds the one product that
    // contains it, where a LIKE wildcard would return all four batches.
    const std::vector<Case> cases = {
        {{}, std::nullopt, {"b3", "b2", "b1", "b4"}},  // by stored name: "", "  Zinc", …
        {{}, QStringLiteral("c1"), {"b2"}},
        {QStringLiteral("  zx-7 "), std::nullopt, {"b2"}},
        {QStringLiteral("6221234567890"), std::nullopt, {"b4"}},  // a barcode substring
        {QStringLiteral("%"), std::nullopt, {"b2"}},
        {QStringLiteral("_"), std::nullopt, {"b3"}},
        {QStringLiteral("فيتامين"), std::nullopt, {"b3"}},
        {QStringLiteral("none"), std::nullopt, {}},
    };
    // One batch read alone is that batch's line of the list, or none when the
    // list leaves it out; so too once counted, and once cleared again.
    const auto agrees = [&](const Case& c) {
        // Compares the single read with the list for each batch under the same query and category.
        const auto listed = lines(id, c.query, c.category);
        // The ids include batches the list leaves out and one that does not exist; for those the
        // single read must come back empty.
        for (const char* b : {"b1", "b2", "b3", "b4", "bq", "b0", "bn", "gone"}) {
            SCOPED_TRACE(b);
            std::optional<StocktakeLine> inList;
            for (const StocktakeLine& l : listed) {
                if (l.batchId == QLatin1String(b))
                    inList = l;
            }
            // Both sides are optionals, so this covers equal lines as well as a batch that neither
            // read returns.
            EXPECT_EQ(
                await(repo().line(QLatin1String(b), c.category, id, c.query, QStringLiteral("w1"))),
                inList);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(batchesOf(lines(id, c.query, c.category)), c.expected);
        agrees(c);
    }
    const auto all = lines(id);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].productName, QStringLiteral("فيتامين_د"));
    EXPECT_EQ(all[1].productName, QStringLiteral("Zinc 50% cream"));
    EXPECT_EQ(all[1].batchNumber, QStringLiteral("ZX-77"));
    // The expiry is stored as a plain date and read as midnight in local time.
    EXPECT_EQ(all[1].expiryDate, QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
    EXPECT_EQ(all[1].expectedPieces, 3);
    // No value here means not yet counted, which is different from a counted 0.
    EXPECT_FALSE(all[1].countedPieces);
    EXPECT_FALSE(all[1].pack);

    // b0 has no stock in w1, so only its count line can bring it into the list, and clearing the
    // count below takes that reason away again. Both reads have to follow each change.
    countBatch(id, QStringLiteral("b0"), 4);
    countBatch(id, QStringLiteral("b2"), 1);
    agrees(cases[0]);
    // The category filter leaves only b2, so the counted b0 must stay out of both reads here.
    agrees(cases[1]);
    await(repo().clearCount(QStringLiteral("b0"), id));
    agrees(cases[0]);
}

TEST_F(StocktakeRepositoryTest, RecentCountsAreTheSixtyNewestOfEveryWarehouse) {
    const QDateTime kFirstStart(QDate(2026, 2, 1), QTime(10, 0), QTimeZone::utc());
    // Creates 61 counts a minute apart, one more than the list holds. Even numbers belong to w1
    // and odd ones to w2, and only the last, c60, is open. Ids are padded to two digits.
    for (int i = 0; i < 61; ++i) {
        sql("INSERT INTO stock_counts (id, pharmacy_id, warehouse_id, doc_no, status, started_at, "
            "business_date, created_by, created_at) VALUES (?, 'ph', ?, ?, ?, ?, '2026-03-01', "
            "'u1', 'x')",
            {QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')),
             i % 2 ? QStringLiteral("w2") : QStringLiteral("w1"),
             QStringLiteral("CNT-T-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
             i == 60 ? QStringLiteral("open") : QStringLiteral("posted"),
             canonicalInstantText(kFirstStart.addSecs(60 * i))});
    }
    batch(QStringLiteral("b2"), QStringLiteral("p1"), 40);
    // b1 has two lines in c60. l3 is the older one because 'w' sorts before 'x' as text, so l1
    // stands for the batch.
    sql("INSERT INTO stock_count_lines (id, pharmacy_id, count_id, batch_id, product_id, "
        "system_qty, counted_qty, variance_qty, created_at) VALUES "
        "('l1', 'ph', 'c60', 'b1', 'p1', 10, 8, -2, 'x'), "
        "('l2', 'ph', 'c60', 'b2', 'p1', 5, 8, 3, 'x'), "
        "('l3', 'ph', 'c60', 'b1', 'p1', 4, 4, 0, 'w')");           // older line of b1: not counted
    sql("UPDATE batches SET unit_cost_iqd = 300 WHERE id = 'b1'");  // the current cost counts

    auto query = repo().watchSessions();
    // The watched query delivers its first result asynchronously, so the test has to wait before
    // reading latest().
    ASSERT_TRUE(waitUntil([&] { return query->latest().has_value(); }, 20000));
    const QList<StocktakeSession> sessions = *query->latest();
    ASSERT_EQ(sessions.size(), 60);
    EXPECT_EQ(sessions[0].id, QStringLiteral("c60"));
    EXPECT_EQ(sessions[0].status, StocktakeStatus::open);
    EXPECT_EQ(sessions[0].warehouseId, QStringLiteral("w1"));
    EXPECT_EQ(sessions[0].starterName, QStringLiteral("name of u1"));
    // Lines are counted per batch: l1 and l2 make two, and l3 is passed over.
    EXPECT_EQ(sessions[0].lineCount, 2);
    EXPECT_EQ(sessions[0].varianceLines, 2);
    // -2 * 300 + 3 * 40 = -600 + 120 = -480. With the old cost of b1 it would be -380.
    EXPECT_EQ(sessions[0].netVarianceIqd, -2 * 300 + 3 * 40);
    EXPECT_EQ(sessions[0].startedAt, kFirstStart.addSecs(60 * 60));
    EXPECT_EQ(sessions[1].id, QStringLiteral("c59"));
    EXPECT_EQ(sessions[1].warehouseId, QStringLiteral("w2"));
    EXPECT_EQ(sessions[1].status, StocktakeStatus::posted);
    EXPECT_EQ(sessions[1].lineCount, 0);
    // The oldest count, c00, is the one that falls out of the sixty.
    EXPECT_EQ(sessions.back().id, QStringLiteral("c01"));

    // A start that does not read as an instant shows as the time of reading.
    sql("UPDATE stock_counts SET started_at = 'not a time' WHERE id = 'c01'");
    // The query is still being watched, so the update brings a new result. c01 moves to the front
    // because the letter 'n' sorts after the digits of the other start times.
    ASSERT_TRUE(
        waitUntil([&] { return query->latest()->front().id == QLatin1String("c01"); }, 20000));
    // The exact comparison works because the test clock moves only when it is advanced.
    EXPECT_EQ(query->latest()->front().startedAt, m_clock.now().toLocalTime());

    auto open = repo().watchOpenSession(QStringLiteral("w1"));
    ASSERT_TRUE(waitUntil([&] { return open->latest().has_value(); }, 20000));
    // There are two optionals: the outer one says that a result has arrived, the inner one that
    // the warehouse has an open count.
    ASSERT_TRUE(open->latest()->has_value());
    EXPECT_EQ((*open->latest())->id, QStringLiteral("c60"));
    // The open session carries no list figures: its line count stays 0 although c60 has lines, and
    // the starter's name is left unset. Code that needs them must take them from watchSessions().
    EXPECT_EQ((*open->latest())->lineCount, 0);
    EXPECT_FALSE((*open->latest())->starterName);
}

}  // namespace
}  // namespace velora::testing
