// The seeding rows of tests/support: every required column is filled from the
// catalogue, so any synchronised table takes a row that names nothing.

#include "support/rows.h"
#include "core/database/schema/schema_catalog.h"
#include "core/database/synced_transaction.h"
#include "support/migrated_db.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velora::testing {
namespace {

class RowsTest : public MigratedDbTest {
protected:
    void insert(const std::string& statement) {
        await(db::applyTransaction(pool(), [statement](db::Connection& c) { c.exec(statement); }));
    }
    std::optional<QString> text(const std::string& sql) {
        return await(pool().read([sql](db::Connection& c) { return c.queryOne<QString>(sql); }));
    }
};

TEST_F(RowsTest, EverySynchronisedTableTakesARowThatNamesNothing) {
    for (const db::TableDef& table : db::syncedTables()) {
        SCOPED_TRACE(table.name);
        const std::string statement = insertRow(table.name, {});
        EXPECT_NO_THROW(insert(statement)) << statement;
    }
}

TEST_F(RowsTest, TheNamedCellsWinAndTheRestFitTheCatalogue) {
    insert(shift({.id = "s9", .status = "closed", .more = {{"counted_cash_iqd", "1500"}}}));
    EXPECT_EQ(text("SELECT status FROM shifts WHERE id = 's9'"), QStringLiteral("closed"));
    EXPECT_EQ(text("SELECT pharmacy_id FROM shifts WHERE id = 's9'"), QStringLiteral("ph"));
    EXPECT_EQ(text("SELECT business_date FROM shifts WHERE id = 's9'"),
              QStringLiteral("2026-03-10"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE counted_cash_iqd = 1500"), 1);
    // Text is quoted, NULL is NULL, and an unnamed optional column stays NULL.
    insert(
        shift({.id = "s'10", .closed_at = std::nullopt, .more = {{"close_note", std::nullopt}}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE id = 's''10' AND close_note IS NULL "
                    "AND closed_by IS NULL"),
              1);
}

TEST_F(RowsTest, AnUnknownTableOrColumnIsRefused) {
    EXPECT_THROW(insertRow("no_such_table", {}), std::invalid_argument);
    EXPECT_THROW(shift({.more = {{"no_such_column", "1"}}}), std::invalid_argument);
}

}  // namespace
}  // namespace velora::testing
