#pragma once

// Blocks shared by the receipt, the voucher and the printed Z report.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "data/printing/print_doc.h"

namespace velora::document_parts {

// The pharmacy's name (always, even empty), then its address, phone and
// licence when they are not empty, then a small gap.
std::vector<PrintBlock> header(const QString& name, const std::optional<QString>& address,
                               const std::optional<QString>& phone,
                               const std::optional<QString>& licenseNo);

// The instant's local date and time: "2025-04-03 09:05".
QString stamp(const QDateTime& instant);

inline PrintText text(QString s, PrintSize size, PrintAlign align = PrintAlign::start,
                      bool bold = false, bool ltr = false) {
    return PrintText{std::move(s), align, size, bold, ltr};
}
inline PrintPair pair(QString label, QString value, PrintSize size, bool bold = false) {
    return PrintPair{std::move(label), std::move(value), size, bold};
}

}  // namespace velora::document_parts
