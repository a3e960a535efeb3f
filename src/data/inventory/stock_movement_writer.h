#pragma once

#include "domain/inventory/movement_type.h"
#include "domain/session/posting_gate.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora::db {
class Connection;
}

namespace velora {

// One change of one batch in one warehouse.
struct StockMovement {
    QString warehouseId;  // the warehouse whose stock changes (a document's own, when it has one)
    QString batchId;
    QString productId;          // the batch's product
    std::int64_t qtyDelta = 0;  // signed pieces: above 0 in, below 0 out
    std::int64_t unitCostIqd = 0;
    MovementType type = MovementType::adjustmentIn;
    // The links, each only where its type has one.
    std::optional<QString> docType;
    std::optional<QString> docId;
    std::optional<QString> docLineId;
    std::optional<QString> wasteId;
    std::optional<QString> transferId;
    std::optional<QString> note;
};

// Writes the stock movements of one operation, stamped from its posting
// context: the pharmacy, shift, terminal, business date and acting profile,
// and one instant, taken before the transaction opened, as both
// `occurred_at` and `created_at` for every row. Call inside the operation's
// guarded write.
class StockMovementWriter {
public:
    StockMovementWriter(PostingContext context, const QDateTime& at);

    // Inserts one row and returns its new id.
    QString write(db::Connection& transaction, const StockMovement& movement) const;

    const QString& instant() const { return m_instant; }

private:
    PostingContext m_context;
    QString m_instant;
};

}  // namespace velora
