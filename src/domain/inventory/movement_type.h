#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// The ten kinds of stock movement, in the order of the column's CHECK list.
enum class MovementType {
    opening,            // + the opening balance
    purchaseIn,         // + a supplier delivery, or bonus goods from a representative
    purchaseReturnOut,  // − goods back to the supplier (+ when such a return is voided)
    saleOut,            // − a sale, one row per batch slice
    saleReturnIn,       // + a customer return, into the batch the sale took
    transferOut,        // − out of the sending warehouse
    transferIn,         // + into the receiving warehouse
    damageOut,          // − approved waste
    adjustmentIn,       // + a count above the expected
    adjustmentOut,      // − a count below the expected
};

namespace movement_type {

// Every type in the order above.
const QList<MovementType>& values();
// The stored `movement_type` text ("purchase_in", …).
QString wire(MovementType type);
// The type of a stored text; none for a text that is no type.
std::optional<MovementType> fromWire(const QString& text);
// The usual sign of the pieces: +1 into the warehouse, −1 out of it.
int sign(MovementType type);
// The Arabic name the stock screens show ("شراء", "بيع", …).
QString label(MovementType type);
// The name of a stored type; "حركة" for a text that is no type, "" included.
QString labelOfWire(const QString& text);

}  // namespace movement_type

}  // namespace velora
