#include "features/sell/presentation/submit_sale_action.h"

#include "features/sell/application/submit_sale.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

#include <QPointer>
#include <QWidget>

namespace velora {

QCoro::Task<std::optional<PostedSale>> submitSale(ProviderContainer& container, QWidget* screen) {
    QPointer<QWidget> shown(screen);
    auto running = runSubmitSale(container);
    const SubmitOutcome outcome = co_await std::move(running);
    if (!shown || !outcome.notice)
        co_return outcome.sale;
    if (FloatingMessenger* messenger = FloatingMessenger::of(shown)) {
        messenger->clear();
        FloatingMessageOptions options;
        options.text = outcome.notice->text;
        options.warning = outcome.notice->warning;
        options.durationMs = outcome.notice->durationMs;
        options.width = outcome.notice->width;
        // A refusal's message is read whole: it says what to do next.
        options.maxLines = 4;
        messenger->show(std::move(options));
    }
    co_return outcome.sale;
}

}  // namespace velora
