/*
 * Formats whole-dinar amounts, and rounds and splits them in integer arithmetic. The public
 * formatters all end in digitsOf; format reads the shared groupThousands flag on each call, while
 * the grouped forms ignore it. roundingDelta and allocate use no shared state.
 */
#include "domain/common/iqd.h"

#include <algorithm>
#include <numeric>

namespace velora {

namespace {
QString digitsOf(std::int64_t amount, bool group) {
    // The magnitude as unsigned, so that the most negative amount has one too.
    std::uint64_t magnitude =
        amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    // Filled from the back, lowest digit first. The longest result has 19 digits, 6 commas and a
    // sign, 26 characters in all.
    char buffer[32];
    int pos = sizeof buffer;
    int inGroup = 0;
    // The body runs once even for 0, which gives "0". A comma is written only when another digit
    // follows, so none ever leads.
    do {
        if (group && inGroup == 3) {
            buffer[--pos] = ',';
            inGroup = 0;
        }
        buffer[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    } while (magnitude != 0);
    if (amount < 0) {
        buffer[--pos] = '-';
    }
    return QString::fromLatin1(buffer + pos, static_cast<qsizetype>(sizeof buffer) - pos);
}
}  // namespace

const QString& Iqd::symbol() {
    static const QString text = QStringLiteral("د.ع");
    return text;
}

QString Iqd::format(std::int64_t amount) {
    return digitsOf(amount, groupThousands.load());
}

QString Iqd::grouped(std::int64_t amount) {
    return digitsOf(amount, true);
}

QString Iqd::withSymbol(std::int64_t amount) {
    return format(amount) + QLatin1Char(' ') + symbol();
}

QString Iqd::withSymbolGrouped(std::int64_t amount) {
    return grouped(amount) + QLatin1Char(' ') + symbol();
}

std::int64_t Iqd::roundingDelta(std::int64_t amount, std::int64_t step) {
    if (step <= 1) {
        return 0;
    }
    // The remainder is brought into 0 to step - 1 for negative amounts too: -130 with step 250
    // gives 120, and since 120 < 130 the delta is -120, landing on -250.
    std::int64_t r = amount % step;
    if (r < 0) {
        r += step;
    }
    if (r == 0) {
        return 0;
    }
    // r < step - r is 2r < step without overflowing near the top of the range.
    return r < step - r ? -r : step - r;
}

std::vector<std::int64_t> Iqd::allocate(std::int64_t total,
                                        const std::vector<std::int64_t>& weights) {
    std::vector<std::int64_t> shares(weights.size(), 0);
    // total × weight may not fit in 64 bits; the shares always do.
    __extension__ typedef __int128 Wide;
    const Wide sum = std::accumulate(weights.begin(), weights.end(), Wide{0});
    if (weights.empty() || sum == 0) {
        return shares;
    }
    const Wide modulus = sum < 0 ? -sum : sum;
    std::vector<Wide> remainders(weights.size());
    Wide assigned = 0;
    // Each share is first cut to a whole number and its remainder kept: 100 over weights 1, 1, 1
    // gives 33 each, remainders of 1 and 1 left to hand out.
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const Wide product = Wide{total} * weights[i];
        shares[i] = static_cast<std::int64_t>(product / sum);
        Wide r = product % modulus;
        remainders[i] = r < 0 ? r + modulus : r;
        assigned += shares[i];
    }
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort is stable, so equal remainders favour the earlier weight and the same input always
    // splits the same way: 34, 33, 33 in that example.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    Wide left = Wide{total} - assigned;
    for (std::size_t i : order) {
        if (left <= 0) {
            break;
        }
        ++shares[i];
        --left;
    }
    return shares;
}

}  // namespace velora
