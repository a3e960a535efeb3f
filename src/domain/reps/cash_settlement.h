#pragma once

#include <QString>

namespace velora {

// How a representative's cash bonus is settled, in the order the choice is
// offered: taken off the invoice, into the drawer, or outside the drawer.
enum class CashSettlement { offInvoice, toDrawer, outside };

namespace cash_settlement {
// "invoice", "cash", "outside".
QString wire(CashSettlement settlement);
// An unknown text reads as toDrawer.
CashSettlement fromWire(const QString& wire);
// "خصم من الفاتورة", "نقداً للصندوق", "خارج الصندوق".
QString label(CashSettlement settlement);
}  // namespace cash_settlement

}  // namespace velora
