#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace velora {

// The one search rule of list filters: an empty query matches everything;
// otherwise an item matches when one of its present fields, lower-cased,
// contains the query. The caller trims and lower-cases the query once.
bool matchesSearch(const QString& query, const std::vector<std::optional<QString>>& fields);

}  // namespace velora
