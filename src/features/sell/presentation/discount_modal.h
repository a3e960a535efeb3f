#pragma once

#include "features/sell/application/discount_modal_view.h"

#include <functional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The discounts of the active bill: one amount on the invoice or one per
// line. Applying or clearing puts the result into the bill when the dialog
// closes; dismissing changes nothing. `onClosed` runs after that.
OverlayRoute* showDiscountModal(QWidget* context, ProviderContainer& container,
                                std::function<void()> onClosed = {});

}  // namespace velora
