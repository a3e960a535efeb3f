/*
 * Turns a stored receipt or voucher into a PDF: the repository loads the data, a document builder
 * lays it out, and write() exports it for the configured paper. When nothing is loaded, fail()
 * ends the operation before any export. Results go both to the caller and into the holder's state,
 * the latter only while the holder still exists. Since it may be destroyed during a co_await, the
 * coroutines check a QPointer before touching it again.
 */
#include "features/printing/application/exporting.h"

#include <QPointer>

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "data/documents/receipt_doc.h"
#include "data/documents/voucher_doc.h"
#include "features/printing/application/printer_providers.h"

namespace velora {

namespace {
const Logger& exportingLog() {
    static const Logger logger(QStringLiteral("printer"));
    return logger;
}
}  // namespace

const Provider<DocumentExporter> documentExporterProvider{
    QStringLiteral("documentExporterProvider"),
    [](Ref ref) { return DocumentExporter(*ref.read(clockProvider)); }};

const StateHolderProvider<Exporting> exportingProvider{
    QStringLiteral("exportingProvider"),
    [](Ref ref) { return std::make_unique<Exporting>(ref.container()); }};

Exporting::Exporting(ProviderContainer& container, QObject* parent)
    : StateHolder<std::optional<ExportResult>>(std::nullopt, parent), m_container(container) {}

QCoro::Task<ExportResult> Exporting::receipt(QString invoiceId) {
    QPointer<Exporting> self(this);
    const ReceiptPrintRepository repository = m_container.read(receiptPrintRepositoryProvider);
    // `true` asks for the duplicate mark, as an exported receipt is a copy.
    auto loading = repository.load(invoiceId, true);
    const std::optional<ReceiptData> data = co_await std::move(loading);
    // Must come before any use of the holder. The caller gets the same message as for missing
    // data, but no state is set.
    if (!self) {
        co_return ExportResult::failure(kNotPosted);
    }
    if (!data) {
        co_return self->fail(kNotPosted);
    }
    auto writing = self->write(ReceiptDoc::build(*data), ExportFolder::invoices);
    ExportResult result = co_await std::move(writing);
    co_return result;
}

QCoro::Task<ExportResult> Exporting::voucher(QString voucherId) {
    QPointer<Exporting> self(this);
    const ReceiptPrintRepository repository = m_container.read(receiptPrintRepositoryProvider);
    auto loading = repository.loadVoucher(voucherId);
    const std::optional<VoucherData> data = co_await std::move(loading);
    if (!self) {
        co_return ExportResult::failure(kNoVoucher);
    }
    if (!data) {
        co_return self->fail(kNoVoucher);
    }
    auto writing = self->write(VoucherDoc::build(*data), ExportFolder::vouchers);
    ExportResult result = co_await std::move(writing);
    co_return result;
}

QCoro::Task<ExportResult> Exporting::write(PrintDoc doc, ExportFolder folder) {
    QPointer<Exporting> self(this);
    // Until the configuration stream has a value, the default configuration decides the paper.
    const PrinterConfig config = m_container.read(printerConfigProvider).valueOr(PrinterConfig{});
    const DocumentExporter exporter = m_container.read(documentExporterProvider);
    auto exporting = exporter.pdf(doc, config.paper, folder);
    ExportResult result = co_await std::move(exporting);
    // Logged before the holder is checked, so a failed export leaves a trace even when the holder
    // is gone.
    if (!result.ok) {
        exportingLog().warning(QStringLiteral("Export of ") + doc.name + QStringLiteral(": ") +
                               result.error.value_or(QString()));
    }
    if (self) {
        self->setState(result);
    }
    co_return result;
}

// Stores the failure as the latest result and returns it, without logging.
ExportResult Exporting::fail(const QString& message) {
    ExportResult result = ExportResult::failure(message);
    setState(result);
    return result;
}

}  // namespace velora
