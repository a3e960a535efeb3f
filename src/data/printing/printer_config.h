#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "data/printing/paper_profile.h"
#include "data/printing/printer_transport.h"

namespace velora {

// How this device's printer is reached, stored by name.
enum class PrinterKind { none, network, windows, file };

QString nameOf(PrinterKind kind);
// The kind of that name; none for any other.
PrinterKind printerKindByName(const QString& name);

// This device's printer. The defaults are also what is used before the
// stored settings have been read.
struct PrinterConfig {
    PrinterKind kind = PrinterKind::none;
    // Host (network), queue name (windows) or file name (file).
    QString target;
    int port = 9100;
    PaperProfile paper = PaperProfile::mm80();
    // A cutter: cut after each copy, else feed 4 lines.
    bool cut = true;
    bool kickDrawerOnCash = true;
    bool autoPrintReceipt = false;
    // Copies of each job; the printer service prints 1 to 3.
    int copies = 1;

    // A kind other than none and a target.
    bool isConfigured() const;
    // A new transport for one job; none for kind none.
    std::unique_ptr<PrinterTransport> transport() const;

    struct Changes {
        std::optional<PrinterKind> kind;
        std::optional<QString> target;
        std::optional<PaperProfile> paper;
        std::optional<bool> cut;
        std::optional<bool> kickDrawerOnCash;
        std::optional<bool> autoPrintReceipt;
    };
    // A copy with the given fields replaced; port and copies always carry
    // over.
    PrinterConfig copyWith(const Changes& changes) const;

    bool operator==(const PrinterConfig&) const = default;
};

}  // namespace velora
