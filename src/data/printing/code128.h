#pragma once

#include <QString>

#include <vector>

namespace velora {

// Code 128 in code set B, without state. A text of n characters gives n + 3
// symbol values (start B, the data, the check value, stop) and
// 11 × (n + 2) + 13 modules; quiet zones are the caller's.
class Code128 {
public:
    // True when the text is not empty and every UTF-16 code unit lies
    // between 32 and 126 inclusive.
    static bool canEncode(const QString& text);

    // 104, each code unit − 32, the check value, 106. Throws ArgumentError
    // ("data", "not encodable in Code 128 B") when canEncode is false.
    static std::vector<int> values(const QString& text);

    // The module widths (1 to 4) of the whole symbol, bar, space, bar, …,
    // ending with the stop pattern's final bar. Throws like values().
    static std::vector<int> widths(const QString& text);
};

}  // namespace velora
