#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/sale/cart_state.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace velora {

class Cart;

// The open bills of the till. The active bill's lines live in the cart
// (cartProvider); every other open bill's cart is parked here under its id.
// There is always at least one open bill and at most kMaxBills.
struct BillsState {
    QStringList order;  // bill ids in tab order
    QString activeId;
    QHash<QString, CartState> parked;
    bool restored = false;

    friend bool operator==(const BillsState&, const BillsState&) = default;
};

class Bills : public StateHolder<BillsState> {
    Q_OBJECT
public:
    static constexpr int kMaxBills = 6;

    explicit Bills(Cart& cart);

    // Parks the active cart and opens a new, empty bill as the active one;
    // nothing while kMaxBills are open.
    void openNew();
    // Parks the active cart and makes `id` active with its parked cart (an
    // empty one when none is parked); nothing for the active bill or an id
    // that is not open.
    void switchTo(const QString& id);
    // Closes `id`: the only bill is replaced by one fresh empty bill;
    // otherwise it leaves the order and, when it was active, the last bill of
    // the order becomes active. Nothing for an id that is not open.
    void close(const QString& id);

    bool canOpenMore() const { return state().order.size() < kMaxBills; }

private:
    QPointer<Cart> m_cart;
};

extern const StateHolderProvider<Bills> billsProvider;

}  // namespace velora
