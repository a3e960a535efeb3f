/*
 * Drives the export dialog: it derives hints, notes and button states from the report kind and the
 * user's choices, and runs the export in the background. The functions in report_export_view are
 * pure, and publish() is the one place where the holder passes its fields through of() into the
 * state. run() moves the dialog from idle to busy and then to an outcome, or back to idle if the
 * export throws. Since the export can outlive the dialog, its coroutines reach the holder through
 * a QPointer and check it after waiting.
 */
#include "features/reports/application/report_export_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "features/reports/application/report_exporting.h"

#include <QPointer>

namespace velora {

namespace report_export_view {

QString formatHint(ReportFormat format) {
    return format == ReportFormat::pdf ? QStringLiteral("صفحات A4 جاهزة للطباعة والحفظ.")
                                       : QStringLiteral("جدول بأرقام قابلة للجمع والفرز في Excel.");
}

QString detailNote(ReportKind kind, ReportDetail detail) {
    const bool full = detail == ReportDetail::full;
    // There is no default case, so a compiler that checks switches over enumerations can warn when
    // a new kind has no text.
    switch (kind) {
        case ReportKind::invoices:
            return full ? QStringLiteral("سطر لكل مادة في كل فاتورة، مع الدفعة والكمية والسعر.")
                        : QStringLiteral("سطر لكل فاتورة، مع المبلغ والمدفوع والمتبقي.");
        case ReportKind::vouchers:
            return full ? QStringLiteral(
                              "سطر لكل وصل، مع المستخدم والملاحظة — الوصل ليس له مواد تُفصَّل.")
                        : QStringLiteral("سطر لكل وصل، مع الجهة والمبلغ.");
        case ReportKind::sales:
            return full ? QStringLiteral("سطر لكل يوم عمل، مع الكلفة والربح ومعدل الفاتورة.")
                        : QStringLiteral("سطر لكل يوم عمل، مع عدد الفواتير والوحدات والإيراد.");
        case ReportKind::profits:
            return full ? QStringLiteral("سطر لكل مادة، مع سعر وكلفة وربح الوحدة — على ورق عرضي.")
                        : QStringLiteral(
                              "سطر لكل مادة بيعت في المدة، مع الإيراد والكلفة والربح والهامش.");
        case ReportKind::bestsellers:
            return full ? QStringLiteral("يضيف الشكل والكلفة وهامش الربح — على ورق عرضي.")
                        : QStringLiteral("سطر لكل مادة بترتيبها وحصتها من إجمالي المدة.");
        case ReportKind::stockMovement:
            return full ? QStringLiteral(
                              "يضيف الشكل والصافي والرصيد بالحبة بلا تقريب — على ورق "
                              "عرضي.")
                        : QStringLiteral(
                              "سطر لكل مادة تحركت: أول المدة والمشتريات والمبيعات "
                              "والمرتجع وآخر المدة.");
        case ReportKind::shortages:
            return full ? QStringLiteral("يضيف آخر كلفة شراء والكلفة المقدّرة للطلب — على ورق عرضي.")
                        : QStringLiteral(
                              "سطر لكل مادة تحت حد الطلب، مع المتوفر والكمية المقترحة والمذخر.");
        case ReportKind::repBonus:
            return full ? QStringLiteral(
                              "يضيف المسدَّد والمشطوب والشركة وعدد مرات التأجيل — على "
                              "ورق عرضي. سجل الوفاء لا يُقرأ من الذمم المفتوحة وحدها.")
                        : QStringLiteral(
                              "سطر لكل ذمة مفتوحة على مندوب، مع المستحق والموعد والحالة.");
        case ReportKind::expiry:
            return full ? QStringLiteral("يضيف كلفة الوحدة والمذخر الذي تُطالَب به — على ورق عرضي.")
                        : QStringLiteral(
                              "سطر لكل تشغيلة منتهية أو داخل مدة التنبيه، مع الكمية والقيمة.");
        case ReportKind::stockValue:
            return full ? QStringLiteral(
                              "يضيف الربح الكامن وآخر بيع وأقرب صلاحية والإجراء "
                              "المقترح — على ورق عرضي.")
                        : QStringLiteral(
                              "سطر لكل مادة في المخزن، مع الكمية والقيمة بالكلفة وبسعر البيع.");
        case ReportKind::sessions:
            return full ? QStringLiteral(
                              "يضيف القبض والدفع وعدد الفواتير ووقت الإغلاق — على ورق "
                              "عرضي.")
                        : QStringLiteral(
                              "سطر لكل جلسة، مع الافتتاح والمبيعات النقدية والمتوقع والمعدود.");
        case ReportKind::audit:
            return full ? QStringLiteral(
                              "كل حدث بما فيه الدخول، مع السبب والمحاولة وما قبل "
                              "التعديل — على ورق عرضي.")
                        : QStringLiteral(
                              "سطر لكل حدث، ما عدا فتح القفل والقفل والخروج — "
                              "المحاولات الفاشلة تبقى.");
        // Breaks out to the texts after the switch, which also give the function a return value on
        // the path that matches no case.
        case ReportKind::losses:
            break;
    }
    return full ? QStringLiteral("يضيف من سجّله والملاحظة — على ورق عرضي.")
                : QStringLiteral("سطر لكل سجل تالف في المدة، مع السبب والحالة والقيمة بالكلفة.");
}

ReportExportView of(ReportKind kind, const ReportExportInput& input, const QString& businessDate,
                    bool busy, const std::optional<ExportResult>& outcome) {
    ReportExportView v;
    v.input = input;
    v.formatHint = formatHint(input.format);
    // Only best sellers are ranked by a chosen metric, so the other kinds get neither the control
    // nor its hint.
    v.showsMetric = kind == ReportKind::bestsellers;
    if (v.showsMetric)
        v.metricHint = QStringLiteral("يُكتب في ترويسة التقرير، والترتيب يتبعه.");
    // Reports on the present state show the business date in place of a period; for the others the
    // date note is left unset and the hint explains how the period is counted.
    if (report_kind::isAsOf(kind)) {
        v.asOfNote = QStringLiteral("بتاريخ ") + isolate(businessDate);
        v.periodHint = QStringLiteral("هذا التقرير يصف الوضع الحالي، فلا مدة تُختار.");
    } else {
        v.periodHint = QStringLiteral("تُحسب المدة بأيام العمل، لا بالتقويم.");
    }
    v.detailHint = detailNote(kind, input.detail);
    v.busy = busy;
    // An outcome keeps export disabled even after busy ends, so a finished dialog does not export
    // twice. Cancel is blocked only during the run and comes back once it has ended, whatever the
    // result.
    v.exportEnabled = !busy && !outcome;
    v.cancelEnabled = !busy;
    v.outcome = outcome;
    return v;
}

}  // namespace report_export_view

namespace {

// Awaits the export; a dialog closed meanwhile hears nothing of it.
QCoro::Task<> reportExportViewRun(QPointer<ReportExportViewHolder> self,
                                  QCoro::Task<ExportResult> exporting,
                                  std::function<void(ExportResult)> done) {
    // The pointer, the task and the callback are parameters taken by value, so the coroutine frame
    // owns them while it is suspended; references could dangle once the caller has returned. If
    // the task throws, the exception leaves here and the callback is not called.
    ExportResult result = co_await std::move(exporting);
    if (self)
        done(std::move(result));
}

}  // namespace

ReportExportViewHolder::ReportExportViewHolder(ProviderContainer& container, ReportKind kind,
                                               BestsellerMetric metric, QObject* parent)
    : StateHolder<ReportExportView>(ReportExportView{}, parent),
      m_container(container),
      m_kind(kind) {
    // Set before listening, because the listener publishes from m_in, and an early call would
    // otherwise show the default metric instead of the one passed in.
    m_in.metric = metric;
    m_container.listen(businessDateProvider, this,
                       [this](const QString& date) {
                           m_businessDate = date;
                           publish();
                       },
                       {.fireImmediately = true});
    publish();
}

void ReportExportViewHolder::setFormat(ReportFormat format) {
    // Like the other setters, this stores the choice and publishes at once, so hints follow the
    // selection. The setters do not look at the busy flag or the outcome and leave both as they
    // are.
    m_in.format = format;
    publish();
}

void ReportExportViewHolder::setRange(ReportRange range) {
    m_in.range = range;
    publish();
}

void ReportExportViewHolder::setDetail(ReportDetail detail) {
    m_in.detail = detail;
    publish();
}

void ReportExportViewHolder::setMetric(BestsellerMetric metric) {
    // Stored for whatever kind the dialog has, and run() passes it along for all of them, although
    // the view offers it for best sellers only.
    m_in.metric = metric;
    publish();
}

void ReportExportViewHolder::run() {
    // Repeats the rule behind exportEnabled, so a call that does not come from the button cannot
    // start a second export either.
    if (m_busy || m_outcome)
        return;
    // Busy is set and published before the export is created, so a further call to run() made
    // while the work is starting returns at the check above.
    m_busy = true;
    publish();
    ReportExporting& exporting = m_container.read(reportExportingProvider);
    // A QPointer becomes null when its object is destroyed, which lets the coroutines detect a
    // dialog that closed during the export.
    QPointer<ReportExportViewHolder> self(this);
    // Should the run throw (it reports failures as results), busy is
    // cleared on a dialog still open and the error goes on to the log of
    // unawaited work.
    auto guarded = [](QPointer<ReportExportViewHolder> holder,
                      QCoro::Task<ExportResult> task) -> QCoro::Task<ExportResult> {
        // The lambda captures nothing on purpose: its parameters live in the coroutine frame,
        // while captures would live in the lambda object, which is gone when run() returns and the
        // task may still be waiting.
        try {
            co_return co_await std::move(task);
        } catch (...) {
            if (holder) {
                // The outcome stays unset on this path, so publishing enables the export button
                // again and the user can retry.
                holder->m_busy = false;
                holder->publish();
            }
            // Rethrowing also ends the awaiting reportExportViewRun, so its callback cannot record
            // an outcome for a run that threw.
            throw;
        }
    };
    runUnawaited(reportExportViewRun(
        self,
        guarded(self, exporting.run(m_kind, m_in.range, m_in.detail, m_in.format, m_in.metric)),
        [self](ExportResult result) {
            // The holder is used without a check here because reportExportViewRun calls this only
            // after finding it alive. Both fields change before the single publish, so no view
            // appears in which export is enabled between the end of the run and its outcome.
            self->m_busy = false;
            self->m_outcome = std::move(result);
            self->publish();
        }));
}

void ReportExportViewHolder::publish() {
    setState(report_export_view::of(m_kind, m_in, m_businessDate, m_busy, m_outcome));
}

}  // namespace velora
