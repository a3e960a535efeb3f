#pragma once

#include "domain/documents/document_void.h"
#include "domain/purchasing/purchase_return_terms.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One posted or voided supplier return, as the list and the document dialog
// show it.
struct PurchaseReturnDoc {
    QString id;
    QString docNo;
    QString businessDate;
    QString supplierName;  // "—" when the supplier row is missing
    QString parentDocNo;   // the arrival purchase's number, "—" when absent
    std::int64_t lines = 0;
    std::int64_t units = 0;
    std::int64_t total = 0;
    PurchaseReturnSettlement settlement = PurchaseReturnSettlement::credit;
    std::optional<QString> note;
    std::optional<QString> supplierId;
    std::optional<QString> supplierReturnNo;  // the number on the supplier's own return paper
    QString reason;                           // a reason label, "—" when none is known
    std::optional<DocumentVoid> voided;       // only for a void document

    friend bool operator==(const PurchaseReturnDoc&, const PurchaseReturnDoc&) = default;
};

}  // namespace velora
