/*
 * Builds the list of cash sessions: one SQL statement sums the ledger and counts the sales per
 * shift, and each result row becomes a CashSession. The watched list and the one-time list share
 * the statement, the row reader and the list builder, so they give the same rows in the same
 * order. Instants go to a quick fixed-form reader first and to the general one when that declines,
 * then become local time.
 */
#include "data/shifts/sessions_repository.h"

#include "core/database/row.h"
#include "core/utils/instant_text.h"

#include <QTimeZone>

#include <vector>

namespace velora {

namespace {

// Takes the rows by value so that each session can be moved into the QList instead of copied. The
// order of the query is kept, and no rows give an empty list.
QList<CashSession> sessionsListOf(std::vector<CashSession> rows) {
    QList<CashSession> list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (CashSession& session : rows)
        list.append(std::move(session));
    return list;
}

// The stored form "2026-03-10T06:00:00.000Z" read directly: a year of shifts
// has thousands of instants, and the general reader matches a pattern for
// each. Any other form goes to the general reader.
std::optional<QDateTime> sessionsStoredInstant(const QString& t) {
    // The length is tested first, which keeps the fixed indexes within the text. An instant with
    // an offset such as +03:00, or without milliseconds, fails here and is left to the general
    // reader.
    if (t.size() != 24 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' ||
        t[16] != u':' || t[19] != u'.' || t[23] != u'Z')
        return std::nullopt;
    bool digits = true;
    // Reads a fixed run of digits: "10" gives 1, then 1 * 10 + 0 = 10. Another character does not
    // stop the loop; it clears `digits`, which is tested before an instant is built.
    auto number = [&t, &digits](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                digits = false;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    // Digits alone are not enough: "2026-02-30" reads as 2026, 2 and 30 but is no calendar date,
    // so it is declined too.
    if (!digits || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace

// Per shift: its cash entries summed by kind in one pass over the ledger, and
// its posted sales counted; every shift is listed, with or without either.
const char* const SessionsRepository::kSessionsSql =
    "WITH cash AS ("
    "SELECT shift_id, COALESCE(SUM(amount_iqd), 0) AS expected, "
    "COALESCE(SUM(CASE WHEN entry_type IN ('sale_cash_in', 'sale_return_cash_out') "
    "THEN amount_iqd ELSE 0 END), 0) AS cash_sales, "
    "COALESCE(SUM(CASE WHEN entry_type IN ('customer_payment_in', 'purchase_return_in', "
    "'cash_pickup') THEN amount_iqd ELSE 0 END), 0) AS receipts, "
    "-COALESCE(SUM(CASE WHEN entry_type IN ('supplier_payment_out', 'purchase_cash_out', "
    "'expense_out', 'cash_drop') THEN amount_iqd ELSE 0 END), 0) AS payments, "
    "COALESCE(SUM(CASE WHEN entry_type = 'over_short' THEN amount_iqd ELSE 0 END), 0) "
    "AS over_short, "
    "COALESCE(SUM(CASE WHEN entry_type = 'opening_float' THEN amount_iqd ELSE 0 END), 0) "
    "AS opening_entries, "
    "COALESCE(SUM(CASE WHEN entry_type = 'cash_pickup' THEN amount_iqd ELSE 0 END), 0) "
    "AS moved_in, "
    "-COALESCE(SUM(CASE WHEN entry_type = 'cash_drop' THEN amount_iqd ELSE 0 END), 0) "
    "AS moved_out, "
    "COALESCE(SUM(CASE WHEN entry_type = 'rep_bonus_cash_in' THEN amount_iqd ELSE 0 END), 0) "
    "AS bonus "
    "FROM cash_ledger GROUP BY shift_id), "
    "sales AS (SELECT shift_id, COUNT(*) AS invoices FROM invoices "
    "WHERE status = 'posted' AND doc_type = 'sale' GROUP BY shift_id) "
    "SELECT s.id, s.shift_no, s.status, s.business_date, s.opened_at, s.closed_at, "
    "s.opening_float_iqd, s.counted_cash_iqd, s.expected_cash_iqd, "
    "p.full_name AS opened_by_name, COALESCE(c.expected, 0) AS expected, "
    "COALESCE(c.cash_sales, 0) AS cash_sales, COALESCE(c.receipts, 0) AS receipts, "
    "COALESCE(c.payments, 0) AS payments, COALESCE(c.over_short, 0) AS over_short, "
    "COALESCE(c.opening_entries, 0) AS opening_entries, COALESCE(c.moved_in, 0) AS moved_in, "
    "COALESCE(c.moved_out, 0) AS moved_out, COALESCE(c.bonus, 0) AS bonus, "
    "COALESCE(n.invoices, 0) AS invoices "
    "FROM shifts s LEFT JOIN cash c ON c.shift_id = s.id "
    "LEFT JOIN sales n ON n.shift_id = s.id "
    "LEFT JOIN profiles p ON p.id = s.opened_by "
    "ORDER BY s.opened_at DESC, s.id DESC";

std::optional<QDateTime> SessionsRepository::timeOrNull(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    auto at = sessionsStoredInstant(*text);
    if (!at)
        at = parseInstant(*text);
    if (!at)
        return std::nullopt;
    // Whichever reader succeeded, the result is converted here: 06:00 UTC becomes 09:00 on a
    // device set to UTC+3.
    return at->toLocalTime();
}

// For openedAt, which is not optional and so needs some value; closedAt goes through timeOrNull
// and stays empty instead.
QDateTime SessionsRepository::time(const std::optional<QString>& text) {
    return timeOrNull(text).value_or(
        QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()).toLocalTime());
}

// Nullable cells of the shift and its opener's profile are read as optionals. The sums and the
// count are plain integers because the query wraps them in COALESCE; without it, a shift with no
// entries or sales would yield NULL there.
CashSession SessionsRepository::read(const db::Row& row) {
    CashSession s;
    s.id = row.get<QString>("id");
    s.shiftNo = row.get<std::optional<QString>>("shift_no").value_or(QString());
    // A shift stored without a status counts as open, so isOpen() holds for it.
    s.status = row.get<std::optional<QString>>("status").value_or(QStringLiteral("open"));
    s.businessDate = row.get<std::optional<QString>>("business_date").value_or(QString());
    s.openedAt = time(row.get<std::optional<QString>>("opened_at"));
    s.closedAt = timeOrNull(row.get<std::optional<QString>>("closed_at"));
    s.openingFloatIqd = row.get<std::optional<std::int64_t>>("opening_float_iqd").value_or(0);
    // Summed from the ledger on each run of the query, so it follows later entries, while
    // expectedCashIqd is the figure stored in the shift's row.
    s.expected = row.get<std::int64_t>("expected");
    s.expectedCashIqd = row.get<std::optional<std::int64_t>>("expected_cash_iqd");
    s.cashSales = row.get<std::int64_t>("cash_sales");
    s.receipts = row.get<std::int64_t>("receipts");
    // The query turns the sign around: an 'expense_out' entry of -5000 arrives here as 5000,
    // though it still lowers `expected` by 5000.
    s.payments = row.get<std::int64_t>("payments");
    s.overShortIqd = row.get<std::int64_t>("over_short");
    s.openingEntriesIqd = row.get<std::int64_t>("opening_entries");
    s.movedInIqd = row.get<std::int64_t>("moved_in");
    s.movedOutIqd = row.get<std::int64_t>("moved_out");
    s.repBonusIqd = row.get<std::int64_t>("bonus");
    s.invoices = row.get<std::int64_t>("invoices");
    s.openedByName = row.get<std::optional<QString>>("opened_by_name");
    s.countedCashIqd = row.get<std::optional<std::int64_t>>("counted_cash_iqd");
    return s;
}

std::shared_ptr<db::WatchedQuery<QList<CashSession>>> SessionsRepository::watchSessions() const {
    return m_database->watchAll<CashSession>(kSessionsSql, {}, &SessionsRepository::read,
                                             &sessionsListOf);
}

QCoro::Task<QList<CashSession>> SessionsRepository::sessions() const {
    return m_database->read([](db::Connection& c) {
        return sessionsListOf(c.queryAll(kSessionsSql, {}, &SessionsRepository::read));
    });
}

}  // namespace velora
