#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/navigation/destination.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <optional>

namespace velora {

class ActiveDestination;
class ProviderContainer;
class ScanCapture;

// What became of one scan.
enum class ScanOutcome {
    // Nothing matched the code (an empty code is never looked up).
    unknown,
    // The scanner test was capturing: the code was only recorded.
    observed,
    // A stock screen was showing: the code became its search.
    sentToScreen,
    // A stock screen was showing, but the code carries nothing to search by.
    detailsUnmatched,
};

struct ScanRouterState {
    // The last code recorded while capturing.
    std::optional<QString> lastObserved;

    friend bool operator==(const ScanRouterState&, const ScanRouterState&) = default;
};

// Receives every accepted scan of the signed-in interface. The code is
// trimmed; an empty code is unknown; while the scanner test captures, the
// code is recorded and goes nowhere else. While a stock screen is the active
// destination the code becomes that screen's search. Resolving a code to a
// product for the bill belongs to the sell page, which does not exist yet,
// so every other code is unknown for now.
class ScanRouter : public StateHolder<ScanRouterState> {
    Q_OBJECT
public:
    ScanRouter(ProviderContainer& container, ScanCapture& capture, ActiveDestination& active);

    QCoro::Task<ScanOutcome> handle(QString code);

private:
    ProviderContainer* m_container;
    QPointer<ScanCapture> m_capture;
    QPointer<ActiveDestination> m_active;
};

// The destinations whose screens take a scan as a search.
bool takesScansAsSearch(Destination destination);

extern const StateHolderProvider<ScanRouter> scanRouterProvider;

}  // namespace velora
