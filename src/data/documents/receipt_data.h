#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One printed line of a receipt: one stored item, or several consecutive
// items of one product, unit and price merged (their batches joined).
struct ReceiptLine {
    QString productName;
    // Whole pieces, never negative.
    std::int64_t quantity = 0;
    std::int64_t unitPriceIqd = 0;
    std::int64_t lineTotalIqd = 0;
    std::int64_t discountIqd = 0;
    // Pieces per sold unit; a value of 0 or below counts as absent.
    std::optional<std::int64_t> unitFactor;
    std::optional<QString> unitName;
    std::optional<QString> batchNumber;
    std::optional<QDate> expiryDate;

    // "2 علبة × 6,000" for 20 pieces of a 10-piece box, "15/10 علبة" (no
    // price) for 15 of them, "15 × 250" without a unit.
    QString quantityLabel() const;
    // The quantity in the line's own unit when the unit divides it evenly,
    // else in pieces.
    std::int64_t unitCount() const;
    // The unit factor when both it and the unit's name are known.
    std::optional<std::int64_t> knownFactor() const;

    bool operator==(const ReceiptLine&) const = default;
};

struct ReceiptTender {
    // The payment kind's Arabic name.
    QString label;
    std::int64_t amountIqd = 0;
    bool operator==(const ReceiptTender&) const = default;
};

// What a sale or return receipt shows, read from the posted invoice.
struct ReceiptData {
    QString pharmacyName;
    std::optional<QString> pharmacyAddress;
    std::optional<QString> pharmacyPhone;
    std::optional<QString> licenseNo;
    QString docNo;
    QString docType = QStringLiteral("sale");
    QDateTime occurredAt;
    QString cashierName;
    QString terminalCode;
    QList<ReceiptLine> lines;
    std::int64_t subtotalIqd = 0;
    std::int64_t discountIqd = 0;
    // Signed: what the cash step added to or took from the total.
    std::int64_t roundingIqd = 0;
    std::int64_t totalIqd = 0;
    std::int64_t paidIqd = 0;
    QList<ReceiptTender> tenders;
    std::optional<QString> partyName;
    // The invoice a return refers to.
    std::optional<QString> parentDocNo;
    std::optional<QString> note;
    bool isReprint = false;

    bool isReturn() const { return docType.endsWith(QStringLiteral("_return")); }
    std::int64_t unitCount() const;

    bool operator==(const ReceiptData&) const = default;
};

// What a receipt voucher (money from a customer) or a payment voucher (money
// to a supplier) shows.
struct VoucherData {
    QString pharmacyName;
    std::optional<QString> pharmacyAddress;
    std::optional<QString> pharmacyPhone;
    std::optional<QString> licenseNo;
    QString docNo;
    bool isReceipt = true;
    QString partyName;
    std::int64_t amountIqd = 0;
    // The party's balance before and after: before = after + amount.
    std::int64_t balanceBeforeIqd = 0;
    std::int64_t balanceAfterIqd = 0;
    QDateTime occurredAt;
    QString cashierName;
    QString terminalCode;

    bool operator==(const VoucherData&) const = default;
};

}  // namespace velora
