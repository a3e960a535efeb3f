#include "features/shell/presentation/background_save.h"

#include "core/utils/async.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

#include <QPointer>
#include <QWidget>

namespace velora {

namespace {

QCoro::Task<> reportingFailure(QPointer<QWidget> shown, QCoro::Task<> save) {
    try {
        co_await std::move(save);
    } catch (...) {
        if (shown && shown->isVisible()) {
            if (FloatingMessenger* messenger = FloatingMessenger::of(shown)) {
                FloatingMessageOptions options;
                options.text = saveFailedText();
                options.warning = true;
                options.durationMs = FloatingMessageOptions::kLongMs;
                messenger->show(options);
            }
        }
        throw;
    }
}

}  // namespace

QString saveFailedText() {
    return QStringLiteral("تعذّر حفظ التغيير على هذا الجهاز. حاول مرة أخرى.");
}

void saveInBackground(QWidget* shown, QCoro::Task<> save) {
    runUnawaited(reportingFailure(QPointer<QWidget>(shown), std::move(save)));
}

}  // namespace velora
