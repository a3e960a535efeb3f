/*
 * Coroutines that put a question before leaving a sale, closing a bill or ending a shift. The
 * state needed for the question is read first, then the answer is awaited, and the action follows.
 * The first two hold their target in a QPointer, because it may be destroyed while the answer is
 * awaited.
 */
#include "features/shell/application/shell_flows.h"

#include "core/providers/provider_container.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"

#include <QPointer>

namespace velora::shell_flows {

QCoro::Task<> goHome(ProviderContainer* container,
                     std::function<QCoro::Task<bool>(CartState)> confirmLeave) {
    const QPointer<AtHome> atHome(&container->read(atHomeProvider));
    const Destination active = container->read(activeDestinationProvider).state();
    const CartState cart = container->read(cartProvider).state();
    if (active == Destination::sell && !cart.isEmpty()) {
        auto asking = confirmLeave(cart);
        const bool leave = co_await std::move(asking);
        if (!leave)
            co_return;
    }
    if (atHome)
        atHome->enterLauncher();
}

QCoro::Task<> closeBill(ProviderContainer* container, QString id,
                        std::function<QCoro::Task<bool>(CartState)> confirmClose) {
    Bills& bills = container->read(billsProvider);
    QPointer<Bills> guard(&bills);
    std::optional<CartState> cart;
    // The active bill's lines are read from the cart provider and a waiting bill's from the parked
    // map, so the question is asked with the lines of the bill being closed.
    if (bills.state().activeId == id) {
        cart = container->read(cartProvider).state();
    } else if (bills.state().parked.contains(id)) {
        cart = bills.state().parked.value(id);
    }
    if (cart) {
        auto asking = confirmClose(*cart);
        const bool yes = co_await std::move(asking);
        if (!yes)
            co_return;
    }
    if (guard)
        guard->close(id);
}

QCoro::Task<> settleShift(QCoro::Task<bool> settling, std::function<void()> showHandOver) {
    const bool settled = co_await std::move(settling);
    if (settled && showHandOver)
        showHandOver();
}

}  // namespace velora::shell_flows
