/*
 * Tests how document numbers such as INV-T1-000042 are drawn for a series and a terminal. A number
 * comes from a row in doc_counters, which is first raised to the highest matching number already
 * stored in the document tables. Drawing happens inside a synced transaction, so a rollback takes
 * the counter back with it. The later tests cover what is remembered between calls: it must not
 * leak into another database, and a taken-over terminal stays blocked until a newer download has
 * finished.
 */
#include "core/database/doc_numbering.h"
#include "core/database/seeder.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

namespace velora::db {
namespace {

using velora::testing::await;

class DocNumberingTest : public velora::testing::MigratedDbTest {
protected:
    // Stores a document number where its series keeps it (history).
    static void store(ConnectionPool& pool, DocSeries series, const QString& number) {
        // Apply mode stores the row the way downloaded history arrives, without an outbox entry.
        await(applyTransaction(pool, [series, number](Connection& c) {
            // The static counter keeps ids distinct over repeated calls, also when a test fills
            // two databases.
            static int n = 0;
            const QString id = QStringLiteral("row%1").arg(++n);
            switch (series) {
                case DocSeries::receiptVoucher:
                case DocSeries::paymentVoucher:
                    // Both kinds of voucher share this table, and the document number sits in
                    // memo, a column that can also hold free text.
                    c.exec(
                        "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, "
                        "entry_type, amount_iqd, "
                        "occurred_at, business_date, created_at, created_by, memo) VALUES (?, "
                        "'ph', 's', 't', "
                        "'customer_payment_in', 1, 't', 'd', 't', 'p', ?)",
                        {id, number});
                    break;
                case DocSeries::shift:
                    c.exec(
                        "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, opened_by, "
                        "opened_at, "
                        "business_date, created_at, updated_at) VALUES (?, 'ph', 't', ?, 'p', 't', "
                        "'d', 't', 't')",
                        {id, number});
                    break;
                default:
                    // The doc_type is 'sale' for whatever series lands here, so a stored return
                    // such as RET-T1-000300 is told apart by its prefix.
                    c.exec(
                        "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, warehouse_id, "
                        "shift_id, "
                        "terminal_id, occurred_at, business_date, created_at, created_by, "
                        "updated_at, "
                        "device_created_at) VALUES (?, 'ph', 'sale', ?, 'w', 's', 't', 't', 'd', "
                        "'t', 'p', 't', 't')",
                        {id, number});
            }
        }));
    }
    static QString next(ConnectionPool& pool, const QString& terminal, DocSeries series) {
        return await(syncedTransaction(pool, [terminal, series](Connection& c) {
            // Each call builds a new DocNumbering, so anything that carries over between calls
            // lives in the database or the process, not in this object.
            return DocNumbering(terminal).next(c, series);
        }));
    }
    QString next(DocSeries series = DocSeries::sale) { return next(pool(), "T1", series); }
    // Counter ids join series and terminal, as in sale:T1.
    std::int64_t counter(const char* id) {
        return count("SELECT last_value FROM doc_counters WHERE id = ?", {QString::fromLatin1(id)});
    }
};

TEST_F(DocNumberingTest, FirstNumbersOfAnEmptyDatabase) {
    EXPECT_EQ(next(), "INV-T1-000001");
    // The counter holds the number last given out, not the next one.
    EXPECT_EQ(counter("sale:T1"), 1);
    EXPECT_EQ(next(), "INV-T1-000002");
    EXPECT_EQ(next(DocSeries::shift), "SHF-T1-000001");
    EXPECT_EQ(next(DocSeries::paymentVoucher), "PAY-T1-000001");
    // One row per series used so far: sale, shift and payment voucher.
    EXPECT_EQ(count("SELECT count(*) FROM doc_counters WHERE terminal_code = 'T1'"), 3);
}

TEST_F(DocNumberingTest, HistoryRaisesAnEmptyCounterPerPrefixAndTerminal) {
    store(pool(), DocSeries::sale, "INV-T1-000041");
    store(pool(), DocSeries::sale, "INV-T2-000099");  // another terminal
    store(pool(), DocSeries::saleReturn, "RET-T1-000300");
    store(pool(), DocSeries::receiptVoucher, "RCV-T1-000007");
    store(pool(), DocSeries::receiptVoucher, "RCV-T1-free text");  // not a number: ignored
    store(pool(), DocSeries::shift, "SHF-T1-000012");
    // The highest sale of T1 is 41, so 42 follows. The 99 belongs to T2 and must not count.
    EXPECT_EQ(next(DocSeries::sale), "INV-T1-000042");
    EXPECT_EQ(next(DocSeries::saleReturn), "RET-T1-000301");
    // A series without history starts at 1, whatever the other series have reached.
    EXPECT_EQ(next(DocSeries::purchase), "PO-T1-000001");
    // The free text row shares the RCV-T1- beginning but yields no sequence, so 7 stays the
    // highest.
    EXPECT_EQ(next(DocSeries::receiptVoucher), "RCV-T1-000008");
    EXPECT_EQ(next(DocSeries::shift), "SHF-T1-000013");
}

TEST_F(DocNumberingTest, ReconciliationNeverLowersACounter) {
    store(pool(), DocSeries::sale, "INV-T1-000041");
    await(applyTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO doc_counters (id, terminal_code, last_value, updated_at) VALUES "
            "('sale:T1', 'T1', 50, 't')");
    }));
    // The counter stands at 50 and history at 41. The larger one wins and gives 51; taking history
    // alone would fall back to 42.
    EXPECT_EQ(next(), "INV-T1-000051");
}

TEST_F(DocNumberingTest, NumbersPastSixDigitsKeepGrowing) {
    const DocNumbering numbering("T1");
    // Six digits are a minimum width filled with zeros, not a limit.
    EXPECT_EQ(numbering.format(DocSeries::sale, 1234567), "INV-T1-1234567");
    store(pool(), DocSeries::sale, "INV-T1-999999");
    store(pool(), DocSeries::sale, "INV-T1-1000000");  // text order puts it below 999999
    // Comparing as text would pick 999999 as the highest and hand out 1000000 a second time.
    // Comparing as numbers gives 1000001.
    EXPECT_EQ(next(), "INV-T1-1000001");
}

TEST_F(DocNumberingTest, AFailedPostingGivesItsNumberToTheNext) {
    store(pool(), DocSeries::sale, "INV-T1-000041");
    EXPECT_THROW(await(syncedTransaction(pool(),
                                         [](Connection& c) {
                                             // This draws 42, and the throw then rolls back the
                                             // counter row together with the rest.
                                             DocNumbering("T1").next(c, DocSeries::sale);
                                             throw std::runtime_error("printer jammed");
                                         })),
                 std::runtime_error);
    EXPECT_EQ(count("SELECT count(*) FROM doc_counters"), 0);
    // Reconciled already in this process, yet the rolled-back counter does not
    // send the series back to 000001.
    EXPECT_EQ(next(), "INV-T1-000042");
    // The reused 42 was committed this time, so the series moves on.
    EXPECT_EQ(next(), "INV-T1-000043");
}

TEST_F(DocNumberingTest, AnotherPharmacysFileIsReconciledAfresh) {
    store(pool(), DocSeries::sale, "INV-T1-000010");
    EXPECT_EQ(next(), "INV-T1-000011");

    // The same terminal code in another pharmacy's database, opened in the same
    // process after a switch.
    auto other = velora::testing::openPool(path("dispentra.other.db"));
    // The second file needs its tables before history can be stored in it.
    velora::testing::migrate(*other);
    store(*other, DocSeries::sale, "INV-T1-000500");
    // T1 sales were already reconciled for the first database. Remembering that by terminal and
    // series alone would give 000001 here instead of 501.
    EXPECT_EQ(next(*other, "T1", DocSeries::sale), "INV-T1-000501");
    await(other->close());

    // Back in the first database the series follows its own 11, untouched by the other file's 500.
    EXPECT_EQ(next(), "INV-T1-000012");
}

TEST(DocNumberingSequenceTest, SequenceOfReadsOnlyThisTerminalsNumbers) {
    const DocNumbering numbering("T1");
    // Other prefixes are accepted as long as the terminal matches, so the PAY number parses. A
    // foreign terminal, letters, an extra part, a missing part and empty text give no value.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"INV-T1-000041", 41},        {"PAY-T1-1234567", 1234567},  {"INV-T2-000041", std::nullopt},
        {"INV-T1-abc", std::nullopt}, {"INV-T1-1-2", std::nullopt}, {"INV-T1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(numbering.sequenceOf(QString::fromLatin1(text)), expected) << text;
    }
    EXPECT_EQ(docSeriesPrefix(DocSeries::bonusReceipt), "BON");
    EXPECT_EQ(docSeriesName(DocSeries::stockCount), "stockCount");
}

// A device that took a registered terminal over (the same device after a
// reinstall) numbers nothing until a download has completed after the
// take-over; then every series starts above what that download brought, also
// one this process had numbered before.
TEST_F(DocNumberingTest, ATakenOverTerminalWaitsForADownloadThenStartsAboveItsHistory) {
    // Moves the recorded time of the last completed download, which the hold is measured against.
    const auto pulledAt = [this](const QString& at) {
        await(applyTransaction(pool(), [at](Connection& c) {
            c.exec("UPDATE sync_cursor SET pulled_at = ? WHERE id = 1", {at});
        }));
    };
    await(applyTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('ph', 'P', 't', "
            "'t')");
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('owner', 'ph', 'O', 'owner', 't', 't')");
        // The code R1 is already registered, so provisioning with it takes over this row and
        // returns t-old.
        c.exec(
            "INSERT INTO terminals (id, pharmacy_id, code, name, is_active, created_at, "
            "updated_at) VALUES ('t-old', 'ph', 'R1', 'Old', 1, 't', 't')");
    }));
    // This download lies a day before the take-over at 10:30 on 2 April, so it cannot lift the
    // hold.
    pulledAt(QStringLiteral("2026-04-01T08:00:00.000Z"));
    // Numbered once in this process, before the take-over: its floor is kept.
    EXPECT_EQ(next(pool(), "R1", DocSeries::shift), "SHF-R1-000001");

    TestClock clock{QDateTime(QDate(2026, 4, 2), QTime(10, 30), Qt::UTC)};
    Seeder seeder(m_pool, clock);
    ASSERT_EQ(await(seeder.provision("ph", "owner", "R1", "Counter")), "t-old");
    EXPECT_THROW(next(pool(), "R1", DocSeries::sale), NumberingHeldError);
    // Having numbered shifts earlier in this process does not exempt the series.
    EXPECT_THROW(next(pool(), "R1", DocSeries::shift), NumberingHeldError);
    EXPECT_EQ(count("SELECT count(*) FROM doc_counters WHERE id = 'sale:R1'"), 0)
        << "nothing was numbered";

    // The download brings what the old device synced; until it completes,
    // still nothing.
    store(pool(), DocSeries::sale, "INV-R1-000041");
    store(pool(), DocSeries::shift, "SHF-R1-000007");
    // The rows have arrived but pulled_at has not moved. History being present is not enough,
    // since more of it may still be on the way.
    EXPECT_THROW(next(pool(), "R1", DocSeries::sale), NumberingHeldError);
    // One minute after the take-over, so this download counts and numbering opens again.
    pulledAt(QStringLiteral("2026-04-02T10:31:00.000Z"));
    EXPECT_EQ(next(pool(), "R1", DocSeries::sale), "INV-R1-000042");
    // The process had given out 1 for this series before. Continuing from that would produce 2, a
    // number below the stored 7, so history must be read again.
    EXPECT_EQ(next(pool(), "R1", DocSeries::shift), "SHF-R1-000008");
    // The marker for the hold is removed once numbering has resumed.
    EXPECT_EQ(count("SELECT count(*) FROM device_state WHERE id = ?",
                    {QString::fromLatin1(kNumberingAfterPullKey)}),
              0);
    EXPECT_FALSE(NumberingHeldError::userMessage().isEmpty());
}

}  // namespace
}  // namespace velora::db
