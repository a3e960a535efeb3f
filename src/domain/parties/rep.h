#pragma once

#include <QString>

#include <optional>

namespace velora {

// A representative of a manufacturing company, who promises bonuses on
// purchases; the goods usually come through the default supplier.
struct Rep {
    QString id;
    QString name;
    std::optional<QString> company;
    std::optional<QString> phone;
    std::optional<QString> defaultSupplierId;
    std::optional<QString> notes;
    bool active = true;

    // The name, then " — " and the company when there is one.
    QString label() const;

    friend bool operator==(const Rep&, const Rep&) = default;
};

}  // namespace velora
