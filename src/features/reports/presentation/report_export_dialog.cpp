/*
 * Shows the dialog in which a report's format, period and detail are chosen before it is exported.
 * showReportExportDialog opens a modal whose content is a ReportExportPage, and that page builds
 * its fields once from the first state of its ReportExportViewHolder. After that the choices go to
 * the holder, and its changes come back through show(), which updates the controls in place.
 * Export goes through run() to the holder; when a state carries an outcome, show() closes the
 * route and passes the result on instead of updating the controls.
 */
#include "features/reports/presentation/report_export_dialog.h"

#include "core/providers/provider_container.h"
#include "features/reports/application/report_export_view.h"
#include "kit/export/show_export_result.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace velora {

namespace {

// The help line of a field, named for the tests.
TextBlock* reportExportHelpOf(ModalField* field, const char* name) {
    // Found by the object name it carries inside the field and then renamed, so a second call for
    // the same field would not find it. The result is null when there is no such line, which is
    // why show() tests the kept pointers.
    auto* help = field->findChild<TextBlock*>(QStringLiteral("modalFieldHelp"));
    if (help)
        help->setObjectName(QString::fromLatin1(name));
    return help;
}

// The dialog's content. Which fields exist is settled in the constructor, so m_metric, m_range and
// m_asOf may stay null for good, and show() has to test them before use.
class ReportExportPage : public QWidget {
public:
    ReportExportPage(ProviderContainer& container, OverlayRoute& route, ReportKind kind,
                     const QString& title, BestsellerMetric metric)
        : m_view(new ReportExportViewHolder(container, kind, metric, this)), m_route(&route) {
        const ReportExportView& v = m_view->state();
        // Collects the fields in the order in which they will stand, top to bottom.
        QList<QWidget*> parts;

        using Formats = ModalSegmented<ReportFormat>;
        m_format = new Formats(
            v.input.format,
            {{ReportFormat::pdf, reportFormatLabel(ReportFormat::pdf), PosIcon::receipt},
             {ReportFormat::excel, reportFormatLabel(ReportFormat::excel), PosIcon::grid}},
            [this](ReportFormat f) { m_view->setFormat(f); });
        m_format->setObjectName(QStringLiteral("reportExportFormat"));
        auto* formatField =
            new ModalField(m_format, {.label = QStringLiteral("الصيغة"), .help = v.formatHint});
        // Kept, unlike the metric and period help lines, because show() rewrites this text as the
        // state changes.
        m_formatHint = reportExportHelpOf(formatField, "reportExportFormatHint");
        parts << formatField;

        if (v.showsMetric) {
            // The chips work with ints, so the metric is cast on the way in and cast back in the
            // callback; the ranges below do the same.
            QList<ModalChips<int>::Item> items;
            for (BestsellerMetric m : report_export_view::kMetrics)
                items.append({static_cast<int>(m), bestsellerMetricLabel(m)});
            m_metric = new ModalChips<int>(
                items, {static_cast<int>(v.input.metric)},
                [this](int m) { m_view->setMetric(static_cast<BestsellerMetric>(m)); });
            m_metric->setObjectName(QStringLiteral("reportExportMetric"));
            auto* metricField = new ModalField(
                m_metric, {.label = QStringLiteral("الترتيب حسب"), .help = v.metricHint});
            reportExportHelpOf(metricField, "reportExportMetricHint");
            parts << metricField;
        }

        // The period field holds one of two things: a fixed note when the view has an as-of text,
        // or else chips to pick a range. Exactly one of m_asOf and m_range is therefore set.
        QWidget* period = nullptr;
        if (v.asOfNote) {
            m_asOf = new ModalNote(*v.asOfNote, Tone::accent, PosIcon::calendar);
            m_asOf->setObjectName(QStringLiteral("reportExportAsOf"));
            period = m_asOf;
        } else {
            QList<ModalChips<int>::Item> items;
            for (ReportRange r : report_export_view::kRanges)
                items.append({static_cast<int>(r), reportRangeLabel(r)});
            m_range = new ModalChips<int>(items, {static_cast<int>(v.input.range)}, [this](int r) {
                m_view->setRange(static_cast<ReportRange>(r));
            });
            m_range->setObjectName(QStringLiteral("reportExportRange"));
            period = m_range;
        }
        auto* periodField =
            new ModalField(period, {.label = QStringLiteral("المدة"), .help = v.periodHint});
        reportExportHelpOf(periodField, "reportExportPeriodHint");
        parts << periodField;

        using Details = ModalSegmented<ReportDetail>;
        m_detail = new Details(
            v.input.detail,
            {{ReportDetail::summary, reportDetailLabel(ReportDetail::summary), std::nullopt},
             {ReportDetail::full, reportDetailLabel(ReportDetail::full), std::nullopt}},
            [this](ReportDetail d) { m_view->setDetail(d); });
        m_detail->setObjectName(QStringLiteral("reportExportDetail"));
        auto* detailField = new ModalField(
            m_detail, {.label = QStringLiteral("مستوى التفصيل"), .help = v.detailHint});
        m_detailHint = reportExportHelpOf(detailField, "reportExportDetailHint");
        parts << detailField;

        // Both buttons start with no action; the first show() supplies them according to what the
        // state allows.
        m_export = new PosModalButton(QStringLiteral("تصدير"), {}, Tone::accent, PosIcon::download);
        m_export->setObjectName(QStringLiteral("reportExportRun"));
        m_export->setDefault(true);
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("reportExportCancel"));

        PosModalOptions options;
        options.subtitle = QStringLiteral("اختر الصيغة والمدة قبل التصدير");
        options.tone = Tone::accent;
        options.size = PosModalSize::sm;
        // The dialog's body lays its parts out edge to edge; the fields
        // stand apart here.
        auto* fields = new QWidget;
        auto* column = new QVBoxLayout(fields);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(16));
        for (QWidget* part : parts)
            column->addWidget(part);
        auto* modal = new PosModal(title, PosIcon::download, {fields},
                                   new PosModalFooter({m_export, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("reportExportModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Connected once all the controls exist, since show() uses the format, detail and button
        // pointers without testing them. The direct call after it gives the buttons their first
        // actions.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(v);
    }

private:
    // Starts the export. The messenger is stored before the holder runs, so it is in place
    // whenever the outcome arrives.
    void run() {
        // The window's snack bars are taken now: the dialog may be gone
        // when the result comes in.
        m_messenger = FloatingMessenger::of(this);
        m_view->run();
    }

    // Applies a state to the controls, or ends the dialog if the state has an outcome. In that
    // case the route, if it still exists, closes with true, the result goes to the stored
    // messenger, and the controls are left as they are.
    void show(const ReportExportView& v) {
        if (v.outcome) {
            if (m_route)
                m_route->closeWith(true);
            showExportResult(m_messenger, *v.outcome);
            return;
        }
        // The selections are written back from the state, so the controls show what the holder
        // accepted rather than just what was pressed.
        m_format->setValue(v.input.format);
        m_detail->setValue(v.input.detail);
        if (m_metric)
            m_metric->setSelected({static_cast<int>(v.input.metric)});
        if (m_range)
            m_range->setSelected({static_cast<int>(v.input.range)});
        // The note follows the business date while the dialog is open.
        if (m_asOf && v.asOfNote && m_asOf->text() != *v.asOfNote) {
            if (auto* text = m_asOf->findChild<TextBlock*>())
                text->setText(*v.asOfNote);
        }
        if (m_formatHint)
            m_formatHint->setText(v.formatHint);
        if (m_detailHint)
            m_detailHint->setText(v.detailHint);
        m_export->setBusy(v.busy);
        // When export is not enabled the button gets an empty function, so a press has nothing to
        // run. The cancel button follows its own flag in the same way.
        m_export->setAction(v.exportEnabled ? std::function<void()>([this] { run(); })
                                            : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] {
            // Leaves through dismiss() rather than closeWith(true), so cancelling does not pass
            // the value that a finished export does.
            if (m_route)
                m_route->dismiss();
        })
                                            : std::function<void()>());
    }

    ReportExportViewHolder* m_view;
    // Both QPointers turn null when their object is destroyed, so an outcome that arrives late
    // does not reach a dead route or messenger through them.
    QPointer<OverlayRoute> m_route;
    QPointer<FloatingMessenger> m_messenger;
    ModalSegmented<ReportFormat>* m_format = nullptr;
    ModalSegmented<ReportDetail>* m_detail = nullptr;
    ModalChips<int>* m_metric = nullptr;
    ModalChips<int>* m_range = nullptr;
    ModalNote* m_asOf = nullptr;
    TextBlock* m_formatHint = nullptr;
    TextBlock* m_detailHint = nullptr;
    PosModalButton* m_export = nullptr;
    PosModalButton* m_cancel = nullptr;
};

}  // namespace

// Opens the dialog over the given context and returns its route. The result callback is empty
// because the page reports the outcome itself.
OverlayRoute* showReportExportDialog(QWidget* context, ProviderContainer& container,
                                     ReportKind kind, const QString& title,
                                     BestsellerMetric metric) {
    // The builder holds a pointer to the container and copies of the other arguments, so the
    // container has to outlive the dialog while the title need not.
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, kind, title, metric](OverlayRoute& route) -> QWidget* {
            return new ReportExportPage(*c, route, kind, title, metric);
        },
        std::function<void(std::optional<bool>)>());
}

}  // namespace velora
