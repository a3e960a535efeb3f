#pragma once

#include <cstdint>
#include <optional>

namespace velora {

// One customer's standing against the credit limit.
struct CreditPosition {
    std::optional<std::int64_t> limitIqd;  // none: no limit
    // The sum of the customer's party_ledger amounts (positive: the customer
    // owes the pharmacy); 0 without entries.
    std::int64_t balanceIqd = 0;
    std::optional<std::int64_t> graceIqd;  // the pharmacy's credit grace; none counts as 0

    // Whether putting `amountIqd` on the account needs an approval: only with
    // a limit and a positive amount, and exactly when the balance would pass
    // limit + grace (reaching it is allowed).
    bool needsApproval(std::int64_t amountIqd) const;

    friend bool operator==(const CreditPosition&, const CreditPosition&) = default;
};

}  // namespace velora
