#include "data/shifts/day_closure_repository.h"

#include "core/utils/instant_text.h"

namespace velora {

namespace {

const char* const kOpenDrawersSql =
    "SELECT s.id, s.shift_no, s.opened_at, t.id AS terminal_id, t.code, p.full_name "
    "FROM shifts s LEFT JOIN terminals t ON t.id = s.terminal_id "
    "LEFT JOIN profiles p ON p.id = s.opened_by "
    "WHERE s.business_date <= ? AND s.status = 'open' ORDER BY t.code, s.id";

}  // namespace

QList<OpenTerminal> DayClosureRepository::openDrawersOn(db::Connection& c,
                                                        const QString& businessDate) {
    db::Statement s = c.prepare(kOpenDrawersSql);
    s.bind(1, businessDate);
    return openDrawersFrom(s);
}

QList<OpenTerminal> DayClosureRepository::openDrawersFrom(db::Statement& s) {
    QList<OpenTerminal> drawers;
    while (s.step()) {
        OpenTerminal t;
        t.shiftId = s.columnText(0);
        t.shiftNo = s.columnTextOrNull(1).value_or(QString());
        t.openedAt = parseInstant(s.columnText(2)).value_or(QDateTime());
        t.terminalId = s.columnTextOrNull(3).value_or(QString());
        t.code = s.columnTextOrNull(4).value_or(QStringLiteral("?"));
        t.openedBy = s.columnTextOrNull(5).value_or(QStringLiteral("—"));
        drawers.append(std::move(t));
    }
    return drawers;
}

QCoro::Task<QList<OpenTerminal>> DayClosureRepository::openDrawers(QString businessDate) const {
    auto body = [businessDate](db::Connection& c) { return openDrawersOn(c, businessDate); };
    auto task = m_database->read(std::move(body));
    QList<OpenTerminal> drawers = co_await std::move(task);
    co_return drawers;
}

std::shared_ptr<db::WatchedQuery<QList<OpenTerminal>>> DayClosureRepository::watchOpenDrawers(
    const QString& businessDate) const {
    return m_database->watch<QList<OpenTerminal>>(QString::fromLatin1(kOpenDrawersSql),
                                                  {businessDate}, &openDrawersFrom);
}

std::shared_ptr<db::WatchedQuery<bool>> DayClosureRepository::watchTradedSince(
    const QString& shiftId, const QString& businessDate) const {
    return m_database->watch<bool>(
        QStringLiteral(
            "SELECT 1 FROM cash_ledger WHERE shift_id = ? AND business_date > ? LIMIT 1"),
        {shiftId, businessDate}, [](db::Statement& s) { return s.step(); });
}

}  // namespace velora
