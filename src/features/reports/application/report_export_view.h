#pragma once

#include "core/providers/state_holder.h"
#include "data/documents/export_result.h"
#include "data/documents/report_doc.h"
#include "domain/reports/report_kind.h"
#include "domain/reports/sales_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the person has chosen in the export dialog. Every opening starts from
// PDF, this month, summary and the metric the page passed.
struct ReportExportInput {
    ReportFormat format = ReportFormat::pdf;
    // Kept, hidden, for the kinds that describe one date.
    ReportRange range = ReportRange::month;
    ReportDetail detail = ReportDetail::summary;
    BestsellerMetric metric = BestsellerMetric::units;
    friend bool operator==(const ReportExportInput&, const ReportExportInput&) = default;
};

// Everything the export dialog shows. States: choosing → (export) busy, the
// export button spinning and cancel inert → (result in) done, `outcome` set;
// the dialog then closes and announces it. A dialog closed while busy never
// reaches done.
struct ReportExportView {
    ReportExportInput input;
    QString formatHint;
    // Best sellers only: the ranking chips.
    bool showsMetric = false;
    QString metricHint;
    // The kinds that describe one date show this note instead of the range
    // chips ("بتاريخ " and the business date).
    std::optional<QString> asOfNote;
    QString periodHint;
    QString detailHint;
    bool busy = false;
    bool exportEnabled = true;
    bool cancelEnabled = true;
    std::optional<ExportResult> outcome;
    friend bool operator==(const ReportExportView&, const ReportExportView&) = default;
};

namespace report_export_view {

QString formatHint(ReportFormat format);
// What one line of the file holds at `detail`.
QString detailNote(ReportKind kind, ReportDetail detail);

inline const QList<ReportRange> kRanges{ReportRange::today, ReportRange::week, ReportRange::month,
                                        ReportRange::quarter, ReportRange::year};
inline const QList<BestsellerMetric> kMetrics{BestsellerMetric::units, BestsellerMetric::revenue,
                                              BestsellerMetric::profit};

ReportExportView of(ReportKind kind, const ReportExportInput& input, const QString& businessDate,
                    bool busy, const std::optional<ExportResult>& outcome);

}  // namespace report_export_view

// The export dialog's state: the choices, the live business date of the
// note, the run and its outcome. The run goes on when the holder is gone (the
// dialog closed): the file is written and the result stays with
// ReportExporting, and nothing more happens here.
class ReportExportViewHolder : public StateHolder<ReportExportView> {
    Q_OBJECT
public:
    ReportExportViewHolder(ProviderContainer& container, ReportKind kind, BestsellerMetric metric,
                           QObject* parent = nullptr);

    ReportKind kind() const { return m_kind; }
    void setFormat(ReportFormat format);
    void setRange(ReportRange range);
    void setDetail(ReportDetail detail);
    void setMetric(BestsellerMetric metric);
    // Starts the export; nothing while one runs or after it ended.
    void run();

private:
    void publish();

    ProviderContainer& m_container;
    ReportKind m_kind;
    ReportExportInput m_in;
    QString m_businessDate;
    bool m_busy = false;
    std::optional<ExportResult> m_outcome;
};

}  // namespace velora
