#pragma once

#include <QString>

#include <optional>

namespace velora {

// This device as a terminal of the pharmacy, from its `terminals` row.
struct Terminal {
    QString id;
    QString code;  // printed in document numbers; "" when null
    QString name;
    std::optional<QString> defaultWarehouseId;

    bool operator==(const Terminal&) const = default;
};

}  // namespace velora
