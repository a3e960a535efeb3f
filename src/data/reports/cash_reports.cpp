// The cash sessions, representatives' bonus and losses documents of
// ReportExportRepository. The first two take their rows from the shifts and
// representatives areas' own reads; losses reads the waste records itself.

#include "core/database/connection.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "data/parties/rep_bonus_repository.h"
#include "data/reports/report_export_repository.h"
#include "data/reports/report_frame_p.h"
#include "data/shifts/sessions_repository.h"
#include "domain/common/round_div.h"
#include "domain/sale/batch_number.h"

#include <QSet>

#include <algorithm>

namespace velora {

namespace {

// The waste records of the window (?1, ?2), of every status; a record whose
// batch or product is gone drops out.
constexpr const char* kLossesSql =
    "SELECT w.business_date, w.doc_no, pr.name, pr.name_ar, b.batch_number, w.reason,"
    " w.status, w.qty_base_units, w.unit_cost_iqd, COALESCE(rep.full_name, '') AS reporter,"
    " w.note "
    "FROM waste_records w JOIN batches b ON b.id = w.batch_id"
    " JOIN products pr ON pr.id = w.product_id"
    " LEFT JOIN profiles rep ON rep.id = w.reported_by "
    "WHERE w.business_date BETWEEN ?1 AND ?2 "
    "ORDER BY w.business_date, w.reported_at, w.id";

// Reads a nullable text column, with SQL NULL becoming an empty string.
QString cashReportText(const db::Row& row, const char* name) {
    return row.get<std::optional<QString>>(name).value_or(QString());
}
// Reads a nullable integer column, with SQL NULL becoming 0, so it suits sums but cannot tell a
// missing value from a zero.
std::int64_t cashReportInt(const db::Row& row, const char* name) {
    return row.get<std::optional<std::int64_t>>(name).value_or(0);
}

// Writes the date as zero-padded year, month and day: 5 March 2024 gives 2024-03-05. An invalid
// date gives a dash.
QString cashReportDate(const QDate& date) {
    if (!date.isValid())
        return QStringLiteral("—");
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// What the count found: counted less the expectation stored at the close (0
// when none was stored); none until the drawer is counted.
std::optional<std::int64_t> sessionDifference(const CashSession& s) {
    if (!s.countedCashIqd)
        return std::nullopt;
    // Negative means cash is missing: 95,000 counted against 100,000 expected gives -5,000.
    return *s.countedCashIqd - s.expectedCashIqd.value_or(0);
}

// A status other than open or reconciled is shown as closed.
QString sessionStatusLabel(const QString& status) {
    if (status == QLatin1String("open"))
        return QStringLiteral("مفتوحة");
    if (status == QLatin1String("reconciled"))
        return QStringLiteral("مطابقة");
    return QStringLiteral("مغلقة");
}

// A reason without a translation here is shown as it is stored, so a new code still appears in the
// report.
QString lossReasonAr(const QString& reason) {
    if (reason == QLatin1String("expired"))
        return QStringLiteral("منتهية الصلاحية");
    if (reason == QLatin1String("storage_damage"))
        return QStringLiteral("تلف تخزين");
    if (reason == QLatin1String("breakage"))
        return QStringLiteral("كسر");
    if (reason == QLatin1String("recall"))
        return QStringLiteral("سحب من السوق");
    if (reason == QLatin1String("cold_chain"))
        return QStringLiteral("انقطاع التبريد");
    return reason;
}

// A status other than approved or rejected is shown as awaiting approval.
QString lossStatusLabel(const QString& status) {
    if (status == QLatin1String("approved"))
        return QStringLiteral("معتمد");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("مرفوض");
    return QStringLiteral("بانتظار الموافقة");
}

}  // namespace

QCoro::Task<ReportDoc> ReportExportRepository::sessions(QString businessDate, ReportDetail detail,
                                                        ReportRange range) const {
    return sessionsDoc(m_database, m_clock,
                       rangedDoc(QStringLiteral("sessions"), QStringLiteral("الجلسات النقدية"),
                                 range, detail, businessDate));
}

// Reads the sessions through the shifts repository, keeps those of the window, and builds rows and
// figures in one pass. The detail level adds columns but does not change which sessions are
// listed.
QCoro::Task<ReportDoc> ReportExportRepository::sessionsDoc(
    std::shared_ptr<db::ConnectionPool> database, const Clock* clock, ReportDoc doc) {
    using namespace report_frame;
    auto naming = database->read([](db::Connection& c) { return pharmacyName(c); });
    doc.pharmacyName = co_await std::move(naming);
    const SessionsRepository source(database);
    auto reading = source.sessions();
    const QList<CashSession> all = co_await std::move(reading);

    // The window compares the stored business dates as text; the list comes
    // newest first and is turned oldest first.
    QList<CashSession> kept;
    for (const CashSession& s : all) {
        // Both ends of the window are included. Text comparison gives date order as long as both
        // sides are written year first with zero padding.
        if (s.businessDate >= doc.window.from && s.businessDate <= doc.window.to)
            kept.append(s);
    }
    std::reverse(kept.begin(), kept.end());

    const bool full = doc.detail == ReportDetail::full;
    // Columns and cells are built separately and must stay in step: 8 in the summary and 13 in the
    // full report. A column added under a detail test here needs its cell at the same place in the
    // loop below.
    doc.columns = {ltrColumn(QStringLiteral("الجلسة"), 4), ltrColumn(QStringLiteral("التاريخ"), 4),
                   textColumn(QStringLiteral("المستخدم"), 5)};
    if (full)
        doc.columns.append(textColumn(QStringLiteral("الحالة"), 3));
    doc.columns.append(summedColumn(QStringLiteral("الافتتاح"), 4));
    doc.columns.append(summedColumn(QStringLiteral("المبيعات النقدية"), 4));
    if (full) {
        doc.columns.append(summedColumn(QStringLiteral("القبض"), 4));
        doc.columns.append(summedColumn(QStringLiteral("الدفع"), 4));
        doc.columns.append(summedColumn(QStringLiteral("الفواتير"), 3));
    }
    // Expected, counted and difference are plain number columns, not summed ones like the
    // movements before them; the net of the differences is given as a figure instead.
    doc.columns.append(numberColumn(QStringLiteral("المتوقع"), 4));
    doc.columns.append(numberColumn(QStringLiteral("المعدود"), 4));
    doc.columns.append(numberColumn(QStringLiteral("الفرق"), 4));
    if (full)
        doc.columns.append(ltrColumn(QStringLiteral("الإغلاق"), 5));

    std::int64_t cashSales = 0;
    std::int64_t mismatched = 0;
    std::int64_t netDifference = 0;
    for (const CashSession& s : kept) {
        const auto difference = sessionDifference(s);
        cashSales += s.cashSales;
        // A session whose drawer is not counted yet is neither matching nor mismatched.
        // Differences of -5,000, 5,000 and 0 give two mismatched sessions and a net of 0, which is
        // why both figures are shown.
        if (difference) {
            netDifference += *difference;
            if (*difference != 0)
                ++mismatched;
        }
        QList<ReportCell> cells{textCell(s.shiftNo), textCell(s.businessDate),
                                textCell(s.openedByName.value_or(QStringLiteral("—")))};
        if (full)
            cells.append(textCell(sessionStatusLabel(s.status)));
        cells.append(numberCell(s.openingFloatIqd));
        cells.append(numberCell(s.cashSales));
        if (full) {
            cells.append(numberCell(s.receipts));
            cells.append(numberCell(s.payments));
            cells.append(numberCell(s.invoices));
        }
        cells.append(numberCell(s.expected));
        // An uncounted drawer shows a dash, so that it is not taken for a count of zero.
        cells.append(s.countedCashIqd ? numberCell(*s.countedCashIqd) : dashCell());
        cells.append(difference ? numberCell(*difference) : dashCell());
        if (full)
            cells.append(textCell(stampOrDash(s.closedAt)));
        doc.rows.append(std::move(cells));
    }
    const auto count = static_cast<std::int64_t>(kept.size());
    // The average divides by the sessions in the window, open ones included: cash sales of 300,000
    // over 4 sessions give 75,000.
    doc.summary = {numberFigure(QStringLiteral("جلسات مسجلة"), count),
                   numberFigure(QStringLiteral("متوسط مبيعات الجلسة"), roundDiv(cashSales, count)),
                   numberFigure(QStringLiteral("جلسات غير مطابقة"), mismatched),
                   numberFigure(QStringLiteral("صافي الفروقات"), netDifference)};
    // Worked out from the finished rows and the column kinds, so it has to come after the loop.
    doc.totals = totalsFor(doc.rows, doc.columns);
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

// A report as of one day, not over a range: it shows what the representatives owe.
QCoro::Task<ReportDoc> ReportExportRepository::repBonus(QString businessDate,
                                                        ReportDetail detail) const {
    return repBonusDoc(
        m_database, m_clock,
        report_frame::asOfDoc(QStringLiteral("rep-bonus"), QStringLiteral("بونص المندوبين"), detail,
                              businessDate));
}

QCoro::Task<ReportDoc> ReportExportRepository::repBonusDoc(
    std::shared_ptr<db::ConnectionPool> database, const Clock* clock, ReportDoc doc) {
    using namespace report_frame;
    auto naming = database->read([](db::Connection& c) { return pharmacyName(c); });
    doc.pharmacyName = co_await std::move(naming);
    // The end of the window is the day against which lateness is judged; the loop below does not
    // drop commitments by date.
    const QDate day = QDate::fromString(doc.window.to, Qt::ISODate);
    const RepBonusRepository source(database, *clock);
    auto reading = source.allForReport();
    const QList<BonusCommitment> all = co_await std::move(reading);

    // The summary lists the open commitments, while the full report also lists those settled or
    // written off, and the note tells the reader which one this is.
    const bool full = doc.detail == ReportDetail::full;
    doc.note = full ? QStringLiteral("يشمل الملتزم به والمسدَّد والمشطوب")
                    : QStringLiteral("الذمم المفتوحة فقط");
    // Again the columns must match the cells built in the loop: 7 in the summary and 11 in the
    // full report, with the company second and the other three extras at the end.
    doc.columns = {textColumn(QStringLiteral("المندوب"), 6)};
    if (full)
        doc.columns.append(textColumn(QStringLiteral("الشركة"), 4));
    doc.columns.append(textColumn(QStringLiteral("المادة / النوع"), 7));
    doc.columns.append(summedColumn(QStringLiteral("قطع"), 3));
    doc.columns.append(summedColumn(QStringLiteral("مبلغ"), 4));
    doc.columns.append(textColumn(QStringLiteral("وُعد"), 4));
    doc.columns.append(textColumn(QStringLiteral("الاستحقاق"), 4));
    doc.columns.append(textColumn(QStringLiteral("الحالة"), 4));
    if (full) {
        doc.columns.append(textColumn(QStringLiteral("القائمة"), 4));
        doc.columns.append(numberColumn(QStringLiteral("وصل"), 3));
        doc.columns.append(numberColumn(QStringLiteral("أُجّل"), 3));
    }

    // The figures count the open commitments only, at both levels.
    QSet<QString> owingReps;
    std::int64_t piecesOwed = 0;
    std::int64_t amountOwed = 0;
    std::int64_t late = 0;
    for (const BonusCommitment& b : all) {
        const bool open = b.isOpen();
        // Closed commitments get past this point in the full report only, so the later code must
        // cope with rows that are not open.
        if (!open && !full)
            continue;
        const std::optional<BonusAge> age = b.ageOn(day);  // none unless open
        if (open) {
            // A set, so a representative with three open commitments counts as one debtor. What
            // remains is then added to pieces for goods or to the amount for cash, since the two
            // units cannot share a sum.
            owingReps.insert(b.repId);
            (b.isGoods() ? piecesOwed : amountOwed) += b.remaining();
            if (age == BonusAge::late)
                ++late;
        }
        // The order of the tests matters. A write-off comes first, so a commitment closed by
        // decision with 5 pieces left reads as written off and not as late; next comes one with
        // nothing left, and the age label serves the rest.
        QString state;
        if (b.closedByDecision)
            state = QStringLiteral("مشطوب");
        else if (b.remaining() < 1)
            state = QStringLiteral("تم");
        else
            state = bonus_age::label(age.value_or(BonusAge::onTime));

        QList<ReportCell> cells{textCell(b.repName.value_or(QStringLiteral("—")))};
        if (full)
            cells.append(textCell(b.repCompany.value_or(QStringLiteral("—"))));
        // Goods are named by their product, while a cash bonus has none and gets a fixed label.
        cells.append(textCell(b.isGoods() ? b.productName.value_or(QStringLiteral("—"))
                                          : QStringLiteral("بونص نقدي")));
        // One of the two cells holds the rest and the other a dash, which keeps pieces and money
        // in separate column totals. Goods promised at 12 with 5 settled show 7 pieces and no
        // amount.
        cells.append(b.isGoods() ? numberCell(b.promisedQty - b.settledQty) : dashCell());
        cells.append(b.isGoods() ? dashCell()
                                 : numberCell(b.promisedAmountIqd - b.settledAmountIqd));
        cells.append(textCell(cashReportDate(b.promisedOn)));
        cells.append(textCell(b.expectedBy ? cashReportDate(*b.expectedBy) : QStringLiteral("—")));
        cells.append(textCell(state));
        if (full) {
            cells.append(textCell(b.sourceDocNo.value_or(QStringLiteral("—"))));
            cells.append(numberCell(b.settled()));
            // The number of deferrals is worked out from the memo text by the bonus repository.
            cells.append(numberCell(RepBonusRepository::deferralCount(b.memo)));
        }
        doc.rows.append(std::move(cells));
    }
    doc.summary = {
        numberFigure(QStringLiteral("مندوبون مدينون"), static_cast<std::int64_t>(owingReps.size())),
        numberFigure(QStringLiteral("قطع بالذمة"), piecesOwed),
        numberFigure(QStringLiteral("مبالغ بالذمة"), amountOwed),
        numberFigure(QStringLiteral("متأخرة"), late)};
    doc.totals = totalsFor(doc.rows, doc.columns);
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

// Unlike the two reports above, this one does its work inside a single database read: the pharmacy
// name, the rows and the figures come from the same call.
QCoro::Task<ReportDoc> ReportExportRepository::losses(QString businessDate, ReportDetail detail,
                                                      ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("losses"), QStringLiteral("تقرير الخسائر"), range,
                              detail, businessDate);
    doc.note = QStringLiteral("القيمة بكلفة الشراء · الأرقام أعلاه للسجلات المعتمدة فقط");
    // The lambda holds its own copy of the document, because it may run after this function has
    // returned; it is mutable so that the copy can be filled and handed back as the result.
    return stamped(m_clock, m_database->read([doc](db::Connection& c) mutable {
        const bool full = doc.detail == ReportDetail::full;
        doc.pharmacyName = pharmacyName(c);
        // Eight columns, or ten in the full report, in the order of the cells below.
        doc.columns = {
            ltrColumn(QStringLiteral("التاريخ"), 4),   ltrColumn(QStringLiteral("المستند"), 4),
            textColumn(QStringLiteral("المادة"), 7),   ltrColumn(QStringLiteral("الدفعة"), 4),
            textColumn(QStringLiteral("السبب"), 4),    textColumn(QStringLiteral("الحالة"), 4),
            summedColumn(QStringLiteral("الكمية"), 3), summedColumn(QStringLiteral("القيمة"), 4)};
        if (full) {
            doc.columns.append(textColumn(QStringLiteral("سجّله"), 4));
            doc.columns.append(textColumn(QStringLiteral("ملاحظة"), 5));
        }
        std::int64_t records = 0;
        std::int64_t approvedValue = 0;
        std::int64_t pending = 0;
        // The two bounds fill ?1 and ?2, and BETWEEN includes both days.
        c.queryAll(kLossesSql, {doc.window.from, doc.window.to}, [&](const db::Row& row) {
            const std::int64_t qty = cashReportInt(row, "qty_base_units");
            // Quantity in base units times the unit cost: 20 pieces at 250 give 5,000. If either
            // is NULL in the record, the value is 0.
            const std::int64_t value = qty * cashReportInt(row, "unit_cost_iqd");
            const QString status = cashReportText(row, "status");
            // Every record of the window is counted and listed, but its value enters the loss
            // figure only once approved. An approved 5,000, a pending 2,000 and a rejected 1,000
            // give 3 records, a loss of 5,000 and 1 pending.
            ++records;
            if (status == QLatin1String("approved"))
                approvedValue += value;
            else if (status == QLatin1String("pending"))
                ++pending;
            // A name that is empty or only spaces gives way to the Arabic one.
            const QString name = cashReportText(row, "name");
            QList<ReportCell> cells{
                textCell(cashReportText(row, "business_date")),
                textCell(cashReportText(row, "doc_no")),
                textCell(!name.trimmed().isEmpty() ? name : cashReportText(row, "name_ar")),
                textCell(displayBatchNumber(cashReportText(row, "batch_number"))),
                textCell(lossReasonAr(cashReportText(row, "reason"))),
                textCell(lossStatusLabel(status)),
                numberCell(qty),
                numberCell(value)};
            if (full) {
                cells.append(textCell(cashReportText(row, "reporter")));
                cells.append(textCell(cashReportText(row, "note")));
            }
            doc.rows.append(std::move(cells));
            // The rows are gathered in the document and the result of queryAll is not used, so
            // this value carries no meaning.
            return 0;
        });
        doc.summary = {numberFigure(QStringLiteral("عدد السجلات"), records),
                       numberFigure(QStringLiteral("قيمة الخسارة"), approvedValue),
                       numberFigure(QStringLiteral("بانتظار الموافقة"), pending)};
        // Losses never carry a totals row.
        doc.totals = std::nullopt;
        return doc;
    }));
}

}  // namespace velora
