/*
 * Translates the party enums into their stored texts and Arabic labels, and reads the stored texts
 * back. Each namespace pairs a writer, such as wire() or entryType(), with a reader, and a value
 * survives the round trip only while both agree on the spelling. The readers treat unknown text
 * differently: a party kind comes back as none, while customer kind, supplier rating and voucher
 * direction fall back to a fixed value, so their callers cannot tell bad input from that value.
 * Nothing here keeps state.
 */
#include "domain/parties/party_enums.h"

namespace velora {

namespace party_kind {

QString wire(PartyKind kind) {
    return kind == PartyKind::supplier ? QStringLiteral("supplier") : QStringLiteral("customer");
}

QString label(PartyKind kind) {
    return kind == PartyKind::supplier ? QStringLiteral("مذخر") : QStringLiteral("عميل");
}

// The match is exact, so "Customer" or " customer" gives none, which the caller has to handle.
std::optional<PartyKind> fromWire(const QString& wire) {
    if (wire == QLatin1String("customer"))
        return PartyKind::customer;
    if (wire == QLatin1String("supplier"))
        return PartyKind::supplier;
    return std::nullopt;
}

}  // namespace party_kind

namespace customer_kind {

QString wire(CustomerKind kind) {
    switch (kind) {
        case CustomerKind::walkIn:
            return QStringLiteral("walk_in");
        case CustomerKind::chronic:
            return QStringLiteral("chronic");
        case CustomerKind::wholesale:
            return QStringLiteral("wholesale");
    }
    // Reached only by a value outside the enumerators; it agrees with the fallback of fromWire().
    return QStringLiteral("walk_in");
}

QString label(CustomerKind kind) {
    switch (kind) {
        case CustomerKind::walkIn:
            return QStringLiteral("عابر");
        case CustomerKind::chronic:
            return QStringLiteral("مزمن");
        case CustomerKind::wholesale:
            return QStringLiteral("جملة");
    }
    return QStringLiteral("عابر");
}

CustomerKind fromWire(const std::optional<QString>& wire) {
    if (!wire)
        return CustomerKind::walkIn;
    for (CustomerKind kind :
         {CustomerKind::walkIn, CustomerKind::chronic, CustomerKind::wholesale}) {
        // The parameter hides the function wire(), hence the qualified call. A new kind must join
        // the list above as well as the switches, or its stored text would read back as walkIn.
        if (*wire == customer_kind::wire(kind))
            return kind;
    }
    return CustomerKind::walkIn;
}

}  // namespace customer_kind

namespace supplier_rating {

QString wire(SupplierRating rating) {
    switch (rating) {
        case SupplierRating::a:
            return QStringLiteral("A");
        case SupplierRating::b:
            return QStringLiteral("B");
        case SupplierRating::c:
            return QStringLiteral("C");
        case SupplierRating::unrated:
            break;
    }
    return QString();
}

// Turns unrated into none before wire() can hand its empty text to the column.
std::optional<QString> stored(SupplierRating rating) {
    if (rating == SupplierRating::unrated)
        return std::nullopt;
    return wire(rating);
}

QString label(SupplierRating rating) {
    switch (rating) {
        case SupplierRating::a:
            return QStringLiteral("A — ممتاز");
        case SupplierRating::b:
            return QStringLiteral("B — جيد");
        case SupplierRating::c:
            return QStringLiteral("C — مقبول");
        case SupplierRating::unrated:
            break;
    }
    return QStringLiteral("بلا تقييم");
}

SupplierRating fromWire(const std::optional<QString>& wire) {
    // A missing value becomes empty text, which matches no grade, while " b " becomes "B" and
    // reads as b.
    const QString text = wire.value_or(QString()).trimmed().toUpper();
    for (SupplierRating rating : {SupplierRating::a, SupplierRating::b, SupplierRating::c}) {
        if (text == supplier_rating::wire(rating))
            return rating;
    }
    return SupplierRating::unrated;
}

}  // namespace supplier_rating

namespace voucher_direction {

QString entryType(VoucherDirection direction) {
    return direction == VoucherDirection::payment ? QStringLiteral("supplier_payment_out")
                                                  : QStringLiteral("customer_payment_in");
}

QString label(VoucherDirection direction) {
    return direction == VoucherDirection::payment ? QStringLiteral("وصل دفع")
                                                  : QStringLiteral("وصل قبض");
}

PartyKind partyKind(VoucherDirection direction) {
    return direction == VoucherDirection::payment ? PartyKind::supplier : PartyKind::customer;
}

// The inverse of partyKind(); the two must change together.
VoucherDirection forParty(PartyKind kind) {
    return kind == PartyKind::supplier ? VoucherDirection::payment : VoucherDirection::receipt;
}

// An empty optional compares unequal to the text, so a missing entry type takes the receipt
// branch.
VoucherDirection fromEntryType(const std::optional<QString>& entryType) {
    return entryType == QStringLiteral("supplier_payment_out") ? VoucherDirection::payment
                                                               : VoucherDirection::receipt;
}

}  // namespace voucher_direction

}  // namespace velora
