/*
 * Tests fields in order and stops at the first hit; with a non-empty query, absent fields never
 * match.
 */
#include "domain/common/matches_search.h"

namespace velora {

bool matchesSearch(const QString& query, const std::vector<std::optional<QString>>& fields) {
    if (query.isEmpty()) {
        return true;
    }
    for (const auto& field : fields) {
        if (field && field->toLower().contains(query)) {
            return true;
        }
    }
    return false;
}

}  // namespace velora
