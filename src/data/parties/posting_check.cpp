/*
 * Refuses a posting unless its shift is open and its business day unsealed.
 */
#include "data/parties/posting_check.h"

#include "domain/sale/sale_failure.h"

namespace velora::parties {

void requirePostable(db::Connection& c, const PostingContext& context) {
    const auto status =
        c.queryOne<QString>("SELECT status FROM shifts WHERE id = ?", {context.shiftId});
    // A shift that does not exist gives an empty optional, which also differs from "open" and is
    // refused alike.
    if (status != QStringLiteral("open"))
        throw SaleFailure::noOpenShift();
    if (c.queryOne<bool>(
            "SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL LIMIT 1",
            {context.businessDate}))
        throw SaleFailure::dayClosed(context.businessDate);
}

}  // namespace velora::parties
