// Open drawers met at day close, and their stored form.

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/shifts/day_closure_repository.h"
#include "support/migrated_db.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velora {
namespace {

using testing::await;

// Checks which drawers are reported as open up to a given date, and how a list of them is turned
// into JSON and back. The first case seeds terminals, profiles and shifts through sql(), with
// shift() building the statements, and reads them back through DayClosureRepository. The second
// needs no database: it takes OpenTerminal values through toJson() and fromJson(), including
// empty, missing and unreadable input.
class OpenDrawersTest : public testing::MigratedDbTest {
protected:
    // All statements run in one transaction. The lambda holds its own copy of the list, so it
    // doesn't depend on the argument staying alive.
    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }
    // The values are joined into the SQL text without escaping, so arguments must not contain a
    // single quote. The shift number is the id with SH- in front.
    static std::string shift(const char* id, const char* terminal, const char* status,
                             const char* date, const char* openedAt, const char* by = "u1") {
        return std::string(
                   "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, "
                   "opened_by, opened_at, business_date, created_at, updated_at) VALUES ('") +
               id + "', 'ph', '" + terminal + "', 'SH-" + id + "', '" + status + "', '" + by +
               "', '" + openedAt + "', '" + date + "', 'x', 'x')";
    }
};

// Of five shifts three remain: c is closed and d is dated a day after the limit. The shift dated
// on the limit itself is included.
TEST_F(OpenDrawersTest, OpenShiftsUpToTheDateInTerminalOrder) {
    sql(
        {"INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
         "('t1', 'ph', 'T1', 'a', 'x', 'x'), ('t2', 'ph', 'T2', 'b', 'x', 'x')",
         "INSERT INTO profiles (id, pharmacy_id, full_name, created_at, updated_at) "
         "VALUES ('u1', 'ph', 'سارة', 'x', 'x')",
         shift("a", "t2", "open", "2025-03-13", "2025-03-13T06:00:00.000Z"),
         shift("b", "t1", "open", "2025-03-14", "2025-03-14T09:00:00.000Z"),
         shift("c", "t1", "closed", "2025-03-14", "2025-03-14T05:00:00.000Z"),
         shift("d", "t1", "open", "2025-03-15", "2025-03-15T05:00:00.000Z"),
         shift("e", "gone", "open", "2025-03-12", "2025-03-12T05:00:00.000Z", "nobody")});
    DayClosureRepository repo(m_pool, Clock::system());
    const auto drawers = await(repo.openDrawers(QStringLiteral("2025-03-14")));
    ASSERT_EQ(drawers.size(), 3);
    // A missing terminal and opener have their stand-ins; NULL sorts first.
    EXPECT_EQ(drawers[0],
              (OpenTerminal{"", "?", "e", "SH-e", "—",
                            QDateTime(QDate(2025, 3, 12), QTime(5, 0), QTimeZone::utc())}));
    // Terminal order goes before time: b is on T1 and comes ahead of a on T2, although a was
    // opened a day earlier.
    EXPECT_EQ(drawers[1].shiftId, "b");
    EXPECT_EQ(drawers[1].code, "T1");
    EXPECT_EQ(drawers[1].openedBy, "سارة");
    // A drawer left open the day before is still listed.
    EXPECT_EQ(drawers[2].shiftId, "a");
    EXPECT_EQ(drawers[2].terminalId, "t2");
    // The earliest shift is dated the 12th, so a limit of the 11th gives an empty list.
    EXPECT_TRUE(await(repo.openDrawers(QStringLiteral("2025-03-11"))).isEmpty());
}

TEST(OpenTerminalJsonTest, StoredFormRoundTrip) {
    // The offset of three hours shows that the stored form is in UTC: 09:05 here is written as
    // 06:05Z.
    const QDateTime at(QDate(2025, 3, 14), QTime(9, 5), QTimeZone(3 * 3600));
    const QList<OpenTerminal> list = {{"t2", "T2", "sh2", "SH-T2-000004", "علي", at}};
    const auto json = OpenTerminal::toJson(list);
    ASSERT_TRUE(json);
    // The whole text is compared, so the key names, their order and the milliseconds are all part
    // of the check.
    EXPECT_EQ(*json, QStringLiteral(R"([{"terminal_id":"t2","code":"T2","shift_id":"sh2",)"
                                    R"("shift_no":"SH-T2-000004","opened_by":"علي",)"
                                    R"("opened_at":"2025-03-14T06:05:00.000Z"}])"));
    // Passed to fromJson() as the time to use when a stored one can't be read.
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0));
    const auto back = OpenTerminal::fromJson(json, now);
    ASSERT_EQ(back.size(), 1);
    // QDateTime compares instants, so this holds even if the time comes back in another zone.
    EXPECT_EQ(back[0].openedAt, at);
    EXPECT_EQ(back[0].code, "T2");

    // An empty list is stored as no value and not as an empty array, and no value reads back as an
    // empty list.
    EXPECT_EQ(OpenTerminal::toJson({}), std::nullopt);
    EXPECT_TRUE(OpenTerminal::fromJson(std::nullopt, now).isEmpty());
    // One damaged field doesn't cost the entry: a null code and the missing keys become empty
    // strings, and the unreadable time becomes now.
    const auto lenient = OpenTerminal::fromJson(
        QStringLiteral(R"([{"code":null,"shift_id":"s","opened_at":"whenever"}])"), now);
    ASSERT_EQ(lenient.size(), 1);
    EXPECT_EQ(lenient[0], (OpenTerminal{"", "", "s", "", "", now}));
    // Equal values must have equal hashes, or lookups in a QSet or QHash would miss them.
    EXPECT_EQ(qHash(back[0]), qHash(OpenTerminal(back[0])));
}

}  // namespace
}  // namespace velora
