#pragma once

#include "domain/sale/receipt_row.h"

#include <functional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// Opens the return sheet for a sale that can be returned: resets the return
// action (a new sheet, a new draft id) and lays the dialog over the window of
// `context`. `closed` runs when the dialog has gone.
OverlayRoute* showReturnSheet(QWidget* context, ProviderContainer& container, ReceiptRow receipt,
                              std::function<void()> closed = {});

}  // namespace velora
