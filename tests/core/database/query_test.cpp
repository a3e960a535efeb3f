/*
 * Checks how values travel into SQL and back: binding of plain and optional arguments, single
 * values, whole rows mapped to a struct, and the watched forms of these reads. The fixture opens
 * one direct connection and creates the table `items`; itemOf is the mapper shared by the row
 * tests. The watch test closes that connection and opens a pool on the same file, so it depends on
 * the table the fixture has already created.
 */
#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "core/database/row.h"
#include "core/database/watched_query.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velora::db {
namespace {

using testing::DbFixture;
using testing::wait;
using testing::waitUntil;

// `expiry` is the one member that may be NULL in a row; the plain types of the other three make a
// NULL an error.
struct Item {
    QString id;
    QString name;
    std::int64_t qty = 0;
    std::optional<QString> expiry;
    bool operator==(const Item&) const = default;
};

// Columns are looked up by name, so their order in the SELECT does not matter, but all four must
// be present. A plain type refuses NULL, while the optional turns it into none.
Item itemOf(const Row& row) {
    return Item{row.get<QString>("id"), row.get<QString>("name"), row.get<std::int64_t>("qty"),
                row.get<std::optional<QString>>("expiry")};
}

class QueryTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // The connection sits in an optional because its path is known only now, and because a
        // test can then close it early with reset().
        m_c.emplace(Connection::open({path(), std::nullopt, true, false}));
        c().exec("CREATE TABLE items(id TEXT PRIMARY KEY, name TEXT, qty INTEGER, expiry TEXT)");
    }
    Connection& c() { return *m_c; }
    std::optional<Connection> m_c;
};

TEST_F(QueryTest, OptionalsAndPlainFieldsBindAsTheyAre) {
    const std::optional<QString> none;
    const std::optional<QString> expiry = QStringLiteral("2027-03-01");
    const std::optional<std::int64_t> qty = 12;
    // Plain and optional arguments mix in one list: a filled optional binds as its value and an
    // empty one as NULL.
    c().exec("INSERT INTO items VALUES (?, ?, ?, ?)", {"a", QStringLiteral("شراب"), qty, none});
    c().exec("INSERT INTO items VALUES (?, ?, ?, ?)", {"b", "Gauze", 3, expiry});
    c().exec("INSERT INTO items VALUES (?, ?, ?, ?)", {"c", "Tape", true, std::nullopt});
    // Rows a and c have no expiry, which makes two.
    EXPECT_EQ(c().queryOne<std::int64_t>("SELECT count(*) FROM items WHERE expiry IS NULL"), 2);
    EXPECT_EQ(c().queryOne<QString>("SELECT expiry FROM items WHERE id = ?", {"b"}), expiry);
    // Row c was given `true` for the quantity, and SQLite has no boolean type, so it reads back as
    // 1.
    EXPECT_EQ(c().queryOne<std::int64_t>("SELECT qty FROM items WHERE id = 'c'"), 1);
    EXPECT_TRUE(SqlValue(none).isNull());
    EXPECT_EQ(SqlValue(qty), SqlValue(std::int64_t{12}));
    // 2.5 is exact in both float and double, so the widened value compares equal; a value like 0.1
    // would not.
    EXPECT_EQ(SqlValue(2.5f), SqlValue(2.5));
}

// A NULL and a missing row give the same answer, so a caller who must tell them apart needs
// another query, for example the SELECT 1 form used below for existence.
TEST_F(QueryTest, ScalarReadIsNoneForNoRowAndForNull) {
    c().exec("INSERT INTO items VALUES ('a', 'x', NULL, NULL)");
    EXPECT_EQ(c().queryOne<std::int64_t>("SELECT qty FROM items WHERE id = 'a'"), std::nullopt);
    EXPECT_EQ(c().queryOne<std::int64_t>("SELECT qty FROM items WHERE id = 'zz'"), std::nullopt);
    EXPECT_EQ(c().queryOne<bool>("SELECT 1 FROM items WHERE id = 'a'"), true);
    EXPECT_FALSE(c().queryOne<bool>("SELECT 1 FROM items WHERE id = 'zz'"));
}

TEST_F(QueryTest, RowsMapByNameWhateverTheColumnOrder) {
    c().exec("INSERT INTO items VALUES ('a', 'Gauze', 3, '2027-01-01'), ('b', 'Tape', 0, NULL)");
    const std::vector<Item> expected{{"a", "Gauze", 3, QStringLiteral("2027-01-01")},
                                     {"b", "Tape", 0, std::nullopt}};
    // The second statement lists the columns in reverse, so a mapper that read by position would
    // put the expiry into `id`.
    for (const char* sql : {"SELECT id, name, qty, expiry FROM items ORDER BY id",
                            "SELECT expiry, qty, name, id FROM items ORDER BY id"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(c().queryAll(sql, {}, &itemOf), expected);
        // Two rows match, and queryOne hands back the first of them instead of failing.
        EXPECT_EQ(c().queryOne(sql, {}, &itemOf), expected.front());
    }
    EXPECT_EQ(c().queryOne("SELECT * FROM items WHERE id = 'none'", {}, &itemOf), std::nullopt);
}

TEST_F(QueryTest, AMissingColumnOrAnUnexpectedNullFailsInsteadOfShifting) {
    c().exec("INSERT INTO items VALUES ('a', NULL, 3, NULL)");
    struct Case {
        const char* sql;
        const char* message;
    };
    // The first statement leaves out `name`, the second returns it as NULL. Either must raise an
    // error that tells which column is at fault.
    for (const Case& t : {Case{"SELECT id, qty, expiry FROM items", "no result column named name"},
                          Case{"SELECT * FROM items", "column name is NULL"}}) {
        SCOPED_TRACE(t.sql);
        try {
            (void)c().queryOne(t.sql, {}, &itemOf);
            // Reached when the mapping did not throw; without it such a run would pass without
            // checking anything.
            FAIL() << "mapped a row that does not fit";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(t.message))) << error.what();
        }
    }
}

TEST_F(QueryTest, WatchOneAndWatchAllHandTheMapperRows) {
    // Closes the fixture's own connection, so that the pool is alone on the file.
    m_c.reset();
    auto pool = openPool(std::nullopt);
    auto items = pool->watchAll<Item>("SELECT * FROM items ORDER BY id", {}, &itemOf);
    auto one = pool->watchOne<Item>("SELECT * FROM items WHERE id = ?", {"b"}, &itemOf);
    auto total = pool->watchOne<std::int64_t>("SELECT sum(qty) FROM items");
    // latest() is empty until the first result arrives, so this waits for all three initial reads.
    waitUntil([&] { return items->latest() && one->latest() && total->latest(); });
    EXPECT_EQ(*items->latest(), std::vector<Item>{});
    // There are two levels here: the outer one says that a result has come, the inner one that it
    // held no row.
    EXPECT_EQ(*one->latest(), std::nullopt);
    EXPECT_EQ(*total->latest(), std::nullopt);  // the sum of no rows is NULL

    wait(pool->write([](Connection& c) {
        c.exec("INSERT INTO items VALUES ('a', 'Gauze', 3, NULL), ('b', 'Tape', 4, NULL)");
    }));
    // latest() still holds the old results, so waiting for it again would return at once. Waiting
    // until none is pending makes sure that the reads set off by the commit have finished.
    waitUntil([&] { return !items->isPending() && !one->isPending() && !total->isPending(); });
    EXPECT_EQ(items->latest()->size(), 2u);
    EXPECT_EQ(*one->latest(), (Item{"b", "Tape", 4, std::nullopt}));
    // The quantities 3 and 4.
    EXPECT_EQ(*total->latest(), 7);
    closePool(pool);
}

}  // namespace
}  // namespace velora::db
