/*
 * Converts payment kinds to and from their stored text. Reading compares against what `wire`
 * writes, so the two directions cannot drift apart.
 */
#include "domain/sale/payment_kind.h"

namespace velora {

namespace payment_kind {

QString wire(PaymentKind kind) {
    switch (kind) {
        case PaymentKind::cash:
            return QStringLiteral("cash");
        case PaymentKind::credit:
            return QStringLiteral("credit");
        case PaymentKind::mixed:
            return QStringLiteral("mixed");
    }
    return QStringLiteral("cash");
}

std::optional<PaymentKind> fromWire(const QString& wire) {
    // A new kind must be listed here too, or its stored name reads back as none.
    for (PaymentKind kind : {PaymentKind::cash, PaymentKind::credit, PaymentKind::mixed}) {
        if (payment_kind::wire(kind) == wire)
            return kind;
    }
    return std::nullopt;
}

}  // namespace payment_kind

}  // namespace velora
