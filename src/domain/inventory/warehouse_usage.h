#pragma once

#include <QStringList>

#include <cstdint>

namespace velora {

// What still depends on a warehouse before it is deactivated.
struct WarehouseUsage {
    std::int64_t units = 0;  // pieces still held there
    QStringList terminals;   // the terminals it is the default warehouse of

    friend bool operator==(const WarehouseUsage&, const WarehouseUsage&) = default;
};

}  // namespace velora
