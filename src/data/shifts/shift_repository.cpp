/*
 * Opens and closes a terminal's shifts, moves cash by hand and works out what a day's drawer
 * starts with. Cash is kept as signed ledger rows, and a date's balance is their sum over its
 * shifts and terminals. Each write takes one instant from the clock, puts its checks and
 * statements into a body that holds copies of its inputs, and hands that to guardedWrite with the
 * right it needs. Refusals surface as ShiftFailure, from the guard or from the body. Reads and
 * writes share the helpers below, so a previewed opening follows the same rules as a booked one.
 */
#include "data/shifts/shift_repository.h"

#include "core/database/doc_numbering.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "domain/common/new_id.h"

#include <algorithm>

namespace velora {

namespace {

const char* const kOpenedSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' AND business_date = ? LIMIT 1";
// Only closures that were not reopened count, and the date itself is left out. Dates are compared
// as text, so their stored form must sort in calendar order, as 2026-03-09 before 2026-03-10 does.
const char* const kSealedBeforeSql =
    "SELECT business_date, closing_float_iqd FROM day_closures WHERE reopened_at IS NULL "
    "AND business_date < ? ORDER BY business_date DESC LIMIT 1";
const char* const kAnyOpeningSql =
    "SELECT 1 FROM cash_ledger WHERE entry_type = 'opening_float' LIMIT 1";
const char* const kLastTradedBeforeSql =
    "SELECT MAX(business_date) FROM cash_ledger WHERE business_date < ?";
const char* const kShiftRepositoryBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) AS n FROM cash_ledger WHERE business_date = ?";
// A reopened closure does not seal its date, so shifts can be opened on it again.
const char* const kSealedSql =
    "SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL";
const char* const kShiftRowSql =
    "SELECT pharmacy_id, terminal_id, shift_no, status, business_date, "
    "opening_float_iqd, opened_by FROM shifts WHERE id = ?";
// expected_iqd sums the entries of one shift, unlike the balance query above, which takes a whole
// business date. The two differ as soon as a date has a second shift with cash in it.
const char* const kSummarySql =
    "SELECT s.id, s.shift_no, "
    "(SELECT count(*) FROM invoices WHERE shift_id = s.id AND doc_type = 'sale' "
    "AND status = 'posted') AS sales_count, "
    "(SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE shift_id = s.id) AS expected_iqd "
    "FROM shifts s WHERE s.id = ?";
const char* const kLedgerInsertSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The drawer is counted per date, not per shift or terminal; a date without entries has a balance
// of 0.
std::int64_t balanceOn(db::Connection& c, const QString& businessDate) {
    return c.queryOne<std::int64_t>(kShiftRepositoryBalanceSql, {businessDate}).value_or(0);
}

// The latest sealed day before a date and the float it closed with.
struct ShiftRepositorySealedDay {
    QString businessDate;
    std::int64_t closingFloatIqd = 0;
};

// A closure stored without a closing float carries 0 forward.
ShiftRepositorySealedDay sealedDayOf(const db::Row& row) {
    return ShiftRepositorySealedDay{
        row.get<QString>("business_date"),
        row.get<std::optional<std::int64_t>>("closing_float_iqd").value_or(0)};
}

// The shift row a hand-over reads.
struct ShiftRepositoryShiftRow {
    QString pharmacyId;
    QString terminalId;
    QString status;
    QString businessDate;
    std::optional<QString> openedBy;
};

ShiftRepositoryShiftRow shiftRowOf(const db::Row& row) {
    return ShiftRepositoryShiftRow{row.get<QString>("pharmacy_id"), row.get<QString>("terminal_id"),
                                   row.get<QString>("status"), row.get<QString>("business_date"),
                                   row.get<std::optional<QString>>("opened_by")};
}

// Decides what a date's drawer starts with, and the order of the cases matters: a date already
// opened comes first, then a database with no earlier closure and no opening at all, then cash
// left by an unsealed day, and last the float of the latest sealed day.
DrawerOpening openingOn(db::Connection& c, const QString& businessDate) {
    DrawerOpening opening;
    // An opening float is booked once per date, by whichever shift comes first. Later shifts get
    // just this flag and no amount to carry.
    if (c.queryOne<bool>(kOpenedSql, {businessDate})) {
        opening.alreadyOpened = true;
        return opening;
    }
    std::optional<QString> sealedDate;
    std::int64_t sealedFloat = 0;
    if (const auto sealed = c.queryOne(kSealedBeforeSql, {businessDate}, &sealedDayOf)) {
        sealedDate = sealed->businessDate;
        sealedFloat = sealed->closingFloatIqd;
    }
    // Both conditions are needed: with a live closure there is a float to carry, and with an
    // opening booked on any date the drawer has already been started.
    if (!sealedDate && !c.queryOne<bool>(kAnyOpeningSql)) {
        opening.firstEver = true;
        return opening;
    }
    // The latest day that traded before this one. When it is later than the
    // latest sealed day it has not been sealed: its cash is still in the
    // drawer, and carrying the older closure's float instead would book that
    // float a second time.
    const std::optional<QString> lastTraded =
        c.queryOne<QString>(kLastTradedBeforeSql, {businessDate});
    // Say 2026-03-08 was sealed with 50000 and 2026-03-09 traded to 120000 unsealed: opening
    // 2026-03-10 carries 120000. Had the 9th been sealed, both dates would be equal and the
    // closing float would be used.
    if (lastTraded && (!sealedDate || *lastTraded > *sealedDate)) {
        // An overdrawn day carries nothing: a balance of -3000 becomes 0, so an opening float is
        // not negative.
        opening.closingFloatIqd = std::max<std::int64_t>(0, balanceOn(c, *lastTraded));
        opening.businessDate = lastTraded;
        opening.fromUnsealedDay = true;
        return opening;
    }
    // Without a sealed day here, the only openings lie on other dates with no trade before this
    // one, so nothing is filled in.
    if (sealedDate) {
        opening.closingFloatIqd = sealedFloat;
        opening.businessDate = sealedDate;
    }
    return opening;
}

ShiftSummary summaryOf(const db::Row& row) {
    return ShiftSummary{
        row.get<QString>("id"), row.get<std::optional<QString>>("shift_no").value_or(QString()),
        row.get<std::int64_t>("sales_count"), row.get<std::int64_t>("expected_iqd")};
}

// Empty when no shift has this id.
std::optional<ShiftSummary> summariseOn(db::Connection& c, const QString& shiftId) {
    return c.queryOne(kSummarySql, {shiftId}, &summaryOf);
}

// The amount must already carry its sign, as cash going out is negative. The same instant fills
// occurred_at and created_at, and the values must stay in the column order of the insert
// statement.
void insertLedger(db::Connection& c, const QString& pharmacyId, const QString& shiftId,
                  const QString& terminalId, const char* entryType, std::int64_t amount,
                  const QString& businessDate, const QString& at, const QString& actorId,
                  const QString& memo) {
    c.exec(kLedgerInsertSql,
           {newId(), pharmacyId, shiftId, terminalId, QString::fromLatin1(entryType), amount, at,
            businessDate, at, actorId, memo});
}

// The shift area's refusals: a missing right, a drawer that is not open here,
// cash on a sealed date.
gate::Refuse shiftRefusals() {
    // Turns the gate's general refusals into this area's failures. Only the missing right uses the
    // permission, to put its label into the message.
    return [](gate::Refusal refusal, Permission permission, const QString&) {
        switch (refusal) {
            case gate::Refusal::notPermitted:
                throw ShiftFailure::notAllowed(permissions::label(permission));
            case gate::Refusal::noOpenShift:
                throw ShiftFailure::notOpen();
            case gate::Refusal::dayClosed:
                throw ShiftFailure::daySealed();
        }
    };
}

}  // namespace

QCoro::Task<QString> ShiftRepository::openShift(QString businessDate,
                                                std::optional<std::int64_t> typedFloat,
                                                QString pharmacyId, QString actorId,
                                                QString terminalCode, QString terminalId) const {
    // This function is not a coroutine, so the refusal is returned as a failed task and reaches
    // the caller on awaiting, like the failures of the write itself.
    if (typedFloat && *typedFloat < 0)
        return failedTask<QString>(ShiftFailure::negativeFloat());
    const QString now = canonicalInstantText(m_clock->now());
    // Captures by value because the parameters are gone once this function has returned its task.
    auto body = [=](db::Connection& c) -> QString {
        // One open shift per terminal; the check sits in the write body, next to the insert that
        // relies on it.
        if (c.queryOne<QString>("SELECT id FROM shifts WHERE terminal_id = ? AND status = 'open'",
                                {terminalId}))
            throw ShiftFailure::alreadyOpen();
        if (c.queryOne<bool>(kSealedSql, {businessDate}))
            throw ShiftFailure::dayClosed();
        // Worked out again inside the write, since a preview shown earlier may be out of date. A
        // typed float counts only for the first opening ever: with 50000 carried over, a typed
        // 80000 is ignored.
        const DrawerOpening opening = openingOn(c, businessDate);
        const std::int64_t openingFloat =
            opening.firstEver ? typedFloat.value_or(0) : opening.closingFloatIqd;
        const QString id = newId();
        // Taken after the refusals above, so a refused opening does not ask for a number.
        const QString shiftNo = db::DocNumbering(terminalCode).next(c, db::DocSeries::shift);
        c.exec(
            "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, status, opened_by, "
            "opened_at, opening_float_iqd, business_date, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, 'open', ?, ?, ?, ?, ?, ?)",
            {id, pharmacyId, terminalId, shiftNo, actorId, now, openingFloat, businessDate, now,
             now});
        // Booking the float again for a later shift would count the same cash twice in the date's
        // balance. A float of 0 leaves no entry, so the next shift of that date works out its
        // opening afresh.
        if (!opening.alreadyOpened && openingFloat > 0)
            insertLedger(c, pharmacyId, id, terminalId, "opening_float", openingFloat, businessDate,
                         now, actorId, shiftNo);
        return id;
    };
    // Asks for the right alone, as there is no open shift yet for a posting guard to check.
    return gate::guardedWrite(
        *m_database, gate::WriteGuard::right(actorId, Permission::openShift, shiftRefusals()),
        std::move(body));
}

QCoro::Task<> ShiftRepository::moveCash(std::int64_t amountIqd, QString businessDate,
                                        CashDirection direction, QString pharmacyId,
                                        QString actorId, QString reason, QString shiftId,
                                        QString terminalId) const {
    // The amount is always given as positive; the direction decides the sign that is stored.
    if (amountIqd < 1)
        return failedTask<>(ShiftFailure::notPositive());
    // Trimmed before the test, so a reason made of spaces is refused as well.
    const QString memo = reason.trimmed();
    if (memo.isEmpty())
        return failedTask<>(ShiftFailure::noReason());
    const QString now = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) {
        const bool out = direction == CashDirection::outOfDrawer;
        // Cash taken out is limited by the whole date's balance: with 30000 in the drawer, 30000
        // may leave and 30001 is refused. Cash brought in has no upper limit here.
        if (out && amountIqd > balanceOn(c, businessDate))
            throw ShiftFailure::overdrawn();
        // Taking out 5000 stores a 'cash_drop' of -5000, bringing it in a 'cash_pickup' of 5000,
        // so a plain sum of the ledger stays right.
        insertLedger(c, pharmacyId, shiftId, terminalId, out ? "cash_drop" : "cash_pickup",
                     out ? -amountIqd : amountIqd, businessDate, now, actorId, memo);
    };
    // The drawer is open on this terminal and its date is not sealed.
    PostingContext drawer;
    drawer.pharmacyId = pharmacyId;
    drawer.actorId = actorId;
    drawer.terminalId = terminalId;
    drawer.shiftId = shiftId;
    drawer.businessDate = businessDate;
    return gate::guardedWrite(
        *m_database,
        gate::WriteGuard::posting(std::move(drawer), Permission::moveCash, shiftRefusals()),
        std::move(body));
}

// Works in two steps: a read finds out who opened the shift and thus which right is needed, then a
// guarded write checks the shift again, books the counting difference and closes it.
QCoro::Task<ShiftHandOver> ShiftRepository::closeShift(std::optional<std::int64_t> countedIqd,
                                                       std::optional<QString> note, QString actorId,
                                                       QString shiftId) const {
    if (countedIqd && *countedIqd < 0)
        throw ShiftFailure::negativeCount();
    const QString now = canonicalInstantText(m_clock->now());
    // Who opened a shift never changes: read before the write, it names the
    // right the hand-over needs.
    auto reading = m_database->read([shiftId](db::Connection& c) {
        return c.queryOne<QString>("SELECT opened_by FROM shifts WHERE id = ?", {shiftId});
    });
    const std::optional<QString> openedBy = co_await std::move(reading);
    // One's own shift needs closeOwnShift, a colleague's closeAnyShift.
    const Permission needed =
        openedBy == actorId ? Permission::closeOwnShift : Permission::closeAnyShift;
    auto body = [=](db::Connection& c) -> ShiftHandOver {
        // The row is read again in the write because the shift may have been closed since the
        // first read; a second close is then refused instead of overwriting the first.
        const auto shift = c.queryOne(kShiftRowSql, {shiftId}, &shiftRowOf);
        if (!shift || shift->status != QLatin1String("open"))
            throw ShiftFailure::notOpen();
        const QString& pharmacyId = shift->pharmacyId;
        const QString& terminalId = shift->terminalId;
        const QString& businessDate = shift->businessDate;
        // A drawer a forced seal left open is not handed over onto the sealed
        // day: the owner reopens the day first.
        if (gate::daySealed(c, businessDate))
            throw ShiftFailure::daySealed();
        // The summary and the balance are both taken before the difference is booked, so the
        // returned figures and the stored expected cash show the drawer as it stood before the
        // count corrected it.
        const ShiftSummary summary = summariseOn(c, shiftId).value_or(ShiftSummary{});
        const std::int64_t balance = balanceOn(c, businessDate);
        // With a balance of 100000 and a count of 95000, an 'over_short' entry of -5000 is booked,
        // and the date's ledger then sums to the counted 95000. An equal count, or none, books
        // nothing.
        if (countedIqd && *countedIqd != balance) {
            const std::int64_t variance = *countedIqd - balance;
            insertLedger(c, pharmacyId, shiftId, terminalId, "over_short", variance, businessDate,
                         now, actorId,
                         variance < 0 ? QStringLiteral("نقص في الصندوق")
                                      : QStringLiteral("زيادة في الصندوق"));
        }
        // expected_cash_iqd receives the balance of the whole date, not the shift's own sum. A
        // hand-over without a count leaves counted_cash_iqd NULL, which keeps it apart from a
        // drawer counted as 0.
        c.exec(
            "UPDATE shifts SET status = 'closed', closed_by = ?, closed_at = ?, updated_at = ?, "
            "expected_cash_iqd = ?, counted_cash_iqd = ?, close_note = ? WHERE id = ?",
            {actorId, now, now, balance, countedIqd, note, shiftId});
        return ShiftHandOver{summary, balance};
    };
    // A shift that is not there is refused as not open to whoever may close one.
    gate::WriteGuard guard =
        openedBy ? gate::WriteGuard::right(actorId, needed, shiftRefusals())
                 : gate::WriteGuard::right(actorId, Permission::closeOwnShift, shiftRefusals())
                       .orRight(Permission::closeAnyShift);
    auto writing = gate::guardedWrite(*m_database, std::move(guard), std::move(body));
    co_return co_await std::move(writing);
}

// A preview that books nothing; openShift decides again by the same function when it writes.
QCoro::Task<DrawerOpening> ShiftRepository::drawerOpening(QString businessDate) const {
    return m_database->read(
        [businessDate](db::Connection& c) { return openingOn(c, businessDate); });
}

std::shared_ptr<db::WatchedQuery<std::int64_t>> ShiftRepository::watchDrawerBalance(
    const QString& businessDate) const {
    // The last function turns a missing row into 0, so watchers get a plain number and not an
    // optional.
    return m_database->watchOne<std::int64_t>(
        kShiftRepositoryBalanceSql, {businessDate},
        [](const db::Row& row) { return row.get<std::int64_t>("n"); },
        [](std::optional<std::int64_t> n) { return n.value_or(0); });
}

std::shared_ptr<db::WatchedQuery<std::optional<ShiftSummary>>> ShiftRepository::watchSummary(
    const QString& shiftId) const {
    // Uses the statement and row reader of the one-time summary, so both show the same figures.
    return m_database->watchOne<ShiftSummary>(kSummarySql, {shiftId}, &summaryOf);
}

// The id is captured by value because the read may run after this function has returned.
QCoro::Task<std::optional<ShiftSummary>> ShiftRepository::summarise(QString shiftId) const {
    return m_database->read([shiftId](db::Connection& c) { return summariseOn(c, shiftId); });
}

}  // namespace velora
