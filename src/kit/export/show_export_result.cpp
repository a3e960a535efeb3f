/*
 * Turns an export's result into a floating message, replacing the messages already up; success may
 * carry an action that opens the folder, failure is marked as a warning.
 */
#include "kit/export/show_export_result.h"

#include "core/utils/async.h"
#include "data/documents/document_exporter.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

namespace velora {

FloatingMessage* showExportResult(FloatingMessenger* messenger, const ExportResult& result) {
    if (!messenger) {
        return nullptr;
    }
    messenger->clear();
    FloatingMessageOptions options;
    options.width = 360;
    options.maxLines = 2;
    options.durationMs = FloatingMessageOptions::kLongMs;
    if (result.ok) {
        options.text = QStringLiteral("تم حفظ ") + result.fileName();
        if (result.revealPath) {
            // Copied because the action may run long after `result`, a reference, has gone.
            const QString path = *result.revealPath;
            options.actionLabel = QStringLiteral("فتح المجلد");
            options.action = [path] { runUnawaited(DocumentExporter::reveal(path)); };
        }
    } else {
        // A failure without a text of its own gets the general one.
        options.text = result.error.value_or(QStringLiteral("تعذّر التصدير"));
        options.warning = true;
    }
    return messenger->show(std::move(options));
}

}  // namespace velora
