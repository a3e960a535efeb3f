/*
 * Runs a save without waiting for it and, if it fails, shows a long-lasting warning through the
 * messenger found from the widget that asked for it.
 */
#include "features/shell/presentation/background_save.h"

#include "features/shell/application/shell_sources.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

#include <QPointer>
#include <QWidget>

namespace velora {

QString saveFailedText() {
    return QStringLiteral("تعذّر حفظ التغيير على هذا الجهاز. حاول مرة أخرى.");
}

void saveInBackground(QWidget* shown, QCoro::Task<> save) {
    // The failure callback may run after the widget is destroyed; QPointer then reads as null and
    // no message is attempted.
    QPointer<QWidget> alive(shown);
    saveInBackground(std::move(save), [alive] {
        if (alive && alive->isVisible()) {
            if (FloatingMessenger* messenger = FloatingMessenger::of(alive)) {
                FloatingMessageOptions options;
                options.text = saveFailedText();
                options.warning = true;
                options.durationMs = FloatingMessageOptions::kLongMs;
                messenger->show(options);
            }
        }
    });
}

}  // namespace velora
