#pragma once

#include <QString>

#include <optional>

namespace velora {

// The first strength written in a product name ("500mg", "120 mg/5 ml"), or
// none.
std::optional<QString> strengthFromProductName(const QString& name);

}  // namespace velora
