/*
 * Converts the reason and the settlement of a supplier return to and from text. A reason is read
 * back by walking all() and comparing labels, so a new reason must be added both to that list and
 * to the label switch. A settlement has two texts, an Arabic label and a wire word, and fromWire
 * reads the wire word alone.
 */
#include "domain/purchasing/purchase_return_terms.h"

namespace velora {

namespace purchase_return_reason {

QList<PurchaseReturnReason> all() {
    return {PurchaseReturnReason::expired, PurchaseReturnReason::transitDamage,
            PurchaseReturnReason::recall, PurchaseReturnReason::overSupply,
            PurchaseReturnReason::wrongItem};
}

QString label(PurchaseReturnReason reason) {
    switch (reason) {
        case PurchaseReturnReason::expired:
            return QStringLiteral("منتهية الصلاحية");
        case PurchaseReturnReason::transitDamage:
            return QStringLiteral("تلف أثناء النقل");
        case PurchaseReturnReason::recall:
            return QStringLiteral("سحب من الشركة");
        case PurchaseReturnReason::overSupply:
            return QStringLiteral("توريد زائد عن الطلب");
        case PurchaseReturnReason::wrongItem:
            return QStringLiteral("خطأ في الصنف");
    }
    // Reached when the value matches none of the enumerators, which gives a null string.
    return {};
}

// The comparison is exact, without trimming or case folding, so rewording a label makes texts
// stored under the old wording read as none.
std::optional<PurchaseReturnReason> fromLabel(const QString& text) {
    for (const PurchaseReturnReason reason : all()) {
        if (label(reason) == text)
            return reason;
    }
    return std::nullopt;
}

}  // namespace purchase_return_reason

namespace purchase_return_settlement {

QString label(PurchaseReturnSettlement settlement) {
    return settlement == PurchaseReturnSettlement::cash ? QStringLiteral("استرداد نقدي")
                                                        : QStringLiteral("قيد على الحساب");
}

QString wire(PurchaseReturnSettlement settlement) {
    return settlement == PurchaseReturnSettlement::cash ? QStringLiteral("cash")
                                                        : QStringLiteral("credit");
}

PurchaseReturnSettlement fromWire(const std::optional<QString>& text) {
    // An empty optional compares unequal to the word, so a missing text takes the credit branch
    // too.
    return text == QStringLiteral("cash") ? PurchaseReturnSettlement::cash
                                          : PurchaseReturnSettlement::credit;
}

}  // namespace purchase_return_settlement

}  // namespace velora
