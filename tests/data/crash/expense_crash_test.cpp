// Kills a program recording drawer expenses and reversing every other one, a
// hundred times, and checks after each kill that the file is sound, that
// every recording and reversal the program was told had gone through is
// there, and that nothing is half written: each reversal names an expense
// that exists, has its opposite amount, and is the only one for it; every
// ledger row is one captured transaction of its own. The child is this test
// program itself, started with the child test selected; the file is unkeyed
// like the purchase crash suite beside it.

#include "core/database/connection.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/expenses/expense_repository.h"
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

const char* const kExpenseCrashVariable = "VELORA_EXPENSE_CRASH_DB";

PostingContext expenseCrashContext() {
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

// The child: records expenses (the memo is its own key) and reverses every
// second one, telling each step that went through on its own line.
TEST(ExpenseCrashChild, Run) {
    const QByteArray path = qgetenv(kExpenseCrashVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the expense crash test";
    velora::testing::ensureCoreApp();
    auto pool = velora::testing::openPool(QString::fromUtf8(path));
    const ExpenseRepository expenses(pool, Clock::system());
    const QString run = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < 100000; ++i) {
        const QString memo = run + "-" + QString::number(i);
        auto record = expenses.record(1000 + i, QStringLiteral("c1"), expenseCrashContext(), memo);
        await(std::move(record));
        std::printf("recorded %s\n", memo.toUtf8().constData());
        std::fflush(stdout);
        if (i % 2 == 1) {
            auto find = pool->read([memo](db::Connection& c) {
                return c.queryOne<QString>("SELECT id FROM cash_ledger WHERE memo = ?", {memo})
                    .value_or(QString());
            });
            const QString id = await(std::move(find));
            auto reverse = expenses.reverse(expenseCrashContext(), id, QString());
            await(std::move(reverse));
            std::printf("reversed %s\n", memo.toUtf8().constData());
            std::fflush(stdout);
        }
    }
}

std::int64_t expenseCrashScalar(db::Connection& c, const char* sql, const db::SqlArgs& args = {}) {
    const auto v = c.queryValue(sql, args);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

void expenseCrashSeed(const QString& path) {
    auto pool = velora::testing::openPool(path);
    velora::testing::migrate(*pool);
    await(db::applyTransaction(*pool, [](db::Connection& c) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('owner', 'ph', 'Owner', 'owner', 'x', 'x')");
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'owner', 'move_cash', 1, 'x')");
        c.exec(
            "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, opening_float_iqd, business_date, created_at, updated_at) VALUES "
            "('sh1', 'ph', 't1', 'SH-T1-000001', 'open', 'owner', 'x', 0, '2026-05-04', 'x', "
            "'x')");
        c.exec(
            "INSERT INTO expense_categories (id, pharmacy_id, name, created_at) VALUES "
            "('c1', 'ph', 'Delivery', 'x')");
    }));
    await(pool->close());
}

TEST(ExpenseCrashTest, KilledWritesLeaveOnlyWholeExpensesAndReversals) {
    if (!qgetenv(kExpenseCrashVariable).isEmpty())
        GTEST_SKIP();
    velora::testing::ensureCoreApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("expenses.db");
    expenseCrashSeed(path);

    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMs(0, 30);
    constexpr int kKills = 100;
    std::int64_t lastRows = 0;
    QStringList recorded;
    QStringList reversed;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kExpenseCrashVariable, path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ExpenseCrashChild.Run", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Kill only once it is writing: the first expense has committed.
        QByteArray out;
        while (!out.contains("recorded ") && child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("recorded ")) << child.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        out += child.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("recorded "))
                recorded.push_back(QString::fromUtf8(line.mid(9)));
            else if (line.startsWith("reversed "))
                reversed.push_back(QString::fromUtf8(line.mid(9)));
        }

        db::Connection c = db::Connection::open(db::OpenOptions{path, std::nullopt, true, false});
        EXPECT_EQ(std::get<QString>(c.queryValue("PRAGMA integrity_check").value()), "ok");
        const std::int64_t rows = expenseCrashScalar(c, "SELECT count(*) FROM cash_ledger");
        EXPECT_GT(rows, lastRows);
        lastRows = rows;
        // Everything the program heard back about is there, once.
        for (const QString& memo : recorded)
            ASSERT_EQ(expenseCrashScalar(c,
                                         "SELECT count(*) FROM cash_ledger WHERE memo = ? AND "
                                         "amount_iqd < 0 AND reverses_doc_id IS NULL",
                                         {memo}),
                      1)
                << memo.toStdString();
        for (const QString& memo : reversed)
            ASSERT_EQ(expenseCrashScalar(c,
                                         "SELECT count(*) FROM cash_ledger r JOIN cash_ledger e "
                                         "ON e.id = r.reverses_doc_id WHERE e.memo = ?",
                                         {memo}),
                      1)
                << memo.toStdString();
        // Each reversal names an expense, takes back its whole amount and
        // is the only one for it (one pass each).
        EXPECT_EQ(expenseCrashScalar(c,
                                     "SELECT count(*) FROM cash_ledger r LEFT JOIN cash_ledger e "
                                     "ON e.id = r.reverses_doc_id WHERE r.reverses_doc_id IS NOT "
                                     "NULL AND (e.id IS NULL OR r.amount_iqd <> -e.amount_iqd OR "
                                     "r.expense_category_id IS NOT e.expense_category_id)"),
                  0);
        EXPECT_EQ(expenseCrashScalar(c,
                                     "SELECT count(*) FROM (SELECT reverses_doc_id FROM "
                                     "cash_ledger WHERE reverses_doc_id IS NOT NULL GROUP BY "
                                     "reverses_doc_id HAVING count(*) > 1)"),
                  0);
        // One captured transaction per row, each whole.
        EXPECT_EQ(expenseCrashScalar(c, "SELECT count(DISTINCT txn_id) FROM outbox"), rows);
        EXPECT_EQ(expenseCrashScalar(c,
                                     "SELECT count(*) FROM (SELECT txn_id FROM outbox GROUP BY "
                                     "txn_id HAVING count(*) <> 1 OR "
                                     "sum(table_name = 'cash_ledger') <> 1)"),
                  0);
        EXPECT_EQ(expenseCrashScalar(c,
                                     "SELECT count(*) FROM sync_context WHERE txn_id IS NULL AND "
                                     "mode = 'local'"),
                  1);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GE(recorded.size(), kKills);
    RecordProperty("ledger_rows", static_cast<int>(lastRows));
}

}  // namespace
}  // namespace velora
