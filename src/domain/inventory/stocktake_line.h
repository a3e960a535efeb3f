#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One batch of a count as the count list shows it; quantities in pieces.
struct StocktakeLine {
    QString batchId;
    QString productId;
    QString productName;  // `name` trimmed when not empty, else `name_ar`, else ""
    DosageForm dosageForm = DosageForm::tablet;
    QString batchNumber;  // "" when none
    std::optional<QDateTime> receivedAt;
    // The stored expected quantity once the batch has a line in this count,
    // otherwise its live on hand.
    std::int64_t expectedPieces = 0;
    std::int64_t unitCostIqd = 0;
    std::optional<QString> lineId;
    std::optional<std::int64_t> countedPieces;  // none while uncounted
    std::optional<QString> note;
    std::optional<QDateTime> expiryDate;
    // None unless the box is a whole number of strips and the pack has more
    // than one level.
    std::optional<PackConfig> pack;

    // 0 while uncounted; else (counted − expected) × unit cost.
    std::int64_t varianceIqd() const;
    // Counted, and the count differs from the expected.
    bool hasVariance() const;
    // The pieces meant by a number typed in the count box: whole strips when
    // the pack splits, with the loose pieces of the expected taken as
    // present; the number itself without a pack.
    std::int64_t piecesFor(std::int64_t typed) const;
    // What the count box shows for the stored count (the inverse of
    // piecesFor, never below 0); none while uncounted.
    std::optional<std::int64_t> countedInBox() const;

    friend bool operator==(const StocktakeLine&, const StocktakeLine&) = default;

private:
    std::int64_t loosePieces() const;
};

}  // namespace velora
