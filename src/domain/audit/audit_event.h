#pragma once

#include "domain/audit/audit_kinds.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace velora {

// What every audit event carries. Events are read-only records made by the
// audit log repository from rows other areas write; `id` is the source row's.
struct AuditEventBase {
    QString id;
    QDateTime at;     // UTC
    QString actorId;  // empty for a reopened day whose reopening person is not recorded
    QString who;      // the actor's full name; "—" when the profile is unknown
    std::optional<QString> terminalId;  // absent for reopened days
    std::optional<QString> till;        // the terminal's name; absent when unknown

    // The local calendar date of `at` as YYYY-MM-DD.
    QString day() const;

    friend bool operator==(const AuditEventBase&, const AuditEventBase&) = default;
};

// An override granted at checkout (below cost, over the credit limit, beyond
// the stock, an expired batch). `detail` is the JSON object stored with it.
struct OverrideEvent : AuditEventBase {
    static constexpr AuditType type = AuditType::override;

    SaleOverrideKind kind = SaleOverrideKind::belowCost;
    std::optional<QString> docNo;  // the sale's number; absent when the sale is not local
    std::optional<QString> productName;
    QString approvedBy;
    QString approver;  // "—" when unknown
    QJsonObject detail;

    // Numbers of the detail, rounded to whole numbers; none when the key is
    // absent or holds no number.
    std::optional<std::int64_t> requested() const;
    std::optional<std::int64_t> available() const;
    std::optional<std::int64_t> limitIqd() const;
    std::optional<std::int64_t> balanceAfterIqd() const;
    std::optional<std::int64_t> lossIqd() const;
    std::optional<std::int64_t> blockedQty() const;
    std::optional<std::int64_t> netIqd() const;
    std::optional<std::int64_t> qty() const;
    std::optional<std::int64_t> unitCostIqd() const;
    // The text under "batch_number"; none when absent or not a text.
    std::optional<QString> batchNumber() const;

    bool selfApproved() const { return approvedBy == actorId; }
    QSet<QString> involvedIds() const { return {actorId, approvedBy}; }

    friend bool operator==(const OverrideEvent&, const OverrideEvent&) = default;
};

// A discount above the seller's ceiling.
struct DiscountEvent : AuditEventBase {
    static constexpr AuditType type = AuditType::discount;

    QString docNo;
    std::int64_t subtotalIqd = 0;
    std::int64_t discountIqd = 0;
    QString approvedBy;
    QString approver;

    bool selfApproved() const { return approvedBy == actorId; }
    // The discount in percent of the subtotal with one decimal; 0 for a
    // subtotal of 0.
    double percent() const;
    QSet<QString> involvedIds() const { return {actorId}; }

    friend bool operator==(const DiscountEvent&, const DiscountEvent&) = default;
};

// A sign-in, unlock, failed PIN, lock or sign-out.
struct LoginEvent : AuditEventBase {
    static constexpr AuditType type = AuditType::login;

    LoginKind kind = LoginKind::passwordSignIn;
    std::optional<std::int64_t> attempt;
    std::optional<QDateTime> lockedUntil;
    bool forApproval = false;  // typed into a second person's approval window

    QSet<QString> involvedIds() const { return {actorId}; }

    friend bool operator==(const LoginEvent&, const LoginEvent&) = default;
};

// A posted customer return; the whole sale coming back reads as its
// cancellation.
struct RefundEvent : AuditEventBase {
    static constexpr AuditType type = AuditType::refund;

    QString returnDocNo;
    QString invoiceDocNo;
    std::int64_t invoiceTotalIqd = 0;  // non-negative
    std::int64_t amountIqd = 0;        // non-negative
    QString cashierId;                 // who recorded the returned sale
    QString cashier;                   // "—" when unknown
    QDateTime soldAt;
    std::optional<QString> note;

    QSet<QString> involvedIds() const { return {actorId, cashierId}; }

    friend bool operator==(const RefundEvent&, const RefundEvent&) = default;
};

// One selling price of a product changed (by hand or by a delivery).
struct PriceEvent : AuditEventBase {
    static constexpr AuditType type = AuditType::price;

    QString product;  // "—" when unknown
    PriceKind field = PriceKind::strip;
    std::optional<std::int64_t> oldPriceIqd;
    std::optional<std::int64_t> newPriceIqd;
    std::optional<QString> purchaseDocNo;  // set when a local purchase changed it

    // The change in percent of the old price with one decimal; none when a
    // price is absent or the old one is 0.
    std::optional<double> percent() const;
    QSet<QString> involvedIds() const { return {actorId}; }

    friend bool operator==(const PriceEvent&, const PriceEvent&) = default;
};

// A sealed business day opened again, with the first closing after it.
struct ReopenEvent : AuditEventBase {
    static constexpr AuditType type = AuditType::reopen;

    QString businessDate;  // YYYY-MM-DD
    QString reason;        // empty when none was given
    std::int64_t totalSalesIqd = 0;
    std::int64_t invoiceCount = 0;
    std::int64_t closingCashIqd = 0;
    std::optional<QString> reclosedBy;
    std::optional<QString> reclosedName;
    std::optional<QDateTime> reclosedAt;

    QSet<QString> involvedIds() const;

    friend bool operator==(const ReopenEvent&, const ReopenEvent&) = default;
};

using AuditEvent =
    std::variant<OverrideEvent, DiscountEvent, LoginEvent, RefundEvent, PriceEvent, ReopenEvent>;

namespace audit_event {
const AuditEventBase& base(const AuditEvent& event);
QString day(const AuditEvent& event);
AuditType type(const AuditEvent& event);
// The profiles the event involves, for the filter by person.
QSet<QString> involvedIds(const AuditEvent& event);
// A failed PIN (the events that fold into bursts and alerts).
bool isFailedPin(const AuditEvent& event);
}  // namespace audit_event

}  // namespace velora
