// Kills a program posting supplier returns at random points, a hundred times,
// and checks after each kill that the file is sound, that every return the
// program was told had posted is there, and that none is half written: each
// posting is two documents (one per delivery) with all their lines,
// movements, drawer rows and captured outbox rows, and nothing exists
// without its document. The child is this test program itself, started with
// the child test selected. The file is unkeyed, as for the purchase crash
// suite.

#include "core/database/connection.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchase_return_repository.h"
#include "support/migrated_db.h"
#include "support/print_to.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <random>

namespace velora {
namespace {

using velora::testing::await;

// The value is both the database path and the switch between the two roles. The child test skips
// when it is empty and the parent test skips when it is set, so a child that ran the whole program
// would still not start children of its own.
const char* const kReturnCrashVariable = "VELORA_RETURN_CRASH_DB";

// These ids have to match what returnCrashSeed writes: pharmacy ph, profile owner, terminal t1,
// open shift sh1 and its business date, and warehouse w1 of the stock movements.
PostingContext returnCrashContext() {
    PostingContext c;
    c.pharmacyId = QStringLiteral("ph");
    c.actorId = QStringLiteral("owner");
    c.terminalId = QStringLiteral("t1");
    c.terminalCode = QStringLiteral("T1");
    c.warehouseId = QStringLiteral("w1");
    c.shiftId = QStringLiteral("sh1");
    c.businessDate = QStringLiteral("2026-05-04");
    return c;
}

// The batch is built in memory, not read back, so its ids must name rows that returnCrashSeed
// inserted. The invoice argument names the delivery, A or B. Neither exists as a row in invoices,
// which is why the parent can treat the whole table as return documents.
ReturnableBatch returnCrashBatch(const char* batch, const char* product, const char* invoice) {
    ReturnableBatch b;
    b.batchId = QString::fromLatin1(batch);
    b.productId = QString::fromLatin1(product);
    b.productName = QStringLiteral("Amoxil");
    b.batchNumber = b.batchId;
    // Equal to the seeded movement and far beyond what the test can use: 100 children of at most
    // 100000 postings, 6 units each, take 60 million at most.
    b.onHand = 1000000000;
    // The parent's check that a document's total is 250 times its quantity depends on this cost.
    b.unitCost = 250;
    b.arrivalInvoiceId = QString::fromLatin1(invoice);
    b.supplierId = QStringLiteral("s1");
    b.expiry = QDateTime(QDate(2027, 3, 1), QTime(0, 0));
    return b;
}

// The child: posts returns of three lines from two deliveries until it is
// killed, telling the ids of each posting on its own line.
TEST(PurchaseReturnCrashChild, Run) {
    const QByteArray path = qgetenv(kReturnCrashVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the supplier return crash test";
    velora::testing::ensureCoreApp();
    auto pool = velora::testing::openPool(QString::fromUtf8(path));
    const PurchaseReturnRepository returns(pool, Clock::system());
    // The lines alternate A, B, A, so those of one delivery are not next to each other, yet the
    // parent expects a document of two lines for A and one for B.
    const QList<PurchaseReturnLine> lines = {
        {returnCrashBatch("b1", "P1", "A"), 1},
        {returnCrashBatch("b2", "P1", "B"), 2},
        {returnCrashBatch("b3", "P1", "A"), 3},
    };
    for (int i = 0; i < 100000; ++i) {
        auto task = returns.post(returnCrashContext(), lines, QString(),
                                 PurchaseReturnReason::overSupply, PurchaseReturnSettlement::cash);
        const QStringList ids = await(std::move(task));
        std::printf("posted %s\n", ids.join(QLatin1Char(',')).toUtf8().constData());
        // Output to a pipe is buffered, so without the flush the parent would wait for a line that
        // stays in the child, and a kill would lose it. The line follows the awaited posting, so a
        // kill between the two leaves documents nobody was told of. The parent therefore checks
        // only that the told ids exist, not the reverse.
        std::fflush(stdout);
    }
}

// Gives -1 when there is no value or it is not an integer. No count is negative, so such a read
// fails the comparison instead of passing as zero.
std::int64_t returnCrashScalar(db::Connection& c, const char* sql, const db::SqlArgs& args = {}) {
    const auto v = c.queryValue(sql, args);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

void returnCrashSeed(const QString& path) {
    auto pool = velora::testing::openPool(path);
    velora::testing::migrate(*pool);
    // The parent later expects one outbox transaction per posting and nothing else, so its counts
    // hold only while this seeding leaves no rows in the outbox.
    await(db::applyTransaction(*pool, [](db::Connection& c) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('owner', 'ph', 'Owner', 'owner', 'x', 'x')");
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'owner', 'receive_stock', 1, 'x')");
        c.exec(
            "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
            "('sh1', 'ph', 't1', 'SH-T1-000001', 'open', 'owner', 'x', 0, '2026-05-04', 'x', "
            "'x')");
        c.exec(
            "INSERT INTO suppliers (id, pharmacy_id, name, created_at, updated_at) VALUES "
            "('s1', 'ph', 'Alpha', 'x', 'x')");
        c.exec(
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
            "VALUES ('P1', 'ph', 'Amoxil', 'tablet', 'x', 'x')");
        // Stock comes from a movement, not from a field of the batch. Its type, purchase_in, keeps
        // these three rows out of the parent's count of purchase_return_out.
        for (const char* b : {"b1", "b2", "b3"}) {
            c.exec(
                "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
                "received_at, created_at, updated_at) VALUES (?, 'ph', 'P1', ?, '2027-03-01', "
                "'x', 'x', 'x')",
                {QString::fromLatin1(b), QString::fromLatin1(b)});
            c.exec(
                "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, "
                "product_id, movement_type, qty_delta, occurred_at, business_date, created_at) "
                "VALUES (?, 'ph', 'w1', ?, 'P1', 'purchase_in', 1000000000, "
                "'2026-05-01T06:00:00.000Z', '2026-05-01', 'x')",
                {QStringLiteral("m-") + QString::fromLatin1(b), QString::fromLatin1(b)});
        }
    }));
    await(pool->close());
}

// All rounds share one file, so each child has to open and continue what the previous kill left
// behind, and damage from an early round stays visible later.
TEST(PurchaseReturnCrashTest, KilledPostingsLeaveOnlyWholeReturns) {
    if (!qgetenv(kReturnCrashVariable).isEmpty())
        GTEST_SKIP();
    velora::testing::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("returns.db");
    returnCrashSeed(path);

    // A fixed seed repeats the same delays on each run, though where in a posting the kill lands
    // still depends on timing.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMs(0, 30);
    constexpr int kKills = 100;
    std::int64_t lastDocs = 0;
    QStringList acknowledged;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kReturnCrashVariable, path);
        child.setProcessEnvironment(env);
        // Keeps the child's error text out of the lines parsed below and available for the failure
        // message.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=PurchaseReturnCrashChild.Run", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        // Waiting for the first line means every round adds at least one posting, which the growth
        // check and the final count need. The loop also ends when the child exits or stays silent
        // for a minute, and the assertion after it then fails.
        while (!out.contains("posted ") && child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("posted ")) << child.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        // A child that ended by itself, for example after a failed posting, reports a normal exit,
        // so the round would not have tested a kill.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        // Collects lines printed during the delay, up to the kill. "posted x,y" then yields the
        // two ids x and y, the first 7 characters being the prefix.
        out += child.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("posted ")) {
                for (const QByteArray& id : line.mid(7).split(','))
                    acknowledged.push_back(QString::fromUtf8(id));
            }
        }

        // The child is gone by now, so nothing else writes, and SQLite recovers from the
        // interrupted write when the file is next used. The connection closes at the end of the
        // round, before the next child starts.
        db::Connection c = db::Connection::open(db::OpenOptions{path, std::nullopt, true, false});
        EXPECT_EQ(std::get<QString>(c.queryValue("PRAGMA integrity_check").value()), "ok");
        const std::int64_t docs = returnCrashScalar(c, "SELECT count(*) FROM invoices");
        EXPECT_GT(docs, lastDocs);
        // A posting commits its two documents together, so an odd count means that one was split.
        EXPECT_EQ(docs % 2, 0);
        lastDocs = docs;
        // The list grows over all rounds, so a later kill that lost an earlier return is caught
        // too.
        for (const QString& id : acknowledged)
            ASSERT_EQ(returnCrashScalar(c, "SELECT count(*) FROM invoices WHERE id = ?", {id}), 1)
                << id.toStdString();
        // Delivery A's document holds two lines, B's one; each line has its
        // movement and each document its drawer row of its whole total.
        EXPECT_EQ(returnCrashScalar(c, "SELECT count(*) FROM invoice_items"), docs / 2 * 3);
        // With 6 documents, that is 3 postings, 9 movements are due.
        EXPECT_EQ(returnCrashScalar(c,
                                    "SELECT count(*) FROM stock_movements WHERE "
                                    "movement_type = 'purchase_return_out'"),
                  docs / 2 * 3);
        EXPECT_EQ(returnCrashScalar(c, "SELECT count(*) FROM cash_ledger"), docs);
        // Counts documents that break any rule, so 0 is a pass. Each child table is grouped before
        // the join, otherwise lines, movements and drawer rows would multiply one another. The
        // left joins keep documents that have no rows, and coalesce turns their missing counts
        // into 0, since a comparison with NULL would not select them. Stock leaves and cash comes
        // in: for 4 units the movements sum to -4, and the total and the drawer row are both 1000.
        EXPECT_EQ(returnCrashScalar(
                      c,
                      "SELECT count(*) FROM invoices i "
                      "LEFT JOIN (SELECT invoice_id, count(*) AS n, sum(qty_base_units) AS q "
                      "FROM invoice_items GROUP BY invoice_id) t ON t.invoice_id = i.id "
                      "LEFT JOIN (SELECT doc_id, count(*) AS n, sum(qty_delta) AS q FROM "
                      "stock_movements GROUP BY doc_id) m ON m.doc_id = i.id "
                      "LEFT JOIN (SELECT doc_id, count(*) AS n, sum(amount_iqd) AS s "
                      "FROM cash_ledger GROUP BY doc_id) l ON l.doc_id = i.id "
                      "WHERE coalesce(t.n, 0) <> (CASE i.parent_invoice_id WHEN 'A' THEN 2 "
                      "ELSE 1 END) OR coalesce(m.n, 0) <> t.n OR m.q <> -t.q OR "
                      "coalesce(l.n, 0) <> 1 OR l.s <> i.total_iqd OR i.total_iqd <> 250 * t.q"),
                  0);
        // The number starts at the eighth character. With 4 documents the highest must be 4, so a
        // posting undone by a kill used up no number.
        EXPECT_EQ(returnCrashScalar(c,
                                    "SELECT MAX(CAST(substr(doc_no, 8) AS INTEGER)) FROM "
                                    "invoices"),
                  docs);
        // One captured transaction per posting, whole: 2 documents, 3 lines,
        // 3 movements and 2 drawer rows.
        EXPECT_EQ(returnCrashScalar(c, "SELECT count(DISTINCT txn_id) FROM outbox"), docs / 2);
        EXPECT_EQ(returnCrashScalar(c,
                                    "SELECT count(*) FROM (SELECT txn_id FROM outbox GROUP BY "
                                    "txn_id HAVING count(*) <> 10 OR sum(table_name = "
                                    "'invoices') <> 2)"),
                  0);
        // Damage stays in the file, so further rounds would only repeat the failure.
        if (::testing::Test::HasFailure())
            break;
    }
    // One posting per round at the least, with two ids each, makes 200.
    EXPECT_GE(acknowledged.size(), 2 * kKills);
    RecordProperty("returns", static_cast<int>(lastDocs));
}

}  // namespace
}  // namespace velora
