#pragma once

#include <cstdint>
#include <random>

namespace velora::sync {

// The retry delay of both schedulers: half of a doubling cap fixed, half
// random, so that terminals that failed together do not retry together.
//   next(): a = attempt, attempt += 1; capped = min(base * 2^min(a, 10), max);
//           delay = capped / 2 + uniform(0 .. capped / 2)
class SyncBackoff {
public:
    SyncBackoff(std::int64_t baseMs, std::int64_t maxMs);
    // A fixed seed, for runs that must repeat exactly.
    SyncBackoff(std::int64_t baseMs, std::int64_t maxMs, std::uint64_t seed);

    std::int64_t next();
    void reset() { m_attempt = 0; }
    int attempt() const { return m_attempt; }
    std::int64_t baseMs() const { return m_baseMs; }
    std::int64_t maxMs() const { return m_maxMs; }

private:
    std::int64_t m_baseMs;
    std::int64_t m_maxMs;
    int m_attempt = 0;
    std::mt19937_64 m_random;
};

}  // namespace velora::sync
