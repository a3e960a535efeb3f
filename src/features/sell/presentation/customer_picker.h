#pragma once

#include "features/sell/application/customer_picker_view.h"

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Chooses the party of the bill: a customer found by name or phone, or a
// cash sale. Answers none when cancelled or dismissed; it changes nothing
// itself (callers hand the answer to applyCustomerChoice).
OverlayRoute* showCustomerPicker(QWidget* context, ProviderContainer& container,
                                 std::function<void(std::optional<CustomerChoice>)> onResult);

}  // namespace velora
