#pragma once

#include "domain/inventory/stocktake_status.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One stock count as the count page lists it. The last four figures come
// only from the list of recent counts; the open-count view leaves the
// starter's name none and the three figures 0.
struct StocktakeSession {
    QString id;
    QString docNo;  // "" when the row has none
    QString warehouseId;
    StocktakeStatus status = StocktakeStatus::open;
    QDateTime startedAt;   // local time; the time of reading when the stored text does not parse
    QString businessDate;  // "YYYY-MM-DD"; "" when none
    std::optional<QDateTime> postedAt;  // local time
    std::optional<QString> starterName;
    std::int64_t lineCount = 0;
    std::int64_t varianceLines = 0;   // lines whose count differs from the expected
    std::int64_t netVarianceIqd = 0;  // Σ difference × the batch's current cost

    friend bool operator==(const StocktakeSession&, const StocktakeSession&) = default;
};

}  // namespace velora
