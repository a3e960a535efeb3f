#pragma once

#include "features/sell/application/number_pad_view.h"

#include <QString>

#include <functional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The touch pad for one cart line's count or unit price. Confirming applies
// what was typed to the active bill; cancelling, Escape and dismissing change
// nothing. `onClosed` runs once the pad has closed, however it closed.
OverlayRoute* showNumberPad(QWidget* context, ProviderContainer& container, PadMode mode,
                            const QString& productId, std::function<void()> onClosed = {});

}  // namespace velora
