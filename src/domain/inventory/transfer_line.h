#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One batch of a transfer: a line to send, a line sent, or a batch the
// source warehouse can give (a candidate). Quantities in pieces.
struct TransferLine {
    QString batchId;
    QString productId;
    QString productName;  // `name` trimmed when not blank, else `name_ar`, else ""
    DosageForm dosageForm = DosageForm::tablet;
    // None unless the box is a whole number of strips and the pack has more
    // than one level.
    std::optional<PackConfig> pack;
    QString batchNumber;        // "" when none
    std::int64_t quantity = 0;  // 0 in a candidate
    // The cost of one piece, read with the candidate; sending writes both
    // legs at it.
    std::int64_t unitCostIqd = 0;
    // The pieces in the source when the candidate was read; none in lines of
    // a transfer and in lines the page builds.
    std::optional<std::int64_t> available;
    std::optional<QDateTime> expiryDate;
    std::optional<QDateTime> receivedAt;

    friend bool operator==(const TransferLine&, const TransferLine&) = default;
};

}  // namespace velora
