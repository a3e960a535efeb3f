#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"
#include "domain/inventory/expiry_band.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// A batch of an active product with pieces on hand in one warehouse, with
// its days to expiry. Quantities are pieces; money is IQD.
struct ExpiringBatch {
    QString batchId;
    // `name` trimmed when it is not blank, else `name_ar`, else empty.
    QString productName;
    // The product's barcodes joined by one blank; empty without any.
    QString barcodes;
    DosageForm dosageForm = DosageForm::tablet;
    // None for a single level and for a box that is no whole number of strips.
    std::optional<PackConfig> pack;
    QString batchNumber;  // empty when none
    QDate expiryDate;
    // Whole days from today's local date to the expiry date; below 0 once
    // it has passed.
    std::int64_t daysLeft = 0;
    std::int64_t onHand = 0;
    std::int64_t unitCostIqd = 0;
    std::optional<QString> warehouseName;
    std::optional<QString> supplierName;
    // The pharmacy's warning horizon in days when the list was read.
    std::int64_t horizon = 90;

    ExpiryBand band() const { return expiry_band::of(daysLeft, horizon); }
    // What the expiry page searches in: the name, the batch number as staff
    // read it and the barcodes, blank-separated, in lower case.
    QString searchIndex() const;

    friend bool operator==(const ExpiringBatch&, const ExpiringBatch&) = default;
};

}  // namespace velora
