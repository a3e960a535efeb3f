/*
 * Answers drawer and shift questions from the cash ledger, the day closures and the shifts.
 * Balance and summary are watched queries, while the drawer opening is read once through up to
 * three queries, each run only when the one before found nothing. Totals are computed in SQL from
 * signed amounts.
 */
#include "data/repositories/shift_repository.h"

namespace velora {

namespace {

constexpr const char* kOpenedSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' AND business_date = ? LIMIT 1";
// Reopened closures are skipped and the date itself is excluded. Dates are compared as stored, so
// their sort order must be chronological.
constexpr const char* kSealedBeforeSql =
    "SELECT business_date, closing_float_iqd FROM day_closures WHERE reopened_at IS NULL "
    "AND business_date < ? ORDER BY business_date DESC LIMIT 1";
constexpr const char* kAnyOpeningSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' LIMIT 1";
constexpr const char* kBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ?";
// The LEFT JOIN keeps a shift without movements, and COUNT(c.id) then gives 0. Movements of 500
// and -200 give cash in 500, cash out 200, balance 300. GROUP BY makes an unknown shift return no
// row instead of one row of NULLs.
constexpr const char* kSummarySql =
    "SELECT s.id, s.shift_no, s.status, s.opening_float_iqd, COUNT(c.id) AS movements, "
    "COALESCE(SUM(CASE WHEN c.amount_iqd > 0 THEN c.amount_iqd END), 0) AS cash_in, "
    "COALESCE(SUM(CASE WHEN c.amount_iqd < 0 THEN -c.amount_iqd END), 0) AS cash_out, "
    "COALESCE(SUM(c.amount_iqd), 0) AS balance "
    "FROM shifts s LEFT JOIN cash_ledger c ON c.shift_id = s.id WHERE s.id = ? GROUP BY s.id";

DrawerOpening readOpening(db::Connection& c, const QString& businessDate) {
    if (c.queryOne<bool>(kOpenedSql, {businessDate}))
        return DrawerOpening{.alreadyOpened = true, .fromBusinessDate = std::nullopt};
    // If the 3rd is sealed and the 4th reopened, asking for the 5th yields the float of the 3rd. A
    // NULL float reads as 0 but still carries its date.
    if (auto sealed = c.queryOne(kSealedBeforeSql, {businessDate}, [](const db::Row& row) {
            return DrawerOpening{
                .closingFloatIqd =
                    row.get<std::optional<std::int64_t>>("closing_float_iqd").value_or(0),
                .fromBusinessDate = row.get<QString>("business_date")};
        })) {
        return *sealed;
    }
    // firstEver stays false when floats exist on other dates but no earlier day is sealed.
    return DrawerOpening{.firstEver = !c.queryOne<bool>(kAnyOpeningSql),
                         .fromBusinessDate = std::nullopt};
}

ShiftSummary summaryOf(const db::Row& row) {
    // Values are matched to fields by position; swapping two of the integers would still compile.
    return ShiftSummary{row.get<QString>("id"),
                        row.get<QString>("shift_no"),
                        row.get<QString>("status"),
                        row.get<std::int64_t>("opening_float_iqd"),
                        row.get<std::int64_t>("movements"),
                        row.get<std::int64_t>("cash_in"),
                        row.get<std::int64_t>("cash_out"),
                        row.get<std::int64_t>("balance")};
}

}  // namespace

std::shared_ptr<db::WatchedQuery<std::int64_t>> ShiftRepository::watchDrawerBalance(
    const QString& businessDate) const {
    return m_database->watch<std::int64_t>(
        QString::fromUtf8(kBalanceSql), {businessDate},
        [](db::Statement& s) { return s.step() ? s.columnInt(0) : 0; });
}

QCoro::Task<DrawerOpening> ShiftRepository::drawerOpening(QString businessDate) const {
    // The pool keeps itself alive in its own tasks: its task is returned as it is.
    return m_database->read(
        [businessDate](db::Connection& c) { return readOpening(c, businessDate); });
}

std::shared_ptr<db::WatchedQuery<std::optional<ShiftSummary>>> ShiftRepository::watchSummary(
    const QString& shiftId) const {
    return m_database->watchOne<ShiftSummary>(kSummarySql, {shiftId}, &summaryOf);
}

}  // namespace velora
