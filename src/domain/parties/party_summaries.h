#pragma once

#include "domain/parties/party_enums.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One active customer as the lists show it.
struct CustomerSummary {
    QString id;
    QString name;  // empty when stored NULL
    CustomerKind kind = CustomerKind::walkIn;
    // The sum of the customer's ledger rows: what the customer owes.
    std::int64_t debtIqd = 0;
    // Posted sales minus posted sale returns.
    std::int64_t spentIqd = 0;
    // Posted sales.
    std::int64_t visits = 0;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<std::int64_t> creditLimitIqd;
    // Latest posted sale or sale return, local time.
    std::optional<QDateTime> lastVisitAt;
    // The oldest charge that payments have not covered, first in first out;
    // local time.
    std::optional<QDateTime> owingSince;
    // The pharmacy's threshold, the same on every row.
    std::int64_t overdueDays = 30;

    // Calendar days from the local date of owingSince to `today`; none while
    // nothing is owed. The time of day and daylight-saving shifts do not
    // count: a charge made earlier today is 0 days old, and 1 after midnight.
    std::optional<std::int64_t> daysOwing(const QDate& today) const;

    friend bool operator==(const CustomerSummary&, const CustomerSummary&) = default;
};

// One active supplier as the lists show it.
struct SupplierSummary {
    QString id;
    QString name;
    SupplierRating rating = SupplierRating::unrated;
    // The sum of the supplier's ledger rows: what the pharmacy owes it.
    std::int64_t balanceIqd = 0;
    // Posted purchase invoices.
    std::int64_t orderCount = 0;
    std::int64_t paymentTermsDays = 0;
    std::optional<QString> phone;
    std::optional<QString> city;
    std::optional<QString> address;
    std::optional<QString> contactPerson;

    friend bool operator==(const SupplierSummary&, const SupplierSummary&) = default;
};

// One posted invoice of a party.
struct PartyInvoice {
    QString id;
    QString docNo;                             // empty when NULL
    QString docType = QStringLiteral("sale");  // "sale" when NULL
    std::int64_t totalIqd = 0;
    QDateTime occurredAt;                            // local; the epoch when unreadable
    QString paymentMethod = QStringLiteral("cash");  // "cash" when NULL

    friend bool operator==(const PartyInvoice&, const PartyInvoice&) = default;
};

// One ledger row of a party's statement with the balance after it.
struct StatementEntry {
    std::int64_t amountIqd = 0;
    QDateTime occurredAt;  // local; the epoch when unreadable
    QString label;
    std::int64_t balanceIqd = 0;

    friend bool operator==(const StatementEntry&, const StatementEntry&) = default;
};

namespace party_ledger {
// What a statement row reads as: its memo when not blank, else the word of
// its document type with the invoice's number when there is one.
QString statementLabel(const std::optional<QString>& memo, const std::optional<QString>& docType,
                       const std::optional<QString>& docNo);
// "فاتورة بيع", "إرجاع", "فاتورة شراء", "إرجاع للمذخر"; "حركة حساب" for anything else.
QString docTypeWord(const std::optional<QString>& docType);

// The memo of a new supplier's opening balance.
QString openingBalanceMemo();  // "رصيد افتتاحي"
// The memo of a voided voucher's reversing party row.
QString voidMemo(const QString& voucherNo);  // "إلغاء " + number
}  // namespace party_ledger

}  // namespace velora
