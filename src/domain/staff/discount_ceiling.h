#pragma once

#include <QList>

#include <cstdint>
#include <optional>

namespace velora {

// One row of the discount-ceiling query: the person's values where a person
// row exists, else the role row's. Either may be null in the tables.
struct DiscountCeilingRow {
    std::optional<double> ceilingPct;
    std::optional<std::int64_t> allowed;
};

// The whole percentage a person may give as discount (0..100). No row, or a
// first row that does not allow discounts, gives 0.
int ceilingFrom(const QList<DiscountCeilingRow>& rows);

}  // namespace velora
