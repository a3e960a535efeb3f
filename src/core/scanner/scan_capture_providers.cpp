/*
 * Defines the two scanner-test providers, whose bodies build holders from a default state: false
 * for capturing, nullopt for the probe.
 */
#include "core/scanner/scan_capture_providers.h"

namespace velora {

const StateHolderProvider<ScanCapture> scanCaptureProvider{
    QStringLiteral("scanCaptureProvider"), [](Ref&) { return std::make_unique<ScanCapture>(); }};

const StateHolderProvider<LastWedgeProbe> lastWedgeProbeProvider{
    QStringLiteral("lastWedgeProbeProvider"),
    [](Ref&) { return std::make_unique<LastWedgeProbe>(); }};

}  // namespace velora
