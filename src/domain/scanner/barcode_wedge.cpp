/*
 * Collects characters into a burst and judges it when a terminating key arrives. The buffer, the
 * two instants and the overflow flag together form the burst, so feed starts them together and
 * reset clears them together; terminate uses reset to leave nothing behind for the next scan.
 */
#include "domain/scanner/barcode_wedge.h"

namespace velora {

WedgeResult BarcodeWedge::feed(QStringView character, WedgeInstant at) {
    if (character.size() != 1) {
        return {};
    }
    // Reading m_lastKeyAt is valid because both instants are set and cleared together, and &&
    // stops when the first is absent.
    const bool extends = m_firstKeyAt && at - *m_lastKeyAt <= m_tuning.maxGap &&
                         at - *m_firstKeyAt <= m_tuning.maxBurst;
    if (extends) {
        if (m_buffer.size() < m_tuning.maxLength) {
            m_buffer.append(character.front());
        } else {
            m_overflowed = true;
        }
        m_lastKeyAt = at;
    } else {
        m_buffer.clear();
        m_buffer.append(character.front());
        m_firstKeyAt = at;
        m_lastKeyAt = at;
        m_overflowed = false;
    }
    WedgeResult result;
    result.verdict = WedgeVerdict::buffering;
    result.length = length();
    result.overflowed = m_overflowed;
    return result;
}

WedgeResult BarcodeWedge::terminate(WedgeInstant at) {
    // The burst is copied out first because reset() wipes the members the verdict depends on.
    const QString text = m_buffer;
    const std::optional<WedgeInstant> first = m_firstKeyAt;
    const std::optional<WedgeInstant> last = m_lastKeyAt;
    const bool overflowed = m_overflowed;
    reset();

    WedgeResult result;
    result.verdict = WedgeVerdict::discarded;
    if (!first) {
        return result;
    }
    const WedgeDuration duration = at - *first;
    const int length = static_cast<int>(text.size());
    // The terminator must also follow the last character within maxGap, so a late Enter discards
    // even a quickly typed burst.
    const bool scanned = !overflowed && at - *last <= m_tuning.maxGap &&
                         length >= m_tuning.minLength && length <= m_tuning.maxLength &&
                         duration <= m_tuning.maxBurst;
    result.verdict = scanned ? WedgeVerdict::scanned : WedgeVerdict::discarded;
    result.text = text;
    result.duration = duration;
    result.span = *last - *first;
    result.length = length;
    result.overflowed = overflowed;
    return result;
}

void BarcodeWedge::reset() {
    m_buffer.clear();
    m_firstKeyAt.reset();
    m_lastKeyAt.reset();
    m_overflowed = false;
}

}  // namespace velora
