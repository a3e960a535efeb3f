#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velora {

// One generic name in use with its search aliases.
struct GenericAliases {
    // The smallest trimmed spelling among the group's active products.
    QString generic;
    std::int64_t productCount = 0;
    // One per alias key, oldest first.
    QStringList aliases;

    // The key of a generic name: trimmed and lower-cased.
    static QString keyOf(const QString& text);

    friend bool operator==(const GenericAliases&, const GenericAliases&) = default;
};

}  // namespace velora
