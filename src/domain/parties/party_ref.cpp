/*
 * Reduces a customer or supplier summary to the common party reference, carrying the ledger
 * balance over with its sign unchanged.
 */
#include "domain/parties/party_ref.h"

namespace velora {

PartyRef PartyRef::ofCustomer(const CustomerSummary& customer) {
    // The values are matched by position, so they must follow PartyRef's field order; swapped
    // texts would still compile.
    return PartyRef{PartyKind::customer, customer.id, customer.name, customer.phone,
                    customer.debtIqd};
}

PartyRef PartyRef::ofSupplier(const SupplierSummary& supplier) {
    return PartyRef{PartyKind::supplier, supplier.id, supplier.name, supplier.phone,
                    supplier.balanceIqd};
}

PartyRef PartyRef::withBalance(std::int64_t balance) const {
    PartyRef copy = *this;
    copy.balanceIqd = balance;
    return copy;
}

}  // namespace velora
