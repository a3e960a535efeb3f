#include "features/sell/application/bills.h"

#include "domain/common/new_id.h"
#include "features/sell/application/cart_providers.h"

namespace velora {

namespace {

BillsState fresh() {
    BillsState state;
    const QString id = newId();
    state.order = {id};
    state.activeId = id;
    return state;
}

}  // namespace

Bills::Bills(Cart& cart) : StateHolder(fresh()), m_cart(&cart) {}

void Bills::openNew() {
    if (!canOpenMore() || !m_cart) {
        return;
    }
    BillsState next = state();
    next.parked.insert(next.activeId, m_cart->state());
    const QString id = newId();
    next.order.append(id);
    next.activeId = id;
    m_cart->replace(CartState{});
    setState(std::move(next));
}

void Bills::switchTo(const QString& id) {
    if (!m_cart || id == state().activeId || !state().order.contains(id)) {
        return;
    }
    BillsState next = state();
    next.parked.insert(next.activeId, m_cart->state());
    const CartState cart = next.parked.take(id);
    next.activeId = id;
    m_cart->replace(cart);
    setState(std::move(next));
}

void Bills::close(const QString& id) {
    if (!m_cart || !state().order.contains(id)) {
        return;
    }
    if (state().order.size() == 1) {
        m_cart->replace(CartState{});
        setState(fresh());
        return;
    }
    BillsState next = state();
    next.order.removeAll(id);
    next.parked.remove(id);
    if (id == next.activeId) {
        next.activeId = next.order.last();
        m_cart->replace(next.parked.take(next.activeId));
    }
    setState(std::move(next));
}

const StateHolderProvider<Bills> billsProvider{
    QStringLiteral("billsProvider"),
    [](Ref& ref) { return std::make_unique<Bills>(ref.read(cartProvider)); }};

}  // namespace velora
