/*
 * Computes retry delays that double per attempt up to a limit, with the upper half drawn at
 * random.
 */
#include "core/sync/sync_backoff.h"

#include <algorithm>

namespace velora::sync {

SyncBackoff::SyncBackoff(std::int64_t baseMs, std::int64_t maxMs)
    : SyncBackoff(baseMs, maxMs, std::random_device{}()) {}

SyncBackoff::SyncBackoff(std::int64_t baseMs, std::int64_t maxMs, std::uint64_t seed)
    : m_baseMs(baseMs), m_maxMs(maxMs), m_random(seed) {}

std::int64_t SyncBackoff::next() {
    const int a = m_attempt;
    ++m_attempt;
    const int e = std::min(a, 10);
    const std::int64_t factor = std::int64_t{1} << e;
    // With base 1000 and max 60000, attempt 3 gives 8000, so the delay falls in 4000 to 8000.
    const std::int64_t capped = std::min(m_baseMs * factor, m_maxMs);
    const std::int64_t half = capped / 2;
    std::uniform_int_distribution<std::int64_t> extra(0, half);
    return half + extra(m_random);
}

}  // namespace velora::sync
