#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/scanner/barcode_wedge.h"

#include <optional>

namespace velora {

// Shared state of the scanner test of the hardware settings. Both are kept
// for the life of the container (a probe or a capture flag survives leaving
// and re-entering a screen) and start afresh with each container.

// While true the scan router only records scans instead of acting on them.
// The listener is not affected: it hands every scan on as usual.
class ScanCapture : public StateHolder<bool> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;
    void set(bool capturing) { setState(capturing); }
};

// The latest probe the wedge listener reported; none before the first key.
// An Enter with nothing collected reports nothing, so it leaves the probe.
class LastWedgeProbe : public StateHolder<std::optional<WedgeProbe>> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;
    void set(const WedgeProbe& probe) { setState(probe); }
};

extern const StateHolderProvider<ScanCapture> scanCaptureProvider;
extern const StateHolderProvider<LastWedgeProbe> lastWedgeProbeProvider;

}  // namespace velora
