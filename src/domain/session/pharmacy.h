#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// The settings of the pharmacy that selling needs, from its `pharmacies` row.
// The defaults are what a null column reads as.
struct Pharmacy {
    QString id;
    QString name;
    std::int64_t cashRounding = 250;                 // IQD, the cash step
    QString dayStartTime = QStringLiteral("00:00");  // local "HH:MM" at which a business day begins
    bool allowExpiredOverride = false;
    QString defaultPaymentMethod = QStringLiteral("cash");
    bool groupThousands = true;

    bool operator==(const Pharmacy&) const = default;
};

}  // namespace velora
