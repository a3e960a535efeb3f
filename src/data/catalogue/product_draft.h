#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/storage_condition.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

// The editable fields of one product, as the product form and the import
// hand them to the editor repository.
struct ProductDraft {
    QString name;  // stored trimmed
    DosageForm dosageForm = DosageForm::tablet;
    std::int64_t stripPriceIqd = 0;  // one strip, the default sale unit
    std::optional<QString> genericName;
    std::optional<QString> manufacturer;
    std::optional<QString> strength;
    std::optional<QString> categoryId;
    QStringList barcodes;            // the first is the primary one
    std::int64_t lowStockUnits = 0;  // pieces
    int expiryAlertDays = 90;
    bool requiresPrescription = false;
    bool isControlled = false;
    StorageCondition storage = StorageCondition::room;
    std::optional<QString> notes;
    std::int64_t stripsPerBox = 1;
    std::int64_t piecesPerStrip = 1;
    std::optional<std::int64_t> boxPriceIqd;
    std::optional<std::int64_t> piecePriceIqd;
    std::optional<QString> searchAliases;          // as typed
    std::optional<std::int64_t> referenceCostIqd;  // a whole box; below 1 is none

    // Values an update leaves as they are stored, because the person did not
    // touch their fields: a threshold kept in pieces must not be rounded to
    // whole strips, a reference cost must not be replaced by the last
    // purchase cost the form shows, and a box without a price of its own must
    // not get one.
    struct Keep {
        bool lowStock = false;
        bool referenceCost = false;
        bool boxPrice = false;
        bool operator==(const Keep&) const = default;
    } keep;

    // The aliases as stored: split and joined with "، "; none when empty.
    std::optional<QString> storedAliases() const;
    // The first problem of the pack and its level prices, or none.
    std::optional<QString> packProblem() const;

    bool operator==(const ProductDraft&) const = default;
};

}  // namespace velora
