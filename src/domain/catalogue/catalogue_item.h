#pragma once

#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/pack_config.h"
#include "domain/catalogue/storage_condition.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

enum class StockLevel { high, low, out };

namespace stock_level {
// The short Arabic word of the stock chip.
QString label(StockLevel level);
QString toString(StockLevel level);
// out at 0 or less, high above the threshold, low otherwise.
StockLevel of(std::int64_t qtyOnHand, std::int64_t lowStockUnits);
}  // namespace stock_level

enum class ProductExpiryState { expired, soon };

struct ProductExpiryFlag {
    ProductExpiryState state = ProductExpiryState::soon;
    // Whole days from today to the expiry, negative once past.
    std::int64_t daysLeft = 0;
    QDate expiry;

    friend bool operator==(const ProductExpiryFlag&, const ProductExpiryFlag&) = default;
};

QString toString(ProductExpiryState state);

// expired when the date is past, soon within `alertDays` (today counts), else
// none; none without a date.
std::optional<ProductExpiryFlag> productExpiryFlag(std::int64_t alertDays,
                                                   const std::optional<QDate>& expiry, QDate today);

// One active product as every selling and stock screen sees it.
struct CatalogueItem {
    QString id;
    StorageCondition storage = StorageCondition::room;
    // The trade name, else the Arabic name, else "".
    QString name;
    DosageForm dosageForm = DosageForm::tablet;
    // The price of one strip.
    std::int64_t defaultPriceIqd = 0;
    // Pieces in the active warehouse; may be negative.
    std::int64_t qtyOnHand = 0;
    StockLevel stockLevel = StockLevel::out;
    std::int64_t lowStockUnits = 0;
    std::int64_t expiryAlertDays = 90;
    std::int64_t unitsPerPack = 1;
    std::int64_t unitsPerStrip = 1;
    std::optional<std::int64_t> boxPriceIqd;
    std::optional<std::int64_t> piecePriceIqd;
    bool requiresPrescription = false;
    bool isControlled = false;
    std::optional<QString> genericName;
    std::optional<QString> nameAr;
    std::optional<QString> strength;
    std::optional<QString> notes;
    std::optional<QDate> nearestExpiry;
    std::optional<QDateTime> createdAt;
    // Folded keys of the product's own aliases, then of its generic name's.
    QStringList aliasKeys;
    std::optional<QString> searchAliases;

    // The stored pack, or a one-level pack when the stored pair is not a whole
    // number of strips.
    PackConfig pack() const;
    std::optional<ProductExpiryFlag> expiryFlag(QDate today) const;
    // Lower-case "name nameAr genericName strength", missing parts as "".
    QString searchIndex() const;
    // Whether an alias key begins with the query's key (never for an empty
    // key).
    bool matchesAlias(const QString& query) const;
    // 0 (best) to 3; the query trimmed and lower-cased.
    int searchRank(const QString& query) const;

    friend bool operator==(const CatalogueItem&, const CatalogueItem&) = default;
};

}  // namespace velora
