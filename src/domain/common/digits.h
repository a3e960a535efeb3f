#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// Arabic-Indic (U+0660..U+0669) and Extended Arabic-Indic (U+06F0..U+06F9)
// digits become "0".."9"; every other character stays, one for one, so
// offsets into the text stay valid. A text without such digits comes back as
// the same (shared) string.
QString westernDigits(const QString& text);

// The whole number a person typed: digits of any of the three sets, ","
// and "٬" between groups, blanks around it, an optional sign. None for no
// text, an empty one, anything else, or a number beyond 64 bits.
std::optional<std::int64_t> tryParseDigits(const std::optional<QString>& text);

}  // namespace velora
