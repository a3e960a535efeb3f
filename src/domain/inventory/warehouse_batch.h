#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One batch held in a warehouse, as the list of its largest batches shows it.
struct WarehouseBatch {
    QString id;    // the batch
    QString name;  // the product's name trimmed, else its Arabic name, else ""
    DosageForm dosageForm = DosageForm::tablet;
    std::optional<PackConfig> pack;  // none for a pack of one level
    QString batchNumber;             // "" when none
    std::optional<QDateTime> expiryDate;
    std::int64_t qty = 0;  // pieces held

    friend bool operator==(const WarehouseBatch&, const WarehouseBatch&) = default;
};

// The largest batches of a warehouse and how many qualify in all.
struct WarehouseBatchPage {
    static constexpr int kRowLimit = 12;
    QList<WarehouseBatch> batches;  // at most kRowLimit
    std::int64_t totalRows = 0;

    friend bool operator==(const WarehouseBatchPage&, const WarehouseBatchPage&) = default;
};

}  // namespace velora
