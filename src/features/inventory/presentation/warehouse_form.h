#pragma once

#include "domain/inventory/warehouse_summary.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The warehouse form over `context`: a new warehouse, or `initial` edited.
// `onResult` gets the saved warehouse's id, or none when it was closed.
OverlayRoute* showWarehouseForm(QWidget* context, ProviderContainer& container,
                                std::optional<WarehouseSummary> initial,
                                std::function<void(std::optional<QString>)> onResult = {});

}  // namespace velora
