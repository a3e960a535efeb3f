#include "features/purchasing/presentation/buy_submit.h"

#include "core/providers/provider_container.h"
#include "features/purchasing/application/buy_functions.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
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
    PurchaseAction* action = &container.read(purchaseActionProvider);
    auto posting = action->submit(continuesSupplierDoc);
    const std::optional<PostedPurchase> posted = co_await std::move(posting);
    if (!alive)
        co_return;
    if (posted) {
        buySubmitClear(alive);
        buySubmitShow(alive, buy_functions::postedMessages(*posted));
        co_return;
    }
    const buy_functions::SubmitRefusal refusal =
        buy_functions::refusalOf(action->state(), continuesSupplierDoc);
    if (refusal.askDocClash) {
        buySubmitClear(alive);
        const PurchaseFormState form = container.read(purchaseFormProvider).state();
        auto asking = showSupplierDocClash(alive, container, form.supplierDocNo.value_or(QString()),
                                           form.supplierId.value_or(QString()),
                                           form.supplierName.value_or(QString()));
        const bool further = co_await std::move(asking);
        if (!alive)
            co_return;
        action->reset();
        if (further) {
            auto again = submitPurchase(alive, container, true);
            co_await std::move(again);
        }
        co_return;
    }
    if (refusal.message) {
        buySubmitClear(alive);
        buySubmitShow(alive, {*refusal.message});
    }
}

}  // namespace velora
