/*
 * Maps each way of settling a cash bonus to its stored text and its display label, and reads the
 * stored text back. Values that match nothing fall back to the drawer in all three functions, so
 * they stay consistent with one another.
 */
#include "domain/reps/cash_settlement.h"

namespace velora::cash_settlement {

QString wire(CashSettlement settlement) {
    switch (settlement) {
        case CashSettlement::offInvoice:
            return QStringLiteral("invoice");
        case CashSettlement::toDrawer:
            return QStringLiteral("cash");
        case CashSettlement::outside:
            return QStringLiteral("outside");
    }
    return QStringLiteral("cash");
}

// The match is exact, including case. An unknown text read here and written again comes out as
// "cash", so the original text is lost.
CashSettlement fromWire(const QString& wire) {
    if (wire == QLatin1String("invoice"))
        return CashSettlement::offInvoice;
    if (wire == QLatin1String("outside"))
        return CashSettlement::outside;
    return CashSettlement::toDrawer;
}

QString label(CashSettlement settlement) {
    switch (settlement) {
        case CashSettlement::offInvoice:
            return QStringLiteral("خصم من الفاتورة");
        case CashSettlement::toDrawer:
            return QStringLiteral("نقداً للصندوق");
        case CashSettlement::outside:
            return QStringLiteral("خارج الصندوق");
    }
    return QStringLiteral("نقداً للصندوق");
}

}  // namespace velora::cash_settlement
