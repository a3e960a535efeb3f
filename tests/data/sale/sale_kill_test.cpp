// A driver posts sales through the sales repository and is killed with
// SIGKILL, two hundred times, at random moments. After every kill the file is
// read: every sale the driver heard acknowledged is there whole, no sale is
// there in part, each sale is one outbox transaction holding each of its rows
// once, and the sale numbers run without a gap. Each life first posts again the
// last sale acknowledged before it, as a checkout retry would, and must hear
// it answered as already posted. The child is this test program itself.

#include "core/database/connection.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/sales_repository.h"
#include "sales_fixture.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <random>

namespace velora {
namespace {

using velora::testing::await;

const char* const kSaleKillDb = "VELORA_SALE_KILL_DB";
const char* const kSaleKillReplay = "VELORA_SALE_KILL_REPLAY";
constexpr int kSaleKillLines = 5;

QString saleKillProduct(int n) {
    return QStringLiteral("p%1").arg(n);
}

SaleDraft saleKillDraft(const QString& id) {
    QList<SaleDraftLine> lines;
    for (int n = 1; n <= kSaleKillLines; ++n)
        lines.push_back(sales_test::line(saleKillProduct(n), 1, 1000 * n));
    return sales_test::draft(id, lines);
}

void saleKillSay(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// The driver: runs only when the kill run starts it, and posts until it is
// killed (or, should the run be gone, for twenty seconds at most).
TEST(SaleKillChild, PostsUntilKilled) {
    const QString path = QString::fromLocal8Bit(qgetenv(kSaleKillDb));
    if (path.isEmpty())
        GTEST_SKIP() << "started by the kill run only";
    velora::testing::ensureCoreApp();
    TestClock clock(sales_test::saleTime());
    const InventoryRepository inventory;
    auto pool = velora::testing::openPool(path);
    SalesRepository sales(pool, inventory, clock);
    const PostingContext ctx = sales_test::context();

    const QString replay = QString::fromLocal8Bit(qgetenv(kSaleKillReplay));
    if (!replay.isEmpty()) {
        auto task = sales.postSale(ctx, saleKillDraft(replay));
        const PostedSale again = await(std::move(task));
        saleKillSay(again.alreadyPosted ? QStringLiteral("replayed ") + again.docNo
                                        : QStringLiteral("posted twice ") + replay);
    }
    const QString life = QString::number(QCoreApplication::applicationPid());
    QElapsedTimer alive;
    alive.start();
    for (int i = 0; alive.elapsed() < 20000; ++i) {
        const QString id = life + QStringLiteral("-") + QString::number(i);
        auto task = sales.postSale(ctx, saleKillDraft(id));
        const PostedSale sale = await(std::move(task));
        saleKillSay(QStringLiteral("posted ") + sale.invoiceId);
        if (i == 0)
            saleKillSay(QStringLiteral("ready"));  // killed only once it is posting
    }
}

std::int64_t saleKillCount(db::Connection& c, const char* sql) {
    const auto v = c.queryValue(sql);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

TEST(SaleKillRun, EveryAcknowledgedSaleIsWholeAndNoneIsHalfWritten) {
    if (!qgetenv(kSaleKillDb).isEmpty())
        GTEST_SKIP();
    velora::testing::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kill.db"));
    ASSERT_TRUE(QFile::copy(velora::testing::migratedTemplate(), path));
    {
        auto pool = velora::testing::openPool(path);
        await(db::applyTransaction(*pool, [](db::Connection& c) {
            sales_test::seedTill(c);
            for (int n = 1; n <= kSaleKillLines; ++n) {
                const QString batch = QStringLiteral("b%1").arg(n);
                sales_test::batch(c, batch, saleKillProduct(n), "2030-12-31",
                                  "2026-01-01T08:00:00.000Z", 100 * n);
                sales_test::stock(c, batch, saleKillProduct(n), 10000000);
            }
        }));
        await(pool->close());
    }

    // Rows one sale leaves: the invoice, five items, five movements, one
    // tender and one drawer row.
    constexpr std::int64_t kRowsPerSale = 1 + 2 * kSaleKillLines + 1 + 1;
    // Each life costs the start of this sanitizer-built program (about a
    // second on a busy machine) before its first sale: 200 lives keep the
    // run to a few minutes there.
    constexpr int kKills = 200;
    std::mt19937 random(20261216u);
    std::uniform_int_distribution<int> delayMs(0, 30);
    QSet<QString> acknowledged;
    QString lastAcknowledged;
    int replays = 0;
    QElapsedTimer took;
    took.start();
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSaleKillDb, path);
        env.insert(kSaleKillReplay, lastAcknowledged);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SaleKillChild.PostsUntilKilled"),
                     QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("ready\n")) {
            ASSERT_TRUE(child.waitForReadyRead(30000))
                << "the driver never got ready: " << child.readAllStandardError().toStdString();
            out += child.readAllStandardOutput();
        }
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended before it was killed";
        out += child.readAllStandardOutput();
        // Only whole lines count: a kill may cut the last one short.
        QList<QByteArray> lines = out.split('\n');
        lines.removeLast();
        for (const QByteArray& raw : lines) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QStringLiteral("posted twice")))
                ADD_FAILURE() << line.toStdString();
            else if (line.startsWith(QStringLiteral("replayed ")))
                ++replays;
            else if (line.startsWith(QStringLiteral("posted "))) {
                lastAcknowledged = line.mid(7);
                acknowledged.insert(lastAcknowledged);
            }
        }

        db::Connection c = db::Connection::open(db::OpenOptions{path, std::nullopt, true, false});
        EXPECT_EQ(std::get<QString>(c.queryValue("PRAGMA integrity_check").value()), "ok");
        std::int64_t missing = 0;
        for (const QString& id : acknowledged)
            missing += c.queryOne<bool>("SELECT 1 FROM invoices WHERE id = ?", {id}) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "acknowledged sales lost";
        const std::int64_t sales = saleKillCount(c, "SELECT count(*) FROM invoices");
        // At most one sale of each life can have committed unheard.
        EXPECT_LE(sales - static_cast<std::int64_t>(acknowledged.size()), kill + 1);
        // Every sale whole.
        EXPECT_EQ(
            saleKillCount(c,
                          "SELECT count(*) FROM invoices i WHERE "
                          "(SELECT count(*) FROM invoice_items WHERE invoice_id = i.id) <> 5 "
                          "OR (SELECT count(*) FROM stock_movements WHERE doc_id = i.id) <> 5 "
                          "OR (SELECT count(*) FROM invoice_tenders WHERE invoice_id = i.id) "
                          "<> 1 OR (SELECT count(*) FROM cash_ledger WHERE doc_id = i.id) <> 1 "
                          "OR i.total_iqd <> 15000"),
            0);
        // Nothing of a sale that is not there.
        EXPECT_EQ(
            saleKillCount(c,
                          "SELECT (SELECT count(*) FROM invoice_items WHERE invoice_id NOT IN "
                          "(SELECT id FROM invoices)) + (SELECT count(*) FROM stock_movements "
                          "WHERE movement_type = 'sale_out' AND doc_id NOT IN (SELECT id FROM "
                          "invoices)) + (SELECT count(*) FROM invoice_tenders WHERE invoice_id "
                          "NOT IN (SELECT id FROM invoices)) + (SELECT count(*) FROM "
                          "cash_ledger WHERE doc_id NOT IN (SELECT id FROM invoices))"),
            0);
        // The outbox: one transaction per sale, each row once.
        EXPECT_EQ(saleKillCount(c, "SELECT count(DISTINCT txn_id) FROM outbox"), sales);
        EXPECT_EQ(saleKillCount(c, "SELECT count(*) FROM outbox"), kRowsPerSale * sales);
        EXPECT_EQ(saleKillCount(c,
                                "SELECT count(*) FROM (SELECT txn_id FROM outbox GROUP BY txn_id "
                                "HAVING count(*) <> 13 OR sum(table_name = 'invoices') <> 1 OR "
                                "count(DISTINCT table_name || pk) <> 13)"),
                  0);
        EXPECT_EQ(
            saleKillCount(c,
                          "SELECT count(*) FROM invoices i WHERE (SELECT count(*) FROM outbox "
                          "o WHERE o.table_name = 'invoices' AND o.pk = i.id) <> 1"),
            0);
        // Numbers without a gap: a sale killed before its commit gave its number back.
        EXPECT_EQ(saleKillCount(c,
                                "SELECT count(DISTINCT doc_no) = count(*) AND "
                                "MAX(CAST(substr(doc_no, 8) AS INTEGER)) = count(*) FROM invoices"),
                  1);
        EXPECT_EQ(saleKillCount(c,
                                "SELECT count(*) FROM sync_context WHERE txn_id IS NULL AND "
                                "mode = 'local'"),
                  1);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GE(replays, kKills - 1);
    std::printf("%d kills, %lld sales acknowledged, %.1f s\n", kKills,
                static_cast<long long>(acknowledged.size()), took.elapsed() / 1000.0);
}

}  // namespace
}  // namespace velora
