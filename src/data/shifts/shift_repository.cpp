#include "data/shifts/shift_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/staff/staff_rights.h"
#include "domain/common/new_id.h"

#include <algorithm>

namespace velora {

namespace {

const char* const kOpenedSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' AND business_date = ? LIMIT 1";
const char* const kSealedBeforeSql =
    "SELECT business_date, closing_float_iqd FROM day_closures WHERE reopened_at IS NULL "
    "AND business_date < ? ORDER BY business_date DESC LIMIT 1";
const char* const kAnyOpeningSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' LIMIT 1";
const char* const kLastTradedBeforeSql =
    "SELECT MAX(business_date) FROM cash_ledger WHERE business_date < ?";
const char* const kShiftRepositoryBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) AS n FROM cash_ledger WHERE business_date = ?";
const char* const kSealedSql =
    "SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL";
const char* const kShiftRowSql =
    "SELECT pharmacy_id, terminal_id, shift_no, status, business_date, "
    "opening_float_iqd, opened_by FROM shifts WHERE id = ?";
const char* const kSummarySql =
    "SELECT s.id, s.shift_no, "
    "(SELECT count(*) FROM invoices WHERE shift_id = s.id AND doc_type = 'sale' "
    "AND status = 'posted'), "
    "(SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE shift_id = s.id) "
    "FROM shifts s WHERE s.id = ?";
const char* const kLedgerInsertSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::int64_t balanceOn(db::Connection& c, const QString& businessDate) {
    const auto value = c.queryValue(kShiftRepositoryBalanceSql, {businessDate});
    const auto* n = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return n ? *n : 0;
}

DrawerOpening openingOn(db::Connection& c, const QString& businessDate) {
    DrawerOpening opening;
    if (c.queryValue(kOpenedSql, {businessDate})) {
        opening.alreadyOpened = true;
        return opening;
    }
    std::optional<QString> sealedDate;
    std::int64_t sealedFloat = 0;
    {
        db::Statement sealed = c.prepare(kSealedBeforeSql);
        sealed.bind(1, businessDate);
        if (sealed.step()) {
            sealedDate = sealed.columnText(0);
            sealedFloat = sealed.columnIntOrNull(1).value_or(0);
        }
    }
    if (!sealedDate && !c.queryValue(kAnyOpeningSql, {})) {
        opening.firstEver = true;
        return opening;
    }
    // The latest day that traded before this one. When it is later than the
    // latest sealed day it has not been sealed: its cash is still in the
    // drawer, and carrying the older closure's float instead would book that
    // float a second time.
    std::optional<QString> lastTraded;
    {
        db::Statement traded = c.prepare(kLastTradedBeforeSql);
        traded.bind(1, businessDate);
        if (traded.step())
            lastTraded = traded.columnTextOrNull(0);
    }
    if (lastTraded && (!sealedDate || *lastTraded > *sealedDate)) {
        opening.closingFloatIqd = std::max<std::int64_t>(0, balanceOn(c, *lastTraded));
        opening.businessDate = lastTraded;
        opening.fromUnsealedDay = true;
        return opening;
    }
    if (sealedDate) {
        opening.closingFloatIqd = sealedFloat;
        opening.businessDate = sealedDate;
    }
    return opening;
}

std::optional<ShiftSummary> summaryFrom(db::Statement& s) {
    if (!s.step())
        return std::nullopt;
    return ShiftSummary{s.columnText(0), s.columnTextOrNull(1).value_or(QString()), s.columnInt(2),
                        s.columnInt(3)};
}

std::optional<ShiftSummary> summariseOn(db::Connection& c, const QString& shiftId) {
    db::Statement s = c.prepare(kSummarySql);
    s.bind(1, shiftId);
    return summaryFrom(s);
}

void insertLedger(db::Connection& c, const QString& pharmacyId, const QString& shiftId,
                  const QString& terminalId, const char* entryType, std::int64_t amount,
                  const QString& businessDate, const QString& at, const QString& actorId,
                  const QString& memo) {
    c.exec(kLedgerInsertSql,
           {newId(), pharmacyId, shiftId, terminalId, QString::fromLatin1(entryType), amount, at,
            businessDate, at, actorId, memo});
}

// Refuses an actor who does not hold the permission.
void requireShiftRight(db::Connection& c, const QString& actorId, Permission permission) {
    staff_rights::requireRight(c, actorId, permission, [permission] {
        return ShiftFailure::notAllowed(permissions::label(permission));
    });
}

}  // namespace

QCoro::Task<QString> ShiftRepository::openShift(QString businessDate,
                                                std::optional<std::int64_t> typedFloat,
                                                QString pharmacyId, QString actorId,
                                                QString terminalCode, QString terminalId) const {
    if (typedFloat && *typedFloat < 0)
        throw ShiftFailure::negativeFloat();
    const QString now = canonicalInstantText(Clock::system().now());
    auto body = [=](db::Connection& c) -> QString {
        requireShiftRight(c, actorId, Permission::openShift);
        if (c.queryValue("SELECT id FROM shifts WHERE terminal_id = ? AND status = 'open'",
                         {terminalId}))
            throw ShiftFailure::alreadyOpen();
        if (c.queryValue(kSealedSql, {businessDate}))
            throw ShiftFailure::dayClosed();
        const DrawerOpening opening = openingOn(c, businessDate);
        const std::int64_t openingFloat =
            opening.firstEver ? typedFloat.value_or(0) : opening.closingFloatIqd;
        const QString id = newId();
        const QString shiftNo = db::DocNumbering(terminalCode).next(c, db::DocSeries::shift);
        c.exec(
            "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, opening_float_iqd, business_date, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, 'open', ?, ?, ?, ?, ?, ?)",
            {id, pharmacyId, terminalId, shiftNo, actorId, now, openingFloat, businessDate, now,
             now});
        if (!opening.alreadyOpened && openingFloat > 0)
            insertLedger(c, pharmacyId, id, terminalId, "opening_float", openingFloat, businessDate,
                         now, actorId, shiftNo);
        return id;
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    QString id = co_await std::move(task);
    co_return id;
}

QCoro::Task<> ShiftRepository::moveCash(std::int64_t amountIqd, QString businessDate,
                                        CashDirection direction, QString pharmacyId,
                                        QString actorId, QString reason, QString shiftId,
                                        QString terminalId) const {
    if (amountIqd < 1)
        throw ShiftFailure::notPositive();
    const QString memo = reason.trimmed();
    if (memo.isEmpty())
        throw ShiftFailure::noReason();
    const QString now = canonicalInstantText(Clock::system().now());
    auto body = [=](db::Connection& c) {
        requireShiftRight(c, actorId, Permission::moveCash);
        if (!c.queryValue("SELECT status FROM shifts WHERE id = ? AND status = 'open'", {shiftId}))
            throw ShiftFailure::notOpen();
        if (c.queryValue(kSealedSql, {businessDate}))
            throw ShiftFailure::daySealed();
        const bool out = direction == CashDirection::outOfDrawer;
        if (out && amountIqd > balanceOn(c, businessDate))
            throw ShiftFailure::overdrawn();
        insertLedger(c, pharmacyId, shiftId, terminalId, out ? "cash_drop" : "cash_pickup",
                     out ? -amountIqd : amountIqd, businessDate, now, actorId, memo);
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    co_await std::move(task);
}

QCoro::Task<ShiftHandOver> ShiftRepository::closeShift(std::optional<std::int64_t> countedIqd,
                                                       std::optional<QString> note, QString actorId,
                                                       QString shiftId) const {
    if (countedIqd && *countedIqd < 0)
        throw ShiftFailure::negativeCount();
    const QString now = canonicalInstantText(Clock::system().now());
    auto body = [=](db::Connection& c) -> ShiftHandOver {
        QString pharmacyId, terminalId, businessDate;
        {
            db::Statement row = c.prepare(kShiftRowSql);
            row.bind(1, shiftId);
            if (!row.step() || row.columnText(3) != QLatin1String("open"))
                throw ShiftFailure::notOpen();
            pharmacyId = row.columnText(0);
            terminalId = row.columnText(1);
            businessDate = row.columnText(4);
            // One's own shift needs closeOwnShift, a colleague's closeAnyShift.
            requireShiftRight(c, actorId,
                              row.columnTextOrNull(6) == actorId ? Permission::closeOwnShift
                                                                 : Permission::closeAnyShift);
        }
        const ShiftSummary summary = summariseOn(c, shiftId).value_or(ShiftSummary{});
        const std::int64_t balance = balanceOn(c, businessDate);
        if (countedIqd && *countedIqd != balance) {
            const std::int64_t variance = *countedIqd - balance;
            insertLedger(c, pharmacyId, shiftId, terminalId, "over_short", variance, businessDate,
                         now, actorId,
                         variance < 0 ? QStringLiteral("نقص في الصندوق")
                                      : QStringLiteral("زيادة في الصندوق"));
        }
        c.exec(
            "UPDATE shifts SET status = 'closed', closed_by = ?, closed_at = ?, updated_at = ?, "
            "expected_cash_iqd = ?, counted_cash_iqd = ?, close_note = ? WHERE id = ?",
            {actorId, now, now, balance,
             countedIqd ? db::SqlValue(*countedIqd) : db::SqlValue(nullptr),
             note ? db::SqlValue(*note) : db::SqlValue(nullptr), shiftId});
        return ShiftHandOver{summary, balance};
    };
    auto task = db::syncedTransaction(*m_database, std::move(body));
    ShiftHandOver result = co_await std::move(task);
    co_return result;
}

QCoro::Task<DrawerOpening> ShiftRepository::drawerOpening(QString businessDate) const {
    auto body = [businessDate](db::Connection& c) { return openingOn(c, businessDate); };
    auto task = m_database->read(std::move(body));
    const DrawerOpening opening = co_await std::move(task);
    co_return DrawerOpening(opening);
}

std::shared_ptr<db::WatchedQuery<std::int64_t>> ShiftRepository::watchDrawerBalance(
    const QString& businessDate) const {
    return m_database->watch<std::int64_t>(
        QString::fromLatin1(kShiftRepositoryBalanceSql), {businessDate},
        [](db::Statement& s) { return s.step() ? s.columnInt(0) : 0; });
}

std::shared_ptr<db::WatchedQuery<std::optional<ShiftSummary>>> ShiftRepository::watchSummary(
    const QString& shiftId) const {
    return m_database->watch<std::optional<ShiftSummary>>(QString::fromLatin1(kSummarySql),
                                                          {shiftId}, &summaryFrom);
}

QCoro::Task<std::optional<ShiftSummary>> ShiftRepository::summarise(QString shiftId) const {
    auto body = [shiftId](db::Connection& c) { return summariseOn(c, shiftId); };
    auto task = m_database->read(std::move(body));
    std::optional<ShiftSummary> summary = co_await std::move(task);
    co_return summary;
}

}  // namespace velora
