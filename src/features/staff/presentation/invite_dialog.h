#pragma once

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The invitation dialog: name, phone and starting role, then the hand-over
// of the claim code. Answers true when it was closed by "تم" after a sent
// invitation, else false (also when `context` goes first).
OverlayRoute* showInviteModal(QWidget* context, ProviderContainer& container,
                              std::function<void(bool)> onResult);

}  // namespace velora
