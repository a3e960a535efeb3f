/*
 * Runs the local schema migrations on real database files and checks the result through
 * sqlite_master, row counts, query plans and log lines. The upgrade tests follow one pattern:
 * migrate to version N-1, undo by hand what a new file already has in its final form, migrate on
 * to version N, then check that the change was made and no rows were lost. That undoing is needed
 * because version 1 creates tables and indexes as the latest version wants them. Writes go through
 * writeRaw for schema surgery, applyTransaction for rows that must not be captured, and
 * syncedTransaction for rows that must reach the outbox.
 */
#include "core/database/schema/migrations.h"
#include "core/database/schema/capture_triggers.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/synced_transaction.h"
#include "core/database/transaction.h"
#include "core/utils/logger.h"
#include "support/migrated_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <mutex>

namespace velora::db {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using velora::testing::await;
using velora::testing::migrate;
using velora::testing::migrationsUpTo;

// Collects the "Local schema" lines of logger "db".
class LogCapture {
public:
    // Must be created after any migration whose lines are not wanted, since it records from this
    // moment on.
    LogCapture() {
        logging::setListener([this](const LogRecord& r) {
            // Other messages of the same logger are left out, so that tests can compare the whole
            // list with the schema lines they expect.
            if (r.logger != QLatin1String("db") || !r.message.startsWith("Local schema"))
                return;
            // The lock lets records arrive on another thread than the one that reads the lines.
            std::lock_guard lock(m_mutex);
            m_lines << r.message;
        });
    }
    ~LogCapture() { logging::setListener({}); }
    // Returns a copy made under the lock, so the caller can go through it while more records come
    // in.
    QStringList lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

// Shared by the new-file test and the version 41 test, which must see the same text whether or not
// there was work to do.
const QString kVersion41Line = QStringLiteral(
    "Local schema v41: the party ledger indexed in ledger order with its amounts, invoices by "
    "customer and by business date with their totals, cash entries by business date and by the "
    "entry they reverse, stock movements by business date");

class MigrationsTest : public velora::testing::MigratedDbTest {
protected:
    // Replaces the base class's set-up instead of calling it, because this pool is opened with a
    // key.
    void SetUp() override {
        velora::testing::ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
        // Keyed, as the program opens its files: one of these tests looks at
        // the bytes on disk.
        m_pool = velora::testing::openPool(path(), kKey);
    }
    static inline const QString kKey = QStringLiteral("test-key");
    // Goes by the file's real columns, not by the catalog's list. The name is captured by value,
    // so the task has its own copy.
    QStringList columns(const std::string& table) {
        return await(pool().read([table](Connection& c) {
            const auto set = columnsOf(c, table);
            return QStringList(set.begin(), set.end());
        }));
    }
    int schemaVersion() {
        // The qualifier is needed: inside this class the bare name would find the member function,
        // which takes no connection.
        return await(pool().read([](Connection& c) { return db::schemaVersion(c); }));
    }
};

TEST_F(MigrationsTest, NewEncryptedFileEndsAtTheLatestVersionInFinalForm) {
    LogCapture log;
    migrate(pool());

    EXPECT_EQ(schemaVersion(), 41);
    // Each version leaves one row in _migrations, so the count and the highest version agree on a
    // complete run.
    EXPECT_EQ(count("SELECT count(*) FROM _migrations"), 41);
    EXPECT_EQ(count("SELECT count(*) FROM _migrations WHERE down_migrations IS NOT NULL"), 0);
    // The counts fit together: 102 capture triggers and 15 read-only ones make 117, the number of
    // names the catalog test finds in the capture statements. The total of 123 below leaves six
    // more, among them the three that keep stock_totals. GLOB is used because in LIKE the
    // underscore would match any character.
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name GLOB 'outbox_*'"),
        102);
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name GLOB 'readonly_*'"),
        15);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 123);
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name GLOB 'lidx_*'"),
        27);
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'outbox_txn_idx'"),
        1);
    // Table rebuilds must not leave a renamed old table behind.
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name GLOB '*_old'"), 0);
    // Compares the catalog's column list with the table that was really created; a column added to
    // just one of them fails here with the table's name.
    for (const auto& t : syncedTables()) {
        EXPECT_EQ(
            count("SELECT count(*) FROM pragma_table_info(?)", {QString::fromStdString(t.name)}),
            static_cast<std::int64_t>(t.columns.size()))
            << t.name;
    }
    for (const char* local :
         {"outbox", "sync_context", "sync_cursor", "sync_failures", "device_state", "doc_counters",
          "parked_bills", "stock_totals", "stock_newest_snapshots"}) {
        EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                        {QString::fromLatin1(local)}),
                  1)
            << local;
    }
    EXPECT_TRUE(columns("sync_cursor").contains("pushed_at"));
    EXPECT_TRUE(columns("sync_failures").contains("resolved_at"));
    EXPECT_TRUE(columns("sync_failures").contains("resolution"));
    // The context starts with no transaction open and in local mode, the state that every later
    // write expects to find.
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM sync_context WHERE id = 1 AND txn_id IS NULL AND mode = 'local'"),
        1);
    // One row must exist from the start, with nothing pulled or pushed yet, so that later code can
    // update it instead of having to insert it.
    EXPECT_EQ(count("SELECT count(*) FROM sync_cursor WHERE id = 1 AND cursor_xid IS NULL AND "
                    "cursor_seq IS NULL "
                    "AND watermark IS NULL AND pulled_at IS NULL AND pushed_at IS NULL"),
              1);

    // Every later version finds its work done on a new file.
    const QStringList lines = log.lines();
    // The first version reports all 27 indexes, which is why the lines that follow have nothing
    // left to add.
    EXPECT_TRUE(lines.contains("Local schema v1: 39 synced tables, 5 local-only, 27 indexes"));
    EXPECT_TRUE(lines.contains(
        "Local schema v5: 0 column(s) added for migration 0029, 239 capture statements replayed"));
    EXPECT_TRUE(lines.contains("Local schema v21: 0 column(s) added for migration 0063"));
    // There is no pharmacy row in a new file, so version 16 cannot tell whose it is.
    EXPECT_TRUE(lines.contains("Local schema v16: no single pharmacy row, left unstamped"));
    EXPECT_TRUE(lines.contains(
        "Local schema v27: 0 table(s) rebuilt for the lotion and lozenge dosage forms of 0075"));
    EXPECT_TRUE(
        lines.contains("Local schema v32: 0 table(s) rebuilt for the void permissions; "
                       "return_reason present, reverses_entry_id present"));
    EXPECT_TRUE(lines.contains(
        "Local schema v33: stock movements indexed by warehouse and batch with their quantities"));
    EXPECT_TRUE(lines.contains("Local schema v34: outbox indexed by row key"));
    EXPECT_TRUE(
        lines.contains("Local schema v37: stock kept per warehouse and batch, 0 pair(s) summed"));
    EXPECT_TRUE(
        lines.contains("Local schema v38: cash entries indexed by type and business date, "
                       "and by the expense they reverse"));
    EXPECT_TRUE(lines.contains(
        "Local schema v39: the newest snapshot kept per warehouse and batch, 0 pair(s) found"));
    EXPECT_TRUE(
        lines.contains("Local schema v40: document edits indexed by document, field and time, "
                       "invoice items by invoice with their quantities"));
    EXPECT_TRUE(lines.contains(kVersion41Line));
    // 41 versions less the silent one. The exact count also catches a version that logs twice.
    EXPECT_EQ(lines.size(), 40);  // every version but 22 logs once

    // The file is encrypted: no plain SQLite header.
    await(pool().close());
    // Read past SQLite, straight from disk, after the pool was closed. An unencrypted database
    // would start with the readable text looked for below.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    // Gives the fixture an open pool again for whatever follows the test body.
    m_pool = velora::testing::openPool(path(), kKey);
}

TEST_F(MigrationsTest, ReopeningAtTheLatestVersionRunsNothing) {
    migrate(pool());
    // Created between the two runs, so it holds only what the second one says.
    LogCapture log;
    migrate(pool());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM _migrations"), 41);
}

// A file without the table and one with an empty table must both count as new, or the first run
// would fail on one of them.
TEST_F(MigrationsTest, MissingOrEmptyMigrationsTableReadsAsVersionZero) {
    EXPECT_EQ(schemaVersion(), 0);
    await(pool().writeRaw([](Connection& c) {
        c.exec("CREATE TABLE _migrations (id INTEGER PRIMARY KEY, down_migrations TEXT)");
    }));
    EXPECT_EQ(schemaVersion(), 0);
}

// A file written by a later program must not be touched: going on could damage tables this version
// does not know.
TEST_F(MigrationsTest, NewerFileIsRefusedUnchanged) {
    migrate(pool());
    // Stands for a file from a later program: one row above the latest known version, with no down
    // migration stored.
    await(
        pool().writeRaw([](Connection& c) { c.exec("INSERT INTO _migrations (id) VALUES (42)"); }));
    try {
        migrate(pool());
        FAIL() << "a newer file must be refused";
    } catch (const MigrationError& e) {
        EXPECT_STREQ(e.what(), "No down migration found from 42 to 41");
    }
    EXPECT_EQ(schemaVersion(), 42);
    // 41 real rows and the added one; the refused run neither removed nor added any.
    EXPECT_EQ(count("SELECT count(*) FROM _migrations"), 42);
}

TEST_F(MigrationsTest, FailingVersionLeavesTheFileAtItsOldVersion) {
    migrate(pool(), migrationsUpTo(15));
    // A file of that time had no kits yet.
    await(pool().writeRaw([](Connection& c) {
        // Switched back on right after the two drops, since the connection belongs to the pool and
        // later writes use it again.
        c.setDeletesRowByRow(false);  // or DROP TABLE is skipped
        c.exec("DROP TABLE kits");
        c.exec("DROP TABLE kit_items");
        c.setDeletesRowByRow(true);
    }));

    // Works on a separate list, so the broken step does not affect the later call that uses the
    // built-in one.
    auto list = migrations();
    auto original = list[19].step;
    // Versions start at 1 and positions at 0, so version 20 sits at 19. The check guards the test
    // against a reordered list.
    ASSERT_EQ(list[19].version, 20);
    // The real step runs first and the error comes after it, so there is finished work that has to
    // be rolled back.
    list[19].step = [original](Connection& c) {
        original(c);
        throw std::runtime_error("disk trouble");
    };
    // Versions 16 to 19 succeed before the error, yet the file is found at 15 afterwards: the run
    // is one unit, and a fault in any version undoes them all.
    EXPECT_THROW(migrate(pool(), list), std::runtime_error);

    EXPECT_EQ(schemaVersion(), 15);
    EXPECT_EQ(count("SELECT count(*) FROM _migrations"), 15);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'kits'"), 0);
    // The run may change the sync context while it works; after a failure it must be back in local
    // mode, or later writes would go uncaptured.
    EXPECT_EQ(count("SELECT count(*) FROM sync_context WHERE txn_id IS NULL AND mode = 'local'"),
              1);

    // The same file migrates once the fault is gone, and gets its kits.
    migrate(pool());
    // A failed run leaves nothing in the way of the next one, which starts again from 15.
    EXPECT_EQ(schemaVersion(), 41);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'kits'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 123);
}

// Builds an old table by hand, fills it, and checks that the rebuild keeps rows, indexes and
// triggers and widens the list of dosage forms.
TEST_F(MigrationsTest, Version27RebuildsANarrowProductsTableWithoutLosingRows) {
    migrate(pool(), migrationsUpTo(26));
    // Recreate products as a file of version 26 had it: no lotion, lozenge or
    // gummy in the dosage-form list, and (to see defaults fill a new column)
    // no expiry_alert_days.
    std::string narrow = definitionOf("products");
    for (const char* gone : {", 'lotion'", ", 'lozenge'", ", 'gummy'"}) {
        // If a text is not found, erase() gets npos and throws, so a reworded definition stops the
        // test here instead of leaving the table as wide as before.
        narrow.erase(narrow.find(gone), std::strlen(gone));
    }
    const std::string expiry = "  expiry_alert_days INTEGER NOT NULL DEFAULT 30,\n";
    narrow.erase(narrow.find(expiry), expiry.size());
    // Makes sure that no second mention of the form is left that would still allow it.
    ASSERT_EQ(narrow.find("'lotion'"), std::string::npos);
    // Dropping and refilling goes through applyTransaction, so these rows are treated as pulled
    // and leave the outbox empty for the last check.
    await(applyTransaction(pool(), [narrow](Connection& c) {
        c.setDeletesRowByRow(false);  // or DROP TABLE is skipped
        c.exec("DROP TABLE products");
        c.setDeletesRowByRow(true);
        c.exec(narrow);
        for (int i = 1; i <= 3; ++i) {
            // Rows 1 to 3 get prices of 1000, 2000 and 3000 and sync_seq 1, 2 and 3, so the sums
            // 6000 and 6 below show that the values were kept, not just the number of rows.
            c.exec(
                "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at, "
                "default_price_iqd, sync_seq) VALUES (?, 'ph', ?, 'tablet', 't', 't', ?, ?)",
                {QString("p%1").arg(i), QString("Product %1").arg(i), std::int64_t{1000 * i},
                 std::int64_t{i}});
        }
    }));
    // Proves that the narrow table really refuses the new form; without this the rebuild could do
    // nothing and the test would still pass.
    ASSERT_THROW(
        await(applyTransaction(
            pool(),
            [](Connection& c) {
                c.exec(
                    "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, "
                    "updated_at) VALUES ('x', 'ph', 'X', 'lotion', 't', 't')");
            })),
        DatabaseError);

    LogCapture log;
    migrate(pool());

    // The rebuild uses today's definition, which also includes gummy, so version 28 then finds
    // nothing to do and reports 0.
    EXPECT_TRUE(log.lines().contains(
        "Local schema v27: 1 table(s) rebuilt for the lotion and lozenge dosage forms of 0075"));
    EXPECT_TRUE(log.lines().contains(
        "Local schema v28: 0 table(s) rebuilt for the gummy dosage form of 0077"));
    EXPECT_EQ(count("SELECT count(*) FROM products"), 3);
    EXPECT_EQ(count("SELECT sum(default_price_iqd) FROM products"), 6000);
    EXPECT_EQ(count("SELECT sum(sync_seq) FROM products"), 6);
    // The copied rows had no such column, so the default of 30 must fill it.
    EXPECT_EQ(count("SELECT count(*) FROM products WHERE expiry_alert_days = 30"), 3);
    // Dropping a table takes its triggers and indexes with it; both counts must be back at the
    // level of a new file.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 123);
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name GLOB 'lidx_*'"),
        27);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name GLOB '*_old'"), 0);
    // The same form that was refused before the upgrade now passes.
    await(applyTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
            "VALUES ('l', 'ph', 'L', 'lotion', 't', 't')");
    }));
    // Capture is back on the rebuilt table.
    await(syncedTransaction(pool(), [](Connection& c) {
        c.exec("UPDATE products SET name = 'Renamed' WHERE id = 'p1'");
    }));
    // Exactly one: the rename was captured, while the inserts made through applyTransaction were
    // not.
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'products' AND pk = 'p1'"), 1);
}

TEST_F(MigrationsTest, Version33ReplacesTheMovementIndexWithItsCoveringForm) {
    // A file of version 32 had the three-column index and not the covering one.
    migrate(pool(), migrationsUpTo(32));
    await(pool().writeRaw([](Connection& c) {
        // A new file has the covering index from version 1 on, so it is removed here, and the old
        // index is put in its place.
        c.exec("DROP INDEX lidx_stock_movements_warehouse_id_batch_id_occurred_at_qty_delta");
        c.exec(
            "CREATE INDEX lidx_stock_movements_warehouse_id_batch_id_occurred_at ON "
            "stock_movements (warehouse_id, batch_id, occurred_at)");
    }));
    await(applyTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "('m1', 'ph', 'w1', 'b1', 'p1', 'purchase_in', 5, 't', 'd', 't')");
    }));

    LogCapture log;
    // Stops at 33, so the log holds this version's line alone and can be compared as a whole.
    migrate(pool(), migrationsUpTo(33));

    EXPECT_EQ(schemaVersion(), 33);
    EXPECT_EQ(log.lines(), QStringList{"Local schema v33: stock movements indexed by warehouse "
                                       "and batch with their quantities"});
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = "
                    "'lidx_stock_movements_warehouse_id_batch_id_occurred_at'"),
              0);
    // One index went and one came, so the total stays at 27.
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name GLOB 'lidx_*'"),
        27);
    EXPECT_EQ(count("SELECT sum(qty_delta) FROM stock_movements"), 5);
    // The per-batch sum of one warehouse is answered from the index alone.
    const QString plan = await(pool().read([](Connection& c) {
        // EXPLAIN QUERY PLAN describes how the statement would run without running it; the
        // "detail" column names the index chosen.
        Statement s = c.prepare(
            "EXPLAIN QUERY PLAN SELECT batch_id, sum(qty_delta) FROM stock_movements "
            "WHERE warehouse_id = ? GROUP BY batch_id");
        // Parameters are numbered from 1.
        s.bind(1, QStringLiteral("w1"));
        QStringList details;
        while (s.step())
            details << s.columnText("detail");
        return details.join(QLatin1Char('\n'));
    }));
    // COVERING means that the table itself is not read: the index holds the batch and the quantity
    // besides the warehouse.
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("USING COVERING INDEX "
                          "lidx_stock_movements_warehouse_id_batch_id_occurred_at_qty_delta"));
}

// A pulled page asks which of its rows have local changes waiting; with a
// long offline backlog that lookup must go by key, not through the outbox.
TEST_F(MigrationsTest, Version34IndexesTheOutboxByRowKey) {
    migrate(pool(), migrationsUpTo(33));
    // A file of version 33 had the outbox without the key index.
    await(pool().writeRaw([](Connection& c) {
        // Puts back the state of version 33; the waiting row shows that adding the index leaves
        // the backlog alone.
        c.exec("DROP INDEX outbox_pk_idx");
        c.exec(
            "INSERT INTO outbox (txn_id, table_name, op, pk, payload) VALUES ('t1', 'products', "
            "'update', 'p1', NULL)");
    }));

    LogCapture log;
    migrate(pool(), migrationsUpTo(34));

    EXPECT_EQ(schemaVersion(), 34);
    EXPECT_EQ(log.lines(), QStringList{"Local schema v34: outbox indexed by row key"});
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE pk = 'p1'"), 1);
    const QString plan = await(pool().read([](Connection& c) {
        // The keys come as one JSON array in a single parameter, so the statement text stays the
        // same however many rows a page has.
        Statement s = c.prepare(
            "EXPLAIN QUERY PLAN SELECT DISTINCT table_name, pk FROM outbox WHERE pk IN (SELECT "
            "value FROM json_each(?))");
        s.bind(1, "[\"p1\"]");
        QStringList details;
        while (s.step())
            details << s.columnText("detail");
        return details.join(QLatin1Char('\n'));
    }));
    // The part in brackets matters: it shows a search by key. A covering index can also be scanned
    // from end to end, and that would not pass.
    EXPECT_THAT(plan.toStdString(), HasSubstr("USING COVERING INDEX outbox_pk_idx (pk=?)"));
}

// The receipts ledger walks invoices by time and looks up returns by their
// parent and documents by number; returned pieces go by parent item.
TEST_F(MigrationsTest, Version35IndexesTheLedgersLookups) {
    // Nothing is dropped here, so version 35 finds its four indexes in place; the test covers its
    // line and the end state, not the building of missing indexes.
    migrate(pool(), migrationsUpTo(34));
    LogCapture log;
    migrate(pool(), migrationsUpTo(35));

    EXPECT_EQ(schemaVersion(), 35);
    EXPECT_EQ(log.lines(), QStringList{"Local schema v35: invoices indexed by time, parent and "
                                       "number, invoice items by parent item"});
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                    "('lidx_invoices_occurred_at', 'lidx_invoices_parent_invoice_id', "
                    "'lidx_invoices_doc_no', 'lidx_invoice_items_parent_item_id')"),
              4);
}

// The cash sessions sum every shift's entries by type and count its posted
// sales: both from covering indexes, the shift index they widen dropped.
TEST_F(MigrationsTest, Version36IndexesEachShiftsCashAndSales) {
    migrate(pool(), migrationsUpTo(35));
    await(pool().writeRaw([](Connection& c) {
        // Puts back the narrow index that version 36 has to remove. IF NOT EXISTS keeps this valid
        // should the file already have one.
        c.exec("CREATE INDEX IF NOT EXISTS lidx_cash_ledger_shift_id ON cash_ledger (shift_id)");
    }));
    LogCapture log;
    migrate(pool(), migrationsUpTo(36));

    EXPECT_EQ(schemaVersion(), 36);
    EXPECT_EQ(log.lines(),
              QStringList{"Local schema v36: cash entries indexed by shift with their types and "
                          "amounts, invoices by shift with their types and states"});
    // The wider index also starts with shift_id and serves the same lookups, so keeping both would
    // only slow down writes.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                    "'lidx_cash_ledger_shift_id'"),
              0);
    const QString plan = await(pool().read([](Connection& c) {
        QStringList details;
        // Both plans are joined into one text, so each check below looks through the two
        // statements together.
        for (const char* sql :
             {"EXPLAIN QUERY PLAN SELECT shift_id, SUM(CASE WHEN entry_type = 'over_short' THEN "
              "amount_iqd ELSE 0 END) FROM cash_ledger GROUP BY shift_id",
              "EXPLAIN QUERY PLAN SELECT shift_id, COUNT(*) FROM invoices WHERE status = 'posted' "
              "AND doc_type = 'sale' GROUP BY shift_id"}) {
            Statement s = c.prepare(sql);
            while (s.step())
                details << s.columnText("detail");
        }
        return details.join(QLatin1Char('\n'));
    }));
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("USING COVERING INDEX lidx_cash_ledger_shift_id_entry_type_amount_iqd"));
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("USING COVERING INDEX lidx_invoices_shift_id_doc_type_status"));
    // The indexes start with shift_id, so the rows arrive already grouped; a temporary tree would
    // mean an extra sort.
    EXPECT_THAT(plan.toStdString(), Not(HasSubstr("TEMP B-TREE")));
}

// The expenses page reads one entry type over a window of dates and asks of
// each listed row whether it was reversed: both from an index, not a scan of
// every drawer entry.
TEST_F(MigrationsTest, Version38IndexesCashEntriesForTheExpenses) {
    migrate(pool(), migrationsUpTo(37));
    LogCapture log;
    migrate(pool(), migrationsUpTo(38));
    EXPECT_EQ(schemaVersion(), 38);
    EXPECT_EQ(log.lines(),
              QStringList{"Local schema v38: cash entries indexed by type and business date, and "
                          "by the expense they reverse"});
    const QString plan = await(pool().read([](Connection& c) {
        QStringList details;
        // The second statement asks for a single reversed entry, the question that is put for each
        // listed row.
        for (const char* sql :
             {"EXPLAIN QUERY PLAN SELECT id FROM cash_ledger WHERE entry_type = 'expense_out' "
              "AND business_date >= '2026-01-01'",
              "EXPLAIN QUERY PLAN SELECT COUNT(*) FROM cash_ledger WHERE entry_type = "
              "'expense_out' AND reverses_doc_id = 'e1'"}) {
            Statement s = c.prepare(sql);
            while (s.step())
                details << s.columnText("detail");
        }
        return details.join(QLatin1Char('\n'));
    }));
    // Not required to be covering, unlike the next one: what matters here is that the type and the
    // date range are found through the index.
    EXPECT_THAT(plan.toStdString(), HasSubstr("lidx_cash_ledger_entry_type_business_date"));
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("COVERING INDEX lidx_cash_ledger_reverses_doc_id_entry_type"));
    // Rules out a full pass over the table for either statement.
    EXPECT_THAT(plan.toStdString(), Not(HasSubstr("SCAN cash_ledger")));
}

// A warehouse's stock reads its batches' totals instead of summing their whole
// history: version 37 sums the movements a file holds, and the triggers keep
// the totals equal to those sums through every later write, pulled or local,
// and through a replay that drops every trigger first.
TEST_F(MigrationsTest, Version37KeepsEachBatchsStockTotal) {
    migrate(pool(), migrationsUpTo(36));
    await(applyTransaction(pool(), [](Connection& c) {
        // Gives three pairs: (w1, b1) with 50 - 7 = 43, (w2, b1) with 4 and (w1, b2) with 9. That
        // is the "3 pair(s)" in the log line below.
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "('m1', 'ph', 'w1', 'b1', 'p1', 'purchase_in', 50, 't', 'd', 't'),"
            "('m2', 'ph', 'w1', 'b1', 'p1', 'sale_out', -7, 't', 'd', 't'),"
            "('m3', 'ph', 'w2', 'b1', 'p1', 'purchase_in', 4, 't', 'd', 't'),"
            "('m4', 'ph', 'w1', 'b2', 'p1', 'purchase_in', 9, 't', 'd', 't')");
    }));
    LogCapture log;
    migrate(pool(), migrationsUpTo(37));
    EXPECT_EQ(schemaVersion(), 37);
    EXPECT_EQ(
        log.lines(),
        QStringList{"Local schema v37: stock kept per warehouse and batch, 3 pair(s) summed"});

    // Compares the kept totals with sums worked out afresh from the movements. The FULL JOIN also
    // finds pairs that exist on one side only, and COALESCE treats a missing row as 0, so a pair
    // that has come down to nothing may keep its row or lose it.
    const auto totalsMatchTheMovements = [this] {
        return count(
                   "SELECT count(*) FROM (SELECT warehouse_id, batch_id, SUM(qty_delta) AS qty "
                   "FROM stock_movements GROUP BY warehouse_id, batch_id) m "
                   "FULL JOIN stock_totals t USING (warehouse_id, batch_id) "
                   "WHERE COALESCE(m.qty, 0) <> COALESCE(t.qty, 0)") == 0;
    };
    EXPECT_TRUE(totalsMatchTheMovements());
    EXPECT_EQ(count("SELECT qty FROM stock_totals WHERE warehouse_id = 'w1' AND batch_id = 'b1'"),
              43);

    // A sale at this till (captured), a pulled delivery (apply mode), a
    // corrected quantity, a movement booked to another batch and a deleted row.
    await(syncedTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "('m5', 'ph', 'w1', 'b1', 'p1', 'sale_out', -3, 't', 'd', 't')");
    }));
    await(applyTransaction(pool(), [](Connection& c) {
        c.exec(
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES "
            "('m6', 'ph', 'w2', 'b3', 'p1', 'purchase_in', 12, 't', 'd', 't')");
        // From -7 to -8, so the pair (w1, b1) falls by one more, to 39.
        c.exec("UPDATE stock_movements SET qty_delta = -8 WHERE id = 'm2'");
        // Both key columns change at once: the 9 pieces must leave (w1, b2) and arrive at (w2,
        // b2).
        c.exec("UPDATE stock_movements SET batch_id = 'b2', warehouse_id = 'w2' WHERE id = 'm4'");
        // A change that does not concern the quantity must leave the totals as they are.
        c.exec("UPDATE stock_movements SET note = 'x' WHERE id = 'm1'");
        // The only movement of (w2, b1), so its total comes down to nothing.
        c.exec("DELETE FROM stock_movements WHERE id = 'm3'");
    }));
    EXPECT_TRUE(totalsMatchTheMovements());
    // 50 - 8 - 3.
    EXPECT_EQ(count("SELECT qty FROM stock_totals WHERE warehouse_id = 'w1' AND batch_id = 'b1'"),
              39);
    EXPECT_EQ(count("SELECT qty FROM stock_totals WHERE warehouse_id = 'w2' AND batch_id = 'b2'"),
              9);
    // The one row is m5. Writes that the triggers make to stock_totals must not be sent on, since
    // each device works out its own.
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'stock_movements'"), 1)
        << "the totals are never captured";

    // Version 32 drops every trigger and replays the capture statements, as
    // every table rebuild does: the totals' triggers come back with them.
    await(pool().writeRaw([](Connection& c) {
        // writeRaw opens no transaction, so the step gets one here, and its work lasts only
        // through the commit. Position 31 holds version 32.
        Transaction tx(c);
        migrations()[31].step(c);
        tx.commit();
    }));
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name GLOB "
                    "'stock_totals_*'"),
              3);
    // A further delete shows that the recreated triggers work and are not merely present.
    await(applyTransaction(
        pool(), [](Connection& c) { c.exec("DELETE FROM stock_movements WHERE id = 'm1'"); }));
    EXPECT_TRUE(totalsMatchTheMovements());
}

// The newest snapshot of each pair, found once at the upgrade and kept as
// snapshots arrive, change and go, in whatever order: the greatest as_of,
// then the greatest id.
TEST_F(MigrationsTest, Version39KeepsTheNewestSnapshotOfEveryPair) {
    migrate(pool(), migrationsUpTo(38));
    // Builds the INSERT as text, so that a step below can hold it next to handwritten statements.
    // The first arg() call fills the four text places together and the second one the quantity.
    // The values are fixed in this test; nothing is escaped.
    const auto snapshot = [](const char* id, const char* warehouse, const char* batch,
                             const char* asOf, int qty) {
        return QStringLiteral(
                   "INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, "
                   "product_id, as_of, qty_base_units, created_at) VALUES ('%1', 'ph', '%2', "
                   "'%3', 'p1', '%4', %5, 't')")
            .arg(QString::fromLatin1(id), QString::fromLatin1(warehouse),
                 QString::fromLatin1(batch), QString::fromLatin1(asOf))
            .arg(qty)
            .toStdString();
    };
    // Captures by reference, which is fine because await() returns only when the task has ended.
    await(applyTransaction(pool(), [&](Connection& c) {
        c.exec(snapshot("s1", "w1", "b1", "2026-03-01T00:00:00.000Z", 10));
        c.exec(snapshot("s2", "w1", "b1", "2026-03-02T00:00:00.000Z", 8));
        c.exec(snapshot("s3", "w2", "b1", "2026-03-01T00:00:00.000Z", 4));
    }));
    LogCapture log;
    migrate(pool(), migrationsUpTo(39));
    EXPECT_EQ(schemaVersion(), 39);
    // Three snapshots but two pairs: s1 and s2 belong to the same one.
    EXPECT_EQ(log.lines(), QStringList{"Local schema v39: the newest snapshot kept per warehouse "
                                       "and batch, 2 pair(s) found"});

    // Ranks each pair's snapshots by time and then id, both descending, and compares the first
    // with the kept row. IS NOT treats NULL as a value, so a pair missing on either side of the
    // FULL JOIN counts as a difference, which <> would let pass.
    const auto keptMatchTheSnapshots = [this] {
        return count(
                   "SELECT count(*) FROM (SELECT warehouse_id, batch_id, id, as_of, "
                   "qty_base_units FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY warehouse_id, "
                   "batch_id ORDER BY as_of DESC, id DESC) AS rn FROM stock_snapshots) "
                   "WHERE rn = 1) s FULL JOIN stock_newest_snapshots k "
                   "USING (warehouse_id, batch_id) WHERE k.snapshot_id IS NOT s.id "
                   "OR k.as_of IS NOT s.as_of OR k.qty_base_units IS NOT s.qty_base_units") == 0;
    };
    EXPECT_TRUE(keptMatchTheSnapshots());

    struct Step {
        const char* what;
        std::string sql;
        // Null means that no row may be left for the pair.
        const char* keptForW1B1;  // the snapshot id kept for (w1, b1) after it
    };
    // The steps build on each other, so their order matters. s5 has the same instant as s4 and
    // wins by its greater id. When s5 moves to b2, s4 is the newest again, and when s4 goes, s2 of
    // 2 March is, not s0, which arrived later but is dated 1 February. The last step removes s0,
    // s1 and s2.
    const std::vector<Step> steps = {
        {"an older snapshot arrives late",
         snapshot("s0", "w1", "b1", "2026-02-01T00:00:00.000Z", 3), "s2"},
        {"a newer one arrives", snapshot("s4", "w1", "b1", "2026-03-03T00:00:00.000Z", 7), "s4"},
        {"a second one at the same instant",
         snapshot("s5", "w1", "b1", "2026-03-03T00:00:00.000Z", 6), "s5"},
        {"the newest is restated", "UPDATE stock_snapshots SET qty_base_units = 9 WHERE id = 's5'",
         "s5"},
        {"the newest moves to another batch",
         "UPDATE stock_snapshots SET batch_id = 'b2' WHERE id = 's5'", "s4"},
        {"the newest is deleted", "DELETE FROM stock_snapshots WHERE id = 's4'", "s2"},
        {"every one is deleted",
         "DELETE FROM stock_snapshots WHERE batch_id = 'b1' AND "
         "warehouse_id = 'w1'",
         nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        await(applyTransaction(pool(), [&](Connection& c) { c.exec(step.sql); }));
        // Checks every pair after each step, so moving s5 is also verified for its new pair (w1,
        // b2).
        EXPECT_TRUE(keptMatchTheSnapshots());
        const auto kept = await(pool().read([](Connection& c) {
            return c.queryOne<QString>(
                "SELECT snapshot_id FROM stock_newest_snapshots WHERE warehouse_id = 'w1' AND "
                "batch_id = 'b1'");
        }));
        // Turns the null pointer into "no row", so one comparison serves both outcomes.
        EXPECT_EQ(kept, step.keptForW1B1
                            ? std::optional<QString>(QString::fromLatin1(step.keptForW1B1))
                            : std::nullopt);
    }
    // What remains is s3 for the first pair and s5 for the second.
    EXPECT_EQ(count("SELECT count(*) FROM stock_newest_snapshots"), 2) << "(w2, b1) and (w1, b2)";
}

// The supplier returns list reads each document's latest void stamp through
// the edit log's document index, and its lines and pieces from the items'
// invoice index alone; the one-column index the wider one replaces is gone.
TEST_F(MigrationsTest, Version40IndexesTheEditLogAndEachDocumentsQuantities) {
    migrate(pool(), migrationsUpTo(39));
    // A file of version 39 had the one-column items index and no edit log index.
    await(pool().writeRaw([](Connection& c) {
        // Takes the file back to its state before version 40: two new indexes out, the old
        // one-column index in.
        c.exec("DROP INDEX lidx_document_edits_doc_id_field_occurred_at");
        c.exec("DROP INDEX lidx_invoice_items_invoice_id_qty_base_units");
        c.exec("CREATE INDEX lidx_invoice_items_invoice_id ON invoice_items (invoice_id)");
    }));
    LogCapture log;
    migrate(pool(), migrationsUpTo(40));

    EXPECT_EQ(schemaVersion(), 40);
    EXPECT_EQ(log.lines(),
              QStringList{"Local schema v40: document edits indexed by document, field and time, "
                          "invoice items by invoice with their quantities"});
    // Its column is the first one of the wider index, which answers the same lookups.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = "
                    "'lidx_invoice_items_invoice_id'"),
              0);
    const QString plan = await(pool().read([](Connection& c) {
        QStringList details;
        // The first statement takes the latest edit of one field; with the time as the last index
        // column it can be read from the end of the matching range.
        for (const char* sql :
             {"EXPLAIN QUERY PLAN SELECT id FROM document_edits WHERE doc_id = 'r1' AND field = "
              "'void' ORDER BY occurred_at DESC LIMIT 1",
              "EXPLAIN QUERY PLAN SELECT COUNT(*), SUM(qty_base_units) FROM invoice_items "
              "WHERE invoice_id = 'r1'"}) {
            Statement s = c.prepare(sql);
            while (s.step())
                details << s.columnText("detail");
        }
        return details.join(QLatin1Char('\n'));
    }));
    EXPECT_THAT(plan.toStdString(), HasSubstr("lidx_document_edits_doc_id_field_occurred_at"));
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("COVERING INDEX lidx_invoice_items_invoice_id_qty_base_units"));
    // Neither statement may walk a whole table or a whole index, so the ban is not tied to a table
    // name.
    EXPECT_THAT(plan.toStdString(), Not(HasSubstr("SCAN")));
}

// The customer list, the Z report and the day close read through covering
// indexes, so their cost follows the customers and the day, not the history;
// the two-column party index the wider one replaces is gone.
TEST_F(MigrationsTest, Version41IndexesTheLedgersForTheCustomerListAndTheDay) {
    migrate(pool(), migrationsUpTo(40));
    await(pool().writeRaw([](Connection& c) {
        // Of the indexes that version 41 brings, these are dropped so that the upgrade has to
        // build them; index names cannot be bound as parameters, so the statement is put together
        // as text.
        for (const char* name :
             {"lidx_party_ledger_party_kind_party_id_occurred_at_id",
              "lidx_invoices_customer_id_status_doc_type", "lidx_cash_ledger_reverses_entry_id_id",
              "lidx_cash_ledger_business_date_entry_type_amount_iqd",
              "lidx_stock_movements_business_date_movement_type_qty_delta"})
            c.exec(std::string("DROP INDEX ") + name);
        // The narrow index of older files, which the wider one makes superfluous.
        c.exec(
            "CREATE INDEX lidx_party_ledger_party_kind_party_id ON party_ledger "
            "(party_kind, party_id)");
    }));
    LogCapture log;
    migrate(pool(), migrationsUpTo(41));

    EXPECT_EQ(schemaVersion(), 41);
    EXPECT_EQ(log.lines(), QStringList{kVersion41Line});
    // The second name was not created by this test; the check just makes sure that no such
    // one-column index is present.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                    "('lidx_party_ledger_party_kind_party_id', 'lidx_invoices_business_date')"),
              0);
    const QString plan = await(pool().read([](Connection& c) {
        QStringList details;
        for (const char* sql :
             {"EXPLAIN QUERY PLAN SELECT SUM(amount_iqd) FROM party_ledger "
              "WHERE party_kind = 'customer' AND party_id = 'c1'",
              "EXPLAIN QUERY PLAN SELECT entry_type, SUM(amount_iqd) FROM cash_ledger "
              "WHERE business_date = '2026-03-01' GROUP BY entry_type",
              "EXPLAIN QUERY PLAN SELECT SUM(qty_delta) FROM stock_movements "
              "WHERE business_date = '2026-03-01' AND movement_type = 'sale_out'",
              "EXPLAIN QUERY PLAN SELECT SUM(total_iqd), MIN(doc_no) FROM invoices "
              "WHERE business_date = '2026-03-01' AND status = 'posted'"}) {
            Statement s = c.prepare(sql);
            while (s.step())
                details << s.columnText("detail");
        }
        return details.join(QLatin1Char('\n'));
    }));
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("COVERING INDEX lidx_party_ledger_party_kind_party_id_occurred_at_id"));
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("COVERING INDEX lidx_cash_ledger_business_date_entry_type_amount_iqd"));
    EXPECT_THAT(
        plan.toStdString(),
        HasSubstr("COVERING INDEX lidx_stock_movements_business_date_movement_type_qty_delta"));
    // The expected text is the start of a name. The statement also needs total_iqd and doc_no, so
    // to be covering the index must hold these as well.
    EXPECT_THAT(plan.toStdString(),
                HasSubstr("COVERING INDEX lidx_invoices_business_date_status_doc_type"));
    // All four statements name a customer or a day, so each must be a search.
    EXPECT_THAT(plan.toStdString(), Not(HasSubstr("SCAN")));
}

// Version 16 records which pharmacy a file belongs to, but only when there is no doubt about it.
TEST_F(MigrationsTest, TenantStampComesFromTheOnlyPharmacyRow) {
    struct Case {
        std::vector<const char*> pharmacies;
        const char* stamped;   // before the run, or nullptr
        const char* expected;  // after, or nullptr
    };
    // One pharmacy gives the stamp; two or none leave it unset. A stamp that is already there wins
    // over the only row, so "ph-9" stays although the table says "ph-1".
    const Case cases[] = {
        {{"ph-1"}, nullptr, "ph-1"},
        {{"ph-1", "ph-2"}, nullptr, nullptr},
        {{"ph-1"}, "ph-9", "ph-9"},
        {{}, nullptr, nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        // A file of its own for each case, numbered by the counter, so stamps and pharmacies do
        // not carry over.
        auto pool = velora::testing::openPool(path(QString("tenant%1.db").arg(i++)));
        // Stops just before the version under test, so that the rows exist when it runs.
        migrate(*pool, migrationsUpTo(15));
        await(applyTransaction(*pool, [&c](Connection& db) {
            for (const char* id : c.pharmacies) {
                db.exec(
                    "INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES (?, 'P', "
                    "'t', 't')",
                    {QString::fromLatin1(id)});
            }
            if (c.stamped) {
                db.exec("INSERT INTO device_state (id, value) VALUES ('pharmacy_id', ?)",
                        {QString::fromLatin1(c.stamped)});
            }
        }));
        // Opened for the second run only and destroyed at the end of the round, before the next
        // round sets its own listener.
        LogCapture log;
        migrate(*pool);
        const auto stamp = await(pool->read([](Connection& db) {
            return db.queryValue("SELECT value FROM device_state WHERE id = 'pharmacy_id'");
        }));
        if (c.expected) {
            // Stops the test before std::get reads an absent value.
            ASSERT_TRUE(stamp.has_value());
            EXPECT_EQ(std::get<QString>(*stamp), QString::fromLatin1(c.expected));
            // Also expected where the stamp was set beforehand: the line tells the owner, not
            // whether it was just written.
            EXPECT_TRUE(log.lines().contains(
                QString("Local schema v16: this database belongs to pharmacy ") + c.expected));
        } else {
            EXPECT_FALSE(stamp.has_value());
            EXPECT_TRUE(
                log.lines().contains("Local schema v16: no single pharmacy row, left unstamped"));
        }
        // This pool is not the fixture's, so it is closed here.
        await(pool->close());
    }
}

TEST_F(MigrationsTest, TooFewFunctionArgumentsIsAClearFailure) {
    // Two arguments for each of the 41 captured columns. A wider table raises this number, and
    // with it what the SQLite build must allow.
    EXPECT_EQ(widestPayloadArguments(), 82);  // day_closures: 41 captured columns
    // Lowers the limit for this connection alone, to 40, well under the 82 that are needed.
    await(pool().writeRaw(
        [](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_FUNCTION_ARG, 40); }));
    try {
        migrate(pool());
        FAIL() << "the run must refuse a SQLite build too narrow for the triggers";
    } catch (const MigrationError& e) {
        // The message names the number needed, so the cause can be seen without looking into the
        // triggers.
        EXPECT_THAT(e.what(), HasSubstr("the capture triggers need 82"));
    }
    // The check comes before the first version, so the refused file is still an empty one.
    EXPECT_EQ(schemaVersion(), 0);
    // 127 is enough for 82, and the same file and connection then migrate in full, which shows
    // that the refusal left nothing behind.
    await(pool().writeRaw(
        [](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_FUNCTION_ARG, 127); }));
    migrate(pool());
    EXPECT_EQ(schemaVersion(), 41);
}

// Needs no database: it looks at the statement lists themselves. The sizes are fixed on purpose,
// so adding a table, an index or a trigger means changing the numbers here and in the new-file
// test.
TEST(SchemaCatalogTest, StatementListsHaveTheirFixedSizesAndNames) {
    EXPECT_EQ(tableDefinitions().size(), 39u);
    EXPECT_EQ(indexStatements().size(), 27u);
    EXPECT_EQ(localStatements().size(), 6u);
    EXPECT_EQ(captureStatements().size(), 239u);
    const auto names = triggerNamesIn(captureStatements());
    // Fewer names than statements, because not every capture statement creates a trigger.
    EXPECT_EQ(names.size(), 117u);
    // The first and last names fix the order of the list as well as its ends.
    EXPECT_EQ(names.front(), "outbox_pharmacies_ins");
    EXPECT_EQ(names.back(), "readonly_sync_quarantine_del");
    // The names are found whatever the case of the keywords, with or without IF NOT EXISTS, after
    // a comment mark and across double blanks or a tab. "a_b" occurs twice and is listed once.
    EXPECT_EQ(triggerNamesIn({"create trigger if not exists a_b AFTER", "CREATE TRIGGER a_b x",
                              "-- CREATE  TRIGGER\tc BEFORE"}),
              (std::vector<std::string>{"a_b", "c"}));
    // An unknown table is a mistake in the calling code, so it throws instead of returning an
    // empty definition.
    EXPECT_THROW(definitionOf("no_such_table"), std::logic_error);
    EXPECT_THAT(definitionOf("products"), HasSubstr("CREATE TABLE IF NOT EXISTS products ("));
}

}  // namespace
}  // namespace velora::db
