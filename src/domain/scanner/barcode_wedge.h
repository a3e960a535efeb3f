#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace velora {

// Tells a keyboard-wedge scanner's burst from typing by timing and length
// alone. Fed one character at a time with the instant of its key press; at a
// terminating key it judges the burst it collected. It knows nothing of keys,
// layouts or fields.
//
// States:
//   idle   no burst (both instants absent)
//   open   a burst is collecting; `overflowed` once it has been offered more
//          than maxLength characters
// Transitions:
//   idle  --feed-->       open (the character starts a burst)
//   open  --feed-->       open, extended while the key is within maxGap of the
//                         previous one and within maxBurst of the first;
//                         otherwise restarted with this character. An
//                         extension past maxLength keeps the timing going but
//                         buffers nothing and marks the burst overflowed.
//   any   --terminate-->  idle, with the verdict
//   any   --reset-->      idle
// An overflowed burst always ends discarded: the buffer cannot hold the whole
// code, so no part of it is ever taken for one.

// Instants are the caller's, at microsecond resolution; only differences
// matter.
using WedgeInstant = std::chrono::microseconds;
using WedgeDuration = std::chrono::microseconds;

struct WedgeTuning {
    WedgeDuration maxGap{std::chrono::milliseconds(110)};
    WedgeDuration maxBurst{std::chrono::milliseconds(2500)};
    int minLength = 4;
    // Applied by the listener while a text field has the keyboard focus.
    int minLengthFocused = 8;
    int maxLength = 128;
};

inline constexpr WedgeTuning kWedgeTuning{};

enum class WedgeVerdict { ignored, buffering, scanned, discarded };

struct WedgeResult {
    WedgeVerdict verdict = WedgeVerdict::ignored;
    // Empty while buffering and for ignored; the collected characters at the
    // end of a burst.
    QString text;
    // From the burst's first character to the terminator; none for ignored,
    // for buffering and when no burst was open.
    std::optional<WedgeDuration> duration;
    // The buffer length after the call while buffering; the number of
    // characters held at the end of a burst; 0 for ignored and an empty end.
    int length = 0;
    // The burst was offered more characters than the buffer holds.
    bool overflowed = false;
    // From the burst's first character to its last; absent as `duration` is.
    std::optional<WedgeDuration> span;

    friend bool operator==(const WedgeResult&, const WedgeResult&) = default;
};

// The diagnostic record of one wedge event, shown by the scanner test.
struct WedgeProbe {
    QString text;
    bool scanned = false;
    WedgeDuration duration{0};
    WedgeVerdict verdict = WedgeVerdict::buffering;
    int keystrokes = 0;
    // The end of a burst: from its first character to its last (the
    // duration runs on to the terminator); zero for a character.
    WedgeDuration span{0};

    friend bool operator==(const WedgeProbe&, const WedgeProbe&) = default;
};

class BarcodeWedge {
public:
    explicit BarcodeWedge(WedgeTuning tuning = kWedgeTuning) : m_tuning(tuning) {
        m_buffer.reserve(tuning.maxLength);
    }

    const WedgeTuning& tuning() const { return m_tuning; }

    // Offers one character typed at `at`. Anything but exactly one UTF-16
    // code unit is ignored and changes nothing.
    WedgeResult feed(QStringView character, WedgeInstant at);
    // A terminating key was pressed at `at`: ends the burst and judges it.
    WedgeResult terminate(WedgeInstant at);
    void reset();

    int length() const { return static_cast<int>(m_buffer.size()); }
    bool isOpen() const { return m_firstKeyAt.has_value(); }

private:
    WedgeTuning m_tuning;
    QString m_buffer;
    std::optional<WedgeInstant> m_firstKeyAt;
    std::optional<WedgeInstant> m_lastKeyAt;
    bool m_overflowed = false;
};

}  // namespace velora
