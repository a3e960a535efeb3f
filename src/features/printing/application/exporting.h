#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/documents/document_exporter.h"
#include "data/documents/export_result.h"
#include "data/documents/receipt_print_providers.h"
#include "data/printing/print_doc.h"

namespace velora {

class ProviderContainer;

// Saves the PDF copy of one posted receipt or voucher, laid out for this
// device's receipt paper (80 mm when nothing is stored), whatever the printer
// kind. Holds the result of the last export (none before the first); callers
// act on the returned result. Exports are neither queued nor serialised. A
// failure of the loaders themselves reaches the caller and leaves the state
// as it was.
class Exporting : public StateHolder<std::optional<ExportResult>> {
    Q_OBJECT
public:
    static inline const QString kNotPosted = QStringLiteral("الفاتورة غير مُرحَّلة");
    static inline const QString kNoVoucher = QStringLiteral("الوصل غير موجود");

    explicit Exporting(ProviderContainer& container, QObject* parent = nullptr);

    // Always with the duplicate mark, into "invoices".
    QCoro::Task<ExportResult> receipt(QString invoiceId);
    // Into "vouchers"; `voucherId` is the voucher's cash ledger entry.
    QCoro::Task<ExportResult> voucher(QString voucherId);

private:
    QCoro::Task<ExportResult> write(PrintDoc doc, ExportFolder folder);
    ExportResult fail(const QString& message);

    ProviderContainer& m_container;
};

// One exporter over the document rasteriser and the PDF writer.
extern const Provider<DocumentExporter> documentExporterProvider;
// The state holder, starting empty; lives as long as the container.
extern const StateHolderProvider<Exporting> exportingProvider;

}  // namespace velora
