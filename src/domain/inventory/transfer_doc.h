#pragma once

#include "domain/inventory/transfer_status.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One transfer as the history lists it.
struct TransferDoc {
    QString id;
    QString docNo;     // "" when none
    QString fromName;  // the source warehouse's name, "—" when it is not here
    QString toName;    // likewise for the destination
    TransferStatus status = TransferStatus::posted;
    QString businessDate;        // as stored, "" when none
    std::int64_t lineCount = 0;  // distinct batches of the outgoing legs
    std::int64_t units = 0;      // pieces that left the source
    std::optional<QString> createdByName;

    friend bool operator==(const TransferDoc&, const TransferDoc&) = default;
};

}  // namespace velora
