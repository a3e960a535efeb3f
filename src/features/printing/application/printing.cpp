/*
 * Prints receipts, vouchers, Z reports and test pages, and opens the cash drawer. Documents go
 * through send(), which moves the state to PrintSending, awaits the printer service and ends in
 * PrintDone; a receipt or voucher that cannot be loaded goes through fail() straight to PrintDone.
 * The drawer pulse bypasses both and leaves the state alone. Print failures come back as results,
 * while exceptions from loading or saving travel on, except in testPageAsShown.
 */
#include "features/printing/application/printing.h"

#include <QPointer>

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "data/documents/receipt_doc.h"
#include "data/documents/voucher_doc.h"
#include "data/documents/z_report_doc.h"
#include "data/printing/printer_test_page.h"
#include "features/printing/application/exporting.h"
#include "features/printing/application/printer_providers.h"

namespace velora {

namespace {
const Logger& printingLog() {
    static const Logger logger(QStringLiteral("printer"));
    return logger;
}
}  // namespace

const StateHolderProvider<Printing> printingProvider{
    QStringLiteral("printingProvider"),
    [](Ref& ref) { return std::make_unique<Printing>(ref.container()); }};

Printing::Printing(ProviderContainer& container, QObject* parent)
    : StateHolder<PrintState>(PrintIdle{}, parent), m_container(container) {}

PrinterConfig Printing::currentConfig() const {
    return m_container.read(printerConfigProvider).valueOr(PrinterConfig{});
}

// Takes its arguments by value because the coroutine needs them after it has been suspended.
QCoro::Task<PrintResult> Printing::send(QString label, PrintDoc doc, bool openDrawer,
                                        std::optional<PrinterConfig> given) {
    // A configuration given by the caller wins over the live one. It is fixed here, so a settings
    // change during the job does not affect it.
    const PrinterConfig config = given.value_or(currentConfig());
    const PrinterService service = m_container.read(printerServiceProvider);
    setState(PrintSending{});
    QPointer<Printing> self(this);
    auto printing = service.print(doc, config, openDrawer);
    const PrintResult result = co_await std::move(printing);
    if (!result.ok) {
        printingLog().warning(label + QStringLiteral(": ") + result.error.value_or(QString()));
    }
    // The holder may have been destroyed while the job ran. The state is then skipped, but the
    // caller still gets the result.
    if (self) {
        self->setState(PrintDone{label, result});
    }
    co_return result;
}

PrintResult Printing::fail(const QString& label, const QString& message) {
    const PrintResult result = PrintResult::failure(message);
    setState(PrintDone{label, result});
    return result;
}

QCoro::Task<PrintResult> Printing::receipt(QString invoiceId, ReceiptPrintOptions options) {
    QPointer<Printing> self(this);
    const ReceiptPrintRepository repository = m_container.read(receiptPrintRepositoryProvider);
    // The reprint flag goes to the loader, so the duplicate mark is already part of the data when
    // the document is built.
    auto loading = repository.load(invoiceId, options.isReprint);
    const std::optional<ReceiptData> data = co_await std::move(loading);
    if (!self) {
        co_return PrintResult::failure(kNotPosted);
    }
    if (!data) {
        co_return self->fail(kReceiptLabel, kNotPosted);
    }
    // The document number becomes the label, so PrintDone and the log name the actual receipt; the
    // general label serves only when there is no data to take a number from.
    auto sending = self->send(data->docNo, ReceiptDoc::build(*data), options.openDrawer);
    co_return co_await std::move(sending);
}

QCoro::Task<PrintResult> Printing::voucher(QString voucherId) {
    QPointer<Printing> self(this);
    const ReceiptPrintRepository repository = m_container.read(receiptPrintRepositoryProvider);
    auto loading = repository.loadVoucher(voucherId);
    const std::optional<VoucherData> data = co_await std::move(loading);
    if (!self) {
        co_return PrintResult::failure(kNoVoucher);
    }
    if (!data) {
        co_return self->fail(kVoucherLabel, kNoVoucher);
    }
    auto sending = self->send(data->docNo, VoucherDoc::build(*data), false);
    co_return co_await std::move(sending);
}

// The report arrives complete, so there is nothing to load and no missing-document case.
QCoro::Task<PrintResult> Printing::zReport(ZReport report) {
    auto sending = send(kZReportLabel, ZReportDoc::build(report), false);
    co_return co_await std::move(sending);
}

QCoro::Task<PrintResult> Printing::testPage(std::optional<PrinterConfig> config) {
    Clock* clock = m_container.read(clockProvider);
    // Falls back to the system time when there is no clock. The conversion matters when the clock
    // gives UTC: 09:30 UTC is printed as 12:30 on a device three hours ahead.
    const QTime at = (clock ? clock->now() : QDateTime::currentDateTime()).toLocalTime().time();
    auto sending = send(kTestLabel, printerTestPage(at), false, std::move(config));
    co_return co_await std::move(sending);
}

// Sets no state, so the result of the last print stays visible. After the await only local values
// are used, which is why no QPointer is needed.
QCoro::Task<PrintResult> Printing::kickDrawer() {
    const PrinterConfig config = currentConfig();
    const PrinterService service = m_container.read(printerServiceProvider);
    auto kicking = service.kickDrawer(config);
    const PrintResult result = co_await std::move(kicking);
    if (!result.ok) {
        printingLog().warning(QStringLiteral("drawer: ") + result.error.value_or(QString()));
    }
    co_return result;
}

// Saving is awaited first, so a page is printed only with settings that were stored. A save that
// throws is logged and becomes a failed result; the state does not change on that path.
QCoro::Task<PrintResult> Printing::testPageAsShown(PrinterConfig shown) {
    try {
        auto saving = save(shown);
        co_await std::move(saving);
    } catch (...) {
        Logger(QStringLiteral("printer"))
            .severe(QStringLiteral("Printer settings not saved before the test page"),
                    std::current_exception());
        co_return PrintResult::failure(
            QStringLiteral("تعذّر حفظ إعداد الطابعة — لم تُطبع صفحة الاختبار."));
    }
    // Passes `shown` explicitly instead of relying on the live configuration, which follows the
    // save through a stream and may still hold the old values.
    auto printing = testPage(shown);
    co_return co_await std::move(printing);
}

QCoro::Task<> Printing::save(PrinterConfig config) {
    const PrinterSettingsRepository repository =
        m_container.read(printerSettingsRepositoryProvider);
    const auto profile = currentOrNone(m_container.read(currentProfileProvider));
    // Without a current profile the settings are saved with an empty profile id.
    auto saving = repository.save(profile ? profile->id : QString(), config);
    co_await std::move(saving);
}

}  // namespace velora
