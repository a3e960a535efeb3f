// Kills a program posting supplier deliveries at random points, a hundred
// times, and checks after each kill that the file is sound, that every
// delivery the program was told had posted is there, and that no delivery is
// half written: each invoice has all its lines, movements, batches, drawer
// row and captured outbox rows, and nothing exists without its invoice. The
// child is this test program itself, started with the child test selected.
// The file is unkeyed: the encrypted path has its own crash suite
// (tests/core/database/crash), and a key derivation on every open would make
// a hundred kills cost minutes.

#include "core/database/connection.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchase_repository.h"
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

const char* const kPurchaseCrashVariable = "VELORA_PURCHASE_CRASH_DB";

// Three lines, each its own new batch: 10 boxes with 2 free, 5 strips, 7
// loose-free pieces of a plain product; four items, paid in cash.
PurchaseDraft crashDraft(const QString& id) {
    PurchaseDraft d;
    d.id = id;
    d.supplierId = QStringLiteral("s1");
    PurchaseDraftLine boxes;
    boxes.productId = QStringLiteral("P1");
    boxes.productName = QStringLiteral("Amoxil");
    boxes.pack = PackConfig(DosageForm::tablet, 2, 10);
    boxes.level = PackLevel::box;
    boxes.qty = 10;
    boxes.bonusQty = 2;
    boxes.unitCostIqd = 12000;
    boxes.discountIqd = 1200;
    boxes.batchNumber = id + QStringLiteral("-a");
    boxes.expiryDate = QDate(2027, 3, 1);
    PurchaseDraftLine strips = boxes;
    strips.level = PackLevel::strip;
    strips.qty = 5;
    strips.bonusQty = 0;
    strips.discountIqd = 0;
    strips.unitCostIqd = 6000;
    strips.batchNumber = id + QStringLiteral("-b");
    PurchaseDraftLine plain;
    plain.productId = QStringLiteral("P3");
    plain.productName = QStringLiteral("Bandage");
    plain.qty = 7;
    plain.unitCostIqd = 500;
    plain.batchNumber = id + QStringLiteral("-c");
    plain.expiryDate = QDate(2028, 1, 1);
    d.lines = {boxes, strips, plain};
    return d;
}

PostingContext crashContext() {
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

// The child: posts deliveries until it is killed, telling each one that
// posted on its own line.
TEST(PurchaseCrashChild, Run) {
    const QByteArray path = qgetenv(kPurchaseCrashVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the purchase crash test";
    velora::testing::ensureCoreApp();
    auto pool = velora::testing::openPool(QString::fromUtf8(path));
    const PurchaseRepository purchases(pool, Clock::system());
    const QString run = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < 100000; ++i) {
        const QString id = run + "-" + QString::number(i);
        auto task = purchases.postPurchase(crashContext(), crashDraft(id));
        await(std::move(task));
        std::printf("posted %s\n", id.toUtf8().constData());
        std::fflush(stdout);
    }
}

std::int64_t crashScalar(db::Connection& c, const char* sql, const db::SqlArgs& args = {}) {
    const auto v = c.queryValue(sql, args);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

void crashSeed(const QString& path) {
    auto pool = velora::testing::openPool(path);
    velora::testing::migrate(*pool);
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
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_pack, "
            "units_per_strip, created_at, updated_at) VALUES "
            "('P1', 'ph', 'Amoxil', 'tablet', 20, 10, 'x', 'x'), "
            "('P3', 'ph', 'Bandage', 'device', 1, 1, 'x', 'x')");
    }));
    await(pool->close());
}

TEST(PurchaseCrashTest, KilledPostingsLeaveOnlyWholePurchases) {
    if (!qgetenv(kPurchaseCrashVariable).isEmpty())
        GTEST_SKIP();
    velora::testing::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("purchases.db");
    crashSeed(path);

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMs(0, 30);
    constexpr int kKills = 100;
    std::int64_t lastPurchases = 0;
    QStringList acknowledged;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPurchaseCrashVariable, path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=PurchaseCrashChild.Run", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Kill only once it is posting: the first delivery has committed.
        QByteArray out;
        while (!out.contains("posted ") && child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("posted ")) << child.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        out += child.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("posted "))
                acknowledged.push_back(QString::fromUtf8(line.mid(7)));
        }

        db::Connection c = db::Connection::open(db::OpenOptions{path, std::nullopt, true, false});
        EXPECT_EQ(std::get<QString>(c.queryValue("PRAGMA integrity_check").value()), "ok");
        const std::int64_t purchases = crashScalar(c, "SELECT count(*) FROM invoices");
        EXPECT_GT(purchases, lastPurchases);
        lastPurchases = purchases;
        // Every delivery the program heard back about is there.
        for (const QString& id : acknowledged)
            ASSERT_EQ(crashScalar(c, "SELECT count(*) FROM invoices WHERE id = ?", {id}), 1)
                << id.toStdString();
        EXPECT_EQ(crashScalar(c, "SELECT count(*) FROM invoice_items"), 4 * purchases);
        EXPECT_EQ(crashScalar(c, "SELECT count(*) FROM stock_movements"), 4 * purchases);
        EXPECT_EQ(crashScalar(c, "SELECT count(*) FROM batches"), 3 * purchases);
        EXPECT_EQ(crashScalar(c, "SELECT count(*) FROM cash_ledger"), purchases);
        // Per invoice, in one pass each (the checks must not cost more
        // with every kill): all four lines, all four movements, its drawer
        // row of the whole total.
        EXPECT_EQ(crashScalar(c,
                              "SELECT count(*) FROM invoices i "
                              "LEFT JOIN (SELECT invoice_id, count(*) AS n FROM invoice_items "
                              "GROUP BY invoice_id) t ON t.invoice_id = i.id "
                              "LEFT JOIN (SELECT doc_id, count(*) AS n FROM stock_movements "
                              "GROUP BY doc_id) m ON m.doc_id = i.id "
                              "LEFT JOIN (SELECT doc_id, count(*) AS n, sum(amount_iqd) AS s "
                              "FROM cash_ledger GROUP BY doc_id) l ON l.doc_id = i.id "
                              "WHERE coalesce(t.n, 0) <> 4 OR coalesce(m.n, 0) <> 4 OR "
                              "coalesce(l.n, 0) <> 1 OR l.s <> -i.total_iqd"),
                  0);
        EXPECT_EQ(crashScalar(c,
                              "SELECT count(*) FROM batches WHERE id NOT IN (SELECT batch_id "
                              "FROM invoice_items)"),
                  0);
        // Numbers run on without a gap: a lost posting consumed none.
        EXPECT_EQ(crashScalar(c, "SELECT MAX(CAST(substr(doc_no, 7) AS INTEGER)) FROM invoices"),
                  purchases);
        // One captured transaction per delivery, whole: 1 invoice, 3
        // batches, 4 items, 4 movements and 1 drawer row.
        EXPECT_EQ(crashScalar(c, "SELECT count(DISTINCT txn_id) FROM outbox"), purchases);
        EXPECT_EQ(crashScalar(c,
                              "SELECT count(*) FROM (SELECT txn_id FROM outbox GROUP BY txn_id "
                              "HAVING count(*) <> 13 OR sum(table_name = 'invoices') <> 1)"),
                  0);
        EXPECT_EQ(crashScalar(c,
                              "SELECT count(*) FROM sync_context WHERE txn_id IS NULL AND "
                              "mode = 'local'"),
                  1);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GE(acknowledged.size(), kKills);
    RecordProperty("purchases", static_cast<int>(lastPurchases));
}

}  // namespace
}  // namespace velora
