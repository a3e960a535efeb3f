#pragma once

#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/session/shift_failure.h"
#include "domain/session/shift_figures.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace velora {

class ProviderContainer;

// Nothing under way.
struct ShiftIdle {
    bool operator==(const ShiftIdle&) const = default;
};
// An opening or a hand-over runs.
struct ShiftBusy {
    bool operator==(const ShiftBusy&) const = default;
};
// The last action was refused; screens show the message unchanged.
struct ShiftActionFailed {
    ShiftFailure failure;
    bool operator==(const ShiftActionFailed&) const = default;
};
// The last hand-over went through.
struct ShiftClosed {
    ShiftSummary summary;
    std::optional<std::int64_t> countedIqd;
    // The drawer balance recorded as the shift's expected cash.
    std::int64_t drawerBalanceIqd = 0;
    bool operator==(const ShiftClosed&) const = default;
};
using ShiftActionState = std::variant<ShiftIdle, ShiftBusy, ShiftActionFailed, ShiftClosed>;

// What follows a shift action without being awaited: a pull and an upload
// after an opening, an upload and the sweep of past days after a hand-over.
// Their failures belong to the sync engine and never undo the action.
struct ShiftAfterwards {
    std::function<void()> pullNow;
    std::function<void()> kickUpload;
    std::function<void()> sweepPastDays;
};
// The sync engine's schedulers of the container and the automatic sealing
// of past days. Tests override it.
extern const Provider<ShiftAfterwards> shiftAfterwardsProvider;

// Opening and handing over a shift from the screens. Each action reads the
// session once when called. Refusals, a missing right and any unexpected
// error end in ShiftActionFailed and false: the state never stays busy.
class ShiftAction : public StateHolder<ShiftActionState> {
    Q_OBJECT
public:
    explicit ShiftAction(ProviderContainer& container, QObject* parent = nullptr);

    // Checks the device's data against the backend, then opens a shift on
    // this terminal. The typed float counts only on a first-ever opening.
    QCoro::Task<bool> open(std::optional<std::int64_t> typedFloatIqd);
    // Hands this terminal's open shift over, with an optional count and note.
    QCoro::Task<bool> close(std::optional<std::int64_t> countedIqd, std::optional<QString> note);
    void reset() { setState(ShiftIdle{}); }

private:
    void fail(const ShiftFailure& failure) { setState(ShiftActionFailed{failure}); }

    ProviderContainer& m_container;
};

// The one holder of the container; kept alive so that a failure or a
// finished hand-over stays until the next action.
extern const StateHolderProvider<ShiftAction> shiftActionProvider;

}  // namespace velora
