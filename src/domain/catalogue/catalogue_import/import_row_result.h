#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/storage_condition.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

// A row that makes a new product, its cells turned into values with their
// defaults and limits.
struct ImportedProduct {
    QString name{};  // the trimmed trade name
    DosageForm dosageForm = DosageForm::tablet;
    std::int64_t salePrice = 0;  // of the box; 0 when the row had none
    QStringList barcodes{};
    std::optional<QString> scientificName{};
    std::optional<QString> strength{};
    std::optional<QString> category{};
    std::optional<QString> manufacturer{};
    std::int64_t shortageLevel = 0;
    std::int64_t expiryAlertDays = 90;
    StorageCondition storage = StorageCondition::room;
    bool prescription = false;
    bool controlled = false;
    std::optional<QString> notes{};
    std::optional<QString> otherNames{};
    std::optional<std::int64_t> cost{};  // the purchase price of a box
    std::int64_t stripsPerBox = 1;

    friend bool operator==(const ImportedProduct&, const ImportedProduct&) = default;
};

// A row matched to a product that exists: what it may bring to it.
struct BarcodeAddition {
    QString productId{};
    QString name{};             // the product's stored name
    QStringList newBarcodes{};  // the row's barcodes no product holds yet; may be empty
    std::optional<QString> offeredStrength{};
    std::optional<DosageForm> offeredForm{};
    std::optional<std::int64_t> cost{};
    std::optional<std::int64_t> stripsPerBox{};

    friend bool operator==(const BarcodeAddition&, const BarcodeAddition&) = default;
};

// A change of a matched product's strips per box.
struct PackUpdate {
    std::int64_t from = 1;  // the strips per box it has
    std::int64_t to = 1;    // the strips per box the row asks for
    bool locked = false;    // it has stock history: the change is kept back

    friend bool operator==(const PackUpdate&, const PackUpdate&) = default;
};

// What a matched row puts into a product's blank strength or default tablet
// form; at least one of the two is present.
struct LabelFill {
    std::optional<QString> strength{};
    std::optional<DosageForm> form{};

    friend bool operator==(const LabelFill&, const LabelFill&) = default;
};

// The verdict on one non-blank row. A row with any error is refused and
// writes nothing; it then has neither a product nor an addition. The last
// three fields are set by the update plan (planExistingUpdates).
struct ImportRowResult {
    int rowNumber = 0;
    QStringList errors{};
    QStringList warnings{};
    std::optional<ImportedProduct> product{};
    std::optional<BarcodeAddition> addition{};
    std::optional<QString> name{};  // refused rows only: the trimmed trade name, none when blank
    std::optional<PackUpdate> packUpdate{};
    std::optional<LabelFill> fill{};
    std::optional<std::int64_t> cost{};  // the reference cost to write

    bool refused() const { return !errors.isEmpty(); }

    friend bool operator==(const ImportRowResult&, const ImportRowResult&) = default;
};

}  // namespace velora
