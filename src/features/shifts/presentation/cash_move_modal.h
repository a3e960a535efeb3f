#pragma once

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Books cash brought into the drawer or taken out of it without a sale, with
// a written reason, never beyond the drawer's balance. Returns the route of
// the dialog (null without a context); the dialog has no result.
OverlayRoute* showCashMoveModal(QWidget* context, ProviderContainer& container);

}  // namespace velora
