/*
 * Derives what screens and searches show of a catalogue item: its stock level, expiry flag, pack,
 * search text and search rank. Each call works from the item's present fields and keeps no result.
 * The search methods build on one another: searchRank tries the names, then matchesAlias, then the
 * words of searchIndex, and stops at the first that fits.
 */
#include "domain/catalogue/catalogue_item.h"

#include "domain/catalogue/alias_key.h"
#include "domain/catalogue/text_classes.h"

#include <QRegularExpression>

namespace velora {

QString stock_level::label(StockLevel level) {
    switch (level) {
        case StockLevel::high:
            return QStringLiteral("متوفر");
        case StockLevel::low:
            return QStringLiteral("قليل");
        // Leaves the switch for the last return, which also serves a value outside the enum.
        case StockLevel::out:
            break;
    }
    return QStringLiteral("نفد");
}

QString stock_level::toString(StockLevel level) {
    switch (level) {
        case StockLevel::high:
            return QStringLiteral("StockLevel.high");
        case StockLevel::low:
            return QStringLiteral("StockLevel.low");
        case StockLevel::out:
            break;
    }
    return QStringLiteral("StockLevel.out");
}

StockLevel stock_level::of(std::int64_t qtyOnHand, std::int64_t lowStockUnits) {
    if (qtyOnHand <= 0)
        return StockLevel::out;
    // With a threshold of 10, a stock of 10 is low and 11 is high.
    return lowStockUnits < qtyOnHand ? StockLevel::high : StockLevel::low;
}

QString toString(ProductExpiryState state) {
    return state == ProductExpiryState::expired ? QStringLiteral("ProductExpiryState.expired")
                                                : QStringLiteral("ProductExpiryState.soon");
}

std::optional<ProductExpiryFlag> productExpiryFlag(std::int64_t alertDays,
                                                   const std::optional<QDate>& expiry,
                                                   QDate today) {
    // An invalid date must stop here: daysTo gives 0 for one, which would read as expiring today.
    if (!expiry || !expiry->isValid())
        return std::nullopt;
    const std::int64_t daysLeft = today.daysTo(*expiry);
    if (daysLeft < 0)
        return ProductExpiryFlag{ProductExpiryState::expired, daysLeft, *expiry};
    // With 30 alert days, an expiry today (0) or in 30 days is soon, and one in 31 days has no
    // flag.
    if (daysLeft <= alertDays)
        return ProductExpiryFlag{ProductExpiryState::soon, daysLeft, *expiry};
    return std::nullopt;
}

PackConfig CatalogueItem::pack() const {
    try {
        return PackConfig::fromPieces(dosageForm, unitsPerPack, unitsPerStrip);
    } catch (const PackArgumentError&) {
        // Only the pack's own argument error is turned into the fallback; other exceptions reach
        // the caller.
        return PackConfig(dosageForm, 1, 1);
    }
}

std::optional<ProductExpiryFlag> CatalogueItem::expiryFlag(QDate today) const {
    return productExpiryFlag(expiryAlertDays, nearestExpiry, today);
}

QString CatalogueItem::searchIndex() const {
    QString text;
    text.reserve(name.size() + 3 + (nameAr ? nameAr->size() : 0) +
                 (genericName ? genericName->size() : 0) + (strength ? strength->size() : 0));
    text += name;
    // The spaces are added even for missing parts. CatalogueSearchText::append builds the same
    // layout, so the two must change together.
    text += QLatin1Char(' ');
    if (nameAr)
        text += *nameAr;
    text += QLatin1Char(' ');
    if (genericName)
        text += *genericName;
    text += QLatin1Char(' ');
    if (strength)
        text += *strength;
    return text.toLower();
}

bool CatalogueItem::matchesAlias(const QString& query) const {
    const QString key = aliasKey(query);
    // Every alias key starts with the empty text, so an empty key would match any item that has
    // aliases.
    if (key.isEmpty())
        return false;
    for (const QString& k : aliasKeys) {
        if (k.startsWith(key))
            return true;
    }
    return false;
}

int CatalogueItem::searchRank(const QString& query) const {
    if (query.isEmpty())
        return 0;
    if (name.toLower().startsWith(query) || nameAr.value_or(QString()).toLower().startsWith(query))
        return 0;
    if (matchesAlias(query))
        return 1;
    // Compiled once. The same break characters are listed in isWordBreak of the catalogue search,
    // and both must agree for an item to get one rank on either path.
    static const QRegularExpression words(QStringLiteral("[") + text_classes::space() +
                                          QStringLiteral("\\-/()+،,]+"));
    for (const QString& word : searchIndex().split(words)) {
        if (word.startsWith(query))
            return 2;
    }
    // Also the answer for an item that does not hold the query at all: the rank alone does not
    // tell a hit from a miss.
    return 3;
}

}  // namespace velora
