#include "domain/inventory/warehouse_summary.h"

#include <algorithm>
#include <cmath>

namespace velora {

std::optional<int> WarehouseSummary::fillPercent() const {
    if (!capacityUnits || *capacityUnits <= 0)
        return std::nullopt;
    const double percent = static_cast<double>(units) / static_cast<double>(*capacityUnits) * 100.0;
    // std::round halves away from zero; clamped before it narrows to int.
    return static_cast<int>(std::clamp(std::round(percent), 0.0, 100.0));
}

}  // namespace velora
