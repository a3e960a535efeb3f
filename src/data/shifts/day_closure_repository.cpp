#include "data/shifts/day_closure_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"

namespace velora {

namespace {

const char* const kOpenDrawersSql =
    "SELECT s.id, s.shift_no, s.opened_at, t.id AS terminal_id, t.code, p.full_name "
    "FROM shifts s LEFT JOIN terminals t ON t.id = s.terminal_id "
    "LEFT JOIN profiles p ON p.id = s.opened_by "
    "WHERE s.business_date <= ? AND s.status = 'open' ORDER BY t.code, s.id";

OpenTerminal openDrawerOf(const db::Row& row) {
    OpenTerminal t;
    t.shiftId = row.get<QString>("id");
    t.shiftNo = row.get<std::optional<QString>>("shift_no").value_or(QString());
    t.openedAt = parseInstant(row.get<QString>("opened_at")).value_or(QDateTime());
    t.terminalId = row.get<std::optional<QString>>("terminal_id").value_or(QString());
    t.code = row.get<std::optional<QString>>("code").value_or(QStringLiteral("?"));
    t.openedBy = row.get<std::optional<QString>>("full_name").value_or(QStringLiteral("—"));
    return t;
}

QList<OpenTerminal> openDrawerListOf(std::vector<OpenTerminal> rows) {
    QList<OpenTerminal> drawers;
    for (OpenTerminal& t : rows)
        drawers.append(std::move(t));
    return drawers;
}

}  // namespace

QList<OpenTerminal> DayClosureRepository::openDrawersOn(db::Connection& c,
                                                        const QString& businessDate) {
    return openDrawerListOf(c.queryAll(kOpenDrawersSql, {businessDate}, &openDrawerOf));
}

QCoro::Task<QList<OpenTerminal>> DayClosureRepository::openDrawers(QString businessDate) const {
    return m_database->read(
        [businessDate](db::Connection& c) { return openDrawersOn(c, businessDate); });
}

std::shared_ptr<db::WatchedQuery<QList<OpenTerminal>>> DayClosureRepository::watchOpenDrawers(
    const QString& businessDate) const {
    return m_database->watchAll<OpenTerminal>(kOpenDrawersSql, {businessDate}, &openDrawerOf,
                                              &openDrawerListOf);
}

std::shared_ptr<db::WatchedQuery<bool>> DayClosureRepository::watchTradedSince(
    const QString& shiftId, const QString& businessDate) const {
    return m_database->watchOne<bool>(
        "SELECT 1 FROM cash_ledger WHERE shift_id = ? AND business_date > ? LIMIT 1",
        {shiftId, businessDate}, [](const db::Row&) { return true; },
        [](std::optional<bool> found) { return found.has_value(); });
}

}  // namespace velora
