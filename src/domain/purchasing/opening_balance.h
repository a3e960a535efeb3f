#pragma once

#include <optional>

namespace velora {

// Whether the purchase screen offers opening-balance mode, from what is known
// so far (none while a value is still loading, which passes that rule over):
// never without manageSettings; yes while an opening balance is in progress,
// or when it is known that no purchase invoice exists yet; otherwise what
// "allow_opening_balance" says, and no while that is still loading.
bool openingBalanceOffered(bool holdsManageSettings, std::optional<bool> inProgress,
                           std::optional<bool> hasReceivedDelivery,
                           std::optional<bool> allowOpeningBalance);

}  // namespace velora
