#include "data/repositories/shift_repository.h"

namespace velora {

namespace {

const char* const kOpenedSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' AND business_date = ? LIMIT 1";
const char* const kSealedBeforeSql =
    "SELECT business_date, closing_float_iqd FROM day_closures WHERE reopened_at IS NULL "
    "AND business_date < ? ORDER BY business_date DESC LIMIT 1";
const char* const kAnyOpeningSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' LIMIT 1";

const QString kSummarySql = QStringLiteral(
    "SELECT s.id, s.shift_no, s.status, s.opening_float_iqd, COUNT(c.id), "
    "COALESCE(SUM(CASE WHEN c.amount_iqd > 0 THEN c.amount_iqd END), 0), "
    "COALESCE(SUM(CASE WHEN c.amount_iqd < 0 THEN -c.amount_iqd END), 0), "
    "COALESCE(SUM(c.amount_iqd), 0) "
    "FROM shifts s LEFT JOIN cash_ledger c ON c.shift_id = s.id WHERE s.id = ? GROUP BY s.id");

DrawerOpening readOpening(db::Connection& c, const QString& businessDate) {
    DrawerOpening opening;
    if (c.queryValue(kOpenedSql, {businessDate})) {
        opening.alreadyOpened = true;
        return opening;
    }
    db::Statement sealed = c.prepare(kSealedBeforeSql);
    sealed.bind(1, businessDate);
    if (sealed.step()) {
        opening.fromBusinessDate = sealed.columnText(0);
        opening.closingFloatIqd = sealed.columnIntOrNull(1).value_or(0);
        return opening;
    }
    opening.firstEver = !c.queryValue(kAnyOpeningSql, {}).has_value();
    return opening;
}

}  // namespace

std::shared_ptr<db::WatchedQuery<std::int64_t>> ShiftRepository::watchDrawerBalance(
    const QString& businessDate) const {
    return m_database->watch<std::int64_t>(
        QStringLiteral(
            "SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ?"),
        {businessDate}, [](db::Statement& s) { return s.step() ? s.columnInt(0) : 0; });
}

QCoro::Task<DrawerOpening> ShiftRepository::drawerOpening(QString businessDate) const {
    auto body = [businessDate](db::Connection& c) { return readOpening(c, businessDate); };
    auto task = m_database->read(std::move(body));
    const DrawerOpening opening = co_await std::move(task);
    co_return DrawerOpening(opening);
}

std::shared_ptr<db::WatchedQuery<std::optional<ShiftSummary>>> ShiftRepository::watchSummary(
    const QString& shiftId) const {
    return m_database->watch<std::optional<ShiftSummary>>(
        kSummarySql, {shiftId}, [](db::Statement& s) -> std::optional<ShiftSummary> {
            if (!s.step())
                return std::nullopt;
            return ShiftSummary{s.columnText(0), s.columnText(1), s.columnText(2), s.columnInt(3),
                                s.columnInt(4),  s.columnInt(5),  s.columnInt(6),  s.columnInt(7)};
        });
}

}  // namespace velora
