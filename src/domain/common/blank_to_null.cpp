/*
 * Trims a text and turns an empty result into none, so a blank text and a missing one read alike.
 */
#include "domain/common/blank_to_null.h"

namespace velora {

std::optional<QString> blankToNull(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> blankToNull(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return blankToNull(*text);
}

}  // namespace velora
