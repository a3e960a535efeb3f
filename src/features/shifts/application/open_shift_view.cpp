/*
 * Mirrors two provider values, how the drawer opens and what it holds, into one state, rebuilt
 * whole whenever either changes, and passes the opening of a shift to the shift action. A value
 * that cannot be read yet leaves its field empty instead of keeping the previous one.
 */
#include "features/shifts/application/open_shift_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/shifts/shift_providers.h"
#include "features/shifts/application/shift_action.h"

namespace velora {

OpenShiftViewHolder::OpenShiftViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<OpenShiftSources>(OpenShiftSources{}, parent), m_container(container) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(drawerOpeningProvider, this, redraw);
    container.listen(drawerBalanceProvider, this, redraw);
    refresh();
}

void OpenShiftViewHolder::refresh() {
    OpenShiftSources s;
    const auto opening = m_container.read(drawerOpeningProvider);
    if (const DrawerOpening* held = opening.valueOrNull())
        s.opening = *held;
    const auto balance = m_container.read(drawerBalanceProvider);
    if (const auto* amount = balance.valueOrNull())
        s.balanceIqd = *amount;
    setState(std::move(s));
}

void OpenShiftViewHolder::openShift(std::optional<std::int64_t> typedFloatIqd) {
    ShiftAction* action = &m_container.read(shiftActionProvider);
    // Captures nothing on purpose: parameters are copied into the coroutine frame, while captures
    // would die with this local lambda when openShift() returns.
    auto run = [](ShiftAction* a, std::optional<std::int64_t> t) -> QCoro::Task<> {
        auto task = a->open(t);
        co_await std::move(task);
    };
    runUnawaited(run(action, typedFloatIqd));
}

}  // namespace velora
