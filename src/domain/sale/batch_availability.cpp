/*
 * Turns a month-precise expiry into its last calendar day and holds a sale time's local date
 * against it; without a valid expiry there is no such day.
 */
#include "domain/sale/batch_availability.h"

namespace velora {

std::optional<QDate> lastDispensableDate(const std::optional<QDate>& expiryDate) {
    if (!expiryDate || !expiryDate->isValid())
        return std::nullopt;
    const QDate first(expiryDate->year(), expiryDate->month(), 1);
    // Stepping back from the next month's first day handles month lengths: 2024-02-10 gives
    // 2024-03-01, then 2024-02-29.
    return first.addMonths(1).addDays(-1);
}

std::optional<QDateTime> BatchAvailability::lastDispensableDay() const {
    const auto day = lastDispensableDate(expiryDate);
    if (!day)
        return std::nullopt;
    return QDateTime(*day, QTime(0, 0), Qt::LocalTime);
}

bool BatchAvailability::isDispensableOn(const QDateTime& time) const {
    const auto day = lastDispensableDate(expiryDate);
    if (!day)
        return true;
    return time.toLocalTime().date() <= *day;
}

}  // namespace velora
