/*
 * Takes one export from the chosen report kind to a written file. ReportExporting::run collects
 * the repository, business date, warehouse and exporter from the container, then awaits two tasks
 * in turn: the kind's builder, which yields a ReportDoc, and the exporter, which consumes it.
 * Exceptions and failed writes both end as an ExportResult, which goes to the caller and, while
 * the holder still exists, into its state. Everything needed from the container is read before the
 * first await, because the holder may be destroyed while a task runs.
 */
#include "features/reports/application/report_exporting.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/error_text.h"
#include "core/utils/logger.h"
#include "data/reports/report_export_providers.h"
#include "features/printing/application/exporting.h"

#include <QPointer>

#include <memory>

namespace velora {

namespace {

const Logger& reportExportingLog() {
    static const Logger logger(QStringLiteral("export"));
    return logger;
}

// The document of `kind`, built by its builder.
QCoro::Task<ReportDoc> reportExportingBuild(const ReportExportRepository& repository,
                                            ReportKind kind, const QString& today,
                                            ReportRange range, ReportDetail detail,
                                            BestsellerMetric metric, const QString& warehouse) {
    // Stock value, shortages and expiry take the warehouse in place of a range, and repBonus takes
    // neither. This has to agree with report_kind::needsWarehouse: a kind that uses the warehouse
    // here but is not listed there would be built with an empty id.
    switch (kind) {
        case ReportKind::invoices:
            return repository.invoices(today, detail, range);
        case ReportKind::vouchers:
            return repository.vouchers(today, detail, range);
        case ReportKind::sales:
            return repository.sales(today, detail, range);
        case ReportKind::profits:
            return repository.profits(today, detail, range);
        case ReportKind::bestsellers:
            return repository.bestsellers(today, detail, metric, range);
        case ReportKind::stockMovement:
            return repository.stockMovement(today, detail, range);
        case ReportKind::stockValue:
            return repository.stockValue(today, detail, warehouse);
        case ReportKind::shortages:
            return repository.shortages(today, detail, warehouse);
        case ReportKind::expiry:
            return repository.expiry(today, detail, warehouse);
        case ReportKind::sessions:
            return repository.sessions(today, detail, range);
        case ReportKind::repBonus:
            return repository.repBonus(today, detail);
        case ReportKind::losses:
            return repository.losses(today, detail, range);
        case ReportKind::audit:
            break;
    }
    return repository.audit(today, detail, range);
}

}  // namespace

const StateHolderProvider<ReportExporting> reportExportingProvider{
    QStringLiteral("reportExportingProvider"),
    [](Ref& ref) { return std::make_unique<ReportExporting>(ref.container()); }};

ReportExporting::ReportExporting(ProviderContainer& container, QObject* parent)
    : StateHolder<std::optional<ExportResult>>(std::nullopt, parent), m_container(container) {}

QCoro::Task<ExportResult> ReportExporting::run(ReportKind kind, ReportRange range,
                                               ReportDetail detail, ReportFormat format,
                                               BestsellerMetric metric) {
    // The pointer turns null if the holder is destroyed during an await; `this` would dangle
    // without notice.
    QPointer<ReportExporting> self(this);
    ExportResult result;
    try {
        const std::shared_ptr<ReportExportRepository> repository =
            m_container.read(reportExportRepositoryProvider);
        const QString today = m_container.read(businessDateProvider);
        QString warehouse;
        if (report_kind::needsWarehouse(kind)) {
            const std::optional<QString> active =
                currentOrNone(m_container.read(activeWarehouseIdProvider));
            if (!active) {
                // Nothing has been awaited yet, so the holder still exists and its state can be
                // set without going through `self`.
                result = ExportResult::failure(kNoWarehouse);
                setState(result);
                co_return result;
            }
            warehouse = *active;
        }
        // The exporter and the repository stay in this frame while their
        // tasks run.
        const DocumentExporter exporter = m_container.read(documentExporterProvider);
        auto building =
            reportExportingBuild(*repository, kind, today, range, detail, metric, warehouse);
        // From this await on, no member may be touched except through `self`.
        ReportDoc doc = co_await std::move(building);
        auto writing = exporter.report(std::move(doc), format);
        result = co_await std::move(writing);
        // A failed write can come back as an ordinary result instead of an exception. It is logged
        // here and kept as the result, its own error text unchanged.
        if (!result.ok) {
            reportExportingLog().warning(QStringLiteral("Ledger export: ") +
                                         result.error.value_or(QString()));
        }
    } catch (...) {
        // The try block also covers the container reads, so a provider that throws ends as a
        // failed result just as a failing builder does.
        const std::exception_ptr error = std::current_exception();
        reportExportingLog().severe(QStringLiteral("Ledger export failed"), error);
        result = ExportResult::failure(errorTextOf(error));
    }
    // With the holder gone the state is skipped, but the caller still gets the result.
    if (self) {
        self->setState(result);
    }
    co_return result;
}

}  // namespace velora
