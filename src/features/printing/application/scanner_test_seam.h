#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/providers/provider.h"
#include "domain/scanner/barcode_wedge.h"

namespace velora {

// What the scanner test of the printer card reads of the keyboard-wedge
// listener's latest probe.
enum class WedgeVerdictView { ignored, buffering, scanned, discarded };

struct ScanProbeView {
    // The burst's text so far.
    QString text;
    // The burst was accepted as a scan.
    bool scanned = false;
    // First to last character of the burst (the terminator not counted), in
    // milliseconds.
    double durationMs = 0;
    WedgeVerdictView verdict = WedgeVerdictView::ignored;
    // Character keys since the last Enter or Tab.
    int keystrokes = 0;
    bool operator==(const ScanProbeView&) const = default;
};

// The small seam between the card and the scanner: scan capture on and off
// (while on, accepted scans are only observed, never routed to the cart) and
// the latest probe. The scanner's own providers stand behind it in the
// program; tests may put a fake in.
class ScannerTestSeam {
public:
    virtual ~ScannerTestSeam() = default;
    virtual void setCapture(bool on) = 0;
    virtual std::optional<ScanProbeView> lastProbe() const = 0;
    // Calls back with every new probe for as long as `owner` lives.
    virtual void onProbe(QObject* owner,
                         std::function<void(const std::optional<ScanProbeView>&)> callback) = 0;
};

// A wedge probe as the card reads it; none stays none.
std::optional<ScanProbeView> scanProbeView(const std::optional<WedgeProbe>& probe);

// The seam of the container: scanCaptureProvider and lastWedgeProbeProvider.
extern const Provider<std::shared_ptr<ScannerTestSeam>> scannerTestSeamProvider;

}  // namespace velora
