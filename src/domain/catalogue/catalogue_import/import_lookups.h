#pragma once

#include "domain/catalogue/dosage_form.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The product that holds a barcode or bears a name.
struct ImportOwner {
    bool active = true;
    QString name{};  // as stored
    QString productId{};

    friend bool operator==(const ImportOwner&, const ImportOwner&) = default;
};

// Every registered barcode (exact text) of every product, active or not.
using ImportBarcodeOwners = QHash<QString, ImportOwner>;
// Folded name (foldImportName) to its active product, for the names that only
// one active product bears.
using ImportNameIndex = QHash<QString, ImportOwner>;
// The folded names of all active products, shared ones included.
using ImportActiveNames = QSet<QString>;

// What the update plan needs of a stored product.
struct ImportPackRecord {
    DosageForm dosageForm = DosageForm::tablet;
    bool moved = false;  // a stock movement or a stock snapshot names it
    std::optional<std::int64_t> referenceCostIqd{};
    std::optional<QString> strength{};
    std::int64_t unitsPerPack = 1;   // pieces per box
    std::int64_t unitsPerStrip = 1;  // pieces per strip

    friend bool operator==(const ImportPackRecord&, const ImportPackRecord&) = default;
};

// Every product, active or not, by id.
using ImportPackRecords = QHash<QString, ImportPackRecord>;

}  // namespace velora
