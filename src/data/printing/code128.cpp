/*
 * Turns a text into the numbers that make up a Code 128 B symbol. values checks the text with
 * canEncode, then lists start, data, check value and stop; widths looks each of those values up in
 * the pattern table and strings the digits together. Nothing is kept between calls.
 */
#include "data/printing/code128.h"

#include <array>

#include "data/printing/argument_error.h"

namespace velora {

namespace {

constexpr int kStartB = 104;
constexpr int kStop = 106;

// Bar and space widths of symbol values 0 to 106; the stop pattern has seven.
constexpr std::array<const char*, 107> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

void requireEncodable(const QString& text) {
    if (!Code128::canEncode(text)) {
        throw ArgumentError(QStringLiteral("data"), QStringLiteral("not encodable in Code 128 B"));
    }
}

}  // namespace

bool Code128::canEncode(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126) {
            return false;
        }
    }
    return true;
}

// The start value counts once and each character's value counts times its position, from 1. For
// "A": 65 − 32 = 33, the sum is 104 + 1 × 33 = 137, 137 % 103 = 34, so the result is 104, 33, 34,
// 106.
std::vector<int> Code128::values(const QString& text) {
    requireEncodable(text);
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(text.size()) + 3);
    out.push_back(kStartB);
    long long sum = kStartB;
    long long position = 1;
    for (const QChar c : text) {
        const int value = c.unicode() - 32;
        out.push_back(value);
        sum += position * value;
        ++position;
    }
    out.push_back(static_cast<int>(sum % 103));
    out.push_back(kStop);
    return out;
}

// The index stays inside the table because data values are 0 to 94, the check value at most 102,
// and start and stop are 104 and 106.
std::vector<int> Code128::widths(const QString& text) {
    const std::vector<int> symbols = values(text);
    std::vector<int> out;
    // Six widths per symbol and one more for the stop pattern: 4 symbols give 25.
    out.reserve(symbols.size() * 6 + 1);
    for (const int value : symbols) {
        for (const char* digit = kPatterns[static_cast<std::size_t>(value)]; *digit; ++digit) {
            out.push_back(*digit - '0');
        }
    }
    return out;
}

}  // namespace velora
