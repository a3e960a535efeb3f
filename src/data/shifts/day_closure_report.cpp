// The Z report figures of DayClosureRepository: live from the day's rows, or
// frozen from the date's live closure.

#include "core/database/database_error.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/instant_text.h"
#include "data/shifts/day_closure_repository.h"
#include "data/shifts/day_closure_sql_p.h"
#include "domain/common/checked_amount.h"

namespace velora {

namespace {

const char* const kZPharmacySql =
    "SELECT name, address, phone, license_no FROM pharmacies WHERE id = ?";

// One pass over the date's posted documents. Every figure is a plain column
// sum, so SQLite refuses an overflowing one instead of turning it into a real;
// differences are taken afterwards with checked arithmetic.
const char* const kZDocumentsSql =
    "SELECT count(*) FILTER (WHERE doc_type = 'sale') AS sales, "
    "count(*) FILTER (WHERE doc_type = 'sale_return') AS returns, "
    "COALESCE(SUM(total_iqd) FILTER (WHERE doc_type = 'sale'), 0) AS gross, "
    "COALESCE(SUM(discount_iqd) FILTER (WHERE doc_type = 'sale'), 0) AS discount, "
    "COALESCE(SUM(total_iqd) FILTER (WHERE doc_type = 'sale_return'), 0) AS returns_total, "
    "COALESCE(SUM(cogs_iqd) FILTER (WHERE doc_type = 'sale'), 0) AS cogs_sales, "
    "COALESCE(SUM(cogs_iqd) FILTER (WHERE doc_type = 'sale_return'), 0) AS cogs_returns, "
    "COALESCE(SUM(paid_iqd) FILTER (WHERE doc_type = 'sale'), 0) AS paid, "
    "COALESCE(SUM(total_iqd) FILTER (WHERE doc_type = 'purchase'), 0) AS purchases, "
    "MIN(doc_no) FILTER (WHERE doc_type = 'sale') AS first_no, "
    "MAX(doc_no) FILTER (WHERE doc_type = 'sale') AS last_no "
    "FROM invoices WHERE business_date = ? AND status = 'posted'";

// Entries keep their sign, money out being negative, so `expected` is a plain sum: an opening
// float of 100000, sales of 400000 and an expense of -25000 give 475000. It takes in entry types
// that have no column of their own here. over_short is left out, since it records the difference
// between the count and this very figure. SUM over no rows is null, hence the COALESCE for a day
// without entries.
const char* const kZCashSql =
    "SELECT COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'sale_cash_in'), 0) AS sale_cash, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'customer_payment_in'), 0) AS customer, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'expense_out'), 0) AS expense, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'purchase_cash_out'), 0) AS purchase, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'supplier_payment_out'), 0) AS supplier, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'rep_bonus_cash_in'), 0) AS bonus, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'sale_return_cash_out'), 0) AS refunds, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'cash_drop'), 0) AS moved_out, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type = 'opening_float'), 0) AS opening, "
    "COALESCE(SUM(amount_iqd) FILTER (WHERE entry_type <> 'over_short'), 0) AS expected "
    "FROM cash_ledger WHERE business_date = ?";

// Any status other than open counts, so a shift that ended in whatever way is included.
const char* const kZShiftsSql =
    "SELECT count(*) FROM shifts WHERE business_date = ? AND status <> 'open'";

// The count of the date's last hand-over, once none of its drawers is open:
// every drawer of the day is one drawer, so the last count is the day's (a
// sum of the counts would count the same cash twice). None without a count.
const char* const kZLastCountSql =
    "SELECT s.counted_cash_iqd FROM shifts s WHERE s.business_date = ?1 AND s.status <> 'open' "
    "AND NOT EXISTS (SELECT 1 FROM shifts o WHERE o.business_date = ?1 AND o.status = 'open') "
    "ORDER BY strftime('%Y-%m-%dT%H:%M:%f', s.closed_at) DESC, s.id DESC LIMIT 1";

// Quantities carry a sign as well: sale_out rows lower the stock and are negative, and reportOn
// turns their sum around. Returns and purchases are taken as they are.
const char* const kZStockSql =
    "SELECT COALESCE(SUM(qty_delta) FILTER (WHERE movement_type = 'sale_out'), 0) AS sold, "
    "COALESCE(SUM(qty_delta) FILTER (WHERE movement_type = 'sale_return_in'), 0) AS returned, "
    "COALESCE(SUM(qty_delta) FILTER (WHERE movement_type = 'purchase_in'), 0) AS received "
    "FROM stock_movements WHERE business_date = ?";

// An override without an approver is counted in `n` but not in `self`, because a comparison with
// null is not true.
const char* const kZOverridesSql =
    "SELECT count(*) AS n, count(*) FILTER (WHERE approved_by = requested_by) AS self "
    "FROM document_overrides WHERE business_date = ?";

// The live row of a date with what is read anew: the pharmacy, the closer's
// name, and whether a shift was counted at the closure's own stamp (the
// counted shift is ended with it, whatever the shift's own date).
const char* const kZFrozenSql =
    "SELECT d.*, pr.full_name AS closer_name, ph.name AS ph_name, ph.address AS ph_address, "
    "ph.phone AS ph_phone, ph.license_no AS ph_license, "
    VELORA_DAY_CLOSURE_COUNTED("d") " AS drawer_counted, "
    "(SELECT t.code FROM shifts s JOIN terminals t ON t.id = s.terminal_id "
    "WHERE strftime('%Y-%m-%dT%H:%M:%f', s.closed_at) = "
    "strftime('%Y-%m-%dT%H:%M:%f', d.closed_at) "
    "ORDER BY s.counted_cash_iqd IS NULL, t.code LIMIT 1) AS sealed_on, "
    "(SELECT count(*) FROM day_closures e WHERE e.business_date = d.business_date "
    "AND e.reopened_at IS NOT NULL AND e.reopen_reason IS NOT ?2) AS earlier "
    "FROM day_closures d LEFT JOIN profiles pr ON pr.id = d.closed_by "
    "LEFT JOIN pharmacies ph ON ph.id = d.pharmacy_id "
    "WHERE d.business_date = ?1 AND d.reopened_at IS NULL ORDER BY d.closed_at, d.id LIMIT 1";

// Reopened rows with this reason are another terminal's duplicate closures,
// not earlier seals of the date.
const QString kZDuplicateMarker = QStringLiteral("مكرر: أُغلق هذا اليوم من جهاز آخر أولاً");

}  // namespace

// The members point at the same text that runs below, so a user of the class sees the exact
// statement and not a copy that could drift from it.
const char* const DayClosureRepository::kFrozenSql = kZFrozenSql;
// The statements reportOn runs with the business date as their one parameter. The pharmacy query
// is left out because it is bound to an id. A new dated query of the report belongs here too, and
// the array size changes with it.
const char* const DayClosureRepository::kReportDateSql[6] = {
    kZDocumentsSql, kZCashSql, kZShiftsSql, kZLastCountSql, kZStockSql, kZOverridesSql};

namespace {

// The raw sums of kZDocumentsSql, before any difference is taken. reportOn fills them by position,
// so the order of the fields must match the order of the reads there; two swapped integers would
// still compile and put one figure under another's name.
struct ZReportDocuments {
    std::int64_t sales = 0, returns = 0, gross = 0, discount = 0, returnsTotal = 0;
    std::int64_t cogsSales = 0, cogsReturns = 0, paid = 0, purchases = 0;
    std::optional<QString> firstNo, lastNo;
};

// The signed sums of kZCashSql, also filled by position: the reads in reportOn run across each
// line, sale_cash, customer, expense, purchase and so on. The money-out fields are still negative
// here.
struct ZReportCash {
    std::int64_t saleCash = 0, customer = 0, expense = 0, purchase = 0, supplier = 0, bonus = 0;
    std::int64_t refunds = 0, movedOut = 0, opening = 0, expected = 0;
};

// Reads null as 0. The live sums are already coalesced in SQL, so this matters for the closure
// columns frozenReport reads, where a null figure would otherwise have no integer to give.
std::int64_t zReportInt(const db::Row& row, const char* name) {
    return row.get<std::optional<std::int64_t>>(name).value_or(0);
}

}  // namespace

// Runs on the connection and the time it is given, so the caller decides where the rows are read.
// The raw sums are collected first; differences and sign changes come after, each checked. A total
// that does not fit 64 bits ends in reportFailed, never in a wrapped or rounded figure.
ZReport DayClosureRepository::reportOn(db::Connection& c, const QString& date,
                                       const QString& closedByName,
                                       const SettlementContext& context,
                                       const ZReportRequest& request, const QDateTime& now) {
    ZReport r;
    r.businessDate = date;
    // A closing time in the request wins over `now`, so a report can carry a stamp fixed
    // beforehand.
    r.closedAt = request.closedAt.value_or(now);
    r.closedByName = closedByName;
    r.terminalCode = context.terminalCode;
    r.forced = request.forced;
    r.forceReason = request.forceReason;
    r.openTerminals = request.openTerminals;
    // The flag keeps a drawer counted at 0 apart from one not counted at all, as both have 0 in
    // countedCashIqd.
    r.drawerCounted = request.countedCashIqd.has_value();
    r.countedCashIqd = request.countedCashIqd.value_or(0);

    ZReportDocuments docs;
    ZReportCash cash;
    try {
        // A pharmacy without a name gets an empty one, while address, phone and licence stay none,
        // so a reader can tell that they are missing.
        c.queryOne(kZPharmacySql, {context.pharmacyId}, [&r](const db::Row& row) {
            r.pharmacyName = row.get<std::optional<QString>>("name").value_or(QString());
            r.address = row.get<std::optional<QString>>("address");
            r.phone = row.get<std::optional<QString>>("phone");
            r.licenseNo = row.get<std::optional<QString>>("license_no");
            return true;
        });
        c.queryOne(kZDocumentsSql, {date}, [&docs](const db::Row& row) {
            docs = ZReportDocuments{zReportInt(row, "sales"),
                                    zReportInt(row, "returns"),
                                    zReportInt(row, "gross"),
                                    zReportInt(row, "discount"),
                                    zReportInt(row, "returns_total"),
                                    zReportInt(row, "cogs_sales"),
                                    zReportInt(row, "cogs_returns"),
                                    zReportInt(row, "paid"),
                                    zReportInt(row, "purchases"),
                                    row.get<std::optional<QString>>("first_no"),
                                    row.get<std::optional<QString>>("last_no")};
            return true;
        });
        c.queryOne(kZCashSql, {date}, [&cash](const db::Row& row) {
            cash = ZReportCash{zReportInt(row, "sale_cash"), zReportInt(row, "customer"),
                               zReportInt(row, "expense"),   zReportInt(row, "purchase"),
                               zReportInt(row, "supplier"),  zReportInt(row, "bonus"),
                               zReportInt(row, "refunds"),   zReportInt(row, "moved_out"),
                               zReportInt(row, "opening"),   zReportInt(row, "expected")};
            return true;
        });
        r.shiftCount = c.queryOne<std::int64_t>(kZShiftsSql, {date}).value_or(0);
        // The count in the request has precedence: with 500000 given, a last hand-over of 480000
        // is not even read. Without one, the last ended shift's count stands in, provided no shift
        // of the date is still open.
        if (!request.countedCashIqd) {
            if (const auto last = c.queryOne<std::int64_t>(kZLastCountSql, {date})) {
                r.countedCashIqd = *last;
                r.drawerCounted = true;
            }
        }
        c.queryOne(kZStockSql, {date}, [&r](const db::Row& row) {
            // Sold units are stored as negative movements, so -12 becomes 12. The lowest 64-bit
            // integer has no positive counterpart; require() then throws AmountOverflow, which is
            // caught below.
            r.unitsSold = checked::require(checked::neg(zReportInt(row, "sold")));
            r.unitsReturned = zReportInt(row, "returned");
            r.unitsReceived = zReportInt(row, "received");
            return true;
        });
        c.queryOne(kZOverridesSql, {date}, [&r](const db::Row& row) {
            r.overrideCount = zReportInt(row, "n");
            r.selfApprovedCount = zReportInt(row, "self");
            return true;
        });
    } catch (const db::DatabaseError& error) {
        // SQLite's SUM refuses a total beyond 64 bits.
        if (error.message().contains(QLatin1String("integer overflow")))
            throw DayClosureFailure::reportFailed();
        // Other database errors go on unchanged, so a failed read is not mistaken for figures that
        // are too large.
        throw;
    } catch (const AmountOverflow&) {
        throw DayClosureFailure::reportFailed();
    }

    // The checked operations answer none on overflow, and this turns that into the same failure as
    // an overflowing SUM. It stands outside the try block because it throws the final failure
    // itself.
    const auto fit = [](std::optional<std::int64_t> v) {
        if (!v)
            throw DayClosureFailure::reportFailed();
        return *v;
    };
    r.invoiceCount = docs.sales;
    r.returnCount = docs.returns;
    r.grossSalesIqd = docs.gross;
    r.discountIqd = docs.discount;
    r.returnsIqd = docs.returnsTotal;
    // The cost of returned goods is taken off the cost of sales: 700000 sold and 50000 returned
    // leave 650000. Gross sales and returns, by contrast, stay two separate figures.
    r.cogsIqd = fit(checked::sub(docs.cogsSales, docs.cogsReturns));
    // The cash the sales brought into the drawer; card and transfer tenders
    // are the rest of what was paid.
    r.cashSalesIqd = cash.saleCash;
    // What the sales came to less what was paid on them, by any tender: 1000000 sold and 850000
    // paid leave 150000 on credit.
    r.creditSalesIqd = fit(checked::sub(docs.gross, docs.paid));
    r.purchasesIqd = docs.purchases;
    r.customerPaymentsIqd = cash.customer;
    // Money out is negative in the ledger and positive on the report: an expense sum of -25000 is
    // shown as 25000. The same holds for purchases, suppliers, refunds and moved cash below; money
    // in is copied as it is.
    r.expensesIqd = fit(checked::neg(cash.expense));
    r.purchaseCashIqd = fit(checked::neg(cash.purchase));
    r.supplierPaymentsIqd = fit(checked::neg(cash.supplier));
    r.repBonusCashIqd = cash.bonus;
    r.cashRefundsIqd = fit(checked::neg(cash.refunds));
    r.cashMovedOutIqd = fit(checked::neg(cash.movedOut));
    r.openingFloatIqd = cash.opening;
    // Already net of the money out and including the opening float, so neither may be applied to
    // it again.
    r.expectedCashIqd = cash.expected;
    r.firstDocNo = docs.firstNo;
    r.lastDocNo = docs.lastNo;
    // The report's own check runs last, because it has to see the finished figures; a figure set
    // after it would go unchecked.
    if (!r.figuresFit())
        throw DayClosureFailure::reportFailed();
    return r;
}

QCoro::Task<ZReport> DayClosureRepository::buildReport(QString businessDate, QString closedByName,
                                                       SettlementContext context,
                                                       ZReportRequest request) const {
    // The time is taken when the report is asked for, not when the read gets its turn. The
    // function captures copies, since it can run after this call has returned.
    const QDateTime now = m_clock->now();
    return m_database->read([businessDate, closedByName, context, request, now](db::Connection& c) {
        return reportOn(c, businessDate, closedByName, context, request, now);
    });
}

// Gives none when the date has no closure that is still in force. The figures are copied as the
// closure stored them: no ledger is summed again and no sign is turned, unlike in reportOn, so
// later changes to the day's rows do not show. Names and pharmacy details come from today's rows.
QCoro::Task<std::optional<ZReport>> DayClosureRepository::frozenReport(QString businessDate) const {
    const QDateTime now = m_clock->now();
    return m_database->read([businessDate, now](db::Connection& c) {
        // The order of the parameters matters: the date is ?1, and the marker is ?2, which keeps
        // duplicate closures out of `earlier`. A row reopened without a reason still counts there,
        // as IS NOT treats null as different from the marker.
        return c.queryOne(kZFrozenSql, {businessDate, kZDuplicateMarker}, [&](const db::Row& row) {
            ZReport r;
            r.pharmacyName = row.get<std::optional<QString>>("ph_name").value_or(QString());
            r.address = row.get<std::optional<QString>>("ph_address");
            r.phone = row.get<std::optional<QString>>("ph_phone");
            r.licenseNo = row.get<std::optional<QString>>("ph_license");
            r.businessDate = businessDate;
            // A closing time that cannot be parsed becomes an invalid QDateTime instead of failing
            // the whole report.
            r.closedAt = parseInstant(row.get<QString>("closed_at")).value_or(QDateTime());
            r.closedByName =
                row.get<std::optional<QString>>("closer_name").value_or(QStringLiteral("—"));
            // The terminal is found through a shift closed at the closure's own stamp, a counted
            // one first. When no shift matches, a dash is shown, as for a closer without a profile
            // name.
            r.terminalCode =
                row.get<std::optional<QString>>("sealed_on").value_or(QStringLiteral("—"));
            r.shiftCount = zReportInt(row, "shift_count");
            r.invoiceCount = zReportInt(row, "invoice_count");
            r.returnCount = zReportInt(row, "return_count");
            r.grossSalesIqd = zReportInt(row, "total_sales_iqd");
            r.discountIqd = zReportInt(row, "discount_iqd");
            r.returnsIqd = zReportInt(row, "total_returns_iqd");
            r.cogsIqd = zReportInt(row, "cogs_iqd");
            r.cashSalesIqd = zReportInt(row, "cash_sales_iqd");
            r.creditSalesIqd = zReportInt(row, "credit_sales_iqd");
            r.customerPaymentsIqd = zReportInt(row, "customer_payments_iqd");
            r.expensesIqd = zReportInt(row, "expenses_iqd");
            r.purchasesIqd = zReportInt(row, "total_purchases_iqd");
            r.purchaseCashIqd = zReportInt(row, "purchase_cash_iqd");
            r.supplierPaymentsIqd = zReportInt(row, "supplier_payments_iqd");
            r.repBonusCashIqd = zReportInt(row, "rep_bonus_cash_iqd");
            r.cashRefundsIqd = zReportInt(row, "refunds_iqd");
            r.cashMovedOutIqd = zReportInt(row, "cash_drops_iqd");
            r.openingFloatIqd = zReportInt(row, "opening_float_iqd");
            r.countedCashIqd = zReportInt(row, "counted_cash_iqd");
            // Needed next to the amount: a null count was read as 0 above, and this tells it from
            // a drawer really counted at 0.
            r.drawerCounted = row.get<bool>("drawer_counted");
            // Stays none when the closure holds no closing float, so that it is not taken for a
            // float of 0.
            r.closingFloatIqd = row.get<std::optional<std::int64_t>>("closing_float_iqd");
            r.expectedCashIqd = zReportInt(row, "expected_cash_iqd");
            r.unitsSold = zReportInt(row, "units_sold");
            r.unitsReturned = zReportInt(row, "units_returned");
            r.unitsReceived = 0;
            r.overrideCount = zReportInt(row, "override_count");
            r.selfApprovedCount = zReportInt(row, "self_approved_count");
            // Exactly 1 means forced; null reads as 0 and so as not forced.
            r.forced = zReportInt(row, "forced") == 1;
            r.forceReason = row.get<std::optional<QString>>("force_reason");
            r.openTerminals =
                OpenTerminal::fromJson(row.get<std::optional<QString>>("open_terminals"), now);
            r.firstDocNo = row.get<std::optional<QString>>("first_doc_no");
            r.lastDocNo = row.get<std::optional<QString>>("last_doc_no");
            // Counts the date's reopened closures, without the duplicates from other terminals: a
            // day sealed, reopened and sealed again gives 1.
            r.earlierClosures = zReportInt(row, "earlier");
            return r;
        });
    });
}

}  // namespace velora
