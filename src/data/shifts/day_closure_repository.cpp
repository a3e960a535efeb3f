/*
 * Seals a trading date into a day_closures row, reopens such a row, and answers which dates,
 * drawers and terminals still stand in the way of a seal. closeDay does the cheap checks first,
 * then runs one guarded write: it refuses or ends open drawers, takes the report, lets
 * settleDrawer book the cash, corrects the float on the next trading date and inserts the closure.
 * A throw at any step undoes the whole seal. The shared state is in the database: shifts,
 * cash_ledger and day_closures, where a closure counts as live while reopened_at is NULL.
 * outstandingDays chains several reads to split the unsealed dates into sealable and blocked ones.
 */
#include "data/shifts/day_closure_repository.h"

#include "core/database/database_error.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "core/utils/ready_task.h"
#include "data/gate/guarded_write.h"
#include "data/shifts/day_closure_sql_p.h"
#include "data/staff/staff_rights.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/common/new_id.h"
#include "domain/staff/staff_roles.h"

#include <algorithm>
#include <utility>

namespace velora {

namespace {

// The date test is <= and not =, so a shift left open since an earlier date still counts as an
// open drawer of this date. The LEFT JOINs keep a drawer in the list when its terminal or profile
// row is missing.
const char* const kOpenDrawersSql =
    "SELECT s.id, s.shift_no, s.opened_at, t.id AS terminal_id, t.code, p.full_name "
    "FROM shifts s LEFT JOIN terminals t ON t.id = s.terminal_id "
    "LEFT JOIN profiles p ON p.id = s.opened_by "
    "WHERE s.business_date <= ? AND s.status = 'open' ORDER BY t.code, s.id";
// A reopened closure keeps its row, so reopened_at IS NULL is what marks a date as sealed. The
// ordering makes the pick repeatable if a date has more than one live row: the earliest seal wins.
const char* const kDayClosureLiveSql =
    "SELECT id FROM day_closures WHERE business_date = ? AND reopened_at IS NULL "
    "ORDER BY closed_at, id LIMIT 1";
// Amounts are signed, with cash paid out stored as a negative, so a plain sum is the cash left.
// This one covers a date across its shifts, while the next one covers a shift across its dates.
const char* const kDayClosureBalanceSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ?";
const char* const kDayClosureShiftCashSql =
    "SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE shift_id = ?";
const char* const kDayClosureLedgerInsertSql =
    "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, amount_iqd, "
    "occurred_at, business_date, created_at, created_by, memo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The 38 columns are matched by position with the argument list at the end of closeDay, so a
// column added or moved here must be added or moved there too. closing_cash_iqd and
// counted_cash_iqd both receive the report's counted cash.
const char* const kDayClosureInsertSql =
    "INSERT INTO day_closures (id, pharmacy_id, business_date, closed_at, closed_by, forced, "
    "force_reason, open_terminals, total_sales_iqd, total_returns_iqd, total_purchases_iqd, "
    "closing_cash_iqd, invoice_count, return_count, shift_count, discount_iqd, cogs_iqd, "
    "cash_sales_iqd, credit_sales_iqd, refunds_iqd, customer_payments_iqd, expenses_iqd, "
    "purchase_cash_iqd, supplier_payments_iqd, rep_bonus_cash_iqd, opening_float_iqd, "
    "counted_cash_iqd, closing_float_iqd, expected_cash_iqd, cash_variance_iqd, units_sold, "
    "units_returned, override_count, self_approved_count, first_doc_no, last_doc_no, created_at, "
    "cash_drops_iqd) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The dates on which a shift was opened, cash was booked or a document was
// posted (a shift open over midnight trades on the next date without opening
// a shift on it), before ?1 and without a live closure.
#define VELORA_UNSEALED_TRADING_DATES                                                          \
    "SELECT d FROM (SELECT business_date AS d FROM shifts WHERE business_date < ?1 UNION "     \
    "SELECT business_date FROM cash_ledger WHERE business_date < ?1 UNION "                    \
    "SELECT business_date FROM invoices WHERE status = 'posted' AND business_date < ?1) "      \
    "WHERE NOT EXISTS (SELECT 1 FROM day_closures WHERE business_date = d AND reopened_at IS " \
    "NULL)"
// Oldest first is part of the contract: outstandingDays cuts this list in two at the first blocked
// date. The numbered ?1 lets one bound value serve each branch of the UNION.
const char* const kUnsealedTradingDatesSql = VELORA_UNSEALED_TRADING_DATES " ORDER BY d";
// MIN over no rows gives one row holding NULL, which closeDay has to receive as an empty optional,
// meaning that no earlier date is waiting.
const char* const kEarliestUnsealedTradingDateSql =
    "SELECT MIN(d) FROM (" VELORA_UNSEALED_TRADING_DATES ")";
#undef VELORA_UNSEALED_TRADING_DATES

// The memo of the row that settles a carried float on the next trading date.
const QString kCarryMemoPrefix = QStringLiteral("تسوية فكة يوم ");
// Memo of the row that lifts a date's negative cash balance to zero when the drawer carries over
// uncounted.
const QString kNegativeBalanceMemo = QStringLiteral("رصيد سالب عند الختم");
// Reopened rows with this reason are duplicate closures of another terminal;
// they arrive by sync and are never written here.
const QString kDuplicateMarker = QStringLiteral("مكرر: أُغلق هذا اليوم من جهاز آخر أولاً");

// Row mapper shared by the one-off query and the watched one. Columns from the LEFT JOINs can be
// NULL and get a placeholder instead of failing the list.
OpenTerminal openDrawerOf(const db::Row& row) {
    OpenTerminal t;
    t.shiftId = row.get<QString>("id");
    t.shiftNo = row.get<std::optional<QString>>("shift_no").value_or(QString());
    // An opening time that cannot be parsed becomes an invalid QDateTime, so callers must test it
    // before using it.
    t.openedAt = parseInstant(row.get<QString>("opened_at")).value_or(QDateTime());
    t.terminalId = row.get<std::optional<QString>>("terminal_id").value_or(QString());
    // closeDay compares this code with the closing terminal's code. A drawer whose terminal is
    // unknown shows "?", does not match a real code, and so stays open through a forced seal.
    t.code = row.get<std::optional<QString>>("code").value_or(QStringLiteral("?"));
    t.openedBy = row.get<std::optional<QString>>("full_name").value_or(QStringLiteral("—"));
    return t;
}

// Also handed to the watched query as its last step, which is why it takes the rows by value and
// moves them out.
QList<OpenTerminal> openDrawerListOf(std::vector<OpenTerminal> rows) {
    QList<OpenTerminal> drawers;
    for (OpenTerminal& t : rows)
        drawers.append(std::move(t));
    return drawers;
}

// A reason's length as a person counts it: in code points, so that a letter
// outside the basic plane counts once.
qsizetype dayClosureCodePoints(const QString& text) {
    return static_cast<qsizetype>(text.toUcs4().size());
}

// A SUM that SQLite refuses because it does not fit in 64 bits.
bool dayClosureSumOverflow(const db::DatabaseError& error) {
    return error.message().contains(QLatin1String("integer overflow"));
}

// The key is a date or a shift id, depending on the statement. A key without rows sums to 0.
std::int64_t dayClosureSum(db::Connection& c, const char* sql, const QString& key) {
    return c.queryOne<std::int64_t>(sql, {key}).value_or(0);
}

// One cash row of the seal, stamped with the seal's instant and actor.
void dayClosureBook(db::Connection& c, const SettlementContext& context, const QString& shiftId,
                    const QString& terminalId, const char* entryType, std::int64_t amount,
                    const QString& businessDate, const QString& stamp, const QString& memo) {
    // The stamp fills both occurred_at and created_at, while business_date is passed separately: a
    // correction for the next trading date lands on that date although it happened at the seal's
    // instant. The amount is stored as given, so the caller chooses its sign.
    c.exec(kDayClosureLedgerInsertSql,
           {newId(), context.pharmacyId, shiftId, terminalId, QString::fromLatin1(entryType),
            amount, stamp, businessDate, stamp, context.actorId, memo});
}

// The acting profile is the pharmacy's owner, read inside the transaction
// that the owner-only step writes in.
bool dayClosureActorIsOwner(db::Connection& c, const QString& actorId) {
    // An actor without a profile row yields an empty optional, which equals no role, so the answer
    // is false.
    return c.queryOne<QString>("SELECT role FROM profiles WHERE id = ?", {actorId}) == roles::owner;
}

// The first trading date after `date` took its opening float from `date`
// when nothing was booked on the dates between. What it booked from it: its
// opening float and any earlier settlement of this date's float.
struct DayClosureCarry {
    QString nextDate;
    QString shiftId;
    QString terminalId;
    // Signed sum in dinars. An opening float of 50,000 with an earlier correction of -10,000 makes
    // 40,000.
    std::int64_t bookedIqd = 0;
};

// Finds where this date's closing float was taken over and how much was taken. Empty means there
// is nothing to correct: either no later shift exists yet, or cash moved on a date between the
// two.
std::optional<DayClosureCarry> dayClosureCarryOf(db::Connection& c, const QString& date) {
    const auto next = c.queryOne<QString>(
        "SELECT MIN(business_date) FROM shifts WHERE business_date > ?", {date});
    if (!next)
        return std::nullopt;
    // Cash booked between the two dates breaks the link. With shifts on the 1st and the 4th and a
    // cash row on the 2nd, the 4th did not start from the 1st's float, so no correction belongs
    // there.
    if (c.queryOne<bool>("SELECT 1 FROM cash_ledger WHERE business_date > ? AND business_date < ? "
                         "LIMIT 1",
                         {date, *next}))
        return std::nullopt;
    // The result is used below without a test because the MIN above has just found a shift on that
    // date over the same connection. The first shift opened is the one that receives the
    // correction.
    auto carry = c.queryOne(
        "SELECT id, terminal_id FROM shifts WHERE business_date = ? ORDER BY opened_at, id LIMIT 1",
        {*next}, [&next](const db::Row& row) {
            return DayClosureCarry{*next, row.get<QString>("id"), row.get<QString>("terminal_id"),
                                   0};
        });
    // Earlier corrections are recognised by their exact memo, prefix plus this date. If the prefix
    // text changed, rows already stored would no longer match, and a date sealed again would have
    // the same difference booked twice. Other pickups and drops of the next date are left out
    // because their memo differs.
    carry->bookedIqd =
        c.queryOne<std::int64_t>(
             "SELECT COALESCE(SUM(amount_iqd), 0) FROM cash_ledger WHERE business_date = ? AND "
             "(entry_type = 'opening_float' OR (entry_type IN ('cash_pickup', 'cash_drop') AND "
             "memo = ?))",
             {*next, kCarryMemoPrefix + date})
            .value_or(0);
    return carry;
}

}  // namespace

// Takes a connection instead of opening a read, so that closeDay can look at the drawers inside
// its own write transaction.
QList<OpenTerminal> DayClosureRepository::openDrawersOn(db::Connection& c,
                                                        const QString& businessDate) {
    return openDrawerListOf(c.queryAll(kOpenDrawersSql, {businessDate}, &openDrawerOf));
}

// Books the rows that bring the date's ledger balance to the float left in the drawer, and returns
// that float. With a balance of 120,000, a count of 118,000 and a float of 20,000 it books -2,000
// over_short and -98,000 cash_drop, which leaves 20,000. Without a count the balance itself
// carries over.
std::int64_t DayClosureRepository::settleDrawer(db::Connection& c, const QString& stamp,
                                                const QString& date, const CloseDayRequest& request,
                                                const SettlementContext& context,
                                                std::int64_t expectedCashIqd) {
    const std::int64_t balance = dayClosureSum(c, kDayClosureBalanceSql, date);
    if (!request.countedCashIqd || !request.settleShiftId) {
        // The whole drawer carries over. A drawer that paid out more than it
        // held (cash purchases) cannot leave a negative float: the shortfall
        // is booked on the date, on the shift of its latest cash entry.
        if (balance < 0) {
            // A negative balance proves that the date has at least one ledger row, so the result
            // can be used without a test. The id settles ties between rows of the same instant.
            const auto last = c.queryOne(
                "SELECT shift_id, terminal_id FROM cash_ledger WHERE business_date = ? "
                "ORDER BY occurred_at DESC, id DESC LIMIT 1",
                {date}, [](const db::Row& row) {
                    return std::pair{row.get<QString>("shift_id"), row.get<QString>("terminal_id")};
                });
            // A balance of -5,000 is booked as +5,000, which brings the date to exactly zero. The
            // checked negation covers the lowest 64-bit value, which has no positive counterpart.
            dayClosureBook(c, context, last->first, last->second, "cash_pickup",
                           checked::require(checked::neg(balance)), date, stamp,
                           kNegativeBalanceMemo);
        }
        // After the row above, a negative balance stands at zero in the ledger, and this returns
        // the same zero. A positive balance is passed on untouched.
        return std::max<std::int64_t>(0, balance);
    }
    const std::int64_t count = *request.countedCashIqd;
    const QString& shiftId = *request.settleShiftId;
    // The rows booked below need the drawer's own terminal, which need not be the one the seal is
    // made on.
    const auto terminalId =
        c.queryOne<QString>("SELECT terminal_id FROM shifts WHERE id = ?", {shiftId});
    if (!terminalId)
        throw DayClosureFailure::drawerNotOpen();
    // Negative means cash is missing, positive means there is too much: 118,000 counted against
    // 120,000 gives -2,000. That sign also picks the memo and goes into the ledger as it is.
    const std::int64_t variance = checked::require(checked::sub(count, balance));
    if (variance != 0) {
        QString memo =
            variance < 0 ? QStringLiteral("نقص في الصندوق") : QStringLiteral("زيادة في الصندوق");
        // The note is used just when there is a difference to explain. A note of blanks adds
        // nothing to the memo.
        const QString note = request.varianceNote.value_or(QString()).trimmed();
        if (!note.isEmpty())
            memo += QStringLiteral(" — ") + note;
        dayClosureBook(c, context, shiftId, *terminalId, "over_short", variance, date, stamp, memo);
    }
    // Without a stated float nothing stays behind, and the full count is booked as handed over.
    const std::int64_t closingFloat = request.closingFloatIqd.value_or(0);
    // Plain subtraction cannot overflow here, because closeDay has already made sure that 0 <=
    // float <= count. When the two are equal no cash leaves the drawer and no row is written.
    if (count - closingFloat > 0) {
        // Float minus count is negative, as cash leaving the drawer must be: 20,000 - 118,000 =
        // -98,000.
        dayClosureBook(
            c, context, shiftId, *terminalId, "cash_drop", closingFloat - count, date, stamp,
            QStringLiteral("تسليم حصيلة اليوم — تبقّت فكة ") + Iqd::grouped(closingFloat));
    }
    // The shift gets the expected cash of the day's report, passed in by closeDay, and not a sum
    // over its own ledger rows as in a forced close.
    c.exec(
        "UPDATE shifts SET status = 'closed', closed_by = ?, closed_at = ?, expected_cash_iqd = ?, "
        "counted_cash_iqd = ?, updated_at = ? WHERE id = ?",
        {context.actorId, stamp, expectedCashIqd, count, stamp, shiftId});
    return closingFloat;
}

// Checks that need nothing but the request fail at once, before a transaction is opened. Those
// that depend on stored rows run inside the write, where the answer cannot change before the
// closure is inserted. The returned report is the one whose figures were stored.
QCoro::Task<ZReport> DayClosureRepository::closeDay(QString closedByName, SettlementContext context,
                                                    bool isOwner, CloseDayRequest request) const {
    if (request.countedCashIqd) {
        const std::int64_t count = *request.countedCashIqd;
        if (count < 0)
            return failedTask<ZReport>(DayClosureFailure::negativeCount());
        if (request.closingFloatIqd && *request.closingFloatIqd < 0)
            return failedTask<ZReport>(DayClosureFailure::negativeFloat());
        // A missing float counts as 0, so it passes for each count that got this far. settleDrawer
        // relies on this order of the two amounts.
        if (count < request.closingFloatIqd.value_or(0))
            return failedTask<ZReport>(DayClosureFailure::floatExceedsCount());
        // A count belongs to one drawer. Without a shift there would be nothing to book the
        // variance and the handover on.
        if (!request.settleShiftId)
            return failedTask<ZReport>(DayClosureFailure::noDrawerToSettle());
    }
    if (request.force) {
        // The flag comes from the caller and gives a quick refusal. The role is read again from
        // profiles inside the transaction.
        if (!isOwner)
            return failedTask<ZReport>(DayClosureFailure::notOwner());
        const QString reason = request.forceReason.value_or(QString());
        // The minimum of three is measured without surrounding blanks, so spaces cannot stand in
        // for a reason. The maximum is measured on the untrimmed text.
        if (dayClosureCodePoints(reason.trimmed()) < 3)
            return failedTask<ZReport>(DayClosureFailure::noReason());
        // The reason prints on the Z and is stored as given.
        if (dayClosureCodePoints(reason) > DayClosureFailure::kMaxReasonLength)
            return failedTask<ZReport>(DayClosureFailure::reasonTooLong());
    }
    const QDateTime now = m_clock->now();
    const QString stamp = canonicalInstantText(now);
    // Parsed back from the stored text, so that the report and the closure row carry the same
    // instant even if the text form drops precision.
    const QDateTime closedAt = parseInstant(stamp).value_or(now);
    const QString date = context.businessDate;

    // Captures copies, since the body may run after this function has handed back its task.
    auto body = [=](db::Connection& c) -> ZReport {
        // The automatic seal writes in the last closer's name: that person
        // must still hold the right, read here with the rows it seals.
        if (request.automatic &&
            !staff_rights::actorHolds(c, context.actorId, Permission::closeDay))
            throw DayClosureFailure::closeSessionAccount();
        // Tested inside the transaction, so that a second close of the same date finds the first
        // one's row and stops.
        if (c.queryOne<QString>(kDayClosureLiveSql, {date}))
            throw DayClosureFailure::alreadyClosed();
        // Oldest first, on every terminal: a later seal would take the
        // earlier day's drawer as it stands, and a change to that day
        // afterwards could no longer be carried into the sealed one.
        if (const auto earlier = c.queryOne<QString>(kEarliestUnsealedTradingDateSql, {date}))
            throw DayClosureFailure::earlierDayUnsealed(*earlier);
        // Includes drawers opened on earlier dates and still open, not just those of this date.
        const QList<OpenTerminal> all = openDrawersOn(c, date);
        QList<OpenTerminal> others;
        bool settleIsOpen = false;
        for (const OpenTerminal& t : all) {
            // The drawer being counted is settled later and must not block its own seal, so it is
            // kept apart from the others.
            if (request.settleShiftId && t.shiftId == *request.settleShiftId)
                settleIsOpen = true;
            else
                others.append(t);
        }
        // The named shift is missing from the list when it has been closed meanwhile, does not
        // exist, or belongs to a later date.
        if (request.settleShiftId && !settleIsOpen)
            throw DayClosureFailure::drawerNotOpen();
        // The count describes the drawer as it is now. Once the shift has booked cash on a later
        // date, that count would mix two days and produce a false variance here.
        if (request.settleShiftId &&
            c.queryOne<bool>(
                "SELECT 1 FROM cash_ledger WHERE shift_id = ? AND business_date > ? LIMIT 1",
                {*request.settleShiftId, date}))
            throw DayClosureFailure::drawerTradedSince();
        // The list still holds the drawer to be settled, so forcing with just that one open passes
        // this test; the seal is then recorded as not forced.
        if (all.isEmpty() && request.force)
            throw DayClosureFailure::nothingToForce();
        if (!others.isEmpty() && !request.force)
            throw DayClosureFailure::drawersOpen(others.size());
        // The flag passed in may be out of date, so the role stored now decides.
        if (request.force && !dayClosureActorIsOwner(c, context.actorId))
            throw DayClosureFailure::notOwner();

        // A forced close ends this terminal's other drawers without a count.
        QList<OpenTerminal> remaining;
        for (const OpenTerminal& t : others) {
            // Drawers are told apart by terminal code. Forcing from T1 with drawers open on T1 and
            // T2 ends the one on T1 and leaves the one on T2 open, to be listed in the closure.
            if (!request.force || t.code != context.terminalCode) {
                remaining.append(t);
                continue;
            }
            // Sums the shift's whole ledger across its dates, because the shift ends here
            // altogether. counted_cash_iqd is not set, as nobody counted this drawer.
            const std::int64_t expected = dayClosureSum(c, kDayClosureShiftCashSql, t.shiftId);
            c.exec(
                "UPDATE shifts SET status = 'closed', closed_by = ?, closed_at = ?, "
                "expected_cash_iqd = ?, updated_at = ? WHERE id = ? AND status = 'open'",
                {context.actorId, stamp, expected, stamp, t.shiftId});
        }
        // Only drawers left open on other terminals make the seal a forced one.
        const bool forced = request.force && !remaining.isEmpty();
        // The reason is passed on just when the seal ends up forced, so a forced request that left
        // no drawer open elsewhere prints and stores none.
        ZReportRequest figures;
        figures.closedAt = closedAt;
        figures.countedCashIqd = request.countedCashIqd;
        figures.forced = forced;
        figures.forceReason = forced ? request.forceReason : std::nullopt;
        figures.openTerminals = remaining;
        // Must come before settleDrawer: that call books over_short and cash_drop rows on this
        // date, and a report read afterwards would meet the seal's own entries in its expected
        // cash.
        const ZReport report = reportOn(c, date, closedByName, context, figures, closedAt);

        const std::int64_t closingFloat =
            settleDrawer(c, stamp, date, request, context, report.expectedCashIqd);

        // The next trading date may already have booked this date's drawer
        // as its opening float (a snapshot while this date was not sealed, or
        // the float of an earlier seal of it): book the difference there, so
        // that no dinar is counted twice or lost.
        if (const auto carry = dayClosureCarryOf(c, date)) {
            // Signed towards the next date. If 20,000 really stays but the next date opened with
            // 50,000, the difference is -30,000 and is booked there as a cash_drop; a positive
            // difference becomes a cash_pickup.
            const std::int64_t difference =
                checked::require(checked::sub(closingFloat, carry->bookedIqd));
            if (difference != 0) {
                // A sealed next date has its figures fixed, so it cannot take a new cash row. The
                // throw rolls back this seal too. With no difference to book, a sealed next date
                // is no obstacle.
                if (c.queryOne<QString>(kDayClosureLiveSql, {carry->nextDate}))
                    throw DayClosureFailure::nextDaySealed(carry->nextDate);
                dayClosureBook(c, context, carry->shiftId, carry->terminalId,
                               difference > 0 ? "cash_pickup" : "cash_drop", difference,
                               carry->nextDate, stamp, kCarryMemoPrefix + date);
            }
        }

        // An uncounted drawer has no variance to speak of, so 0 is stored instead of a figure made
        // from a count that never took place.
        const std::int64_t variance =
            report.drawerCounted
                ? checked::require(checked::sub(report.countedCashIqd, report.expectedCashIqd))
                : 0;
        // refunds_iqd holds the cash refunded (the returns' total is
        // total_returns_iqd), cash_drops_iqd the cash moved out by hand.
        c.exec(kDayClosureInsertSql, {newId(),
                                      context.pharmacyId,
                                      date,
                                      stamp,
                                      context.actorId,
                                      forced ? 1 : 0,
                                      forced ? request.forceReason : std::nullopt,
                                      OpenTerminal::toJson(remaining),
                                      report.grossSalesIqd,
                                      report.returnsIqd,
                                      report.purchasesIqd,
                                      report.countedCashIqd,
                                      report.invoiceCount,
                                      report.returnCount,
                                      report.shiftCount,
                                      report.discountIqd,
                                      report.cogsIqd,
                                      report.cashSalesIqd,
                                      report.creditSalesIqd,
                                      report.cashRefundsIqd,
                                      report.customerPaymentsIqd,
                                      report.expensesIqd,
                                      report.purchaseCashIqd,
                                      report.supplierPaymentsIqd,
                                      report.repBonusCashIqd,
                                      report.openingFloatIqd,
                                      report.countedCashIqd,
                                      closingFloat,
                                      report.expectedCashIqd,
                                      variance,
                                      report.unitsSold,
                                      report.unitsReturned,
                                      report.overrideCount,
                                      report.selfApprovedCount,
                                      report.firstDocNo,
                                      report.lastDocNo,
                                      stamp,
                                      report.cashMovedOutIqd});
        return report;
    };
    // A figure out of range fails the seal as a whole; the transaction has
    // rolled back, so nothing was written.
    auto guarded = [body = std::move(body)](db::Connection& c) -> ZReport {
        try {
            return body(c);
        } catch (const AmountOverflow&) {
            throw DayClosureFailure::closeFailed();
        } catch (const DayClosureFailure& failure) {
            // A report that cannot be computed is an error of its own elsewhere, but during a seal
            // the user needs to hear that the close failed. Other refusals keep their own code and
            // pass through.
            if (failure.code() == QLatin1String("report_failed"))
                throw DayClosureFailure::closeFailed();
            throw;
        } catch (const db::DatabaseError& error) {
            // The same overflow can arise within SQLite's SUM and arrive as a database error.
            // Other database errors are passed on unchanged.
            if (dayClosureSumOverflow(error))
                throw DayClosureFailure::closeFailed();
            throw;
        }
    };
    // The automatic seal runs under a system guard that names no acting person, which is why the
    // body checks the actor's right itself. A manual close leaves that check to the guard, whose
    // refusal is turned into this repository's own failure.
    gate::WriteGuard guard =
        request.automatic
            ? gate::WriteGuard::system(QStringLiteral("the automatic seal of ") + date)
            : gate::WriteGuard::right(context.actorId, Permission::closeDay,
                                      [](gate::Refusal, Permission, const QString&) {
                                          throw DayClosureFailure::closeNotPermitted();
                                      });
    return gate::guardedWrite(*m_database, std::move(guard), std::move(guarded));
}

// Marks the live closure as reopened and leaves its row and the cash rows it booked in place. A
// later closeDay finds no live row, works from the ledger as it then stands, and books just what
// differs from the float already carried over.
QCoro::Task<> DayClosureRepository::reopenDay(QString businessDate, SettlementContext context,
                                              bool isOwner, QString reason,
                                              bool accountMayReopen) const {
    if (!isOwner)
        return failedTask<>(DayClosureFailure::reopenNotOwner());
    if (!accountMayReopen)
        return failedTask<>(DayClosureFailure::reopenSessionAccount());
    const QString trimmed = reason.trimmed();
    // Both limits are measured on the trimmed text, because that is what gets stored, unlike the
    // reason of a forced close.
    if (dayClosureCodePoints(trimmed) < 10)
        return failedTask<>(DayClosureFailure::reopenNoReason());
    if (dayClosureCodePoints(trimmed) > DayClosureFailure::kMaxReasonLength)
        return failedTask<>(DayClosureFailure::reasonTooLong());
    const QString stamp = canonicalInstantText(m_clock->now());
    auto body = [=](db::Connection& c) {
        // The id found here is what the update below targets, so closures of the date that were
        // reopened earlier keep their own reason and time.
        const auto live = c.queryOne<QString>(kDayClosureLiveSql, {businessDate});
        if (!live)
            throw DayClosureFailure::notClosed();
        if (!dayClosureActorIsOwner(c, context.actorId))
            throw DayClosureFailure::reopenNotOwner();
        c.exec(
            "UPDATE day_closures SET reopened_at = ?, reopened_by = ?, reopen_reason = ? "
            "WHERE id = ?",
            {stamp, context.actorId, trimmed, *live});
    };
    auto refuse = [](gate::Refusal, Permission, const QString&) {
        throw DayClosureFailure::reopenNotPermitted();
    };
    return gate::guardedWrite(
        *m_database, gate::WriteGuard::right(context.actorId, Permission::reopenDay, refuse),
        std::move(body));
}

// The bound is exclusive: `before` itself is not in the result. Dates come back oldest first.
QCoro::Task<QList<QString>> DayClosureRepository::unclosedTradingDates(QString before) const {
    return m_database->read([before](db::Connection& c) {
        const auto rows = c.queryAll(kUnsealedTradingDatesSql, {before},
                                     [](const db::Row& row) { return row.get<QString>("d"); });
        return QList<QString>(rows.begin(), rows.end());
    });
}

// Looks at open shifts of every date, later ones included, so the caller must compare the result
// with its own range.
QCoro::Task<std::optional<QString>> DayClosureRepository::earliestOpenDrawerDate() const {
    return m_database->read([](db::Connection& c) {
        return c.queryOne<QString>("SELECT MIN(business_date) FROM shifts WHERE status = 'open'");
    });
}

// Splits the unsealed dates at the first one that an open drawer holds up. Since closeDay refuses
// a date while an earlier one is unsealed, the dates after the blocked one are stuck as well.
QCoro::Task<PastDaysPlan> DayClosureRepository::outstandingDays(QString before) const {
    const QList<QString> dates = co_await unclosedTradingDates(before);
    PastDaysPlan plan;
    plan.sealable = dates;
    if (dates.isEmpty())
        co_return plan;
    const std::optional<QString> earliest = co_await earliestOpenDrawerDate();
    if (!earliest)
        co_return plan;
    // Finds the first unsealed date on or after the day the oldest open drawer was opened. Dates
    // are compared as text, as in the SQL, so their text order has to be their calendar order.
    const auto k = std::find_if(dates.begin(), dates.end(),
                                [&earliest](const QString& d) { return d >= *earliest; });
    // The oldest open drawer was opened after the last unsealed date, so it holds up none of them.
    if (k == dates.end())
        co_return plan;
    // Each read is separate, so the drawer may have been closed since the previous one. An empty
    // list therefore means that nothing is blocked any more.
    const QList<OpenTerminal> drawers = co_await openDrawers(*k);
    if (drawers.isEmpty())
        co_return plan;
    // With dates 1, 2 and 3 and a drawer open since 2, `at` is 1: sealable becomes [1],
    // blockedDate 2 and blockedRun [2, 3].
    const auto at = std::distance(dates.begin(), k);
    plan.sealable = dates.mid(0, at);
    plan.blockedDate = *k;
    plan.blockedBy = drawers;
    plan.blockedRun = dates.mid(at);
    co_return plan;
}

// Tells whose name an automatic seal can be made in. The sort key s.business_date = ?1 is 1 for
// the date's own shifts and 0 for others, so DESC puts the own ones first; the latest closing time
// then decides. Empty when no closed shift with a recorded closer touches the date.
QCoro::Task<std::optional<LastDrawerCloser>> DayClosureRepository::lastDrawerCloser(
    QString businessDate) const {
    return m_database->read([businessDate](db::Connection& c) {
        // The date's own shifts first; a date traded only by a shift left
        // open over midnight falls back to the shift whose rows carry it.
        return c.queryOne(
            "SELECT s.closed_by, p.full_name, t.code FROM shifts s "
            "LEFT JOIN profiles p ON p.id = s.closed_by "
            "LEFT JOIN terminals t ON t.id = s.terminal_id "
            "WHERE s.status <> 'open' AND s.closed_by IS NOT NULL AND (s.business_date = ?1 "
            "OR s.id IN (SELECT shift_id FROM cash_ledger WHERE business_date = ?1) "
            "OR s.id IN (SELECT shift_id FROM invoices WHERE business_date = ?1 "
            "AND status = 'posted')) "
            "ORDER BY s.business_date = ?1 DESC, s.closed_at DESC, s.id DESC LIMIT 1",
            {businessDate}, [](const db::Row& row) {
                return LastDrawerCloser{
                    row.get<QString>("closed_by"),
                    row.get<std::optional<QString>>("full_name").value_or(QStringLiteral("—")),
                    row.get<std::optional<QString>>("code").value_or(QStringLiteral("?"))};
            });
    });
}

QCoro::Task<QMap<QString, QDateTime>> DayClosureRepository::lastHeardFrom(
    QList<QString> shiftIds) const {
    // With no ids there is nothing to look up, so a finished task saves the database read.
    if (shiftIds.isEmpty())
        return readyTask(QMap<QString, QDateTime>());
    return m_database->read([shiftIds](db::Connection& c) {
        // One placeholder per id; the values are bound, never written in.
        QStringList marks;
        db::SqlArgs args;
        for (const QString& id : shiftIds) {
            marks.append(QStringLiteral("?"));
            args.push_back(id);
        }
        // MAX with several arguments is SQLite's scalar form and gives NULL as soon as one
        // argument is NULL, so COALESCE keeps a shift without cash rows or invoices from losing
        // its opening time. The result is the latest of opening, last cash entry and last invoice,
        // compared as text. Just the placeholders are joined into the statement.
        const std::string sql =
            "SELECT s.id, MAX(s.opened_at, "
            "COALESCE((SELECT MAX(occurred_at) FROM cash_ledger WHERE shift_id = s.id), ''), "
            "COALESCE((SELECT MAX(i.occurred_at) FROM invoices i WHERE i.shift_id = s.id "
            "AND i.business_date >= s.business_date), '')) AS heard "
            "FROM shifts s WHERE s.id IN (" +
            marks.join(QStringLiteral(", ")).toStdString() + ")";
        QMap<QString, QDateTime> heard;
        c.queryAll(sql, args, [&heard](const db::Row& row) {
            // A time that cannot be parsed leaves the shift out of the map, as does an id without
            // a shift. Callers must expect missing keys.
            if (const auto at = parseInstant(row.get<QString>("heard")))
                heard.insert(row.get<QString>("id"), *at);
            // The mapper has to return a value for each row; it is discarded, since the result is
            // gathered in the map.
            return true;
        });
        return heard;
    });
}

// Pairs each duplicate closure (d) with the live one of its date (l) and reports those whose
// figures disagree. The test also covers cash and invoice count, so a reported pair may show equal
// nets: sales of 100 with returns of 10 and sales of 90 with none both net 90.
QCoro::Task<QList<ClosureMismatch>> DayClosureRepository::closureMismatches() const {
    return m_database->read([](db::Connection& c) {
        const auto rows = c.queryAll(
            "SELECT l.business_date, l.total_sales_iqd AS l_sales, l.total_returns_iqd AS "
            "l_returns, "
            "d.total_sales_iqd AS d_sales, d.total_returns_iqd AS d_returns "
            "FROM day_closures d JOIN day_closures l ON l.business_date = d.business_date "
            "AND l.reopened_at IS NULL "
            "WHERE d.reopen_reason = ? AND (l.total_sales_iqd <> d.total_sales_iqd "
            "OR l.total_returns_iqd <> d.total_returns_iqd "
            "OR l.counted_cash_iqd <> d.counted_cash_iqd "
            "OR l.expected_cash_iqd <> d.expected_cash_iqd OR l.invoice_count <> d.invoice_count) "
            "ORDER BY l.business_date, d.id",
            {kDuplicateMarker}, [](const db::Row& row) {
                const auto net = [&row](const char* sales, const char* returns) {
                    const auto n =
                        checked::sub(row.get<std::int64_t>(sales), row.get<std::int64_t>(returns));
                    // A difference beyond 64 bits fails the whole list instead of showing a wrong
                    // figure.
                    if (!n)
                        throw DayClosureFailure::reportFailed();
                    return *n;
                };
                return ClosureMismatch{row.get<QString>("business_date"),
                                       net("l_sales", "l_returns"), net("d_sales", "d_returns")};
            });
        return QList<ClosureMismatch>(rows.begin(), rows.end());
    });
}

// True while a date is reopened and not yet sealed again. A date that was never closed gives
// false, and so does one with a live closure beside its reopened rows.
QCoro::Task<bool> DayClosureRepository::wasReopened(QString businessDate) const {
    return m_database->read([businessDate](db::Connection& c) {
        return c
            .queryOne<bool>(
                "SELECT EXISTS (SELECT 1 FROM day_closures WHERE business_date = ?1 "
                "AND reopened_at IS NOT NULL) AND NOT EXISTS (SELECT 1 FROM day_closures "
                "WHERE business_date = ?1 AND reopened_at IS NULL)",
                {businessDate})
            .value_or(false);
    });
}

// Lists the 90 latest live closures, newest first, with net sales and cash variance. Reopened ones
// drop out until their date is sealed again.
QCoro::Task<QList<ClosedDaySummary>> DayClosureRepository::recentClosures() const {
    return m_database->read([](db::Connection& c) {
        const auto rows = c.queryAll(
            "SELECT d.business_date, d.total_sales_iqd, d.total_returns_iqd, d.counted_cash_iqd, "
            "d.expected_cash_iqd, d.forced, " VELORA_DAY_CLOSURE_COUNTED("d") " AS drawer_counted "
            "FROM day_closures d WHERE d.reopened_at IS NULL "
            "ORDER BY d.business_date DESC LIMIT 90",
            {}, [](const db::Row& row) {
                const auto fit = [](std::optional<std::int64_t> v) {
                    if (!v)
                        throw DayClosureFailure::reportFailed();
                    return *v;
                };
                const bool counted = row.get<bool>("drawer_counted");
                // For an uncounted drawer the variance is reported as 0, so the counted flag is
                // what tells it from a drawer that was counted and matched.
                return ClosedDaySummary{
                    row.get<QString>("business_date"),
                    fit(checked::sub(row.get<std::int64_t>("total_sales_iqd"),
                                     row.get<std::int64_t>("total_returns_iqd"))),
                    counted ? fit(checked::sub(row.get<std::int64_t>("counted_cash_iqd"),
                                               row.get<std::int64_t>("expected_cash_iqd")))
                            : 0,
                    row.get<std::int64_t>("forced") == 1, counted};
            });
        return QList<ClosedDaySummary>(rows.begin(), rows.end());
    });
}

QCoro::Task<QList<OpenTerminal>> DayClosureRepository::openDrawers(QString businessDate) const {
    return m_database->read(
        [businessDate](db::Connection& c) { return openDrawersOn(c, businessDate); });
}

// Uses the same statement and mapping as openDrawersOn, so the watched list agrees with what
// closeDay will find when it checks.
std::shared_ptr<db::WatchedQuery<QList<OpenTerminal>>> DayClosureRepository::watchOpenDrawers(
    const QString& businessDate) const {
    return m_database->watchAll<OpenTerminal>(kOpenDrawersSql, {businessDate}, &openDrawerOf,
                                              &openDrawerListOf);
}

// Watches the condition that makes closeDay refuse with drawerTradedSince. The existence of a row
// is the answer, so the mapped value itself carries no meaning.
std::shared_ptr<db::WatchedQuery<bool>> DayClosureRepository::watchTradedSince(
    const QString& shiftId, const QString& businessDate) const {
    return m_database->watchOne<bool>(
        "SELECT 1 FROM cash_ledger WHERE shift_id = ? AND business_date > ? LIMIT 1",
        {shiftId, businessDate}, [](const db::Row&) { return true; },
        [](std::optional<bool> found) { return found.has_value(); });
}

// Three stored states give two answers: no row yet means on, a row with a terminal id means on,
// and a row with an empty or NULL value means off.
std::shared_ptr<db::WatchedQuery<bool>> DayClosureRepository::watchAutoClose() const {
    return m_database->watchOne<bool>(
        "SELECT value FROM device_state WHERE id = 'auto_close_day'", {},
        [](const db::Row& row) {
            return !row.get<std::optional<QString>>("value").value_or(QString()).isEmpty();
        },
        [](std::optional<bool> on) { return on.value_or(true); });
}

// Switching on stores this terminal's id as the designated one. Switching off blanks the value and
// keeps the row, because watchAutoClose reads a missing row as on.
QCoro::Task<bool> DayClosureRepository::designateAutoClose(bool on) const {
    const QString stamp = canonicalInstantText(m_clock->now());
    return m_database->write([on, stamp](db::Connection& c) {
        const auto terminal =
            c.queryOne<QString>("SELECT value FROM device_state WHERE id = 'terminal_id'");
        // A device without a terminal id cannot be designated: nothing is written and the caller
        // gets false. This holds for switching off as well.
        if (!terminal || terminal->isEmpty())
            return false;
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES ('auto_close_day', ?, ?) "
            "ON CONFLICT (id) DO UPDATE SET value = excluded.value, updated_at = "
            "excluded.updated_at",
            {on ? *terminal : QString(), stamp});
        return true;
    });
}

// True when this device's terminal has ever had a shift, open or closed, or when the device has no
// terminal id yet. The nested SELECT always yields one row, with NULL for a missing id, so the two
// cases can be told apart.
std::shared_ptr<db::WatchedQuery<bool>> DayClosureRepository::watchSealsTodayHere() const {
    return m_database->watchOne<bool>(
        "SELECT me.value AS me, EXISTS (SELECT 1 FROM shifts s WHERE s.terminal_id = me.value) "
        "AS drawers FROM (SELECT (SELECT value FROM device_state WHERE id = 'terminal_id') "
        "AS value) me",
        {},
        [](const db::Row& row) {
            return !row.get<std::optional<QString>>("me") || row.get<bool>("drawers");
        },
        [](std::optional<bool> here) { return here.value_or(true); });
}

}  // namespace velora
