/*
 * Decides whether opening-balance mode is offered by testing the rules in order of precedence.
 */
#include "domain/purchasing/opening_balance.h"

namespace velora {

bool openingBalanceOffered(bool holdsManageSettings, std::optional<bool> inProgress,
                           std::optional<bool> hasReceivedDelivery,
                           std::optional<bool> allowOpeningBalance) {
    if (!holdsManageSettings)
        return false;
    // An empty optional equals neither true nor false, so an unknown value falls through to the
    // next rule.
    if (inProgress == true)
        return true;
    if (hasReceivedDelivery == false)
        return true;
    return allowOpeningBalance.value_or(false);
}

}  // namespace velora
