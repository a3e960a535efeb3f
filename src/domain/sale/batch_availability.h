#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One batch of a product as allocation sees it: what is on hand of it in the
// warehouse that was asked about. Quantities are pieces, money whole IQD.
//
// Expiry is month-precise: a batch is dispensable through the last day of its
// expiry month (a March batch is sold through 31 March, refused from 1 April).
// A batch with no expiry date never expires.
struct BatchAvailability {
    QString batchId;
    QString batchNumber;              // empty when none is stored
    std::optional<QDate> expiryDate;  // only its year and month matter
    QDateTime receivedAt;
    std::int64_t unitCostIqd = 0;  // one piece
    std::int64_t qtyOnHand = 0;

    // The last calendar day of the expiry month at local midnight; none for a
    // batch that never expires.
    std::optional<QDateTime> lastDispensableDay() const;
    // Whether the local calendar day of `time` is not after the last
    // dispensable day (the time of day does not count).
    bool isDispensableOn(const QDateTime& time) const;

    friend bool operator==(const BatchAvailability&, const BatchAvailability&) = default;
};

// The last day of an expiry month; none without an expiry.
std::optional<QDate> lastDispensableDate(const std::optional<QDate>& expiryDate);

}  // namespace velora
