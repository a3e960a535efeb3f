/*
 * Trims each code it is given and, while the scan capture is on, keeps it as the state and answers
 * observed; otherwise the state stays as it was.
 */
#include "features/sell/application/scan_router.h"

#include "core/scanner/scan_capture_providers.h"

namespace velora {

ScanRouter::ScanRouter(ScanCapture& capture) : m_capture(&capture) {}

QCoro::Task<ScanOutcome> ScanRouter::handle(QString code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        co_return ScanOutcome::unknown;
    }
    // A capture holder already destroyed reads as null here.
    if (m_capture && m_capture->state()) {
        setState(ScanRouterState{trimmed});
        co_return ScanOutcome::observed;
    }
    co_return ScanOutcome::unknown;
}

const StateHolderProvider<ScanRouter> scanRouterProvider{
    QStringLiteral("scanRouterProvider"),
    [](Ref& ref) { return std::make_unique<ScanRouter>(ref.read(scanCaptureProvider)); }};

}  // namespace velora
