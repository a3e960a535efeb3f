#pragma once

#include "domain/catalogue/pack_config.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// A batch of the warehouse that may be reported as waste.
struct WasteCandidate {
    // None unless the box is a whole number of strips and the pack has more
    // than one level.
    std::optional<PackConfig> pack;
    QString batchId;
    QString productName;  // `name` trimmed when not blank, else `name_ar`, else ""
    QString batchNumber;  // "" when none
    std::optional<QDateTime> receivedAt;
    std::int64_t onHand = 0;  // pieces in the warehouse when read
    std::int64_t unitCostIqd = 0;
    std::optional<QDate> expiryDate;

    // Expired from local midnight at the start of the last day of the expiry
    // month (a batch expiring in May counts from the first moment of 31 May);
    // never without an expiry date.
    bool isExpired(const QDateTime& now) const;

    friend bool operator==(const WasteCandidate&, const WasteCandidate&) = default;
};

}  // namespace velora
