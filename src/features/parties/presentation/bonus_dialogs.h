#pragma once

#include "domain/reps/bonus_commitment.h"

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Records cash a representative paid against one open cash commitment;
// completes with true once saved, none when closed.
OverlayRoute* showCashBonusModal(QWidget* context, ProviderContainer& container,
                                 BonusCommitment commitment,
                                 std::function<void(std::optional<bool>)> onResult = {});

}  // namespace velora
