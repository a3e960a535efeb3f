#include "features/purchasing/application/purchase_form_provider.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"

#include <QPointer>

namespace velora {

const StateHolderProvider<PurchaseForm> purchaseFormProvider{
    QStringLiteral("purchaseFormProvider"), [](Ref& ref) {
        auto form = std::make_unique<PurchaseForm>(*ref.read(clockProvider));
        // Opening stock belongs to the person who started it: a new person at
        // the till gets a delivery form, with the lines kept.
        QPointer<PurchaseForm> held(form.get());
        auto seen = std::make_shared<std::optional<QString>>();
        ref.listen(currentProfileProvider,
                   [held, seen](const AsyncValue<std::optional<Profile>>& value) {
                       const auto profile = currentOrNone(value);
                       if (!profile)
                           return;
                       if (*seen && **seen != profile->id && held)
                           held->setOpening(false);
                       *seen = profile->id;
                   },
                   {.fireImmediately = true});
        return form;
    }};

}  // namespace velora
