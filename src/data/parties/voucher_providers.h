#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/parties/voucher.h"
#include "data/parties/voucher_repository.h"
#include "domain/parties/party_enums.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// Which vouchers a list shows: one direction or both, newest first.
struct VoucherListKey {
    std::optional<VoucherDirection> direction;
    int limit = 200;

    QString toString() const;
    friend bool operator==(const VoucherListKey&, const VoucherListKey&) = default;
};

// A search of the vouchers: the text as typed (trimmed by the provider).
struct VoucherSearchKey {
    QString text;
    std::optional<VoucherDirection> direction;
    int limit = 200;

    QString toString() const;
    friend bool operator==(const VoucherSearchKey&, const VoucherSearchKey&) = default;
};

std::size_t qHash(const VoucherListKey& key, std::size_t seed = 0);
std::size_t qHash(const VoucherSearchKey& key, std::size_t seed = 0);

// How long the search waits for the typing to settle.
inline constexpr int kVoucherSearchWaitMs = 250;

// The voucher repository over the open database; rebuilt with it.
extern const Provider<std::shared_ptr<VoucherRepository>> voucherRepositoryProvider;
// The watched list of a direction; released with its last watcher.
extern const StreamProviderFamily<QList<Voucher>, VoucherListKey> vouchersProvider;
// The search: an empty (trimmed) text is an empty list at once; otherwise the
// watched search after kVoucherSearchWaitMs of the clock, followed as it
// changes. Released during the wait (the text changed again), it yields
// nothing.
extern const StreamProviderFamily<QList<Voucher>, VoucherSearchKey> voucherSearchProvider;
extern const StreamProvider<VoucherTotals> voucherTotalsProvider;

}  // namespace velora
