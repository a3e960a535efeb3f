#pragma once

#include "domain/catalogue/pack_config.h"
#include "domain/sale/payment_kind.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One line of a posted sale as returns see it: what was sold on it and how
// many of its pieces posted returns have already given back.
struct ReturnableLine {
    // Present only when the product has at least two pack levels.
    std::optional<PackConfig> pack;
    QString invoiceItemId;
    QString productId;
    QString productNameSnapshot;
    QString batchId;
    QString batchNumberSnapshot;
    QDate expiryDateSnapshot;
    std::int64_t unitPriceIqd = 0;
    // Before discount: the stored gross, else unit price × pieces sold.
    std::int64_t grossIqd = 0;
    std::optional<std::int64_t> unitFactor;
    std::optional<QString> unitNameSnapshot;
    std::int64_t unitCostIqd = 0;  // one piece
    std::int64_t discountIqd = 0;  // the whole line's
    std::int64_t soldQty = 0;      // pieces
    std::int64_t returnedQty = 0;  // pieces given back by posted returns

    std::int64_t remainingQty() const { return soldQty - returnedQty; }
    bool isFullyReturned() const { return remainingQty() < 1; }

    friend bool operator==(const ReturnableLine&, const ReturnableLine&) = default;
};

// Pieces of one sale line to give back.
struct ReturnDraftLine {
    ReturnableLine line;
    std::int64_t qty = 0;

    friend bool operator==(const ReturnDraftLine&, const ReturnDraftLine&) = default;
};

namespace return_shares {
// The part of a line's amount `x` that belongs to `qty` more pieces after
// `returnedQty` went back already: the difference of two cumulative values,
// so the returns of a line add up to exactly `x` whatever their sizes.
std::int64_t share(std::int64_t x, std::int64_t soldQty, std::int64_t returnedQty,
                   std::int64_t qty);
std::int64_t grossShare(const ReturnDraftLine& line);
// 0 for a line that had no discount.
std::int64_t discountShare(const ReturnDraftLine& line);
// Gross share less discount share.
std::int64_t refund(const ReturnDraftLine& line);

// The return's part of the sale's cash rounding `saleRoundingIqd`, prorated by
// cumulative difference over the sale's net (subtotal − discount): with B the
// net of the sale's earlier posted returns and n this one's,
// R × (B + n) div N − R × B div N. The returns of a sale therefore add up to
// its total exactly once everything is back. 0 for a sale whose net is not
// above 0.
std::int64_t rounding(std::int64_t saleRoundingIqd, std::int64_t saleNetIqd,
                      std::int64_t earlierReturnsNetIqd, std::int64_t thisNetIqd);
}  // namespace return_shares

// What a return's part of the sale's cash rounding is prorated over: the
// sale's net (subtotal − discount) and rounding, and the net of its posted
// returns so far.
struct ReturnRoundingBasis {
    std::int64_t saleNetIqd = 0;
    std::int64_t saleRoundingIqd = 0;
    std::int64_t earlierReturnsNetIqd = 0;

    // The part of the rounding that goes with a return of net `netIqd`.
    std::int64_t roundingOf(std::int64_t netIqd) const {
        return return_shares::rounding(saleRoundingIqd, saleNetIqd, earlierReturnsNetIqd, netIqd);
    }

    friend bool operator==(const ReturnRoundingBasis&, const ReturnRoundingBasis&) = default;
};

// A return being prepared against one posted sale. Its id becomes the return
// document's id, which is what makes posting it idempotent.
struct ReturnDraft {
    QString id;
    QString saleId;
    QString saleDocNo;
    QList<ReturnDraftLine> lines;  // in the order of the sale's lines
    // cash or credit (on account); mixed counts as credit.
    PaymentKind refundKind = PaymentKind::cash;
    QString note;  // the reason, trimmed

    std::int64_t unitCount() const;
    bool isEmpty() const { return lines.isEmpty() || unitCount() == 0; }
    std::int64_t subtotalIqd() const;
    std::int64_t discountIqd() const;
    std::int64_t cogsIqd() const;
    // Before the sale's rounding: subtotal − discount.
    std::int64_t refundIqd() const { return subtotalIqd() - discountIqd(); }

    friend bool operator==(const ReturnDraft&, const ReturnDraft&) = default;
};

// What the sale stands at when a cash refund is split: whether it has a
// customer, its total and paid amounts, what earlier returns of it already put
// on the account, and the customer's balance (positive: the customer owes).
struct RefundStanding {
    bool hasCustomer = false;
    std::int64_t saleTotalIqd = 0;
    std::int64_t salePaidIqd = 0;
    std::int64_t earlierToAccountIqd = 0;
    std::int64_t customerBalanceIqd = 0;
};

// How one refund is paid: out of the drawer, and off the customer's debt.
struct RefundSplit {
    std::int64_t cashIqd = 0;
    std::int64_t toAccountIqd = 0;

    // A refund below 1 is 0 and 0; a refund on account (credit or mixed) goes
    // wholly to the account; a cash refund first takes off what is still owed
    // on the sale, never more than the customer's balance nor below 0, and
    // pays the rest in cash. `standing` is only read for a cash refund.
    static RefundSplit of(std::int64_t refundIqd, PaymentKind kind, const RefundStanding& standing);
    // 'cash' without an account part; 'mixed' with both; 'credit' otherwise.
    PaymentKind paymentMethod() const;

    friend bool operator==(const RefundSplit&, const RefundSplit&) = default;
};

// What posting a return answers: its number, the refund, the part taken off
// the customer's debt (the rest left the drawer) and the pieces returned.
struct PostedReturn {
    QString docNo;
    std::int64_t totalIqd = 0;
    std::int64_t toAccountIqd = 0;
    std::int64_t unitCount = 0;

    friend bool operator==(const PostedReturn&, const PostedReturn&) = default;
};

}  // namespace velora
