#pragma once

#include "core/database/connection.h"
#include "domain/session/posting_gate.h"

namespace velora::parties {

// The check every posting of this area runs inside its own transaction: the
// context's shift is still open and its business day is not sealed. Throws
// SaleFailure::noOpenShift or SaleFailure::dayClosed.
void requirePostable(db::Connection& transaction, const PostingContext& context);

}  // namespace velora::parties
