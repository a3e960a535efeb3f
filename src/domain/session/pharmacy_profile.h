#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The whole `pharmacies` row, as the settings and the catalogue read it. The
// defaults are the column defaults, which is also what a NULL reads as.
struct PharmacyProfile {
    QString id;
    QString name;
    std::optional<QString> legalName;
    std::optional<QString> licenseNo;
    std::optional<QString> taxNo;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> logoUrl;
    QString currencyCode = QStringLiteral("IQD");
    std::int64_t cashRounding = 250;
    QString timezone = QStringLiteral("Asia/Baghdad");
    QString dayStartTime = QStringLiteral("00:00");
    bool allowExpiredOverride = false;
    std::optional<std::int64_t> creditGraceIqd;
    bool allowPurchaseReturnBatchSubstitution = false;
    std::int64_t lowStockFloorUnits = 0;
    int expiryWarningDays = 90;
    int debtOverdueDays = 30;
    QString defaultPaymentMethod = QStringLiteral("cash");
    bool groupThousands = true;
    // Percentage added to the strip price when a piece price is suggested.
    int pieceMarginPct = 25;
    QString createdAt;
    QString updatedAt;

    // The margin to suggest piece prices with: the profile's, or 25 while no
    // profile is loaded.
    static int pieceMarginOf(const std::optional<PharmacyProfile>& profile) {
        return profile ? profile->pieceMarginPct : kDefaultPieceMarginPct;
    }
    static constexpr int kDefaultPieceMarginPct = 25;

    bool operator==(const PharmacyProfile&) const = default;
};

}  // namespace velora
