#pragma once

#include "domain/parties/party_enums.h"
#include "domain/parties/party_summaries.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// How a customer or supplier is handed to the voucher form and the
// statement: who it is and its ledger balance, with the ledger's sign
// (positive: the customer owes the pharmacy, or the pharmacy owes the
// supplier).
struct PartyRef {
    PartyKind kind = PartyKind::customer;
    QString id;
    QString name;
    std::optional<QString> phone;
    std::int64_t balanceIqd = 0;

    static PartyRef ofCustomer(const CustomerSummary& customer);
    static PartyRef ofSupplier(const SupplierSummary& supplier);
    // A copy with every field kept and the balance replaced.
    PartyRef withBalance(std::int64_t balanceIqd) const;

    friend bool operator==(const PartyRef&, const PartyRef&) = default;
};

// Which party's ledger: the key of the per-party reads.
struct PartyKey {
    PartyKind kind = PartyKind::customer;
    QString id;

    QString toString() const { return party_kind::wire(kind) + QLatin1Char(':') + id; }
    friend bool operator==(const PartyKey&, const PartyKey&) = default;
};

inline std::size_t qHash(const PartyKey& key, std::size_t seed = 0) {
    return ::qHash(key.id, seed) ^ static_cast<std::size_t>(key.kind);
}

}  // namespace velora
