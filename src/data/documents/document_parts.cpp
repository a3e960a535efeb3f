/*
 * Builds the heading blocks and the date text that printed documents share.
 */
#include "data/documents/document_parts_p.h"

namespace velora::document_parts {

std::vector<PrintBlock> header(const QString& name, const std::optional<QString>& address,
                               const std::optional<QString>& phone,
                               const std::optional<QString>& licenseNo) {
    std::vector<PrintBlock> blocks;
    blocks.emplace_back(text(name, PrintSize::title, PrintAlign::center, true));
    if (address && !address->isEmpty()) {
        blocks.emplace_back(text(*address, PrintSize::fine, PrintAlign::center));
    }
    if (phone && !phone->isEmpty()) {
        blocks.emplace_back(text(*phone, PrintSize::fine, PrintAlign::center));
    }
    if (licenseNo && !licenseNo->isEmpty()) {
        blocks.emplace_back(
            text(QStringLiteral("إجازة ") + *licenseNo, PrintSize::fine, PrintAlign::center));
    }
    // Added even when the name stands alone, so what follows is set apart from the heading either
    // way.
    blocks.emplace_back(PrintGap{6});
    return blocks;
}

// Converted to local time before formatting: 06:05 UTC prints as 09:05 at UTC+3. Seconds are
// dropped, so instants within one minute print alike.
QString stamp(const QDateTime& instant) {
    return instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace velora::document_parts
