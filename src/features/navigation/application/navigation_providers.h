#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/navigation/destination.h"

#include <QPointer>
#include <QString>

namespace velora {

// The navigation state: which destination is active, whether the launcher
// shows instead of the shell, whether the phone cart sheet is open and how
// the sell page lists products. Each lives as long as the container (it
// survives every page change) and starts afresh when the container is rebuilt
// for another pharmacy. Nothing of it is stored.

enum class ProductView { grid, list };
// "ProductView.grid", "ProductView.list".
QString toString(ProductView view);

// True while the launcher is shown. Set true only by goHome, false only by
// ActiveDestination::select.
class AtHome : public StateHolder<bool> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;

    // Shows the launcher; only goHome calls this.
    void enterLauncher() { setState(true); }

private:
    friend class ActiveDestination;
    void leaveLauncher() { setState(false); }
};

class ActiveDestination : public StateHolder<Destination> {
    Q_OBJECT
public:
    explicit ActiveDestination(AtHome& atHome)
        : StateHolder(Destination::sell), m_atHome(&atHome) {}

    // Makes `destination` active and leaves the launcher in the same step,
    // wherever the choice was made (also for the destination already active).
    void select(Destination destination);

private:
    QPointer<AtHome> m_atHome;
};

class CartSheetOpen : public StateHolder<bool> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;
    void set(bool open) { setState(open); }
};

class ProductViewMode : public StateHolder<ProductView> {
    Q_OBJECT
public:
    using StateHolder::StateHolder;
    void set(ProductView view) { setState(view); }
};

// Starts as the negation of bootHomeSkipProvider: a skipped launcher is
// skipped from the first frame.
extern const StateHolderProvider<AtHome> atHomeProvider;
// Starts at sell.
extern const StateHolderProvider<ActiveDestination> activeDestinationProvider;
// Starts closed.
extern const StateHolderProvider<CartSheetOpen> cartSheetOpenProvider;
// Starts as the grid.
extern const StateHolderProvider<ProductViewMode> productViewModeProvider;

}  // namespace velora
