// The application's text folds and its debt-age aggregate as SQL functions.

#include "core/database/connection.h"
#include "core/database/database_error.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

namespace velora::db {
namespace {

class AppFunctionsTest : public testing::DbFixture {};

TEST_F(AppFunctionsTest, FoldLikeTheApplicationAndStayOutOfTheSchema) {
    Connection c = Connection::open(OpenOptions{path(), std::nullopt, false, false});
    const auto text = [&](const char* sql) {
        const auto v = c.queryValue(sql);
        return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString("NULL");
    };
    EXPECT_EQ(text("SELECT velora_key_of(' \tÉSOMÉPRAZOLE ')"), QStringLiteral("éso"
                                                                               "méprazole"));
    EXPECT_EQ(text("SELECT velora_alias_key('G.S-x_y/z' || char(9) || 'Ü')"),
              QStringLiteral("gsxyzü"));
    EXPECT_EQ(text("SELECT velora_key_of(NULL)"), QStringLiteral("NULL"));
    // A view that used them would not open in any other tool.
    c.exec("CREATE VIEW v AS SELECT velora_key_of('A') AS k");
    EXPECT_THROW(c.queryValue("SELECT k FROM v"), DatabaseError);
}

// A debt's age, first in first out, fed in any order: the charges are taken
// in the order occurred_at, id whatever order the rows arrive in.
TEST_F(AppFunctionsTest, OwingSinceIsTheFirstChargeThePaymentsDoNotReach) {
    Connection c = Connection::open(OpenOptions{path(), std::nullopt, false, false});
    struct Case {
        const char* what;
        const char* rows;  // VALUES of (amount, occurred_at, id, counts)
        const char* expected;
    };
    const Case cases[] = {
        {"the payment covers the first charge",
         "(-120, 'd6', 'a', 1), (50, 'd5', 'b', 1), "
         "(100, 'd1', 'c', 1)",
         "d5"},
        {"exactly covered", "(100, 'd1', 'a', 1), (-100, 'd2', 'b', 1)", "NULL"},
        {"a tie at one instant is taken by id",
         "(60, 'd3', 'z', 1), (50, 'd3', 'y', 1), "
         "(-50, 'd4', 'x', 1)",
         "d3"},
        {"the later instant after the tie",
         "(60, 'd3', 'z', 1), (50, 'd3', 'y', 1), "
         "(70, 'd4', 'w', 1), (-110, 'd9', 'x', 1)",
         "d4"},
        {"a voided payment and its reversal count nowhere",
         "(100, 'd1', 'a', 1), "
         "(-100, 'd2', 'b', 0), (100, 'd3', 'c', 0)",
         "d1"},
        {"text order is byte order",
         "(10, 'd10', 'a', 1), (10, 'd9', 'b', 1), "
         "(-10, 'd0', 'c', 1)",
         "d9"},
        {"no charges", "(-10, 'd1', 'a', 1)", "NULL"},
    };
    for (const Case& k : cases) {
        const auto v = c.queryValue(std::string("SELECT velora_owing_since(a, o, i, n) FROM "
                                                "(SELECT column1 AS a, column2 AS o, column3 AS "
                                                "i, column4 AS n FROM (VALUES ") +
                                    k.rows + "))");
        ASSERT_TRUE(v) << k.what;
        EXPECT_EQ(std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString("NULL"),
                  QString::fromLatin1(k.expected))
            << k.what;
    }
    // No rows at all gives NULL; a sum past 64 bits is an error, as SUM's is.
    const auto none = c.queryValue("SELECT velora_owing_since(1, 'd', 'i', 1) WHERE 0");
    ASSERT_TRUE(none);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(*none));
    EXPECT_THROW(c.queryValue("SELECT velora_owing_since(a, 'd', 'i', 1) FROM (SELECT "
                              "9223372036854775807 AS a UNION ALL SELECT 1)"),
                 DatabaseError);
}

}  // namespace
}  // namespace velora::db
