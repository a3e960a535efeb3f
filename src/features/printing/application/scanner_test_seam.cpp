/*
 * Lets the scanner test switch scan capture and follow the wedge listener's probes without knowing
 * the scanner's own providers. WedgeScanner forwards to those providers, and scanProbeView
 * converts each probe into the card's own type, both for single reads and for notifications.
 */
#include "features/printing/application/scanner_test_seam.h"

#include "core/providers/provider_container.h"
#include "core/scanner/scan_capture_providers.h"

namespace velora {

namespace {

// Maps the verdicts one to one. Without a default label a compiler can report a new verdict; the
// final return covers values outside the enum.
WedgeVerdictView viewOf(WedgeVerdict verdict) {
    switch (verdict) {
        case WedgeVerdict::ignored:
            return WedgeVerdictView::ignored;
        case WedgeVerdict::buffering:
            return WedgeVerdictView::buffering;
        case WedgeVerdict::scanned:
            return WedgeVerdictView::scanned;
        case WedgeVerdict::discarded:
            return WedgeVerdictView::discarded;
    }
    return WedgeVerdictView::ignored;
}

// The scanner of the container: capture is scanCaptureProvider's flag, the
// probes are whatever the wedge listener stored in lastWedgeProbeProvider.
class WedgeScanner final : public ScannerTestSeam {
public:
    explicit WedgeScanner(ProviderContainer& container) : m_container(container) {}

    void setCapture(bool on) override { m_container.read(scanCaptureProvider).set(on); }

    std::optional<ScanProbeView> lastProbe() const override {
        return scanProbeView(m_container.read(lastWedgeProbeProvider).state());
    }

    void onProbe(QObject* owner,
                 std::function<void(const std::optional<ScanProbeView>&)> callback) override {
        // The listener is tied to `owner`, and the callback moves into the lambda so that it lives
        // as long as the subscription.
        m_container.listen(lastWedgeProbeProvider, owner,
                           [callback = std::move(callback)](LastWedgeProbe& holder) {
                               callback(scanProbeView(holder.state()));
                           });
    }

private:
    // Only a reference, so the container has to outlive the scanner.
    ProviderContainer& m_container;
};

}  // namespace

std::optional<ScanProbeView> scanProbeView(const std::optional<WedgeProbe>& probe) {
    if (!probe) {
        return std::nullopt;
    }
    ScanProbeView view;
    view.text = probe->text;
    view.scanned = probe->scanned;
    // The span counts microseconds. Dividing by 1000.0 rather than 1000 keeps the fraction: 12500
    // becomes 12.5 ms.
    view.durationMs = static_cast<double>(probe->span.count()) / 1000.0;
    view.verdict = viewOf(probe->verdict);
    view.keystrokes = probe->keystrokes;
    return view;
}

const Provider<std::shared_ptr<ScannerTestSeam>> scannerTestSeamProvider{
    QStringLiteral("scannerTestSeamProvider"), [](Ref ref) -> std::shared_ptr<ScannerTestSeam> {
        return std::make_shared<WedgeScanner>(ref.container());
    }};

}  // namespace velora
