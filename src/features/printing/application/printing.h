#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>
#include <variant>

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/printing/print_doc.h"
#include "data/printing/print_result.h"
#include "data/printing/printer_config.h"

namespace velora {

class ProviderContainer;
struct ZReport;

// How a posted receipt is printed.
struct ReceiptPrintOptions {
    // The duplicate mark; off only for the automatic receipt of a new sale.
    bool isReprint = true;
    // Asks for the drawer pulse, sent only while the printer settings allow
    // it.
    bool openDrawer = false;
};

// Nothing printed yet since the holder was made.
struct PrintIdle {
    bool operator==(const PrintIdle&) const = default;
};
// A job is with the printer service.
struct PrintSending {
    bool operator==(const PrintSending&) const = default;
};
// The last job finished, with its label and result.
struct PrintDone {
    QString label;
    PrintResult result;
    bool operator==(const PrintDone&) const = default;
};
using PrintState = std::variant<PrintIdle, PrintSending, PrintDone>;

// Every paper print passes through here. States: PrintIdle → (a job starts)
// PrintSending → (it ends) PrintDone, which stays until the next job. Jobs are
// neither queued nor serialised: two at once both run, and the state shows
// whichever moved last. No operation fails because a print failed; each gives
// the PrintResult to its caller.
class Printing : public StateHolder<PrintState> {
    Q_OBJECT
public:
    static inline const QString kTestLabel = QStringLiteral("اختبار");
    static inline const QString kZReportLabel = QStringLiteral("تقرير Z");
    // The labels and messages of documents that cannot be loaded.
    static inline const QString kReceiptLabel = QStringLiteral("فاتورة");
    static inline const QString kNotPosted = QStringLiteral("الفاتورة غير مُرحَّلة");
    static inline const QString kVoucherLabel = QStringLiteral("وصل");
    static inline const QString kNoVoucher = QStringLiteral("الوصل غير موجود");

    explicit Printing(ProviderContainer& container, QObject* parent = nullptr);

    // The receipt of a posted invoice, labelled with its document number. An
    // invoice that is not posted fails at once ("الفاتورة غير مُرحَّلة")
    // without passing through PrintSending.
    QCoro::Task<PrintResult> receipt(QString invoiceId, ReceiptPrintOptions options = {});
    // The voucher of a cash ledger entry, never with the drawer.
    QCoro::Task<PrintResult> voucher(QString voucherId);
    // A sealed day's Z report, never with the drawer.
    QCoro::Task<PrintResult> zReport(ZReport report);
    // The printer test page at the local time of the clock, without the
    // drawer; with `config` when given (what a settings card shows), else
    // the live configuration.
    QCoro::Task<PrintResult> testPage(std::optional<PrinterConfig> config = std::nullopt);
    // The test page of what a settings card shows: `shown` is stored first,
    // and a failed save prints nothing (and says so).
    QCoro::Task<PrintResult> testPageAsShown(PrinterConfig shown);
    // Opens the cash drawer without a receipt: for a cash sale when no
    // automatic receipt goes out (never both, so the drawer is pulsed once).
    QCoro::Task<PrintResult> kickDrawer();
    // Stores the configuration; the live one follows through
    // printerConfigProvider. A failed save reaches the caller.
    QCoro::Task<> save(PrinterConfig config);

    // The configuration a job would use now: the live one, else the default
    // (kind none).
    PrinterConfig currentConfig() const;

private:
    QCoro::Task<PrintResult> send(QString label, PrintDoc doc, bool openDrawer,
                                  std::optional<PrinterConfig> config = std::nullopt);
    PrintResult fail(const QString& label, const QString& message);

    ProviderContainer& m_container;
};

// The state holder every print goes through.
extern const StateHolderProvider<Printing> printingProvider;

}  // namespace velora
