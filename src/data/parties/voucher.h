#pragma once

#include "domain/documents/document_void.h"
#include "domain/parties/party_enums.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One receipt or payment voucher as listed: its cash entry with the party
// entry it settled, the names, the corrections and the void.
struct Voucher {
    QString id;     // the cash entry's id
    QString docNo;  // the cash entry's memo ("RCV-T1-000042")
    VoucherDirection direction = VoucherDirection::receipt;
    QString partyId;
    QString partyName;           // empty when the party row is gone
    std::int64_t amountIqd = 0;  // always positive
    QDateTime occurredAt;        // local; the epoch when unreadable
    QString businessDate;
    // The party's balance up to and including this voucher's party entry.
    std::int64_t balanceAfterIqd = 0;
    std::optional<QString> userName;
    // The latest "note" correction when there is one, else the party entry's memo.
    std::optional<QString> note;
    // The latest "ext_no" correction.
    std::optional<QString> extNo;
    // Present once a reversing cash entry exists.
    std::optional<DocumentVoid> voided;

    friend bool operator==(const Voucher&, const Voucher&) = default;
};

// Money in and out through vouchers, reversals included: a voided voucher
// and its reversal cancel out.
struct VoucherTotals {
    std::int64_t moneyInIqd = 0;
    std::int64_t moneyOutIqd = 0;

    friend bool operator==(const VoucherTotals&, const VoucherTotals&) = default;
};

struct PostedVoucher {
    QString id;

    friend bool operator==(const PostedVoucher&, const PostedVoucher&) = default;
};

}  // namespace velora
