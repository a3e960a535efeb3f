/*
 * Turns timed key presses into barcode scans while ordinary typing goes through. The constructor
 * attaches the listener to the interceptor, after which key events enter onWedgeKey, whose return
 * value tells whether the key is swallowed. Characters are fed to the wedge and passed on; a
 * terminator closes the burst, and the verdict, the length and the focus decide its route. The
 * wedge, the keystroke count, the field snapshot and the ScanBurst flag together describe the open
 * burst.
 */
#include "features/scanner/application/barcode_wedge_listener.h"

#include "core/utils/logger.h"
#include "kit/controls/hover_button.h"
#include "kit/input/type_ahead_guard.h"

#include <QAbstractButton>
#include <QApplication>

#include <chrono>

namespace velora {

namespace {

Logger wedgeLog() {
    return Logger(QStringLiteral("scanner"));
}

bool wedgeFocusIsButton() {
    const QWidget* focus = QApplication::focusWidget();
    return focus &&
           (qobject_cast<const QAbstractButton*>(focus) || dynamic_cast<const HoverButton*>(focus));
}

WedgeInstant steadyNow() {
    return std::chrono::duration_cast<WedgeInstant>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

BarcodeWedgeListener::BarcodeWedgeListener(OnScan onScan, OnProbe onProbe, WedgeTuning tuning,
                                           QObject* parent)
    : QObject(parent),
      m_onScan(std::move(onScan)),
      m_onProbe(std::move(onProbe)),
      m_tuning(tuning),
      m_wedge(tuning),
      m_now(&steadyNow) {
    WedgeKeyInterceptor::attach(this);
}

BarcodeWedgeListener::~BarcodeWedgeListener() {
    WedgeKeyInterceptor::detach(this);
    // A newer listener may have attached by now; the ScanBurst flag then belongs to its burst, so
    // it is lowered here only when nobody is attached.
    if (WedgeKeyInterceptor::attached() == nullptr) {
        ScanBurst::setArriving(false);
    }
}

void BarcodeWedgeListener::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        dropBurst();
    }
}

WedgeInstant BarcodeWedgeListener::instantOf(const WedgeKeyEvent& event) {
    // A stamp of 0 counts as no stamp and falls back to m_now; otherwise milliseconds become
    // WedgeInstant's microseconds, so 1500 turns into 1500000.
    const WedgeInstant at =
        event.timestampMs != 0 ? std::chrono::duration_cast<WedgeInstant>(std::chrono::milliseconds(
                                     static_cast<std::int64_t>(event.timestampMs)))
                               : m_now();
    // Time running backwards (a wrapped stamp, or a press without a stamp
    // amid stamped ones) never joins a burst: it starts afresh.
    if (m_lastAt && at < *m_lastAt) {
        m_wedge.reset();
    }
    m_lastAt = at;
    return at;
}

void BarcodeWedgeListener::dropBurst() {
    m_wedge.reset();
    m_keystrokes = 0;
    m_snapshot.reset();
    ScanBurst::setArriving(false);
}

bool BarcodeWedgeListener::onWedgeKey(const WedgeKeyEvent& event) {
    if (event.kind != WedgeKeyKind::down || !m_enabled) {
        return false;
    }
    const WedgeFocusState focus = wedge_focus::inspect(QApplication::focusWidget());
    if (focus.secret) {
        if (m_keystrokes > 0 || m_wedge.isOpen()) {
            dropBurst();
        }
        return false;
    }
    const WedgeInstant at = instantOf(event);

    if (wedge_keys::isTerminator(event)) {
        const WedgeResult result = m_wedge.terminate(at);
        // The burst's state is cleared before onProbe and onScan run, so a callback that leads
        // back into the listener finds no open burst.
        const std::optional<WedgeFieldSnapshot> snapshot = std::move(m_snapshot);
        m_snapshot.reset();
        m_keystrokes = 0;
        ScanBurst::setArriving(false);

        const bool focused = focus.editable != nullptr;
        // Were minLengthFocused 8, a scanned burst of 7 would be routed with no text field focused
        // and refused with one.
        const bool routed = result.verdict == WedgeVerdict::scanned &&
                            !(focused && result.length < m_tuning.minLengthFocused);
        if (result.length > 0 && m_onProbe) {
            WedgeProbe probe;
            probe.text = result.text;
            probe.scanned = routed;
            probe.duration = result.duration.value_or(WedgeDuration::zero());
            probe.verdict = routed ? WedgeVerdict::scanned : WedgeVerdict::discarded;
            probe.keystrokes = result.length;
            probe.span = result.span.value_or(WedgeDuration::zero());
            m_onProbe(probe);
        }
        if (!routed) {
            // A burst at scanner speed that was not taken as a scan (its
            // terminator came late, or it was short for a focused field):
            // its terminator never presses the button that has the focus.
            // A field or a pad still gets it, as typing would.
            if (result.length < m_tuning.minLength)
                return false;
            wedgeLog().info(
                QStringLiteral("Unrouted burst of %1 keys in %2 ms")
                    .arg(result.length)
                    .arg(result.duration.value_or(WedgeDuration::zero()).count() / 1000));
            return wedgeFocusIsButton();
        }
        if (focused) {
            // The snapshot dates from the burst's first character, so restoring it undoes the
            // whole burst; without one, the scanned text itself is erased from the field.
            if (snapshot) {
                wedge_focus::restore(*snapshot);
            } else {
                wedge_focus::eraseTrailing(focus.editable, result.text);
            }
        }
        if (m_onScan) {
            m_onScan(result.text, result.duration.value_or(WedgeDuration::zero()));
        }
        return true;
    }

    const std::optional<QChar> character = wedge_keys::characterOf(event);
    if (!character) {
        return false;
    }
    const QChar c = *character;
    m_wedge.feed(QStringView(&c, 1), at);
    ++m_keystrokes;
    // The handler runs before the field receives the key, so this snapshot holds the field as it
    // was before the burst.
    if (m_wedge.length() == 1) {
        m_snapshot = wedge_focus::capture(focus.editable);
    }
    // One character may be plain typing, so the flag goes up only from the second.
    ScanBurst::setArriving(m_wedge.length() > 1);
    if (m_onProbe) {
        WedgeProbe probe;
        probe.text = QString(c);
        probe.keystrokes = m_keystrokes;
        m_onProbe(probe);
    }
    return false;
}

}  // namespace velora
