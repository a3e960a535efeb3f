/*
 * Decides expiry by month, ignoring the day stored in the date.
 */
#include "domain/inventory/waste_candidate.h"

#include <QTime>

namespace velora {

bool WasteCandidate::isExpired(const QDateTime& now) const {
    if (!expiryDate || !expiryDate->isValid())
        return false;
    // Starting from day 1 keeps the month step exact: 10 February 2024 gives 1 February, then 1
    // March, then 29 February.
    const QDate first(expiryDate->year(), expiryDate->month(), 1);
    const QDateTime lastDayStart(first.addMonths(1).addDays(-1), QTime(0, 0));
    return now >= lastDayStart;
}

}  // namespace velora
