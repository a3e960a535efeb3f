/*
 * With limit 100,000, grace 10,000 and balance 90,000, adding 20,000 passes but 20,001 needs
 * approval.
 */
#include "domain/sale/credit_position.h"

namespace velora {

bool CreditPosition::needsApproval(std::int64_t amountIqd) const {
    if (amountIqd <= 0 || !limitIqd)
        return false;
    return balanceIqd + amountIqd > *limitIqd + graceIqd.value_or(0);
}

}  // namespace velora
