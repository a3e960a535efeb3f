#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

namespace velora {

// One value of a refusal's or an approval's details: none, a whole number
// (amounts and quantities) or a text.
using DetailValue = std::variant<std::monostate, std::int64_t, QString>;

struct DetailEntry {
    QString key;
    DetailValue value;

    friend bool operator==(const DetailEntry&, const DetailEntry&) = default;
};

// Named values in a fixed order: the order is part of what is stored and
// shown, so this is a list, not a hash. A key is expected at most once.
class DetailMap {
public:
    DetailMap() = default;
    DetailMap(std::initializer_list<DetailEntry> entries) : m_entries(entries) {}

    const std::vector<DetailEntry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    std::vector<QString> keys() const;

    // The value of `key`, or null when the key is absent.
    const DetailValue* find(const QString& key) const;
    // The whole number or the text held under `key`; none when the key is
    // absent or holds another kind of value.
    std::optional<std::int64_t> integer(const QString& key) const;
    std::optional<QString> text(const QString& key) const;

    // Adds `key` at the end, or replaces its value where it stands.
    void set(const QString& key, DetailValue value);

    // "{key: value, …}", texts quoted, none as null.
    QString toString() const;

    friend bool operator==(const DetailMap&, const DetailMap&) = default;

private:
    std::vector<DetailEntry> m_entries;
};

}  // namespace velora
