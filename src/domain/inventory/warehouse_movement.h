#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// One of the latest movements of a warehouse.
struct WarehouseMovement {
    static constexpr int kRowLimit = 8;
    QString id;
    QString name;               // the product's name trimmed, else its Arabic name, else ""
    std::int64_t qtyDelta = 0;  // signed pieces
    QString movementType;       // the stored type, "" when none

    friend bool operator==(const WarehouseMovement&, const WarehouseMovement&) = default;
};

}  // namespace velora
