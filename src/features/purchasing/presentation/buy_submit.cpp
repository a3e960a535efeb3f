/*
 * Connects the purchase submit flow to one buy screen. The flow itself runs in runPurchaseSubmit;
 * the code here hands it callbacks that report on, clear and ask through that screen. They hold
 * the screen by QPointer, because it can be destroyed while the task is waiting.
 */
#include "features/purchasing/presentation/buy_submit.h"

#include "core/providers/provider_container.h"
#include "features/purchasing/application/buy_functions.h"
#include "features/purchasing/application/purchase_submit.h"
#include "features/purchasing/presentation/supplier_doc_clash_dialog.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"

#include <QPointer>

namespace velora {

namespace {

// Shows the messages one after the other: each next one once the one before
// has gone.
void buySubmitShow(QPointer<QWidget> screen, QList<buy_functions::BuyMessage> messages) {
    if (!screen || messages.isEmpty())
        return;
    FloatingMessenger* messenger = FloatingMessenger::of(screen);
    if (!messenger)
        return;
    // The list is this call's own copy, so taking the head leaves just the messages still to come.
    // With two messages, the first call shows one and captures a list of one; the second call
    // shows that and makes no further connection.
    const buy_functions::BuyMessage m = messages.takeFirst();
    FloatingMessageOptions options;
    options.text = m.text;
    options.warning = m.tone == Tone::warn;
    options.width = m.width;
    options.durationMs = m.durationMs;
    options.maxLines = 3;
    FloatingMessage* shown = messenger->show(options);
    if (shown && !messages.isEmpty())
        QObject::connect(shown, &FloatingMessage::dismissed, screen,
                         [screen, messages] { buySubmitShow(screen, messages); });
}

void buySubmitClear(QWidget* screen) {
    if (FloatingMessenger* messenger = FloatingMessenger::of(screen))
        messenger->clear();
}

}  // namespace

QCoro::Task<> submitPurchase(QWidget* screen, ProviderContainer& container,
                             bool continuesSupplierDoc) {
    QPointer<QWidget> alive(screen);
    // The callbacks keep a plain pointer to the container, so it has to outlive the returned task.
    ProviderContainer* held = &container;
    PurchaseSubmitSteps steps;
    steps.shown = [alive] { return !alive.isNull(); };
    steps.clear = [alive] {
        if (alive)
            buySubmitClear(alive);
    };
    steps.show = [alive](QList<buy_functions::BuyMessage> messages) {
        buySubmitShow(alive, std::move(messages));
    };
    steps.askFurtherPart = [alive, held](QString supplierDocNo, QString supplierId,
                                         QString supplierName) {
        return showSupplierDocClash(alive, *held, std::move(supplierDocNo), std::move(supplierId),
                                    std::move(supplierName));
    };
    return runPurchaseSubmit(container, std::move(steps), continuesSupplierDoc);
}

}  // namespace velora
