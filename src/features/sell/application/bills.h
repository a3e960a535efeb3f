#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/sale/cart_state.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace velora {

class Cart;
class ParkedBillsRepository;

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

// With a store, every bill is kept on the device: each edit of the active
// bill is written at once, each change of the set of bills rewrites them all,
// and the stored bills come back on the first turn of the event loop after
// the holder is made, unless a bill already holds lines by then. Saves are
// not awaited; one that fails is logged and the next writes the bills again.
class Bills : public StateHolder<BillsState> {
    Q_OBJECT
public:
    static constexpr int kMaxBills = 6;

    explicit Bills(Cart& cart, std::shared_ptr<ParkedBillsRepository> store = nullptr);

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
    // Puts another bill's lines into the cart without storing them as an edit.
    void putInCart(CartState cart);
    void cartEdited();
    void storeAll();
    void restore();

    QPointer<Cart> m_cart;
    std::shared_ptr<ParkedBillsRepository> m_store;
    bool m_replacing = false;
};

extern const StateHolderProvider<Bills> billsProvider;

}  // namespace velora
