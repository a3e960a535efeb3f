#pragma once

#include "domain/purchasing/purchase_draft.h"

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Edits a delivery line's extras (free units now, a promised bonus, a cash
// bonus, the settling of an older promise, the line's discount) and hands
// back the edited line, or none when cancelled. Nothing is written.
OverlayRoute* showLineExtras(QWidget* context, ProviderContainer& container,
                             const PurchaseDraftLine& line,
                             std::function<void(std::optional<PurchaseDraftLine>)> onResult);

}  // namespace velora
