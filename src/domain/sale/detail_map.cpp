/*
 * Keeps named values in a list searched from the front, so keys() and toString() follow the order
 * of insertion. The typed readers go through find() and check the kind held, while set() searches
 * by itself because it has to change the entry.
 */
#include "domain/sale/detail_map.h"

namespace velora {

std::vector<QString> DetailMap::keys() const {
    std::vector<QString> out;
    out.reserve(m_entries.size());
    for (const DetailEntry& entry : m_entries)
        out.push_back(entry.key);
    return out;
}

// The pointer leads into the list; a later set() can move the entries and leave it dangling.
const DetailValue* DetailMap::find(const QString& key) const {
    for (const DetailEntry& entry : m_entries) {
        if (entry.key == key)
            return &entry.value;
    }
    return nullptr;
}

std::optional<std::int64_t> DetailMap::integer(const QString& key) const {
    const DetailValue* value = find(key);
    // Nothing is converted: a number stored as text gives none here, just like an absent key or an
    // empty value.
    if (!value || !std::holds_alternative<std::int64_t>(*value))
        return std::nullopt;
    return std::get<std::int64_t>(*value);
}

std::optional<QString> DetailMap::text(const QString& key) const {
    const DetailValue* value = find(key);
    if (!value || !std::holds_alternative<QString>(*value))
        return std::nullopt;
    return std::get<QString>(*value);
}

void DetailMap::set(const QString& key, DetailValue value) {
    // Replacing in place keeps the key's position in the stored and shown order.
    for (DetailEntry& entry : m_entries) {
        if (entry.key == key) {
            entry.value = std::move(value);
            return;
        }
    }
    m_entries.push_back(DetailEntry{key, std::move(value)});
}

QString DetailMap::toString() const {
    QString out = QStringLiteral("{");
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += m_entries[i].key + QStringLiteral(": ");
        const DetailValue& value = m_entries[i].value;
        if (std::holds_alternative<std::int64_t>(value))
            out += QString::number(std::get<std::int64_t>(value));
        else if (std::holds_alternative<QString>(value))
            out += QLatin1Char('"') + std::get<QString>(value) + QLatin1Char('"');
        else
            out += QStringLiteral("null");
    }
    return out + QLatin1Char('}');
}

}  // namespace velora
