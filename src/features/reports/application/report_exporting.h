#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/documents/export_result.h"
#include "data/documents/report_doc.h"
#include "domain/reports/report_kind.h"
#include "domain/reports/sales_records.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// Writes one report to a file: the kind's document, built for today's
// business date, handed to the document exporter as PDF or XLSX. Holds the
// last result (none before the first); nothing on screen watches it. Runs are
// not serialised: a later run that ends first is overwritten by an earlier
// one that ends after it.
//
// A run never throws for a failed export: a warehouse report without an
// active warehouse, a document that could not be built and a file that could
// not be written all come back as failed results (the last two logged on
// "export").
class ReportExporting : public StateHolder<std::optional<ExportResult>> {
    Q_OBJECT
public:
    static inline const QString kNoWarehouse = QStringLiteral("لم يُحدَّد المخزن بعد");

    explicit ReportExporting(ProviderContainer& container, QObject* parent = nullptr);

    // The business date and the warehouse are read once, when the run starts,
    // so a day boundary passing during an export leaves its window as it was.
    // `range` is ignored by the kinds that describe one date, `metric` by
    // every kind but best sellers.
    QCoro::Task<ExportResult> run(ReportKind kind, ReportRange range, ReportDetail detail,
                                  ReportFormat format, BestsellerMetric metric);

private:
    ProviderContainer& m_container;
};

// Lives as long as the container.
extern const StateHolderProvider<ReportExporting> reportExportingProvider;

}  // namespace velora
