// The application's text folds as SQL functions.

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

}  // namespace
}  // namespace velora::db
