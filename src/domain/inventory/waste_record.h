#pragma once

#include "domain/catalogue/pack_config.h"
#include "domain/inventory/waste_reason.h"
#include "domain/inventory/waste_status.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One waste record as the waste log lists it.
struct WasteRecord {
    QString id;
    QString docNo;        // "" when none
    QString productName;  // `name` trimmed when not blank, else `name_ar`, else ""
    QString batchNumber;  // "" when none
    std::optional<QDate> expiryDate;
    std::int64_t quantity = 0;     // pieces
    std::int64_t unitCostIqd = 0;  // the batch's cost when the record was reported
    WasteReason reason = WasteReason::storageDamage;
    WasteStatus status = WasteStatus::pending;
    std::optional<QString> note;
    QString reporterId;                   // the reporter's profile id, "" when none
    std::optional<QString> reporterName;  // none when the profile is not here
    std::optional<QString> reviewerName;  // none before review, or when not here
    bool selfReviewed = false;            // reviewed by the person who reported it
    // None unless the box is a whole number of strips and the pack has more
    // than one level.
    std::optional<PackConfig> pack;

    friend bool operator==(const WasteRecord&, const WasteRecord&) = default;
};

}  // namespace velora
