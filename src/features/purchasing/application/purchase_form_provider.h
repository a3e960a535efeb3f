#pragma once

#include "core/providers/state_holder_provider.h"
#include "features/purchasing/application/purchase_form.h"

namespace velora {

// The purchase form, kept with the container so a half-entered delivery
// survives leaving the buy screen. When the unlocked person changes the form
// leaves opening mode (its lines kept).
extern const StateHolderProvider<PurchaseForm> purchaseFormProvider;

}  // namespace velora
