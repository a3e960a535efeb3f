/*
 * Turns export folder values into text and builds the two forms of an export outcome.
 */
#include "data/documents/export_result.h"

#include <QFileInfo>

namespace velora {

QString folderName(ExportFolder folder) {
    switch (folder) {
        case ExportFolder::invoices:
            return QStringLiteral("invoices");
        case ExportFolder::vouchers:
            return QStringLiteral("vouchers");
        case ExportFolder::reports:
            return QStringLiteral("reports");
        case ExportFolder::support:
            return QStringLiteral("support");
    }
    // Reached only by a value outside the enum, such as one cast from an integer. It gives a null
    // string, and toString then ends at its dot.
    return {};
}

QString toString(ExportFolder folder) {
    return QStringLiteral("ExportFolder.") + folderName(folder);
}

QString ExportResult::fileName() const {
    return path ? QFileInfo(*path).fileName() : QString();
}

ExportResult ExportResult::success(const QString& path, std::int64_t bytes) {
    // The values follow the order in which the struct declares its fields, so the two must change
    // together.
    return ExportResult{true, path, path, bytes, std::nullopt};
}

ExportResult ExportResult::failure(const QString& error) {
    return ExportResult{false, std::nullopt, std::nullopt, 0, error};
}

}  // namespace velora
