#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Slides the read-only sheet of one product in from the start edge over the
// window of `context`; `onClosed` runs once when it has been closed (the
// close button, a tap outside the panel, Esc, or the product leaving the
// live catalogue).
OverlayRoute* showProductSheet(QWidget* context, ProviderContainer& container, QString productId,
                               std::function<void()> onClosed = {});

}  // namespace velora
