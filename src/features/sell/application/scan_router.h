#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <optional>

namespace velora {

class ScanCapture;

// What became of one scan.
enum class ScanOutcome {
    // Nothing matched the code (an empty code is never looked up).
    unknown,
    // The scanner test was capturing: the code was only recorded.
    observed,
};

struct ScanRouterState {
    // The last code recorded while capturing.
    std::optional<QString> lastObserved;

    friend bool operator==(const ScanRouterState&, const ScanRouterState&) = default;
};

// Receives every accepted scan of the signed-in interface. The code is
// trimmed; an empty code is unknown; while the scanner test captures, the
// code is recorded and goes nowhere else. Resolving a code to a product and
// acting on it by the active destination belongs to the sell page, which
// does not exist yet, so every other code is unknown for now.
class ScanRouter : public StateHolder<ScanRouterState> {
    Q_OBJECT
public:
    explicit ScanRouter(ScanCapture& capture);

    QCoro::Task<ScanOutcome> handle(QString code);

private:
    QPointer<ScanCapture> m_capture;
};

extern const StateHolderProvider<ScanRouter> scanRouterProvider;

}  // namespace velora
