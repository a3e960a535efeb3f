#pragma once

#include "domain/sale/detail_map.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace velora {

// The refusal of every posting (sales, customer returns, purchases, supplier
// returns, vouchers, representative bonuses): a snake-case code, the Arabic
// message the screens show unchanged, and details whose keys are fixed per
// code and kept in their order (amounts and quantities as whole numbers).
// what() and toString() are "SaleFailure(code): message", the form the logs
// print. A failure never carries a chain of causes: an unexpected error is
// wrapped as imbalance() with its text.
//
// Amounts in messages go through Iqd::format, quantities are plain numbers,
// and dates, codes and names are isolated so that they keep their direction
// inside the Arabic line; details hold the raw values.
class SaleFailure : public std::runtime_error {
public:
    SaleFailure(QString code, QString message, DetailMap details = {});

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const DetailMap& details() const { return m_details; }
    QString toString() const;

    // --- the fixed failures (no details)
    static SaleFailure emptyCart();
    static SaleFailure noOpenShift();
    static SaleFailure expiredOverrideDisabled();
    static SaleFailure negativeTotal();
    // A unit price, line or bill above kMaxMoneyIqd.
    static SaleFailure amountTooLarge();
    static SaleFailure creditRequiresCustomer();
    static SaleFailure refundNeedsCustomer();
    // A return whose reason is two characters or fewer once trimmed.
    static SaleFailure returnReasonRequired();

    // --- the made ones, parameters in the order of their factories
    static SaleFailure dayClosed(const QString& businessDate);
    // A breached invariant of a plan, in English.
    static SaleFailure imbalance(const QString& what);
    static SaleFailure overrideNotAuthorised(const QString& approvedBy);
    static SaleFailure creditLimitExceeded(std::int64_t balanceAfterIqd, std::int64_t limitIqd);
    static SaleFailure allocationMismatch(std::int64_t allocated, const QString& productId,
                                          std::int64_t requested);
    static SaleFailure noBatchToAttribute(const QString& productId);
    static SaleFailure insufficientStock(std::int64_t available, const QString& productId,
                                         std::int64_t requested);
    static SaleFailure expiredBlocked(std::int64_t blockedQty, const QString& productId);
    static SaleFailure unpriced(const QString& productName);
    // `permissionLabel` is the permission's Arabic label, not its wire name.
    static SaleFailure notPermitted(const QString& permissionLabel);
    static SaleFailure duplicateSupplierDoc(const QString& existingDocNo,
                                            const QString& supplierDocNo);
    static SaleFailure returnExceedsOriginal(const QString& productName, std::int64_t remaining,
                                             std::int64_t requested);

    friend bool operator==(const SaleFailure& a, const SaleFailure& b) {
        return a.m_code == b.m_code && a.m_message == b.m_message && a.m_details == b.m_details;
    }

private:
    QString m_code;
    QString m_message;
    DetailMap m_details;
};

}  // namespace velora
