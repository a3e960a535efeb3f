// Files left by older programs at every schema version reach the latest one
// with their rows and their triggers. Each old file is built the way its
// version left it: only the tables, columns, CHECK values, indexes and
// triggers that existed then (today's version 1 would create the final form,
// in which the later versions find their work already done).
#include "core/database/database_error.h"
#include "core/database/schema/capture_triggers.h"
#include "core/database/schema/migrations.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/synced_transaction.h"
#include "core/database/transaction.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace velora::db {
namespace {

using velora::testing::await;
using velora::testing::migrate;

// What each version added to the schema, as the versions themselves record it.
const std::map<int, std::vector<std::string>>& tablesAddedBy() {
    // A table missing from this map counts as present since version 1, because tableExistsAt falls
    // through to true. A table added by a new version has to be listed here, or every older file
    // would be built with it already in place.
    static const std::map<int, std::vector<std::string>> added = {
        {9, {"profile_permissions"}},
        {11, {"dosage_forms"}},
        {13, {"reps", "rep_bonus_commitments", "rep_bonus_entries"}},
        {20, {"kits", "kit_items"}},
        {23, {"price_changes", "login_events"}},
        {25, {"generic_aliases"}},
        {29, {"pack_corrections"}},
        {31, {"document_edits"}},
    };
    return added;
}

// Both strings are matched exactly: table against TableDef::name, and what against a column name
// or the text between the quotes of a CHECK list.
struct Added {
    int version;
    std::string table;
    std::string what;  // a column, or a CHECK value
};

// tablesAt drops a column from a file older than the version given here. A column that isn't
// listed is kept at every version, so a migration that adds it would be tested on files that
// already have it.
const std::vector<Added>& columnsAdded() {
    static const std::vector<Added> added = {
        {5, "pharmacies", "low_stock_floor_units"},
        {5, "pharmacies", "expiry_warning_days"},
        {5, "pharmacies", "debt_overdue_days"},
        {5, "pharmacies", "default_payment_method"},
        {5, "pharmacies", "group_thousands"},
        {5, "products", "notes"},
        {8, "role_permissions", "ceiling_pct"},
        {10, "products", "expiry_alert_days"},
        {13, "invoices", "rep_id"},
        {15, "day_closures", "rep_bonus_cash_iqd"},
        {17, "day_closures", "closing_float_iqd"},
        {21, "products", "units_per_strip"},
        {21, "products", "box_price_iqd"},
        {21, "products", "piece_price_iqd"},
        {21, "pharmacies", "piece_margin_pct"},
        {21, "invoice_items", "unit_factor"},
        {21, "invoice_items", "unit_name_snapshot"},
        {21, "invoice_items", "gross_iqd"},
        {25, "products", "search_aliases"},
        {26, "products", "reference_cost_iqd"},
        {30, "invoices", "supplier_doc_part"},
        {32, "invoices", "return_reason"},
        {32, "cash_ledger", "reverses_entry_id"},
    };
    return added;
}

// Values are looked up by table, not by column, so a value is cut from every column of that table
// whose declaration lists it.
const std::vector<Added>& checkValuesAdded() {
    static const std::vector<Added> added = [] {
        std::vector<Added> list = {
            {6, "document_overrides", "below_cost"},
            {6, "role_permissions", "approve_below_cost"},
            {8, "document_overrides", "discount_over_ceiling"},
            {8, "role_permissions", "approve_discount"},
            {15, "cash_ledger", "rep_bonus_cash_in"},
            {15, "rep_bonus_commitments", "outside"},
            {27, "products", "lotion"},
            {27, "products", "lozenge"},
            {28, "products", "gummy"},
        };
        // Both tables take these permissions at the same versions. The earlier ones, from versions
        // 6 and 8, are listed above for role_permissions alone, since profile_permissions only
        // arrives at version 9.
        for (const char* table : {"role_permissions", "profile_permissions"}) {
            list.push_back({14, table, "write_off_rep_bonus"});
            list.push_back({18, table, "move_cash"});
            list.push_back({20, table, "manage_kits"});
            list.push_back({24, table, "view_audit_log"});
            list.push_back({32, table, "void_voucher"});
            list.push_back({32, table, "void_purchase_return"});
        }
        return list;
    }();
    return added;
}

// The version that adds a table counts as having it: kits is absent at 19 and present at 20.
bool tableExistsAt(const std::string& table, int version) {
    for (const auto& [since, tables] : tablesAddedBy()) {
        for (const auto& t : tables) {
            if (t == table)
                return since <= version;
        }
    }
    return true;
}

// The synchronised tables as a file at `version` holds them.
std::vector<TableDef> tablesAt(int version) {
    std::vector<TableDef> out;
    // Taken by value, because the columns and declarations are trimmed below and the shared
    // definitions must stay as they are.
    for (TableDef t : syncedTables()) {
        if (!tableExistsAt(t.name, version))
            continue;
        // At version 20, for example, products loses units_per_strip (21) but keeps
        // expiry_alert_days (10).
        std::erase_if(t.columns, [&](const ColumnDef& c) {
            for (const Added& a : columnsAdded()) {
                if (a.version > version && a.table == t.name && a.what == c.name)
                    return true;
            }
            return false;
        });
        for (ColumnDef& c : t.columns) {
            for (const Added& a : checkValuesAdded()) {
                // The comma goes with the value so that the list stays valid SQL: IN ('a',
                // 'lotion', 'b') becomes IN ('a', 'b'). A value standing first in its list has no
                // comma before it, so it would not be found and would stay.
                const std::string quoted = ", '" + a.what + "'";
                const auto at = c.declaration.find(quoted);
                if (a.version > version && a.table == t.name && at != std::string::npos)
                    c.declaration.erase(at, quoted.size());
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::string createStatement(const TableDef& t) {
    std::string sql = "CREATE TABLE " + t.name + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        sql += (i ? ", " : "") + t.columns[i].name + " " + t.columns[i].declaration;
    return sql + ")";
}

// A value every column of the old definition accepts: the first value of an
// enumeration, else a number or a text.
SqlValue valueFor(const TableDef& t, const ColumnDef& c) {
    // The id is built from the table name, as in products-old, so the test can find each row again
    // after the migration.
    if (c.name == "id")
        return QString::fromStdString(t.name + "-old");
    const auto in = c.declaration.find(" IN ('");
    if (in != std::string::npos) {
        // The searched text is six characters long, so start is the first letter of the first
        // value: IN ('cash', 'debt') gives cash. That value is never cut by tablesAt, which needs
        // a comma before it.
        const auto start = in + 6;
        return QString::fromStdString(
            c.declaration.substr(start, c.declaration.find('\'', start) - start));
    }
    if (c.declaration.rfind("INTEGER", 0) == 0)
        return std::int64_t{7};
    return QStringLiteral("old");
}

// Every column is named and bound, so no row depends on a default. Names, marks and arguments grow
// in the same loop and therefore keep the same order.
void insertRow(Connection& c, const TableDef& t) {
    std::string columns;
    std::string marks;
    SqlArgs args;
    for (const ColumnDef& column : t.columns) {
        columns += (columns.empty() ? "" : ", ") + column.name;
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(valueFor(t, column));
    }
    c.exec("INSERT INTO " + t.name + " (" + columns + ") VALUES (" + marks + ")", args);
}

// Builds, on an empty file, the schema as `version` left it, with one row in
// every table and one captured change in the outbox.
void buildOldFile(Connection& c, int version) {
    const std::vector<TableDef> tables = tablesAt(version);
    std::set<std::string> names;
    for (const TableDef& t : tables) {
        c.exec(createStatement(t));
        names.insert(t.name);
    }
    for (const std::string& sql : localStatements()) {
        // Today's local statements are turned back into older ones by their text: those that
        // mention parked_bills are left out before version 7, and refused_table is cut out before
        // version 12.
        if (sql.find("parked_bills") != std::string::npos && version < 7)
            continue;
        std::string statement = sql;
        // This has to match the statement's text exactly, line break and indent included;
        // otherwise nothing is cut and the old file keeps the column.
        const std::string refused = ",\n  refused_table TEXT";
        if (version < 12 && statement.find(refused) != std::string::npos)
            statement.erase(statement.find(refused), refused.size());
        c.exec(statement);
    }
    if (version >= 2)
        c.exec("ALTER TABLE sync_cursor ADD COLUMN pushed_at TEXT");
    if (version >= 3)
        c.exec(
            "ALTER TABLE sync_failures ADD COLUMN resolved_at TEXT; "
            "ALTER TABLE sync_failures ADD COLUMN resolution TEXT");
    if (version >= 4) {
        // The indexes of the tables of that version, over the columns it had.
        for (const std::string& sql : indexStatements()) {
            // For a statement ending in ON products (name, notes), the table is products and the
            // column list is "name, notes". The 4 skips the word ON with its two spaces.
            const auto on = sql.find(" ON ") + 4;
            const auto open = sql.find(" (", on);
            const std::string table = sql.substr(on, open - on);
            // names holds only the synchronised tables, so an index on any other table is passed
            // over too.
            if (!names.count(table))
                continue;
            const QSet<QString> present = columnsOf(c, table);
            const QString columns =
                QString::fromStdString(sql.substr(open + 2, sql.find(')', open) - open - 2));
            // SQLite refuses an index over a column that doesn't exist, so one that needs a later
            // column is left for the migrations to create.
            bool complete = true;
            for (const QString& column : columns.split(QLatin1Char(',')))
                complete = complete && present.contains(column.trimmed());
            if (complete)
                c.exec(sql);
        }
    }
    // Built from the trimmed tables, so the triggers don't refer to columns the old file lacks.
    for (const std::string& sql : buildCaptureStatements(tables))
        c.exec(sql);
    // One row for each version up to this one marks those as done, so that migrate carries on with
    // the next.
    c.exec("CREATE TABLE _migrations (id INTEGER PRIMARY KEY, down_migrations TEXT)");
    for (int v = 1; v <= version; ++v)
        c.exec("INSERT INTO _migrations (id, down_migrations) VALUES (?, NULL)", {std::int64_t{v}});

    // The rows go in under 'apply' so that they aren't captured. The mode then turns to 'local'
    // for a single update, which leaves exactly one outbox entry, under old-txn. With the order
    // reversed, the inserts would be captured as well.
    c.exec("UPDATE sync_context SET mode = 'apply'");
    for (const TableDef& t : tables)
        insertRow(c, t);
    c.exec("UPDATE sync_context SET mode = 'local', txn_id = 'old-txn'");
    c.exec("UPDATE pharmacies SET name = 'renamed' WHERE id = 'pharmacies-old'");
    c.exec("UPDATE sync_context SET txn_id = NULL");
}

// The parameter is the schema version at which the old file is built.
class OldFileTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        velora::testing::ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
        m_pool = velora::testing::openPool(m_dir.filePath(QStringLiteral("old.db")));
    }
    // Waits for the pool to close before the temporary directory is removed with the fixture.
    void TearDown() override { await(m_pool->close()); }

    std::int64_t count(const std::string& sql) {
        // The query has to return an integer, as count(*) does; std::get throws on a value of
        // another type.
        return await(m_pool->read(
            [sql](Connection& c) { return std::get<std::int64_t>(*c.queryValue(sql)); }));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ConnectionPool> m_pool;
};

TEST_P(OldFileTest, ReachesTheLatestVersionWithItsRowsAndTriggers) {
    const int version = GetParam();
    const auto old = tablesAt(version);
    await(m_pool->writeRaw([version](Connection& c) {
        Transaction tx(c);
        buildOldFile(c, version);
        tx.commit();
    }));
    // Checked before migrating, so a wrongly built old file stops the test here instead of looking
    // like a migration failure.
    ASSERT_EQ(count("SELECT count(*) FROM outbox"), 1);

    migrate(*m_pool);

    // The highest id alone would not show a skipped version, so the number of rows is compared as
    // well.
    EXPECT_EQ(count("SELECT max(id) FROM _migrations"), latestSchemaVersion());
    EXPECT_EQ(count("SELECT count(*) FROM _migrations"),
              static_cast<std::int64_t>(migrations().size()));
    for (const TableDef& t : old) {
        EXPECT_EQ(count("SELECT count(*) FROM " + t.name + " WHERE id = '" + t.name + "-old'"), 1)
            << t.name << " at version " << version;
    }
    EXPECT_EQ(count("SELECT count(*) FROM pharmacies WHERE name = 'renamed'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE txn_id = 'old-txn'"), 1);
    // The totals are the same whatever version the file started from, so a lost or doubled trigger
    // or index shows up. They have to be updated when the schema gains or loses one.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 123);
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name GLOB 'lidx_*'"),
        27);
    // In GLOB the underscore stands for itself, so this matches only schema objects whose names
    // end in _old.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name GLOB '*_old'"), 0);

    // The triggers work on the migrated file: a captured change reaches the
    // outbox, a pull-only table refuses a local write.
    await(syncedTransaction(*m_pool, [](Connection& c) {
        c.exec("UPDATE products SET name = 'after' WHERE id = 'products-old'");
    }));
    // The products row was inserted under 'apply' and left no entry, so the one counted here comes
    // from the update just made.
    EXPECT_EQ(count("SELECT count(*) FROM outbox WHERE table_name = 'products'"), 1);
    EXPECT_THROW(await(syncedTransaction(
                     *m_pool, [](Connection& c) { c.exec("DELETE FROM sync_quarantine"); })),
                 DatabaseError);
}

// Range leaves out its end, so the files run from version 1 to 33, named v1 to v33. A later
// version is tried as a starting point only once the end is raised.
INSTANTIATE_TEST_SUITE_P(EveryVersion, OldFileTest, ::testing::Range(1, 34),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

}  // namespace
}  // namespace velora::db
