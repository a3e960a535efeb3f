#pragma once

#include "domain/scanner/barcode_wedge.h"
#include "features/scanner/application/wedge_focus.h"
#include "features/scanner/application/wedge_key_interceptor.h"

#include <QObject>

#include <functional>
#include <optional>

namespace velora {

// Takes barcode scans from a keyboard-wedge scanner anywhere in the signed-in
// interface without eating what people type. Every key press reaches it
// first (through WedgeKeyInterceptor); characters feed its wedge and always go
// on to whatever has the focus; at a terminator the wedge judges the burst. A
// scan is handed to onScan and its terminator swallowed; when a text field
// had the focus, the burst's characters are taken out of it again.
//
// Rules beyond the wedge's own:
// - With a text field focused a scan needs minLengthFocused characters;
//   a shorter burst is reported discarded and its terminator goes on to the
//   field.
// - A burst of at least minLength keys that is not taken as a scan is logged
//   on "scanner"; while a button has the focus its terminator is swallowed,
//   so that it never presses the button.
// - In a password field or a part flagged secret nothing is fed, probed or
//   routed, and any open burst is dropped.
// - While disabled every key passes untouched and the burst is dropped.
//
// Keys are timed by their events' own time stamps (when the platform saw
// them), so typing that waited behind a busy event loop keeps its pace and
// never looks like a scan; a press without a stamp is timed by the local
// clock when it is handled.
//
// One listener is active at a time: the newest attaches itself and detaches
// when destroyed.
class BarcodeWedgeListener : public QObject, public WedgeKeyHandler {
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString& code, WedgeDuration duration)>;
    using OnProbe = std::function<void(const WedgeProbe& probe)>;
    // Microseconds of a monotonic clock.
    using Now = std::function<WedgeInstant()>;

    explicit BarcodeWedgeListener(OnScan onScan, OnProbe onProbe = {},
                                  WedgeTuning tuning = kWedgeTuning, QObject* parent = nullptr);
    ~BarcodeWedgeListener() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Replaces the local clock that times presses without a time stamp
    // (tests).
    void setClock(Now now) { m_now = std::move(now); }

    bool onWedgeKey(const WedgeKeyEvent& event) override;

private:
    WedgeInstant instantOf(const WedgeKeyEvent& event);
    void dropBurst();

    OnScan m_onScan;
    OnProbe m_onProbe;
    WedgeTuning m_tuning;
    BarcodeWedge m_wedge;
    Now m_now;
    bool m_enabled = true;
    int m_keystrokes = 0;
    std::optional<WedgeFieldSnapshot> m_snapshot;
    std::optional<WedgeInstant> m_lastAt;
};

}  // namespace velora
