/*
 * Computes the money side of a customer return, from one line's share up to how the refund is
 * paid. The draft's totals add up per-line shares, each rounded on its own, so the returns of one
 * line stay exact. The split then divides a refund between drawer and account.
 */
#include "domain/sale/return_draft.h"

#include <algorithm>

namespace velora {

namespace return_shares {

std::int64_t share(std::int64_t x, std::int64_t soldQty, std::int64_t returnedQty,
                   std::int64_t qty) {
    if (soldQty <= 0)
        return 0;
    // Multiplies before dividing, as the division drops the fraction. For 1,000 over 3 pieces
    // returned singly, the parts are 333, 333 and 334.
    return x * (returnedQty + qty) / soldQty - x * returnedQty / soldQty;
}

std::int64_t grossShare(const ReturnDraftLine& l) {
    return share(l.line.grossIqd, l.line.soldQty, l.line.returnedQty, l.qty);
}

std::int64_t discountShare(const ReturnDraftLine& l) {
    if (l.line.discountIqd < 1)
        return 0;
    return share(l.line.discountIqd, l.line.soldQty, l.line.returnedQty, l.qty);
}

std::int64_t refund(const ReturnDraftLine& l) {
    return grossShare(l) - discountShare(l);
}

std::int64_t rounding(std::int64_t saleRoundingIqd, std::int64_t saleNetIqd,
                      std::int64_t earlierReturnsNetIqd, std::int64_t thisNetIqd) {
    if (saleNetIqd <= 0 || saleRoundingIqd == 0)
        return 0;
    // With rounding 100 on a net of 900, returning 300 carries 33 and the remaining 600 carries
    // 67.
    return saleRoundingIqd * (earlierReturnsNetIqd + thisNetIqd) / saleNetIqd -
           saleRoundingIqd * earlierReturnsNetIqd / saleNetIqd;
}

}  // namespace return_shares

std::int64_t ReturnDraft::unitCount() const {
    std::int64_t n = 0;
    for (const ReturnDraftLine& l : lines)
        n += l.qty;
    return n;
}

std::int64_t ReturnDraft::subtotalIqd() const {
    std::int64_t sum = 0;
    for (const ReturnDraftLine& l : lines)
        sum += return_shares::grossShare(l);
    return sum;
}

std::int64_t ReturnDraft::discountIqd() const {
    std::int64_t sum = 0;
    for (const ReturnDraftLine& l : lines)
        sum += return_shares::discountShare(l);
    return sum;
}

std::int64_t ReturnDraft::cogsIqd() const {
    std::int64_t sum = 0;
    for (const ReturnDraftLine& l : lines)
        sum += l.qty * l.line.unitCostIqd;
    return sum;
}

RefundSplit RefundSplit::of(std::int64_t refundIqd, PaymentKind kind,
                            const RefundStanding& standing) {
    if (refundIqd < 1)
        return {};
    if (kind != PaymentKind::cash)
        return {0, refundIqd};
    if (!standing.hasCustomer)
        return {refundIqd, 0};
    const std::int64_t owedOnSale =
        standing.saleTotalIqd - standing.salePaidIqd - standing.earlierToAccountIqd;
    std::int64_t account = std::min(owedOnSale, standing.customerBalanceIqd);
    // The refund is at least 1 here, so the account part lands between 0 and the refund. Refund
    // 5,000, owed 3,000 and balance 2,000 give 2,000 to account and 3,000 cash.
    account = std::min(std::max<std::int64_t>(account, 0), refundIqd);
    return {refundIqd - account, account};
}

PaymentKind RefundSplit::paymentMethod() const {
    // An empty split also answers cash.
    if (toAccountIqd == 0)
        return PaymentKind::cash;
    return cashIqd != 0 ? PaymentKind::mixed : PaymentKind::credit;
}

}  // namespace velora
