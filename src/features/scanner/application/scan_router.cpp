#include "features/scanner/application/scan_router.h"

#include "core/providers/provider_container.h"
#include "core/scanner/scan_capture_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "features/navigation/application/navigation_providers.h"

namespace velora {

bool takesScansAsSearch(Destination destination) {
    switch (destination) {
        case Destination::stocktake:
        case Destination::damaged:
        case Destination::transfers:
        case Destination::purchaseReturns:
        case Destination::expiry:
        case Destination::materials:
        case Destination::movement:
        case Destination::shortage:
            return true;
        default:
            return false;
    }
}

ScanRouter::ScanRouter(ProviderContainer& container, ScanCapture& capture,
                       ActiveDestination& active)
    : m_container(&container), m_capture(&capture), m_active(&active) {}

QCoro::Task<ScanOutcome> ScanRouter::handle(QString code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        co_return ScanOutcome::unknown;
    }
    if (m_capture && m_capture->state()) {
        setState(ScanRouterState{trimmed});
        co_return ScanOutcome::observed;
    }
    if (m_active && takesScansAsSearch(m_active->state())) {
        auto handing = handInventoryScan(*m_container, trimmed);
        const bool handed = co_await std::move(handing);
        co_return handed ? ScanOutcome::sentToScreen : ScanOutcome::detailsUnmatched;
    }
    co_return ScanOutcome::unknown;
}

const StateHolderProvider<ScanRouter> scanRouterProvider{
    QStringLiteral("scanRouterProvider"), [](Ref& ref) {
        return std::make_unique<ScanRouter>(ref.container(), ref.read(scanCaptureProvider),
                                            ref.read(activeDestinationProvider));
    }};

}  // namespace velora
