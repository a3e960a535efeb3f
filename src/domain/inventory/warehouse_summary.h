#pragma once

#include "domain/inventory/warehouse_kind.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One active warehouse as the warehouses page shows it. The figures count
// only the (warehouse, batch) pairs holding more than nothing, quarantined
// batches included.
struct WarehouseSummary {
    QString id;
    QString name;  // "" when none
    WarehouseKind kind = WarehouseKind::main;
    bool isCooled = false;
    std::int64_t units = 0;     // pieces held
    std::int64_t products = 0;  // distinct products held
    // The pieces at the default selling price: per batch, pieces × the
    // strip's price ÷ the pieces in a strip, truncated.
    std::int64_t valueIqd = 0;
    std::int64_t moves = 0;  // movements of the last 30 days
    std::optional<QString> location;
    // The responsible profile: its id, so that the form picks that person and
    // not a colleague of the same name, and its full name.
    std::optional<QString> managerId;
    std::optional<QString> managerName;
    std::optional<std::int64_t> capacityUnits;

    // How full the warehouse is, 0..100 (rounded, halves away from zero);
    // none unless the capacity is above 0.
    std::optional<int> fillPercent() const;

    friend bool operator==(const WarehouseSummary&, const WarehouseSummary&) = default;
};

}  // namespace velora
