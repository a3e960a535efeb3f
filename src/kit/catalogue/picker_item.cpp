/*
 * Builds the pickers' texts from a product's optional fields. What is absent selects the wording:
 * no cost gives a dash, no pack drops the unit name or falls back to plain figures, and no
 * suggestion leaves its part out.
 */
#include "kit/catalogue/picker_item.h"

#include "domain/common/iqd.h"

namespace velora {

std::optional<QString> PickerItem::costUnit() const {
    if (!pack)
        return std::nullopt;
    // Strip is the fallback and is not checked with offers(), so this relies on a pack without a
    // box level having a name for its strip level.
    return pack->nameOf(pack->offers(PackLevel::box) ? PackLevel::box : PackLevel::strip);
}

namespace picker_text {

QString stockCount(const PickerItem& item) {
    return item.pack ? item.pack->formatShort(item.onHand) : Iqd::format(item.onHand);
}

QString cardPrice(const PickerItem& item) {
    // Only a missing cost gives the dash; a cost of 0 is printed as an amount.
    if (!item.costIqd)
        return QStringLiteral("—");
    const auto unit = item.costUnit();
    if (!unit)
        return Iqd::format(*item.costIqd);
    return Iqd::format(*item.costIqd) + QStringLiteral(" / ") + *unit;
}

QString cardSuggestion(const PickerItem& item) {
    return item.suggestedQty ? QStringLiteral("+") + Iqd::format(*item.suggestedQty) : QString();
}

QString rowSubtitle(const PickerItem& item) {
    QString price;
    if (!item.costIqd) {
        price = QStringLiteral("سعر الشراء —");
    } else if (const auto unit = item.costUnit()) {
        // The article at the end of the first piece joins directly onto the unit's name, so no
        // space belongs between them.
        price = QStringLiteral("سعر شراء ال") + *unit + QLatin1Char(' ') +
                Iqd::format(*item.costIqd) + QStringLiteral(" د.ع");
    } else {
        price = QStringLiteral("سعر الشراء ") + Iqd::format(*item.costIqd) + QStringLiteral(" د.ع");
    }
    if (!item.suggestedQty)
        return price;
    const QString qty = item.pack ? item.pack->formatStock(*item.suggestedQty)
                                  : Iqd::format(*item.suggestedQty) + QStringLiteral(" وحدة");
    return QStringLiteral("يُقترح ") + qty + QStringLiteral(" · ") + price;
}

}  // namespace picker_text

}  // namespace velora
