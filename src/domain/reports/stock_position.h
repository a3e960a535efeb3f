#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// What an idle product calls for, in the order a list sorted by action shows.
enum class IdleAction { discard, returnToSupplier, discountNow, discount, display, watch };

namespace idle_action {
// Every action in the order above.
const QList<IdleAction>& values();
// "إلى التالف", "إرجاع للمذخر", "تخفيض عاجل", "تخفيض", "عرض أمام الزبون", "مراقبة".
QString label(IdleAction action);
}  // namespace idle_action

// The stock of one active product in one warehouse, valued at cost and at the
// selling price, with how long it has lain and when its nearest batch
// expires. Day counts are whole calendar days against "today" of the read.
struct StockPosition {
    QString productId;
    QString name;  // `name` trimmed when not empty, else `name_ar`, else ""
    DosageForm dosageForm = DosageForm::tablet;
    std::optional<PackConfig> pack;
    std::int64_t qty = 0;     // pieces on hand, over the batches with stock
    std::int64_t atCost = 0;  // those pieces at their batches' unit cost
    std::int64_t atSale = 0;  // those pieces at the strip price, per batch truncated
    // Pieces sold less pieces returned in the sales window, never below 0.
    std::int64_t soldWindow = 0;
    std::int64_t windowDays = 90;
    std::int64_t horizonDays = 90;              // the pharmacy's expiry warning horizon
    std::optional<std::int64_t> daysSinceSale;  // none: never sold
    std::optional<std::int64_t> daysToExpiry;   // negative once expired
    std::optional<std::int64_t> daysHeld;       // since the oldest receipt on hand
    std::optional<QString> supplierName;        // of the latest posted purchase

    // Days to sell what is on hand at the window's rate, rounded half away
    // from zero; none without sales in the window.
    std::optional<std::int64_t> daysToClear() const;
    // Whether the nearest batch expires before the stock is sold: without
    // sales, when it expires within the horizon.
    bool expiresBeforeItSells() const;
    // The first of the seven rules that holds.
    IdleAction action() const;
    // Stock on hand that was never sold, or not for `days` days or more.
    bool isIdle(std::int64_t days) const;

    friend bool operator==(const StockPosition&, const StockPosition&) = default;
};

}  // namespace velora
