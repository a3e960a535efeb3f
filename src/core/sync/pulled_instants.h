#pragma once

#include <QString>

#include <string_view>

namespace velora::sync {

// Whether a pulled column holds an instant although its name does not end in
// "_at" (those are instants by name): such values are stored in the canonical
// instant form too, because queries compare them as text with local instants
// (a snapshot's as_of against its movements' occurred_at).
bool isPulledInstantColumn(const QString& table, std::string_view column);

}  // namespace velora::sync
