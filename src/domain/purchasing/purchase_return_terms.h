#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// Why goods go back to the supplier. The Arabic label is what a return stores
// in invoices.return_reason and what the screens show.
enum class PurchaseReturnReason { expired, transitDamage, recall, overSupply, wrongItem };

// How the supplier settles a return: on the supplier's account (what the
// pharmacy owes goes down) or in cash into the current drawer. Stored in
// invoices.payment_method as 'credit' or 'cash'.
enum class PurchaseReturnSettlement { credit, cash };

namespace purchase_return_reason {
QList<PurchaseReturnReason> all();
QString label(PurchaseReturnReason reason);
// The reason whose label the text is exactly; none for any other text.
std::optional<PurchaseReturnReason> fromLabel(const QString& text);
}  // namespace purchase_return_reason

namespace purchase_return_settlement {
QString label(PurchaseReturnSettlement settlement);
QString wire(PurchaseReturnSettlement settlement);  // "credit" / "cash"
// 'cash' is cash; everything else reads as credit.
PurchaseReturnSettlement fromWire(const std::optional<QString>& text);
}  // namespace purchase_return_settlement

}  // namespace velora
