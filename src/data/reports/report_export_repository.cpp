/*
 * Builds the invoice, voucher and sales documents for a window of business dates. Each one starts
 * in rangedDoc, which fills in what needs no database; a function run by the database's read then
 * adds the pharmacy name, columns, summary figures, rows and totals, and stamped sets the time
 * when that is done. The SQL does the grouping and sign handling, and the row mappers turn its
 * columns into cells. Cells are matched to columns by position alone, so a change to one list
 * needs the same change in the other.
 */
#include "data/reports/report_export_repository.h"

#include "core/database/connection.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "data/reports/report_frame_p.h"
#include "domain/catalogue/pack_config.h"
#include "domain/common/round_div.h"
#include "domain/sale/batch_number.h"

#include <cstdlib>

namespace velora {

namespace {

// The party of an invoice: the name printed on it, else the customer's or the
// supplier's current name, else a walk-in customer.
#define REPORT_INVOICE_PARTY "COALESCE(i.customer_name_snapshot, c.name, s.name, 'عميل عابر')"
// Left joins, so an invoice with no customer or no supplier keeps its row. The aliases c and s are
// the ones the party expression reads.
#define REPORT_INVOICE_JOINS                         \
    " LEFT JOIN customers c ON c.id = i.customer_id" \
    " LEFT JOIN suppliers s ON s.id = i.supplier_id"
// The two dates are unnumbered parameters, so each use of this text in a statement takes two more
// bound values, in the order from, to.
#define REPORT_POSTED_IN_WINDOW " i.status = 'posted' AND i.business_date BETWEEN ? AND ?"

// One row of figures over the posted invoices of all types. What is unpaid is taken invoice by
// invoice, so an overpaid one does not offset another: 100 with 70 paid adds 30, while 100 with
// 120 paid adds nothing. The outer COALESCE turns the null sum of an empty window into 0.
constexpr const char* kInvoiceFiguresSql =
    "SELECT COUNT(*) AS n,"
    " COALESCE(SUM(CASE WHEN i.doc_type = 'sale' THEN i.total_iqd END), 0) AS sales,"
    " COALESCE(SUM(CASE WHEN i.doc_type = 'purchase' THEN i.total_iqd END), 0) AS purchases,"
    " COALESCE(SUM(CASE WHEN i.doc_type IN ('sale_return', 'purchase_return')"
    "   THEN i.total_iqd END), 0) AS returns,"
    " COALESCE(SUM(CASE WHEN i.total_iqd > i.paid_iqd THEN i.total_iqd - i.paid_iqd END), 0)"
    "   AS unpaid "
    "FROM invoices i WHERE" REPORT_POSTED_IN_WINDOW;

// The lines are counted in a subquery, because joining them would repeat the invoice once for each
// line. An invoice without lines is still listed, with a count of 0.
constexpr const char* kInvoiceSummarySql =
    "SELECT i.doc_no, i.doc_type, " REPORT_INVOICE_PARTY
    " AS party, i.business_date,"
    " (SELECT COUNT(*) FROM invoice_items it WHERE it.invoice_id = i.id) AS lines,"
    " COALESCE(i.total_iqd, 0) AS total, COALESCE(i.paid_iqd, 0) AS paid "
    "FROM invoices i" REPORT_INVOICE_JOINS " WHERE" REPORT_POSTED_IN_WINDOW
    " ORDER BY i.business_date, i.occurred_at, i.doc_no";

// Vouchers are the receipts and payments of the cash ledger; a void is a
// second entry of the same type and opposite sign that names the voided one.
#define REPORT_VOUCHER_TYPES " v.entry_type IN ('customer_payment_in', 'supplier_payment_out')"
// The ids of the voided entries, from the whole ledger and not just the window. Grouping leaves
// one row for each id, so joining it cannot double a voucher.
#define REPORT_REVERSED                                                    \
    "rev AS MATERIALIZED (SELECT reverses_entry_id AS id FROM cash_ledger" \
    " WHERE reverses_entry_id IS NOT NULL GROUP BY reverses_entry_id)"

// Counts only vouchers that are neither a void nor voided, yet sums all entries of the window, so
// a receipt of 500 and its void of -500 cancel out. A void dated outside the window still takes
// its voucher out of the count, but its amount is summed in its own window. Payments are stored as
// negative amounts, so their sum is negated: -300 is reported as 300 paid out.
constexpr const char* kVoucherFiguresSql =
    "WITH " REPORT_REVERSED
    " "
    "SELECT COALESCE(SUM(CASE WHEN v.reverses_entry_id IS NULL AND rev.id IS NULL"
    "   THEN 1 ELSE 0 END), 0) AS n,"
    " COALESCE(SUM(CASE WHEN v.entry_type = 'customer_payment_in' THEN v.amount_iqd END), 0)"
    "   AS money_in,"
    " -COALESCE(SUM(CASE WHEN v.entry_type = 'supplier_payment_out' THEN v.amount_iqd END), 0)"
    "   AS money_out "
    "FROM cash_ledger v LEFT JOIN rev ON rev.id = v.id"
    " WHERE" REPORT_VOUCHER_TYPES " AND v.business_date BETWEEN ?1 AND ?2";

// The latest correction of a voucher's note and of the supplier's receipt
// number; otherwise the note is the party entry's memo.
constexpr const char* kVoucherRowsSql =
    "WITH " REPORT_REVERSED
    ","
    " listed AS MATERIALIZED (SELECT v.id FROM cash_ledger v WHERE" REPORT_VOUCHER_TYPES
    "   AND v.reverses_entry_id IS NULL AND v.business_date BETWEEN ?1 AND ?2),"
    " edits AS MATERIALIZED (SELECT doc_id, field, new_value,"
    "   ROW_NUMBER() OVER (PARTITION BY doc_id, field ORDER BY occurred_at DESC, id DESC) AS rn"
    "   FROM document_edits WHERE field IN ('note', 'ext_no')"
    "   AND doc_id IN (SELECT id FROM listed)) "
    "SELECT v.id, v.memo, v.entry_type, v.amount_iqd, v.business_date,"
    " CASE v.party_kind WHEN 'customer' THEN c.name WHEN 'supplier' THEN s.name END AS party,"
    " u.full_name AS user_name,"
    " ne.doc_id IS NOT NULL AS note_edited, ne.new_value AS note_value,"
    " (SELECT pe.memo FROM party_ledger pe WHERE pe.party_kind = v.party_kind"
    "   AND pe.party_id = v.party_id AND pe.cash_entry_id = v.id LIMIT 1) AS party_memo,"
    " xe.new_value AS ext_no, rev.id IS NOT NULL AS voided "
    "FROM listed JOIN cash_ledger v ON v.id = listed.id"
    " LEFT JOIN customers c ON v.party_kind = 'customer' AND c.id = v.party_id"
    " LEFT JOIN suppliers s ON v.party_kind = 'supplier' AND s.id = v.party_id"
    " LEFT JOIN profiles u ON u.id = v.created_by"
    " LEFT JOIN rev ON rev.id = v.id"
    " LEFT JOIN edits ne ON ne.doc_id = v.id AND ne.field = 'note' AND ne.rn = 1"
    " LEFT JOIN edits xe ON xe.doc_id = v.id AND xe.field = 'ext_no' AND xe.rn = 1 "
    "ORDER BY v.business_date, v.occurred_at, v.id";

// Per business date: the posted sales and customer returns (returns
// negative, only sales counted), and their lines' pieces. The window is
// bound twice.
constexpr const char* kSalesDaysSql =
    "WITH docs AS (SELECT i.business_date,"
    "  SUM(CASE WHEN i.doc_type = 'sale_return' THEN -COALESCE(i.total_iqd, 0)"
    "    ELSE COALESCE(i.total_iqd, 0) END) AS revenue,"
    "  SUM(CASE WHEN i.doc_type = 'sale_return' THEN -COALESCE(i.cogs_iqd, 0)"
    "    ELSE COALESCE(i.cogs_iqd, 0) END) AS cost,"
    "  SUM(CASE WHEN i.doc_type = 'sale' THEN 1 ELSE 0 END) AS invoices"
    "  FROM invoices i WHERE i.doc_type IN ('sale', 'sale_return') AND" REPORT_POSTED_IN_WINDOW
    "  GROUP BY i.business_date),"
    " pieces AS (SELECT i.business_date,"
    "  SUM(CASE WHEN i.doc_type = 'sale_return' THEN -COALESCE(it.qty_base_units, 0)"
    "    ELSE COALESCE(it.qty_base_units, 0) END) AS units"
    "  FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id"
    "  WHERE i.doc_type IN ('sale', 'sale_return') AND" REPORT_POSTED_IN_WINDOW
    "  GROUP BY i.business_date) "
    "SELECT d.business_date, d.revenue, d.cost, d.invoices, COALESCE(p.units, 0) AS units "
    "FROM docs d LEFT JOIN pieces p ON p.business_date = d.business_date "
    "ORDER BY d.business_date";

// Turns a stored document type into its printed label. An unknown type gives an empty string, so
// the row stays in the document with a blank type.
QString reportInvoiceTypeLabel(const QString& type) {
    if (type == QLatin1String("sale"))
        return QStringLiteral("بيع");
    if (type == QLatin1String("purchase"))
        return QStringLiteral("شراء");
    if (type == QLatin1String("sale_return"))
        return QStringLiteral("مردود بيع");
    if (type == QLatin1String("purchase_return"))
        return QStringLiteral("مردود شراء");
    return QString();
}

// Nullable columns are read as optionals, so a null prints as an empty cell.
QString reportText(const db::Row& row, const char* name) {
    return row.get<std::optional<QString>>(name).value_or(QString());
}
// A null counts as 0, so the value can go straight into sums and number cells.
std::int64_t reportInt(const db::Row& row, const char* name) {
    return row.get<std::optional<std::int64_t>>(name).value_or(0);
}

// The quantity of an invoice line: in the unit it was sold in when the line
// names a whole-number unit, else its pieces as a number.
ReportCell reportQuantityCell(const db::Row& row) {
    using namespace report_frame;
    const std::int64_t pieces = reportInt(row, "qty_base_units");
    const auto unitName = row.get<std::optional<QString>>("unit_name_snapshot");
    // Read as a raw value because SQLite types each stored value by itself, so the same column can
    // hold 12 as an integer and 12.0 as a real number.
    const db::SqlValue factor = row.get<db::SqlValue>("unit_factor");
    // Set only for a whole factor. The cast cuts off the fraction, so 12.0 compares equal to
    // itself and becomes 12, while 2.5 is compared with 2 and leaves this empty.
    std::optional<std::int64_t> wholeFactor;
    if (const auto* i = std::get_if<std::int64_t>(&factor)) {
        wholeFactor = *i;
    } else if (const auto* d = std::get_if<double>(&factor);
               d && *d == static_cast<double>(static_cast<std::int64_t>(*d))) {
        wholeFactor = static_cast<std::int64_t>(*d);
    }
    // The label takes the pieces without their sign; the plain number below keeps it.
    if (wholeFactor && unitName && !unitName->isEmpty())
        return textCell(soldQuantityLabel(*wholeFactor, std::llabs(pieces), *unitName));
    return numberCell(pieces);
}

}  // namespace

// One row for each invoice line, with the invoice's number, date and party repeated. An invoice
// without lines has no row here, though the summary figures still count it. Names, batch and unit
// come from the copies kept on the line, so later changes to the product do not alter the
// document.
const char* const ReportExportRepository::kInvoiceDetailSql =
    "SELECT i.doc_no, i.business_date, " REPORT_INVOICE_PARTY
    " AS party,"
    " it.product_name_snapshot, it.batch_number_snapshot, it.qty_base_units,"
    " it.unit_price_iqd, it.line_total_iqd, it.unit_factor, it.unit_name_snapshot "
    "FROM invoices i JOIN invoice_items it ON it.invoice_id = i.id" REPORT_INVOICE_JOINS
    " WHERE" REPORT_POSTED_IN_WINDOW
    " ORDER BY i.business_date, i.occurred_at, i.doc_no, it.line_no";

// The common start of the ranged documents. The name, columns, rows, totals and summary stay
// unset, as they need the connection or the rows, and the time is left to stamped.
ReportDoc ReportExportRepository::rangedDoc(const QString& slug, const QString& title,
                                            ReportRange range, ReportDetail detail,
                                            const QString& businessDate) {
    using namespace report_frame;
    ReportDoc doc;
    doc.title = title;
    doc.slug = slug;
    doc.range = range;
    doc.detail = detail;
    // The business date, in ISO form, is what the range is measured from, rather than the
    // computer's current date. The resulting from and to are what the queries bind.
    doc.window = reportRangeWindow(range, QDate::fromString(businessDate, Qt::ISODate));
    // The page direction depends on the document and its detail, since full detail adds columns.
    doc.landscape = landscapeFor(slug, detail);
    doc.asOf = false;
    return doc;
}

// Waits for the document and then sets its time. The pointer and the task are taken by value, so
// they live in the coroutine's own frame after the caller has returned; the clock itself has to
// exist until the read ends.
QCoro::Task<ReportDoc> ReportExportRepository::stamped(const Clock* clock,
                                                       QCoro::Task<ReportDoc> reads) {
    // An exception from the read leaves the coroutine here, so a failed document gets no time and
    // reaches the caller as an error.
    ReportDoc doc = co_await std::move(reads);
    // Read after the data, so the printed time is not earlier than the figures it stands over.
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

// One row for each invoice, with its eight cells in the order of the short column list in
// invoices.
QList<QList<ReportCell>> ReportExportRepository::invoiceSummaryRows(db::Connection& c,
                                                                    const QString& from,
                                                                    const QString& to) {
    using namespace report_frame;
    auto rows = c.queryAll(kInvoiceSummarySql, {from, to}, [](const db::Row& row) {
        // Held in variables because the last cell needs both. It shows 30 for 100 with 70 paid and
        // 0 for 100 with 120 paid, the same floor that the unpaid figure of the summary uses.
        const std::int64_t total = reportInt(row, "total");
        const std::int64_t paid = reportInt(row, "paid");
        return QList<ReportCell>{textCell(reportText(row, "doc_no")),
                                 textCell(reportInvoiceTypeLabel(reportText(row, "doc_type"))),
                                 textCell(reportText(row, "party")),
                                 textCell(reportText(row, "business_date")),
                                 numberCell(reportInt(row, "lines")),
                                 numberCell(total),
                                 numberCell(paid),
                                 numberCell(total > paid ? total - paid : 0)};
    });
    return QList<QList<ReportCell>>(rows.begin(), rows.end());
}

// One row for each invoice line, in the order of the full column list in invoices.
QList<QList<ReportCell>> ReportExportRepository::invoiceDetailRows(db::Connection& c,
                                                                   const QString& from,
                                                                   const QString& to) {
    using namespace report_frame;
    auto rows = c.queryAll(kInvoiceDetailSql, {from, to}, [](const db::Row& row) {
        // Kept as an optional so that a line without a batch prints a dash; a stored number goes
        // through displayBatchNumber first.
        const auto batch = row.get<std::optional<QString>>("batch_number_snapshot");
        return QList<ReportCell>{textCell(reportText(row, "doc_no")),
                                 textCell(reportText(row, "business_date")),
                                 textCell(reportText(row, "party")),
                                 textCell(reportText(row, "product_name_snapshot")),
                                 batch ? textCell(displayBatchNumber(*batch)) : dashCell(),
                                 reportQuantityCell(row),
                                 numberCell(reportInt(row, "unit_price_iqd")),
                                 numberCell(reportInt(row, "line_total_iqd"))};
    });
    return QList<QList<ReportCell>>(rows.begin(), rows.end());
}

// The columns alone, apart from the query. The mapper in vouchers has to add its cells in this
// order.
QList<ReportColumn> ReportExportRepository::voucherColumns(ReportDetail detail) {
    using namespace report_frame;
    QList<ReportColumn> columns{
        ltrColumn(QStringLiteral("رقم الوصل"), 5), textColumn(QStringLiteral("النوع"), 2),
        textColumn(QStringLiteral("الجهة"), 6), ltrColumn(QStringLiteral("التاريخ"), 4),
        summedColumn(QStringLiteral("المبلغ"), 5)};
    // The extra columns go at the end, so the first five cells are the same at both levels of
    // detail.
    if (detail == ReportDetail::full) {
        columns.append(textColumn(QStringLiteral("المستخدم"), 4));
        columns.append(textColumn(QStringLiteral("الملاحظة"), 6));
    }
    return columns;
}

// The summary figures are the same at both levels of detail; only the table changes, between one
// row for each line and one for each invoice.
QCoro::Task<ReportDoc> ReportExportRepository::invoices(QString businessDate, ReportDetail detail,
                                                        ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("invoices"), QStringLiteral("سجل الفواتير"), range,
                              detail, businessDate);
    // The lambda holds its own copy of the document and not this object, as it may run after the
    // call has returned. The helpers it uses are static for that reason.
    return stamped(m_clock, m_database->read([doc](db::Connection& c) mutable {
        const QString from = doc.window.from;
        const QString to = doc.window.to;
        doc.pharmacyName = pharmacyName(c);
        // An aggregate without GROUP BY gives one row even when the window is empty, so a quiet
        // period shows zeros and not an empty summary.
        auto figures = c.queryOne(kInvoiceFiguresSql, {from, to}, [](const db::Row& row) {
            return QList<ReportSummaryFigure>{
                numberFigure(QStringLiteral("عدد الفواتير"), reportInt(row, "n")),
                numberFigure(QStringLiteral("إجمالي البيع"), reportInt(row, "sales")),
                numberFigure(QStringLiteral("إجمالي الشراء"), reportInt(row, "purchases")),
                numberFigure(QStringLiteral("المرتجعات"), reportInt(row, "returns")),
                numberFigure(QStringLiteral("غير المسدد"), reportInt(row, "unpaid"))};
        });
        doc.summary = figures.value_or(QList<ReportSummaryFigure>{});
        // Each branch sets the columns together with the rows made for them, which keeps the two
        // in step.
        if (doc.detail == ReportDetail::full) {
            doc.columns = {ltrColumn(QStringLiteral("رقم الفاتورة"), 5),
                           ltrColumn(QStringLiteral("التاريخ"), 4),
                           textColumn(QStringLiteral("الجهة"), 5),
                           textColumn(QStringLiteral("المادة"), 7),
                           ltrColumn(QStringLiteral("الدفعة"), 4),
                           summedColumn(QStringLiteral("الكمية"), 2),
                           numberColumn(QStringLiteral("السعر"), 4),
                           summedColumn(QStringLiteral("الإجمالي"), 4)};
            doc.rows = invoiceDetailRows(c, from, to);
        } else {
            doc.columns = {ltrColumn(QStringLiteral("رقم الفاتورة"), 5),
                           textColumn(QStringLiteral("النوع"), 3),
                           textColumn(QStringLiteral("الجهة"), 6),
                           ltrColumn(QStringLiteral("التاريخ"), 4),
                           summedColumn(QStringLiteral("المواد"), 2),
                           summedColumn(QStringLiteral("المبلغ"), 4),
                           summedColumn(QStringLiteral("المدفوع"), 4),
                           summedColumn(QStringLiteral("المتبقي"), 4)};
            doc.rows = invoiceSummaryRows(c, from, to);
        }
        // The rows hold invoices of all types, so the column totals mix them, while the figures of
        // the summary split sales, purchases and returns.
        doc.totals = totalsFor(doc.rows, doc.columns);
        return doc;
    }));
}

// Uses two queries that treat voids differently: the figures let a void cancel its voucher, and
// the list leaves out the void entry and marks the voucher it names.
QCoro::Task<ReportDoc> ReportExportRepository::vouchers(QString businessDate, ReportDetail detail,
                                                        ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("vouchers"), QStringLiteral("سجل الوصولات"), range,
                              detail, businessDate);
    return stamped(m_clock, m_database->read([doc](db::Connection& c) mutable {
        const QString from = doc.window.from;
        const QString to = doc.window.to;
        doc.pharmacyName = pharmacyName(c);
        doc.columns = voucherColumns(doc.detail);
        // Both sums come out of the query with the sign that suits a label, so the net is a plain
        // difference: 500 received and 300 paid out give 200.
        auto figures = c.queryOne(kVoucherFiguresSql, {from, to}, [](const db::Row& row) {
            const std::int64_t in = reportInt(row, "money_in");
            const std::int64_t out = reportInt(row, "money_out");
            return QList<ReportSummaryFigure>{
                numberFigure(QStringLiteral("عدد الوصولات"), reportInt(row, "n")),
                numberFigure(QStringLiteral("إجمالي القبض"), in),
                numberFigure(QStringLiteral("إجمالي الدفع"), out),
                numberFigure(QStringLiteral("الصافي"), in - out)};
        });
        doc.summary = figures.value_or(QList<ReportSummaryFigure>{});
        const bool full = doc.detail == ReportDetail::full;
        auto rows = c.queryAll(kVoucherRowsSql, {from, to}, [full](const db::Row& row) {
            // The query admits just two entry types, so whatever is not a receipt is a payment.
            QString type = reportText(row, "entry_type") == QLatin1String("customer_payment_in")
                               ? QStringLiteral("قبض")
                               : QStringLiteral("دفع");
            // A voided voucher keeps its row and its amount; this suffix is what tells it from one
            // in force.
            if (row.get<bool>("voided"))
                type += QStringLiteral(" · ملغى");
            // Five cells for the five common columns. The amount loses its sign, because the type
            // cell already tells the direction: a payment stored as -300 prints as 300.
            QList<ReportCell> cells{textCell(reportText(row, "memo")), textCell(type),
                                    textCell(reportText(row, "party")),
                                    textCell(reportText(row, "business_date")),
                                    numberCell(std::llabs(reportInt(row, "amount_iqd")))};
            if (full) {
                // Whether a correction exists is a flag of its own, because its value may be null
                // or empty. A note that was cleared on purpose then stays empty instead of
                // bringing back the old memo.
                const QString note = row.get<bool>("note_edited") ? reportText(row, "note_value")
                                                                  : reportText(row, "party_memo");
                // Empty parts are left out before joining, so a voucher with a note and no receipt
                // number prints just the note, without a stray separator.
                QStringList parts;
                for (const QString& part : {reportText(row, "ext_no"), note}) {
                    if (!part.isEmpty())
                        parts.append(part);
                }
                cells.append(textCell(reportText(row, "user_name")));
                cells.append(textCell(parts.join(QStringLiteral(" · "))));
            }
            return cells;
        });
        doc.rows = QList<QList<ReportCell>>(rows.begin(), rows.end());
        doc.totals = totalsFor(doc.rows, doc.columns);
        return doc;
    }));
}

// One row for each business date that has a posted sale or customer return; dates without either
// are absent and not shown as zero.
QCoro::Task<ReportDoc> ReportExportRepository::sales(QString businessDate, ReportDetail detail,
                                                     ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("sales"), QStringLiteral("تقرير المبيعات"), range,
                              detail, businessDate);
    return stamped(m_clock, m_database->read([doc](db::Connection& c) mutable {
        const QString from = doc.window.from;
        const QString to = doc.window.to;
        doc.pharmacyName = pharmacyName(c);
        const bool full = doc.detail == ReportDetail::full;
        // The average per invoice, added below in full detail, is a plain number column, because a
        // sum of daily averages has no meaning.
        doc.columns = {
            ltrColumn(QStringLiteral("التاريخ"), 4), summedColumn(QStringLiteral("الفواتير"), 3),
            summedColumn(QStringLiteral("الوحدات"), 3), summedColumn(QStringLiteral("الإيراد"), 5)};
        if (full) {
            doc.columns.append(summedColumn(QStringLiteral("الكلفة"), 5));
            doc.columns.append(summedColumn(QStringLiteral("الربح"), 5));
            doc.columns.append(numberColumn(QStringLiteral("معدل الفاتورة"), 4));
        }
        // Filled by the row mapper while the query runs, so the summary can be built only after
        // queryAll returns.
        std::int64_t revenue = 0;
        std::int64_t cost = 0;
        std::int64_t invoiceCount = 0;
        // The window is bound twice, once for the documents and once for their pieces. The query
        // sums these separately, as joining the lines to the invoices would add an invoice's total
        // once for each of its lines.
        auto rows = c.queryAll(kSalesDaysSql, {from, to, from, to}, [&](const db::Row& row) {
            const std::int64_t dayRevenue = reportInt(row, "revenue");
            const std::int64_t dayCost = reportInt(row, "cost");
            const std::int64_t dayInvoices = reportInt(row, "invoices");
            revenue += dayRevenue;
            cost += dayCost;
            invoiceCount += dayInvoices;
            // The invoice count covers sales only, while pieces and revenue have returns taken
            // off, so a date with nothing but returns shows no invoices and negative amounts.
            QList<ReportCell> cells{textCell(reportText(row, "business_date")),
                                    numberCell(dayInvoices), numberCell(reportInt(row, "units")),
                                    numberCell(dayRevenue)};
            if (full) {
                cells.append(numberCell(dayCost));
                cells.append(numberCell(dayRevenue - dayCost));
                // Returns lower the revenue but not the number of invoices: four sales worth 1000
                // and a return of 200 give 800 / 4 = 200.
                cells.append(numberCell(roundDiv(dayRevenue, dayInvoices)));
            }
            return cells;
        });
        doc.rows = QList<QList<ReportCell>>(rows.begin(), rows.end());
        // Counts the dates that have a row, not the calendar days of the window: a revenue of 900
        // on three such dates averages 300 a day, however long the window is.
        const auto days = static_cast<std::int64_t>(doc.rows.size());
        // The averages divide the sums and do not average the rows. One invoice of 100 on one date
        // and three worth 600 on another give 700 / 4 = 175, where the mean of the daily averages
        // 100 and 200 would be 150.
        doc.summary = {
            numberFigure(QStringLiteral("إجمالي الإيراد"), revenue),
            numberFigure(QStringLiteral("الربح الإجمالي"), revenue - cost),
            numberFigure(QStringLiteral("عدد الفواتير"), invoiceCount),
            numberFigure(QStringLiteral("معدل الفاتورة"), roundDiv(revenue, invoiceCount)),
            numberFigure(QStringLiteral("معدل الإيراد اليومي"), roundDiv(revenue, days))};
        doc.totals = totalsFor(doc.rows, doc.columns);
        return doc;
    }));
}

}  // namespace velora

#undef REPORT_INVOICE_PARTY
#undef REPORT_INVOICE_JOINS
#undef REPORT_POSTED_IN_WINDOW
#undef REPORT_VOUCHER_TYPES
#undef REPORT_REVERSED
