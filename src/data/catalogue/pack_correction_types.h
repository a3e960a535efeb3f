#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// Why a locked pack is corrected. The wire value is the member's name.
enum class PackCorrectionReason {
    // The shelf's boxes and strips are right, their piece count was typed
    // wrongly: stock is restated and each batch's cost spread over its new
    // count.
    mistyped,
    // The maker changed the pack: a piece stays a piece.
    repacked,
};

namespace pack_correction_reason {
QString wire(PackCorrectionReason reason);
// The choice's label in the correction sheet.
QString label(PackCorrectionReason reason);
}  // namespace pack_correction_reason

// One warehouse and batch of the product with a non-zero on-hand count.
struct PackHolding {
    QString warehouseId;
    QString warehouseName;
    QString batchId;
    QString batchNumber;
    std::optional<QDateTime> receivedAt;
    QString expiryDate;
    std::int64_t oldQty = 0;  // pieces; may be negative
    std::int64_t unitCostIqd = 0;

    // warehouseId + "/" + batchId.
    QString key() const { return warehouseId + QLatin1Char('/') + batchId; }

    friend bool operator==(const PackHolding&, const PackHolding&) = default;
};

// The product's present pack and prices.
struct PackProduct {
    DosageForm dosageForm = DosageForm::tablet;
    PackConfig pack{DosageForm::tablet};
    std::int64_t stripPriceIqd = 0;
    std::optional<std::int64_t> boxPriceIqd;
    std::optional<std::int64_t> piecePriceIqd;

    friend bool operator==(const PackProduct&, const PackProduct&) = default;
};

enum class PackCorrectionFailure {
    notPermitted,
    stale,
    negativeStock,
    emptiesBatch,
    dayClosed,
    refrigerated,
    packNotWhole,
    sessionExpired,
    serverTooOld,
    offline,
    unknown,
};

// The outcome of one correction; a correction never fails, it answers one of
// these.
struct PackCorrectionResult {
    std::optional<PackCorrectionFailure> failure;
    // A backend refusal's code, a blank and its message; another error's
    // text; none on success.
    std::optional<QString> detail;
    // On success, whether the pull after it ended synced.
    bool pulled = false;

    bool succeeded() const { return !failure.has_value(); }
    // The one text the user reads.
    QString message() const;

    friend bool operator==(const PackCorrectionResult&, const PackCorrectionResult&) = default;
};

// The failure a backend refusal maps to.
PackCorrectionFailure packCorrectionFailureOf(const QString& code, const QString& message);

}  // namespace velora
