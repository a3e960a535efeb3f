#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "core/sync/shared_task.h"
#include "data/documents/open_terminal.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// The outcome of one automatic run over the past days.
struct AutoCloseOutcome {
    // Sealed by this run, oldest first.
    QList<QString> closed;
    // The first unsealed past date with a drawer still open, where sealing
    // stops, and those drawers.
    std::optional<QString> blockedDate;
    QList<OpenTerminal> blockedBy;
    // The refusal or failure that stopped the run, and its date.
    std::optional<QString> failure;
    std::optional<QString> failedDate;
    // Days this terminal would seal but holds: the backend was not reached,
    // or the account signed in here may not close a day.
    QList<QString> held;

    bool didSomething() const { return !closed.isEmpty(); }
    bool operator==(const AutoCloseOutcome&) const = default;
};

// The latest run: running, then its outcome; or the error of a run that
// could not run at all.
struct AutoCloseState {
    bool running = false;
    std::optional<AutoCloseOutcome> outcome;
    std::optional<QString> error;

    bool operator==(const AutoCloseState&) const = default;
};

// Seals the past days whose last drawer was handed over on this terminal,
// after catching up with the backend, oldest first, never past a day that
// still has a drawer open nor past a day another terminal seals. A run starts when the holder is
// made, when the device's switch, the settlement context, the person, the account's right or the
// repository changes, when `sweep` is called, and when the backend is reached again after a run
// that held days. Runs never overlap: a start while one runs is taken up by one more run after it.
class DayAutoClose : public StateHolder<AutoCloseState> {
    Q_OBJECT
public:
    explicit DayAutoClose(ProviderContainer& container, QObject* parent = nullptr);

    // Asks for a run and waits until it has ended; never fails (a run that
    // cannot run is logged and left in the state).
    QCoro::Task<> sweep();
    // Switches automatic sealing on this device on or off; nothing on a
    // device without a terminal id.
    QCoro::Task<> designateHere(bool on);

private:
    // Starts a run now, or one more after the running one.
    sync::SharedTask<bool> request();
    QCoro::Task<bool> runs();
    QCoro::Task<AutoCloseOutcome> runOnce();
    void inputsChanged();

    ProviderContainer& m_container;
    sync::SharedTask<bool> m_running;
    bool m_again = false;
    bool m_wasOnline = false;
};

extern const StateHolderProvider<DayAutoClose> dayAutoCloseProvider;

}  // namespace velora
