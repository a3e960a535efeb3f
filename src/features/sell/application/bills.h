#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/sale/cart_state.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velora {

class Cart;
class ParkedBillsRepository;

// The open bills of the till. The active bill lives in the cart
// (cartProvider); every other open bill is parked here under its id. There is
// always at least one open bill and at most kMaxBills.
struct BillsState {
    QStringList order;  // bill ids in tab order
    QString activeId;   // the cart's bill; always in `order`
    QHash<QString, CartState> parked;
    // The restore at start has run to its end (whether it restored bills or
    // not). A sell screen takes no input before it: a line added earlier
    // keeps the stored bills from coming back.
    bool restored = false;

    // The bill's tab number, 1-based; 0 when it is not open.
    int numberOf(const QString& id) const { return static_cast<int>(order.indexOf(id)) + 1; }

    friend bool operator==(const BillsState&, const BillsState&) = default;
};

// With a store, every bill is kept on the device: each edit of the active
// bill is written at once, each change of the set of bills rewrites them all,
// and the stored bills come back on the first turn of the event loop after
// the holder is made, unless the cart already holds lines by then. Saves are
// not awaited; one that fails is logged and the next writes the bills again.
//
// While the cart is frozen (a checkout posts the active bill) the tabs stay:
// opening, switching, discarding and closing the active bill do nothing.
//
// A stored bill is restored under its row's id, without its grants (their
// detail is not stored: checkout asks again); a row whose id is already a
// posted invoice is dropped, so a posted bill never comes back as a tab.
class Bills : public StateHolder<BillsState> {
    Q_OBJECT
public:
    static constexpr int kMaxBills = 6;
    // The settled catalogue, asked for only when a stored line must be priced
    // again.
    using CatalogueSource = std::function<QCoro::Task<CatalogueList>()>;

    explicit Bills(Cart& cart, std::shared_ptr<ParkedBillsRepository> store = nullptr,
                   CatalogueSource catalogue = {});

    // Parks the active bill and opens a new, empty one as active; nothing
    // while kMaxBills are open.
    void openNew();
    // Parks the active bill and makes `id` active; nothing for the active
    // bill or an id that is not open.
    void switchTo(const QString& id);
    // Closes `id` without posting it: the only bill is replaced by a fresh
    // one under a new id; otherwise, when it was active, the last bill of the
    // order becomes active. Nothing for an id that is not open.
    void close(const QString& id);
    // Drops every bill and leaves one fresh bill.
    void discardAll();
    // The open bills that hold lines, in tab order (the active one from the
    // cart).
    QList<CartState> pending() const;
    // After a posted sale (the cart was reset to a new id): the new id takes
    // the posted bill's tab.
    void activeWasPosted();
    // Drops the grants of every open bill (the unlocked person changed).
    void dropGrants();

    // Merges `line` into the parked bill `id` (a scan that arrived while it
    // was active); false when `id` is not a parked bill.
    bool addToParked(const QString& id, const CartLine& line);

    // Runs `landing` once the stored bills are back (at once when they are,
    // or when nothing is stored); until then such landings wait, in order, so
    // that a scan made while the bills are read lands in the restored active
    // bill instead of keeping them from coming back.
    void whenRestored(std::function<void()> landing);
    // Whether stored bills are still being read.
    bool awaitsRestore() const { return m_store && !state().restored; }

    bool canOpenMore() const { return state().order.size() < kMaxBills; }
    // The bill with this id as it stands now (a fresh one when it has no
    // contents yet).
    CartState billOf(const QString& id) const;

private:
    void putInCart(CartState cart);
    void cartEdited();
    void storeAll();
    void restore();
    void markRestored();
    void landWaiting();
    QCoro::Task<> restoring(QPointer<Bills> self);

    QPointer<Cart> m_cart;
    std::shared_ptr<ParkedBillsRepository> m_store;
    CatalogueSource m_catalogue;
    bool m_replacing = false;
    std::vector<std::function<void()>> m_waiting;
};

extern const StateHolderProvider<Bills> billsProvider;

}  // namespace velora
