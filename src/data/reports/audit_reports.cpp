// The activity audit as a report document: the events of the window's local
// days, summary or full, worded as the audit page words them.

#include "data/audit/audit_log_repository.h"
#include "data/reports/report_export_repository.h"
#include "data/reports/report_frame_p.h"

#include "core/database/connection.h"
#include "core/utils/clock.h"
#include "domain/audit/audit_sentence.h"
#include "domain/common/iqd.h"

#include <QDate>
#include <QStringList>

namespace velora {

namespace {

// The local midnight that begins `isoDate`, as an instant.
QDateTime auditLocalMidnight(const QString& isoDate) {
    // The date is read as midnight in the machine's time zone and then converted: at UTC+3,
    // 2024-05-02 becomes 2024-05-01 21:00 UTC. Text that is not an ISO date gives an invalid
    // QDateTime.
    return QDateTime(QDate::fromString(isoDate, Qt::ISODate), QTime(0, 0)).toUTC();
}

// Logins and refunds get a finer label than their audit type, while the other events use the label
// of the type itself.
QString auditKindText(const AuditEvent& event) {
    if (const auto* login = std::get_if<LoginEvent>(&event))
        return login_kind::label(login->kind);
    // A refund below the invoice total reads as a return, and one that reaches it as a cancelled
    // invoice: 4,000 of 10,000 is a return, 10,000 of 10,000 a cancellation.
    if (const auto* refund = std::get_if<RefundEvent>(&event)) {
        return refund->amountIqd < refund->invoiceTotalIqd ? QStringLiteral("إرجاع")
                                                           : QStringLiteral("إلغاء فاتورة");
    }
    return audit_type::label(audit_event::type(event));
}

}  // namespace

// Builds the text of the details column, which the full report alone shows. The visitor picks a
// branch by event type at compile time; an empty string means there is nothing to add.
QString ReportExportRepository::auditDetail(const AuditEvent& event) {
    using report_frame::stampOrDash;
    const QString joint = QStringLiteral(" — ");
    return std::visit(
        [&](const auto& e) -> QString {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, OverrideEvent>) {
                // The approver is named only when it was someone else.
                return e.selfApproved() ? QString() : QStringLiteral("وافق ") + e.approver;
            } else if constexpr (std::is_same_v<E, DiscountEvent>) {
                // The reverse of the override case: here the self-approval is what gets mentioned.
                return e.selfApproved() ? QStringLiteral("وافق عليه بنفسه") : QString();
            } else if constexpr (std::is_same_v<E, LoginEvent>) {
                QStringList parts;
                if (e.attempt)
                    parts << QStringLiteral("المحاولة ") + Iqd::grouped(*e.attempt);
                if (e.lockedUntil)
                    parts << QStringLiteral("أُقفل حتى ") + stampOrDash(e.lockedUntil);
                // Joining a list without parts gives an empty string, so a login with neither an
                // attempt number nor a lock leaves the cell blank.
                return parts.join(joint);
            } else if constexpr (std::is_same_v<E, RefundEvent>) {
                QStringList parts{QStringLiteral("سجّلها ") + e.cashier + QLatin1Char(' ') +
                                  stampOrDash(e.soldAt)};
                if (e.note)
                    parts << QStringLiteral("السبب: ") + *e.note;
                return parts.join(joint);
            } else if constexpr (std::is_same_v<E, PriceEvent>) {
                return e.purchaseDocNo ? QStringLiteral("مع الشراء ") + *e.purchaseDocNo
                                       : QString();
            } else {
                // This last branch takes whatever type is left and needs its reason and reclosedAt
                // fields; a new event type without them fails to compile until it gets a branch of
                // its own.
                const QString second =
                    e.reclosedAt ? QStringLiteral("أُغلق مجدداً ") + stampOrDash(e.reclosedAt)
                                 : QStringLiteral("لم يُغلق مجدداً");
                return QStringList{e.reason, second}.join(joint);
            }
        },
        event);
}

// Fills columns, rows and figures from events already read, without touching the database. The
// detail level must be set on the document beforehand, since it decides both the columns and which
// events are listed.
void ReportExportRepository::fillAudit(ReportDoc& doc, const std::vector<AuditEvent>& events) {
    using namespace report_frame;
    const bool full = doc.detail == ReportDetail::full;
    // The event column gives up two units of width in the full report, where the details column
    // joins the others.
    doc.columns = {ltrColumn(QStringLiteral("الوقت"), 4), textColumn(QStringLiteral("النوع"), 3),
                   textColumn(QStringLiteral("الحدث"), full ? 10 : 12),
                   textColumn(QStringLiteral("الجهاز"), 3)};
    if (full)
        doc.columns.append(textColumn(QStringLiteral("التفاصيل"), 8));

    std::int64_t reopened = 0;
    std::int64_t prices = 0;
    std::int64_t refunds = 0;
    std::int64_t overrides = 0;
    std::int64_t failedPins = 0;
    const AuditMoney grouped = [](std::int64_t n) { return Iqd::grouped(n); };
    doc.rows.clear();
    doc.rows.reserve(static_cast<qsizetype>(events.size()));
    for (const AuditEvent& event : events) {
        const bool failedPin = audit_event::isFailedPin(event);
        // The summary leaves out logins that are not failed PINs. They would add nothing to the
        // counters below, so the figures are the same at both levels.
        if (!full && std::holds_alternative<LoginEvent>(event) && !failedPin)
            continue;
        switch (audit_event::type(event)) {
            case AuditType::reopen:
                ++reopened;
                break;
            case AuditType::price:
                ++prices;
                break;
            case AuditType::refund:
                ++refunds;
                break;
            case AuditType::override:
                ++overrides;
                break;
            case AuditType::login:
                failedPins += failedPin ? 1 : 0;
                break;
            // Discounts are listed as rows but have no figure of their own.
            case AuditType::discount:
                break;
        }
        const AuditEventBase& base = audit_event::base(event);
        // The cells must follow the order of the columns set above, with the details cell last.
        QList<ReportCell> cells{textCell(stampOrDash(base.at)), textCell(auditKindText(event)),
                                textCell(auditSentence(event, grouped)),
                                textCell(base.till.value_or(QStringLiteral("—")))};
        if (full)
            cells.append(textCell(auditDetail(event)));
        doc.rows.append(std::move(cells));
    }
    doc.summary = {numberFigure(QStringLiteral("أيام أُعيد فتحها"), reopened),
                   numberFigure(QStringLiteral("أسعار عُدّلت"), prices),
                   numberFigure(QStringLiteral("إلغاءات وإرجاعات"), refunds),
                   numberFigure(QStringLiteral("مبيعات بتجاوز"), overrides),
                   numberFigure(QStringLiteral("محاولات PIN فاشلة"), failedPins)};
    // The audit is a log, not a sum: no totals row even with rows.
    doc.totals.reset();
    doc.note.reset();
}

QCoro::Task<ReportDoc> ReportExportRepository::audit(QString businessDate, ReportDetail detail,
                                                     ReportRange range) const {
    return auditDoc(m_database, m_clock,
                    rangedDoc(QStringLiteral("audit"), QStringLiteral("سجل النشاط"), range, detail,
                              businessDate));
}

// Works from the pool, clock and document passed to it; the coroutine parameters keep the pool and
// the document alive across the awaits.
QCoro::Task<ReportDoc> ReportExportRepository::auditDoc(
    std::shared_ptr<db::ConnectionPool> database, const Clock* clock, ReportDoc doc) {
    auto naming = database->read([](db::Connection& c) { return report_frame::pharmacyName(c); });
    doc.pharmacyName = co_await std::move(naming);
    const QDateTime from = auditLocalMidnight(doc.window.from);
    // The window's last day is included by ending 24 hours after its midnight: a window from
    // 2024-05-01 to 2024-05-01 runs from that midnight to the next.
    const QDateTime to = auditLocalMidnight(doc.window.to).addSecs(24 * 60 * 60);
    const AuditLogRepository source(database);
    auto reading = source.events(from, to);
    const std::vector<AuditEvent> events = co_await std::move(reading);
    fillAudit(doc, events);
    // The full report is turned sideways to make room for its details column.
    doc.landscape = doc.detail == ReportDetail::full;
    doc.asOf = false;
    // Taken after both reads, so the stamp is not earlier than the data it describes.
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

}  // namespace velora
