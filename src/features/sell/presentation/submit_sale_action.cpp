/*
 * Connects the checkout to the floating messages of a window. It starts the overload that takes a
 * callback, and each notice that arrives clears the messages there and is shown in their place.
 */
#include "features/sell/presentation/submit_sale_action.h"

#include "features/sell/application/submit_sale.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

#include <QPointer>
#include <QWidget>

namespace velora {

QCoro::Task<std::optional<PostedSale>> submitSale(ProviderContainer& container, QWidget* screen) {
    // The sale can outlive the screen; the QPointer turns null once that is destroyed, and the
    // notice is dropped.
    QPointer<QWidget> shown(screen);
    return submitSale(container, [shown](const SubmitNotice& notice) {
        if (!shown)
            return;
        if (FloatingMessenger* messenger = FloatingMessenger::of(shown)) {
            messenger->clear();
            FloatingMessageOptions options;
            options.text = notice.text;
            options.warning = notice.warning;
            options.durationMs = notice.durationMs;
            options.width = notice.width;
            // A refusal's message is read whole: it says what to do next.
            options.maxLines = 4;
            messenger->show(std::move(options));
        }
    });
}

}  // namespace velora
