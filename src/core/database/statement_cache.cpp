/*
 * Lends prepared statements out by SQL text and takes them back for reuse. take() moves an idle
 * entry out of the map and giveBack() puts it in again or finalizes it, so the map holds idle
 * statements while m_held counts the lent ones. Whichever of close() and the last giveBack() comes
 * later deletes the cache.
 */
#include "core/database/statement_cache.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>

namespace velora::db::detail {

sqlite3_stmt* StatementCache::take(std::string_view sql) {
    const auto it = m_idle.find(sql);
    if (it == m_idle.end())
        return nullptr;
    sqlite3_stmt* stmt = it->second.stmt;
    m_idle.erase(it);
    ++m_held;
    return stmt;
}

void StatementCache::giveBack(std::string sql, sqlite3_stmt* stmt, bool keep) noexcept {
    --m_held;
    // reset() repeats the error of the last step, which was already thrown.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!keep || m_closed || m_capacity == 0) {
        sqlite3_finalize(stmt);
    } else {
        try {
            // The stamp is taken on return, so the newcomer has the highest lastUse and is evicted
            // last: at limit 2, stamps 3, 5 and 6 lose 3.
            const auto [it, inserted] = m_idle.try_emplace(std::move(sql), Entry{stmt, ++m_clock});
            if (!inserted)
                sqlite3_finalize(stmt);
        } catch (...) {
            sqlite3_finalize(stmt);
        }
        evictBeyond(m_capacity);
    }
    // Has to stay the last step: no member may be touched after the delete.
    if (m_closed && m_held == 0)
        delete this;
}

void StatementCache::evictBeyond(std::size_t limit) noexcept {
    while (m_idle.size() > limit) {
        const auto oldest = std::min_element(
            m_idle.begin(), m_idle.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        sqlite3_finalize(oldest->second.stmt);
        m_idle.erase(oldest);
    }
}

void StatementCache::clear() noexcept {
    for (auto& [sql, entry] : m_idle)
        sqlite3_finalize(entry.stmt);
    m_idle.clear();
}

void StatementCache::close() noexcept {
    clear();
    m_closed = true;
    if (m_held == 0)
        delete this;
}

void StatementCache::setCapacity(std::size_t capacity) {
    m_capacity = capacity;
    evictBeyond(capacity);
}

}  // namespace velora::db::detail
