// Kills a writer process at random points of its synchronised transactions and
// checks after each kill that the file is sound and that every transaction is
// whole: its rows and its outbox rows are all there or all absent. The child is
// this test program itself, started with the child test selected.

#include "core/database/connection.h"
#include "core/database/synced_transaction.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <random>

namespace velora::db {
namespace {

using velora::testing::await;

// Carries the database path and also selects the role: the child test skips when it is empty, and
// the parent test skips when it is set.
const char* const kChildVariable = "VELORA_CRASH_CHILD_DB";
const QString kKey = QStringLiteral("crash-key");

// One sale: a header, five lines and five stock movements.
void postSale(Connection& c, const QString& invoiceId) {
    // Makes 11 rows in all, 1 + 5 + 5, the number the parent later expects in the outbox for each
    // transaction.
    c.exec(
        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, shift_id, "
        "terminal_id, "
        "total_iqd, occurred_at, business_date, created_at, created_by, updated_at, "
        "device_created_at) VALUES "
        "(?, 'ph', 'sale', ?, 'posted', 'w', 's', 't', 5000, 't', 'd', 't', 'p', 't', 't')",
        {invoiceId, invoiceId});
    for (int line = 1; line <= 5; ++line) {
        // The colon separates sale and line. It lets the parent match the pattern 42-1:* without
        // also catching the lines of sale 42-10.
        const QString lineId = invoiceId + ":" + QString::number(line);
        c.exec(
            "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
            "batch_id, "
            "batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, qty_base_units, "
            "unit_price_iqd, "
            "unit_cost_iqd, line_total_iqd, created_at) VALUES (?, 'ph', ?, ?, 'p', 'b', 'B1', "
            "'2027-01-01', "
            "'Paracetamol', 1, 1000, 600, 1000, 't')",
            {lineId, invoiceId, std::int64_t{line}});
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, "
            "qty_delta, doc_type, doc_id, doc_line_id, occurred_at, business_date, created_at) "
            "VALUES (?, 'ph', "
            "'w', 'b', 'p', 'sale_out', -1, 'sale', ?, ?, 't', 'd', 't')",
            {lineId, invoiceId, lineId});
    }
}

// The child: posts sales until it is killed (or a safety limit passes).
TEST(SyncedCrashChild, Run) {
    const QByteArray path = qgetenv(kChildVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    velora::testing::ensureCoreApp();
    auto pool = velora::testing::openPool(QString::fromUtf8(path), kKey);
    // Every child writes to the same file, so the process id keeps their sales apart: process 42
    // posts 42-0, 42-1 and so on.
    const QString run = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < 200000; ++i) {
        const QString id = run + "-" + QString::number(i);
        // Each sale is awaited before the next starts, so a kill can interrupt one transaction at
        // most.
        await(syncedTransaction(*pool, [id](Connection& c) { postSale(c, id); }));
        if (i == 0) {
            std::puts("ready");
            // Output to a pipe is buffered, so without the flush the parent would wait for a word
            // still held in this process.
            std::fflush(stdout);
        }
    }
}

std::int64_t scalar(Connection& c, const char* sql) {
    // A missing row or a value that is not an integer gives -1, which no count can equal, so the
    // comparison fails instead of passing by chance.
    const auto v = c.queryValue(sql);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

TEST(SyncedCrashTest, KilledWritersLeaveOnlyWholeTransactions) {
    if (!qgetenv(kChildVariable).isEmpty())
        GTEST_SKIP();
    velora::testing::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("crash.db");
    {
        // The schema is created once, and the pool is closed before the first child opens the
        // file.
        auto pool = velora::testing::openPool(path, kKey);
        velora::testing::migrate(*pool);
        await(pool->close());
    }

    // The fixed seed repeats the same delays on every run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayMs(0, 40);
    constexpr int kKills = 24;
    std::int64_t lastSales = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, path);
        child.setProcessEnvironment(env);
        // Keeps error output apart from the stream searched for the ready word, so it can be
        // printed if the child never gets there.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SyncedCrashChild.Run", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Kill only once it is posting: the first sale has committed.
        bool ready = false;
        // The wait also returns false when the child exits early, so a failed start ends the loop.
        while (!ready && child.waitForReadyRead(30000)) {
            ready = child.readAllStandardOutput().contains("ready");
        }
        ASSERT_TRUE(ready) << child.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        // Shows that the kill ended the child, not the end of its loop.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        // Opening the file recovers whatever the killed child left in the WAL. The connection
        // closes at the end of the round, before the next child starts.
        Connection c = Connection::open(OpenOptions{path, kKey, true, false});
        EXPECT_EQ(std::get<QString>(c.queryValue("PRAGMA integrity_check").value()), "ok");
        const std::int64_t sales = scalar(c, "SELECT count(*) FROM invoices");
        // A child reports ready only after a commit, so every round must add at least one sale. An
        // equal count would mean that a committed sale was lost.
        EXPECT_GT(sales, lastSales);
        lastSales = sales;
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM invoice_items"), 5 * sales);
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM stock_movements"), 5 * sales);
        // The totals could still match if one sale lacked a line and a stray line made up for it,
        // so strays are looked for separately.
        EXPECT_EQ(scalar(c,
                         "SELECT count(*) FROM invoice_items WHERE invoice_id NOT IN (SELECT id "
                         "FROM invoices)"),
                  0);
        EXPECT_EQ(scalar(c,
                         "SELECT count(*) FROM stock_movements WHERE doc_id NOT IN (SELECT id FROM "
                         "invoices)"),
                  0);
        EXPECT_EQ(scalar(c, "SELECT count(DISTINCT txn_id) FROM outbox"), sales);
        // Counts the transactions that break the rule of 11 outbox rows with exactly one for
        // invoices; a partly written one would show up here.
        EXPECT_EQ(scalar(c,
                         "SELECT count(*) FROM (SELECT txn_id FROM outbox GROUP BY txn_id HAVING "
                         "count(*) <> 11 "
                         "OR sum(table_name = 'invoices') <> 1)"),
                  0);
        // Every sale's own rows went out under one transaction id.
        EXPECT_EQ(scalar(c,
                         "SELECT count(*) FROM invoices i WHERE (SELECT count(DISTINCT o.txn_id) "
                         "FROM outbox o "
                         "WHERE o.pk = i.id OR o.pk GLOB i.id || ':*') <> 1"),
                  0);
        // The context must be back at rest, with no transaction id left behind by the killed
        // writer.
        EXPECT_EQ(
            scalar(c, "SELECT count(*) FROM sync_context WHERE txn_id IS NULL AND mode = 'local'"),
            1);
        // The next round would continue on the same damaged file and only repeat the failure.
        if (::testing::Test::HasFailure())
            break;
    }
}

}  // namespace
}  // namespace velora::db
