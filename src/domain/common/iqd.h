#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

namespace velora {

// Whole Iraqi dinars. Amounts are signed 64-bit integers, never fractions.
// Figures are always ASCII digits with "," between groups of three and a
// leading "-", whatever the machine's locale.
class Iqd {
public:
    // Whether format() groups thousands. Process-wide; the home screen sets it
    // from the pharmacy's setting, and it stays true until then.
    static inline std::atomic<bool> groupThousands{true};

    // The dinar's symbol, written after the amount and a blank.
    static const QString& symbol();

    // Grouped while groupThousands is set, else plain.
    static QString format(std::int64_t amount);
    static QString grouped(std::int64_t amount);
    static QString withSymbol(std::int64_t amount);
    static QString withSymbolGrouped(std::int64_t amount);

    // What to add to `amount` to land on a multiple of the cash step: the
    // nearest multiple, a tie rounding up. 0 for a step of 1 or less.
    static std::int64_t roundingDelta(std::int64_t amount, std::int64_t step);

    // Splits `total` over the weights by the largest remainder: one share per
    // weight, in order. For a total and weights of 0 or more the shares sum to
    // the total; when the weights sum to 0 every share is 0.
    static std::vector<std::int64_t> allocate(std::int64_t total,
                                              const std::vector<std::int64_t>& weights);
};

}  // namespace velora
