// The folding of a newest-first audit list into rows (bursts of failed PINs,
// sittings of price changes) and the alerts of failed-PIN bursts.

#include "domain/audit/audit_row.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace velora {
namespace {

// A local time of 10 March 2026 as the UTC instant the repository hands over.
QDateTime rowsAt(int hour, int minute, int second = 0, int day = 10) {
    // The date and time are taken as local time. Rows split at local midnight, so building the
    // instants this way makes the cases hold in whatever zone the machine runs.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second)).toUTC();
}

// Unless a case says otherwise, events share the actor, the terminal and the failed-PIN kind, so
// two of them can fold into a burst and a case spells out only what should prevent it.
LoginEvent login(const char* id, QDateTime at, LoginKind kind = LoginKind::pinFailed,
                 std::optional<QString> terminal = QStringLiteral("t1")) {
    LoginEvent e;
    e.id = QString::fromLatin1(id);
    e.at = at;
    e.actorId = QStringLiteral("u1");
    e.who = QStringLiteral("سارة");
    e.terminalId = terminal;
    e.kind = kind;
    return e;
}

// The defaults describe a rise from 1000 to 1250 by u1. An absent old or new price is passed as
// std::nullopt.
PriceEvent price(const char* id, QDateTime at, const char* actor = "u1",
                 std::optional<std::int64_t> oldPrice = 1000,
                 std::optional<std::int64_t> newPrice = 1250) {
    PriceEvent e;
    e.id = QString::fromLatin1(id);
    e.at = at;
    e.actorId = QString::fromLatin1(actor);
    e.who = QStringLiteral("سارة");
    e.terminalId = QStringLiteral("t1");
    e.product = QStringLiteral("باراسيتامول");
    e.oldPriceIqd = oldPrice;
    e.newPriceIqd = newPrice;
    return e;
}

// Each row as a short text: "id" for a single row, "fail[a,b]" or
// "price[a,b]" for a burst, so a table of cases reads as its outcome.
std::string shape(const std::vector<AuditRow>& rows) {
    std::string out;
    for (const AuditRow& row : rows) {
        if (!out.empty())
            out += " ";
        std::visit(
            [&out](const auto& r) {
                using Row = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<Row, SingleRow>) {
                    out += audit_event::base(r.event).id.toStdString();
                } else {
                    // What is neither a single row nor a failed-PIN burst is printed as a price
                    // burst, so a further row type would need a branch of its own here.
                    out += std::is_same_v<Row, FailBurst> ? "fail[" : "price[";
                    for (std::size_t i = 0; i < r.events.size(); ++i)
                        out += (i ? "," : "") + r.events[i].id.toStdString();
                    out += "]";
                }
            },
            row);
    }
    return out;
}

// `rows` is the text shape() should give for the folded list, and `alerts` is how many failed-PIN
// alerts the same events should raise.
struct RowsCase {
    const char* name;
    std::vector<AuditEvent> events;  // newest first
    std::string rows;
    std::size_t alerts;
};

class AuditRows : public ::testing::TestWithParam<RowsCase> {};

// Both functions get the same raw list. The alerts are not derived from the folded rows, so an
// event that splits a row need not split an alert.
TEST_P(AuditRows, FoldAndAlerts) {
    const RowsCase& c = GetParam();
    EXPECT_EQ(shape(groupRows(c.events)), c.rows);
    EXPECT_EQ(failAlerts(c.events).size(), c.alerts);
}

// Failed PINs join when neighbours are at most 10 minutes apart, price changes at most 20: in
// window_bound_included gaps of exactly 10:00 and 20:00 join, while 10:01 and 20:01 split. The gap
// is between neighbours, so f3 to f1 in the first case span 18 minutes and still form one row. Two
// absent terminals match each other but not a named one. Local midnight splits events only five
// minutes apart. Three failed PINs raise an alert, two do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuditRows,
    ::testing::Values(
        // The last gap is 11 minutes; each member is compared with its neighbour.
        RowsCase{"four_failed_pins_one_late",
                 {login("f4", rowsAt(10, 29)), login("f3", rowsAt(10, 18)),
                  login("f2", rowsAt(10, 9)), login("f1", rowsAt(10, 0))},
                 "f4 fail[f3,f2,f1]",
                 1},
        // The unlock splits the rows but not the alerts' fold, which is only two.
        RowsCase{"failed_unlock_failed",
                 {login("f2", rowsAt(10, 5)), login("u", rowsAt(10, 3), LoginKind::pinUnlock),
                  login("f1", rowsAt(10, 0))},
                 "f2 u f1",
                 0},
        RowsCase{"unlock_between_three_still_alerts",
                 {login("f3", rowsAt(10, 6)), login("f2", rowsAt(10, 4)),
                  login("u", rowsAt(10, 3), LoginKind::pinUnlock), login("f1", rowsAt(10, 0))},
                 "fail[f3,f2] u f1",
                 1},
        RowsCase{"prices_by_two_people",
                 {price("p2", rowsAt(9, 2), "u2"), price("p1", rowsAt(9, 0), "u1")},
                 "p2 p1",
                 0},
        RowsCase{"prices_by_one_person",
                 {price("p2", rowsAt(9, 2)), price("p1", rowsAt(9, 0))},
                 "price[p2,p1]",
                 0},
        RowsCase{"across_midnight",
                 {login("f2", rowsAt(0, 3, 0, 11)), login("f1", rowsAt(23, 58))},
                 "f2 f1",
                 0},
        RowsCase{"burst_closes_at_the_end",
                 {login("u", rowsAt(10, 9), LoginKind::pinUnlock), login("f2", rowsAt(10, 5)),
                  login("f1", rowsAt(10, 0))},
                 "u fail[f2,f1]",
                 0},
        RowsCase{"a_run_of_one_is_single",
                 {login("f1", rowsAt(10, 5)), login("u", rowsAt(10, 0), LoginKind::pinUnlock)},
                 "f1 u",
                 0},
        RowsCase{"window_bound_included",
                 {login("f3", rowsAt(10, 20, 1)), login("f2", rowsAt(10, 10)),
                  login("f1", rowsAt(10, 0)), price("p3", rowsAt(9, 40, 1)),
                  price("p2", rowsAt(9, 20)), price("p1", rowsAt(9, 0))},
                 "f3 fail[f2,f1] p3 price[p2,p1]",
                 0},
        RowsCase{"terminals_absent_alike_or_differing",
                 {login("f4", rowsAt(10, 3), LoginKind::pinFailed, std::nullopt),
                  login("f3", rowsAt(10, 2), LoginKind::pinFailed, std::nullopt),
                  login("f2", rowsAt(10, 1), LoginKind::pinFailed, QStringLiteral("t2")),
                  login("f1", rowsAt(10, 0))},
                 "fail[f4,f3] f2 f1",
                 0},
        RowsCase{
            "a_price_between_failed_pins",
            {login("f2", rowsAt(10, 2)), price("p", rowsAt(10, 1)), login("f1", rowsAt(10, 0))},
            "f2 p f1",
            0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AuditRowParts, BurstDayAndRises) {
    // Of the three changes, 1000 to 900 is a fall, while nothing to 500 and 1000 to 1250 are
    // rises, hence the 2 below.
    const std::vector<AuditEvent> events{price("p3", rowsAt(9, 4), "u1", 1000, 900),
                                         price("p2", rowsAt(9, 2), "u1", std::nullopt, 500),
                                         price("p1", rowsAt(9, 0), "u1", 1000, 1250)};
    const auto rows = groupRows(events);
    // Stops the test here on a wrong count, because front() on an empty list is undefined.
    ASSERT_EQ(rows.size(), 1u);
    const auto& burst = std::get<PriceBurst>(rows.front());
    EXPECT_EQ(burst.rises(), 2) << "an absent old price counts as 0";
    EXPECT_EQ(audit_row::day(rows.front()), QStringLiteral("2026-03-10"));
}

// The day is the local calendar date of the instant, not its UTC date.
TEST(AuditRowParts, DaysAreLocal) {
    const char* old = std::getenv("TZ");
    // Copied before setenv() runs, which may invalidate the pointer from getenv(). Afterwards
    // `old` is only tested for null, to tell an unset zone from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", "Asia/Baghdad", 1);
    tzset();
    const QDateTime lateUtc(QDate(2026, 3, 10), QTime(20, 58), Qt::UTC);  // 23:58 in Baghdad
    const QDateTime nextUtc(QDate(2026, 3, 10), QTime(21, 3), Qt::UTC);   // 00:03 the next day
    const LoginEvent late = login("f1", lateUtc);
    const LoginEvent next = login("f2", nextUtc);
    // Whatever depends on the zone is computed between the two tzset() calls and kept in locals.
    // Calling day() or groupRows() after the restore would use the machine's own zone.
    const std::string rows = shape(groupRows({next, late}));
    const QString lateDay = late.day();
    const QString nextDay = next.day();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(lateDay, QStringLiteral("2026-03-10"));
    EXPECT_EQ(nextDay, QStringLiteral("2026-03-11"));
    // The two failures are five minutes apart and share a UTC date, so only the local day can keep
    // them in separate rows.
    EXPECT_EQ(rows, "f2 f1");
}

}  // namespace
}  // namespace velora
