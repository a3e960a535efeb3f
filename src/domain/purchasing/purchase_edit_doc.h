#pragma once

#include "domain/purchasing/purchase_edit_line.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// A posted purchase opened for correcting its paper data: the supplier, the
// supplier's invoice number and each batch's number and expiry. Quantities
// and money are shown, never edited.
struct PurchaseEditDoc {
    QString id;
    QString docNo;
    std::optional<QString> supplierId;
    QString supplierName;           // "" without a supplier or when its row is missing
    QString supplierDocNo;          // "" when none
    QString businessDate;           // ISO date text
    QList<PurchaseEditLine> lines;  // one per batch, in the order of its first line
    // The open balance of the whole paper with its supplier; 0 without one.
    std::int64_t unpaid = 0;
    // Why the paper's supplier may not change; none when it may.
    std::optional<QString> lock;
    // Per supplier, the supplier numbers of its other posted purchases.
    QHash<QString, QSet<QString>> usedDocNos;

    friend bool operator==(const PurchaseEditDoc&, const PurchaseEditDoc&) = default;
};

}  // namespace velora
