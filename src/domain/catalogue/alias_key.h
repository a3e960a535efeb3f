#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

// The search key of a text: lower case, without white space, ".", "_", "/"
// and "-".
QString aliasKey(const QString& text);

// The aliases of an alias text, split at ",", "،", ";" and line breaks,
// trimmed, one per key (the first spelling stays), blanks dropped.
QStringList splitAliases(const std::optional<QString>& text);

}  // namespace velora
