#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "domain/sale/payment_kind.h"
#include "domain/sale/receipt_row.h"
#include "domain/sale/return_draft.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velora {

// The ledger of one range (both ends, or none for every date).
struct ReceiptLedgerKey {
    std::optional<QString> from;
    std::optional<QString> to;
    int limit = 200;

    QString toString() const;
    friend bool operator==(const ReceiptLedgerKey&, const ReceiptLedgerKey&) = default;
};

// A search of the ledger: the text as typed (trimmed by the provider).
struct ReceiptSearchKey {
    QString text;
    int limit = 200;

    QString toString() const;
    friend bool operator==(const ReceiptSearchKey&, const ReceiptSearchKey&) = default;
};

// A refund split asked for one sale, amount and kind.
struct RefundSplitKey {
    QString saleId;
    std::int64_t refundIqd = 0;
    PaymentKind refundKind = PaymentKind::cash;

    QString toString() const;
    friend bool operator==(const RefundSplitKey&, const RefundSplitKey&) = default;
};

std::size_t qHash(const ReceiptLedgerKey& key, std::size_t seed = 0);
std::size_t qHash(const ReceiptSearchKey& key, std::size_t seed = 0);
std::size_t qHash(const RefundSplitKey& key, std::size_t seed = 0);

// How long the search waits for the typing to settle.
inline constexpr int kReceiptSearchWaitMs = 250;

// The live ledger of a range, newest first; held for the container's life.
extern const StreamProviderFamily<std::vector<ReceiptRow>, ReceiptLedgerKey> receiptsProvider;
// The search: an empty (trimmed) text is an empty list at once; otherwise the
// live search after kReceiptSearchWaitMs of the clock. Released during the
// wait (the text changed again), it runs no query and yields nothing, so an
// older search never lands after a newer one.
extern const StreamProviderFamily<std::vector<ReceiptRow>, ReceiptSearchKey> receiptSearchProvider;
// The business dates with documents from today − 89 days on, and the first
// day the picker offers; keyed by today's business date.
extern const StreamProviderFamily<ReceiptDays, QString> receiptDaysProvider;
// One posted document by id, or none.
extern const StreamProviderFamily<std::optional<ReceiptRow>, QString> receiptByIdProvider;
// The totals strip, following the current business date; held.
extern const StreamProvider<ReceiptTotals> receiptTotalsProvider;
// A document's lines with what posted returns gave back of each, read once.
extern const FutureProviderFamily<QList<ReturnableLine>, QString> receiptLinesProvider;
// What a return's part of a sale's rounding is prorated over, read once;
// invalidated with the lines when a return posts.
extern const FutureProviderFamily<ReturnRoundingBasis, QString> returnRoundingProvider;
// The refund split of one sale, amount and kind, read once.
extern const FutureProviderFamily<RefundSplit, RefundSplitKey> refundSplitProvider;

}  // namespace velora
