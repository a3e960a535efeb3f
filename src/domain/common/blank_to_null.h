#pragma once

#include <QString>

#include <optional>

namespace velora {

// A typed text as it is stored: trimmed, and none when nothing is left, so an
// optional column never keeps blanks.
std::optional<QString> blankToNull(const QString& text);
std::optional<QString> blankToNull(const std::optional<QString>& text);

}  // namespace velora
