#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/pack_config.h"

namespace velora {

// What a picker tile shows of one product.
struct PickerItem {
    QString id;
    QString name;
    DosageForm dosageForm = DosageForm::tablet;
    // The purchase price of one costUnit().
    std::optional<std::int64_t> costIqd;
    std::int64_t onHand = 0;
    StockLevel level = StockLevel::out;
    // In pieces.
    std::optional<std::int64_t> suggestedQty;
    // Given only when the product has more than one level.
    std::optional<PackConfig> pack;

    // None without a pack; else the name of the box level when the pack
    // offers one, else of the strip level.
    std::optional<QString> costUnit() const;

    friend bool operator==(const PickerItem&, const PickerItem&) = default;
};

namespace picker_text {

// The count of the stock chip: the short pack form with a pack, else digits.
QString stockCount(const PickerItem& item);
// The card's price line: "—", the amount, or the amount + " / " + the unit.
QString cardPrice(const PickerItem& item);
// "+12" on the card when a quantity is suggested, else empty.
QString cardSuggestion(const PickerItem& item);
// The row's grey line under the name.
QString rowSubtitle(const PickerItem& item);

}  // namespace picker_text

}  // namespace velora
