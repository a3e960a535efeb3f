#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One posted document as the receipts ledger shows it.
struct ReceiptRow {
    QString id;
    QString docNo;
    QString docType = QStringLiteral("sale");  // sale, sale_return, purchase, purchase_return
    QString partyName;
    std::optional<QString> customerId;
    QDateTime occurredAt;  // local time
    std::int64_t totalIqd = 0;
    std::int64_t paidIqd = 0;
    std::int64_t itemCount = 0;  // invoice_items rows
    QString userName;
    bool shiftOpen = false;
    std::int64_t returnedIqd = 0;  // totals of the posted returns against it
    QString paymentMethod = QStringLiteral("cash");
    QString businessDate;
    QString supplierDocNo;
    std::int64_t supplierDocPart = 1;
    std::int64_t supplierDocParts = 1;
    // What the posted customer returns against it took off the customer's
    // account (their unpaid rest).
    std::int64_t returnedToAccountIqd = 0;
    // Pieces on its lines, and pieces its posted returns gave back.
    std::int64_t soldPieces = 0;
    std::int64_t returnedPieces = 0;

    bool isSale() const { return docType == QStringLiteral("sale"); }
    bool isReturn() const { return docType.endsWith(QStringLiteral("_return")); }
    // Decided by pieces, not money: a line discounted to nothing, or a sale
    // whose rounding made its total smaller than its lines, still has pieces
    // to give back.
    bool isFullyReturned() const { return isSale() && returnedPieces >= soldPieces; }
    // The one test for starting a customer return from a document.
    bool canReturn() const { return isSale() && !isFullyReturned(); }
    // What the customer still owes on it: total − paid − what its returns took
    // off the account, never below 0.
    std::int64_t unpaidIqd() const;
    QString methodAr() const;
    QString supplierDocLabel() const;
    QString supplierDocPartLabel() const;

    friend bool operator==(const ReceiptRow&, const ReceiptRow&) = default;
};

// The totals strip over every posted document.
struct ReceiptTotals {
    std::int64_t n = 0;
    std::int64_t sales = 0;
    // The unpaid rest of sales, less the account parts of their returns.
    std::int64_t unpaid = 0;
    std::int64_t today = 0;

    friend bool operator==(const ReceiptTotals&, const ReceiptTotals&) = default;
};

// The business dates with posted documents from the cutoff on, and the
// earliest day the date picker offers.
struct ReceiptDays {
    QSet<QString> days;
    QString min;

    friend bool operator==(const ReceiptDays&, const ReceiptDays&) = default;
};

namespace receipt_labels {
// The number alone below 2 parts, else with " (" + parts + " أجزاء)".
QString supplierDocLabel(const QString& docNo, std::int64_t parts);
// The number alone below 2 parts, else with " — الجزء " + part + " من " + parts.
QString supplierDocPartLabel(const QString& docNo, std::int64_t part, std::int64_t parts);
}  // namespace receipt_labels

}  // namespace velora
