#pragma once

#include "core/providers/provider.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/sale/cart_state.h"
#include "domain/sale/dispense_notice.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Clock;

// The latest dispense notice; the toast clears it when it hides. Lives as
// long as the container.
class LastDispenseNotice : public StateHolder<std::optional<DispenseNotice>> {
    Q_OBJECT
public:
    explicit LastDispenseNotice(const Clock& clock) : m_clock(&clock) {}

    void added(const QString& name, bool prescription, bool controlled);
    void clear() { setState(std::nullopt); }

private:
    const Clock* m_clock;
};

// The bill being rung up. Every operation is synchronous and replaces the
// state whole; the open bills swap whole bills in and out through `replace`.
// Lives as long as the container.
//
// While a checkout settles and posts the bill it is frozen (`freeze`): every
// edit is ignored and the open bills neither switch nor open nor close, so
// what is posted is what the reset afterwards clears. Products added
// meanwhile (a scan) are held and added, in order, when the freeze ends:
// after a posted sale that is the fresh bill.
class Cart : public StateHolder<CartState> {
    Q_OBJECT
public:
    // The checkout's hold on the bill. Its own changes go through it; the
    // bill thaws when it is destroyed, then takes the held additions.
    class Freeze {
    public:
        ~Freeze();
        Freeze(const Freeze&) = delete;
        Freeze& operator=(const Freeze&) = delete;

        void grantOverride(const OverrideGrant& grant);
        // Drops the grants of `kind`; answers how many there were.
        int dropGrants(OverrideKind kind);
        // After the bill `postedId` was posted: a fresh bill under a new id,
        // only while the cart still holds that bill. Answers whether it did.
        bool resetPosted(const QString& postedId);

    private:
        friend class Cart;
        explicit Freeze(Cart& cart) : m_cart(&cart) {}
        QPointer<Cart> m_cart;
    };

    // `openingKind` gives the payment kind of a fresh bill (read each time
    // one is made); `pieceMargin` the pharmacy's piece margin.
    struct Settings {
        std::function<PaymentKind()> openingKind;
        std::function<std::int64_t()> pieceMargin;
    };

    Cart();
    Cart(Settings settings, LastDispenseNotice* notice);

    // Adds a catalogue product at `level` (else its default sale level),
    // merged into its line; a product new to the bill is reported to the
    // dispense notice.
    void addItem(const CatalogueItem& item, std::optional<PackLevel> level = std::nullopt,
                 std::int64_t qty = 1);
    // The merge step behind addItem: `line` carries its level and count.
    void add(const CartLine& line);
    // A scan of `pieces`: one default-level unit for 1 or fewer, else the
    // largest level that divides.
    void addScanned(const CatalogueItem& item, std::int64_t pieces);
    // The line such a scan adds, priced with this cart's piece margin (for a
    // bill that is not in the cart).
    CartLine scannedLine(const CatalogueItem& item, std::int64_t pieces) const;
    void increment(const QString& productId);
    void decrement(const QString& productId);
    void setQty(const QString& productId, std::int64_t qty);
    void setLevel(const QString& productId, PackLevel level);
    void remove(const QString& productId);
    // Puts a removed line back where it stood (an undo); nothing while the
    // bill holds that product again.
    void restore(const CartLine& line, qsizetype index);
    void setLineDiscount(const QString& productId, std::int64_t amount);
    void setDiscounts(const QHash<QString, std::int64_t>& lineDiscounts,
                      std::int64_t invoiceDiscount);
    void setPaymentKind(PaymentKind kind);
    void setCashPaid(std::int64_t amount);
    void setCustomer(const QString& id, const QString& name);
    void clearCustomer();
    void grantOverride(const OverrideGrant& grant);
    // Drops every grant (the person at the till changed: checkout asks again).
    void dropGrants();
    // Empties the bill and keeps its id.
    void clear();
    // Empties the bill under a new id (after a posted sale).
    void reset();
    // Puts another bill in place (the open bills switch through it).
    void replace(CartState cart);

    // Freezes the bill for a checkout; null while it is frozen already.
    std::unique_ptr<Freeze> freeze();
    bool isFrozen() const { return m_frozen; }
    // Additions waiting for the freeze to end.
    int heldCount() const { return static_cast<int>(m_held.size()); }

private:
    CartState fresh(QString id) const;
    // Whether an edit may change the bill now; false while frozen.
    bool editable() const { return !m_frozen; }
    void thaw();

    Settings m_settings;
    QPointer<LastDispenseNotice> m_notice;
    bool m_frozen = false;
    std::vector<std::function<void()>> m_held;
};

// The cash the customer handed over; never negative.
class CashTendered : public StateHolder<std::int64_t> {
    Q_OBJECT
public:
    std::int64_t set(std::int64_t amount);
};

// The search text of the sell page's product grid.
class ProductSearch : public StateHolder<QString> {
    Q_OBJECT
public:
    void set(const QString& text) { setState(text); }
};

// What changes when the active bill is another one, gains its first line,
// loses its last or changes payment kind.
struct CartIdentity {
    QString invoiceId;
    bool isEmpty = true;
    PaymentKind payment = PaymentKind::cash;

    friend bool operator==(const CartIdentity&, const CartIdentity&) = default;
};

// The products to show: with a blank search every product in stock by name,
// else the search over all products by name (out of stock included).
CatalogueList visibleCatalogue(const CatalogueList& catalogue, const QString& search);

extern const StateHolderProvider<LastDispenseNotice> lastDispenseNoticeProvider;
extern const StateHolderProvider<Cart> cartProvider;
extern const Provider<CartIdentity> cartIdentityProvider;
// Back to 0 whenever the cart's identity changes; disposed with its last
// listener.
extern const StateHolderProvider<CashTendered> cashTenderedProvider;
// The totals of the active bill, rounded to the posting context's cash step
// (250 while there is none).
extern const Provider<CartTotals> cartTotalsProvider;
extern const StateHolderProvider<ProductSearch> productSearchProvider;
extern const Provider<CatalogueList> visibleCatalogueProvider;

}  // namespace velora
