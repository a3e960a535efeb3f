/*
 * Translates printer kinds to and from their stored names, tells whether a configuration names a
 * printer, and creates the transport that matches its kind.
 */
#include "data/printing/printer_config.h"

#include "data/printing/file_printer_transport.h"
#include "data/printing/network_printer_transport.h"
#include "data/printing/windows_raw_printer_transport.h"

namespace velora {

QString nameOf(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::none:
            return QStringLiteral("none");
        case PrinterKind::network:
            return QStringLiteral("network");
        case PrinterKind::windows:
            return QStringLiteral("windows");
        case PrinterKind::file:
            return QStringLiteral("file");
    }
    return QStringLiteral("none");
}

// Searches by nameOf(), so both directions share one spelling. A new kind must join this list too,
// or its stored name reads back as none. The match is case-sensitive.
PrinterKind printerKindByName(const QString& name) {
    for (const PrinterKind kind :
         {PrinterKind::none, PrinterKind::network, PrinterKind::windows, PrinterKind::file}) {
        if (nameOf(kind) == name) {
            return kind;
        }
    }
    return PrinterKind::none;
}

bool PrinterConfig::isConfigured() const {
    return kind != PrinterKind::none && !target.isEmpty();
}

// Looks at the kind alone: an empty target still yields a transport, so callers have to ask
// isConfigured() as well.
std::unique_ptr<PrinterTransport> PrinterConfig::transport() const {
    switch (kind) {
        case PrinterKind::none:
            return nullptr;
        case PrinterKind::network:
            return std::make_unique<NetworkPrinterTransport>(
                target, port, NetworkPrinterTransport::kDefaultTimeout);
        case PrinterKind::windows:
            return std::make_unique<WindowsRawPrinterTransport>(target);
        case PrinterKind::file:
            return std::make_unique<FilePrinterTransport>(target);
    }
    return nullptr;
}

PrinterConfig PrinterConfig::copyWith(const Changes& changes) const {
    PrinterConfig out = *this;
    // value_or() tests whether a change is present, not what it holds, so cut set to false does
    // replace true.
    out.kind = changes.kind.value_or(kind);
    out.target = changes.target.value_or(target);
    out.paper = changes.paper.value_or(paper);
    out.cut = changes.cut.value_or(cut);
    out.kickDrawerOnCash = changes.kickDrawerOnCash.value_or(kickDrawerOnCash);
    out.autoPrintReceipt = changes.autoPrintReceipt.value_or(autoPrintReceipt);
    return out;
}

}  // namespace velora
