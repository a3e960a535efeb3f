#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One stock movement of a product in its ledger, with the document it
// belongs to. A movement of no invoice (an opening, a count adjustment, a
// transfer, waste) has no number, invoice, party or supplier number, part 1
// and part count 0.
struct ProductMovement {
    QString id;
    QString movementType;       // the stored type, "" when none
    std::int64_t qtyDelta = 0;  // signed pieces
    QDateTime occurredAt;       // as stored (UTC)
    // The product's running balance over every warehouse up to and with this
    // movement, from zero, whatever the snapshots say.
    std::int64_t balanceAfter = 0;
    std::optional<QString> warehouseName;
    std::optional<QString> docNo;
    std::optional<QString> invoiceId;
    std::optional<QString> partyName;
    std::optional<QString> supplierDocNo;
    // Which part of the supplier's paper the invoice is, and how many posted
    // purchases of that supplier carry the same paper.
    std::int64_t supplierDocPart = 1;
    std::int64_t supplierDocParts = 1;

    friend bool operator==(const ProductMovement&, const ProductMovement&) = default;
};

// The latest movements of one product and its totals over all of them.
struct ProductLedger {
    static constexpr int kRowLimit = 300;
    // Newest first, at most kRowLimit.
    QList<ProductMovement> rows;
    // Every movement of the product, not only the listed ones.
    std::int64_t totalRows = 0;
    // Pieces in and out (out as a positive number), pack-correction legs
    // left out.
    std::int64_t totalIn = 0;
    std::int64_t totalOut = 0;

    // No movements and three zeros: what screens show while a ledger loads.
    static const ProductLedger& empty();

    friend bool operator==(const ProductLedger&, const ProductLedger&) = default;
};

}  // namespace velora
