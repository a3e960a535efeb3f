#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace velora::db::detail {

// The idle prepared statements of one connection, keyed by their SQL text.
//
// A statement is taken out while a caller holds it (a second caller of the
// same text gets a statement of its own) and given back, reset and with its
// bindings cleared, when the caller lets go. At most `capacity` idle
// statements are kept; the least recently used goes first.
//
// Lifetime: the connection creates the cache and calls close() when it goes.
// close() finalizes every idle statement; statements still held keep the
// cache alive and finalize themselves as they come back, the last one
// deleting it. Everything happens on the connection's thread.
class StatementCache {
public:
    static constexpr std::size_t kDefaultCapacity = 64;

    explicit StatementCache(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The idle statement prepared from `sql`, now held by the caller; null when
    // there is none.
    sqlite3_stmt* take(std::string_view sql);
    // Counts a freshly prepared statement as held.
    void held() { ++m_held; }
    // A held statement comes back: kept under `sql`, or finalized when the
    // cache is closed, another statement of that text is already idle, or
    // `keep` is false.
    void giveBack(std::string sql, sqlite3_stmt* stmt, bool keep) noexcept;

    // Finalizes every idle statement (the schema changed, or the rules the
    // statements were compiled under did).
    void clear() noexcept;
    // The connection goes; see the class comment.
    void close() noexcept;

    void setCapacity(std::size_t capacity);
    std::size_t idleCount() const { return m_idle.size(); }
    int heldCount() const { return m_held; }

private:
    ~StatementCache() { clear(); }
    void evictBeyond(std::size_t limit) noexcept;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        std::uint64_t lastUse = 0;
    };

    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_idle;
    std::size_t m_capacity;
    std::uint64_t m_clock = 0;
    int m_held = 0;
    bool m_closed = false;
};

}  // namespace velora::db::detail
