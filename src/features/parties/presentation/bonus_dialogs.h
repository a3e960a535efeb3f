#pragma once

#include "domain/reps/bonus_commitment.h"

#include <QString>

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

// Receives free goods a representative delivered against their open goods
// commitments, as one zero-value bonus receipt. Opened from a commitment, its
// representative is current and that commitment comes ticked. Completes with
// the posted receipt's number, none when closed without posting.
OverlayRoute* showReceiveBonusModal(QWidget* context, ProviderContainer& container,
                                    std::optional<QString> repId = std::nullopt,
                                    std::optional<QString> commitmentId = std::nullopt,
                                    std::function<void(std::optional<QString>)> onResult = {});

}  // namespace velora
