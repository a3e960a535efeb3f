#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The sub-folders of the export folder, in this order.
enum class ExportFolder { invoices, vouchers, reports, support };

// "invoices", "vouchers", "reports", "support".
QString folderName(ExportFolder folder);
// "ExportFolder.invoices".
QString toString(ExportFolder folder);

// The outcome of one file export. A success carries the path (and the same
// path to show in the file manager); a failure carries neither, 0 bytes and
// an Arabic message.
struct ExportResult {
    bool ok = false;
    std::optional<QString> path;
    std::optional<QString> revealPath;
    std::int64_t bytes = 0;
    std::optional<QString> error;

    // The last component of the path; "" without one.
    QString fileName() const;

    static ExportResult success(const QString& path, std::int64_t bytes);
    static ExportResult failure(const QString& error);

    bool operator==(const ExportResult&) const = default;
};

}  // namespace velora
