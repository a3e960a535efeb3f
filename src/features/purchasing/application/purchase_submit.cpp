/*
 * Posts the purchase form and tells the screen how it went: success, a clash of the supplier's
 * paper number, or a refusal with its text. A clash is put to the person as a question, and a yes
 * runs the same function again with continuesSupplierDoc true. shown() is asked after the post and
 * after the question, since the screen can go during either wait.
 */
#include "features/purchasing/application/purchase_submit.h"

#include "core/providers/provider_container.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

namespace velora {

QCoro::Task<> runPurchaseSubmit(ProviderContainer& container, PurchaseSubmitSteps steps,
                                bool continuesSupplierDoc) {
    PurchaseAction* action = &container.read(purchaseActionProvider);
    auto posting = action->submit(continuesSupplierDoc);
    const std::optional<PostedPurchase> posted = co_await std::move(posting);
    if (!steps.shown())
        co_return;
    if (posted) {
        steps.clear();
        steps.show(buy_functions::postedMessages(*posted));
        co_return;
    }
    // The refusal is worked out from the action's state, so this must come before reset().
    const buy_functions::SubmitRefusal refusal =
        buy_functions::refusalOf(action->state(), continuesSupplierDoc);
    if (refusal.askDocClash) {
        steps.clear();
        const PurchaseFormState form = container.read(purchaseFormProvider).state();
        auto asking = steps.askFurtherPart(form.supplierDocNo.value_or(QString()),
                                           form.supplierId.value_or(QString()),
                                           form.supplierName.value_or(QString()));
        const bool further = co_await std::move(asking);
        if (!steps.shown())
            co_return;
        action->reset();
        if (further) {
            auto again = runPurchaseSubmit(container, steps, true);
            co_await std::move(again);
        }
        co_return;
    }
    // A refusal without a text leaves the snack bars as they are.
    if (refusal.message) {
        steps.clear();
        steps.show({*refusal.message});
    }
}

}  // namespace velora
