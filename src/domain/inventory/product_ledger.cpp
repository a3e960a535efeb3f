/*
 * Provides one shared empty ledger, built on first use and returned by reference.
 */
#include "domain/inventory/product_ledger.h"

namespace velora {

const ProductLedger& ProductLedger::empty() {
    static const ProductLedger ledger;
    return ledger;
}

}  // namespace velora
