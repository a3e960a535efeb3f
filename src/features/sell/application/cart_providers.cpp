/*
 * Owns the bill being sold and derives its identity, totals and the visible catalogue. Each edit
 * in Cart first asks editable(), then builds a new CartState, often through cart_ops, and
 * publishes it with setState. freeze hands out a token: while it lives, additions are queued and
 * other edits are ignored, but the token itself can still change grants or start the next bill.
 * Destroying the token thaws the cart and replays the queue. The providers below wire these
 * holders to settings, session and clock.
 */
#include "features/sell/application/cart_providers.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/new_id.h"

namespace velora {

void LastDispenseNotice::added(const QString& name, bool prescription, bool controlled) {
    setState(dispenseNoticeAfter(state(), name, prescription, controlled, m_clock->now()));
}

// Without settings or a notice, bills open as cash, the piece margin is 25 and additions are not
// announced.
Cart::Cart() : Cart(Settings{}, nullptr) {}

// The base class needs a state before the settings are stored, so it gets a blank one. The real
// opening bill is set in the body because fresh reads m_settings.
Cart::Cart(Settings settings, LastDispenseNotice* notice)
    : StateHolder(CartState{}), m_settings(std::move(settings)), m_notice(notice) {
    setState(fresh(newId()));
}

// The opening kind is asked for each new bill, so a changed setting applies from the next bill on
// and leaves the current one alone.
CartState Cart::fresh(QString id) const {
    return freshCart(std::move(id),
                     m_settings.openingKind ? m_settings.openingKind() : PaymentKind::cash);
}

void Cart::addItem(const CatalogueItem& item, std::optional<PackLevel> level, std::int64_t qty) {
    if (!editable()) {
        // The item is copied into the closure, since the caller's reference may be gone by the
        // time it runs. Margin and notice are worked out at replay, not now.
        m_held.push_back([this, item, level, qty] { addItem(item, level, qty); });
        return;
    }
    const std::int64_t margin = m_settings.pieceMargin ? m_settings.pieceMargin() : 25;
    // This has to be checked before setState: afterwards the product would be on the bill either
    // way. Adding more of a product already there gives no notice.
    const bool isNew = state().lineOf(item.id) == nullptr;
    setState(cart_ops::add(state(), lineFromItem(item, level, qty, margin)));
    if (isNew && m_notice)
        m_notice->added(item.name, item.requiresPrescription, item.isControlled);
}

// Takes a finished line as it is: no margin is applied and no dispense notice is raised.
void Cart::add(const CartLine& line) {
    if (!editable()) {
        m_held.push_back([this, line] { add(line); });
        return;
    }
    setState(cart_ops::add(state(), line));
}

// scannedLevel turns the piece count into a pack level and a quantity at that level. When it finds
// none, the item is added as if picked without a scan.
void Cart::addScanned(const CatalogueItem& item, std::int64_t pieces) {
    const auto at = cart_ops::scannedLevel(item.pack(), pieces);
    if (!at) {
        addItem(item);
        return;
    }
    addItem(item, at->first, at->second);
}

// Builds the line a scan would give without changing the bill, so it also answers while the cart
// is frozen.
CartLine Cart::scannedLine(const CatalogueItem& item, std::int64_t pieces) const {
    const std::int64_t margin = m_settings.pieceMargin ? m_settings.pieceMargin() : 25;
    const auto at = cart_ops::scannedLevel(item.pack(), pieces);
    if (!at)
        return lineFromItem(item, std::nullopt, 1, margin);
    return lineFromItem(item, at->first, at->second, margin);
}

void Cart::increment(const QString& productId) {
    if (!editable())
        return;
    if (const CartLine* line = state().lineOf(productId))
        setState(cart_ops::setQty(state(), productId, line->qty + 1));
}

// From a quantity of 1 this passes 0 on, and cart_ops::setQty decides what becomes of the line. An
// unknown product changes nothing.
void Cart::decrement(const QString& productId) {
    if (!editable())
        return;
    if (const CartLine* line = state().lineOf(productId))
        setState(cart_ops::setQty(state(), productId, line->qty - 1));
}

void Cart::setQty(const QString& productId, std::int64_t qty) {
    if (!editable())
        return;
    setState(cart_ops::setQty(state(), productId, qty));
}

void Cart::setLevel(const QString& productId, PackLevel level) {
    if (!editable())
        return;
    setState(cart_ops::setLevel(state(), productId, level));
}

void Cart::remove(const QString& productId) {
    if (!editable())
        return;
    setState(cart_ops::remove(state(), productId));
}

void Cart::restore(const CartLine& line, qsizetype index) {
    if (!editable())
        return;
    setState(cart_ops::restore(state(), line, index));
}

void Cart::setLineDiscount(const QString& productId, std::int64_t amount) {
    if (!editable())
        return;
    setState(cart_ops::setLineDiscount(state(), productId, amount));
}

// Line and invoice discounts go through one setState, so listeners never see the new ones of one
// sort beside the old ones of the other.
void Cart::setDiscounts(const QHash<QString, std::int64_t>& lineDiscounts,
                        std::int64_t invoiceDiscount) {
    if (!editable())
        return;
    setState(cart_ops::setDiscounts(state(), lineDiscounts, invoiceDiscount));
}

void Cart::setPaymentKind(PaymentKind kind) {
    if (!editable())
        return;
    CartState next = state();
    next.paymentKind = kind;
    // The part payment is dropped on every call, even when the same kind is chosen again, so an
    // amount entered before does not carry over.
    next.cashPaidIqd = 0;
    setState(std::move(next));
}

void Cart::setCashPaid(std::int64_t amount) {
    if (!editable())
        return;
    CartState next = state();
    // Only the lower bound is kept here. The amount may exceed the total, and the panel clamps it
    // when drawing.
    next.cashPaidIqd = std::max<std::int64_t>(0, amount);
    setState(std::move(next));
}

void Cart::setCustomer(const QString& id, const QString& name) {
    if (!editable())
        return;
    CartState next = state();
    next.customerId = id;
    next.customerName = name;
    setState(std::move(next));
}

void Cart::clearCustomer() {
    if (!editable())
        return;
    CartState next = state();
    next.customerId.reset();
    next.customerName.reset();
    setState(std::move(next));
}

void Cart::grantOverride(const OverrideGrant& grant) {
    if (!editable())
        return;
    setState(cart_ops::grantOverride(state(), grant));
}

// Removes grants of every kind, unlike the token's dropGrants, which takes a single kind.
void Cart::dropGrants() {
    if (!editable())
        return;
    CartState next = state();
    next.overrides.clear();
    setState(std::move(next));
}

// Empties the bill but keeps its id, so it is still the same invoice to whoever holds that id.
// reset below draws a new one.
void Cart::clear() {
    if (!editable())
        return;
    setState(fresh(state().id));
}

void Cart::reset() {
    if (!editable())
        return;
    setState(fresh(newId()));
}

void Cart::replace(CartState cart) {
    if (!editable())
        return;
    setState(std::move(cart));
}

// Only one token exists at a time. A caller that gets null does not own the freeze and must not go
// on as if it did.
std::unique_ptr<Cart::Freeze> Cart::freeze() {
    if (m_frozen)
        return nullptr;
    m_frozen = true;
    return std::unique_ptr<Freeze>(new Freeze(*this));
}

void Cart::thaw() {
    // The flag is lowered before the replay; otherwise each addition would find the cart frozen
    // and queue itself again.
    m_frozen = false;
    // Each held addition runs as if it arrived now; one that freezes the
    // bill again (it cannot: the checkout is done) would hold the rest.
    std::vector<std::function<void()>> held = std::move(m_held);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before additions
    // can be queued again. The held ones run in the order they arrived.
    m_held.clear();
    for (auto& addition : held)
        addition();
}

// The freeze ends with the token's lifetime, so an early return or an exception in its owner thaws
// the cart too.
Cart::Freeze::~Freeze() {
    if (m_cart)
        m_cart->thaw();
}

// Writes the state directly, since Cart::grantOverride refuses while the cart is frozen.
void Cart::Freeze::grantOverride(const OverrideGrant& grant) {
    if (m_cart)
        m_cart->setState(cart_ops::grantOverride(m_cart->state(), grant));
}

int Cart::Freeze::dropGrants(OverrideKind kind) {
    if (!m_cart)
        return 0;
    CartState next = m_cart->state();
    const auto dropped =
        next.overrides.removeIf([kind](const OverrideGrant& grant) { return grant.kind == kind; });
    // Listeners are told only when a grant was really removed; the return value is the number
    // dropped.
    if (dropped > 0)
        m_cart->setState(std::move(next));
    return static_cast<int>(dropped);
}

// The id check keeps a late call from wiping a bill other than the posted one. The next bill gets
// a new id, and additions held during the freeze land on it once the token is destroyed.
bool Cart::Freeze::resetPosted(const QString& postedId) {
    if (!m_cart || m_cart->state().id != postedId)
        return false;
    m_cart->setState(m_cart->fresh(newId()));
    return true;
}

// Negative amounts are stored as 0. The stored value is returned, so the caller sees what was
// kept.
std::int64_t CashTendered::set(std::int64_t amount) {
    setState(std::max<std::int64_t>(0, amount));
    return state();
}

namespace {

// Whether the list is in name order already (as the live catalogue arrives):
// a stable sort would then give it back unchanged, only copied and without
// its shared search text.
bool cartProvidersInNameOrder(const CatalogueList& list) {
    for (qsizetype i = 1; i < list.size(); ++i) {
        // Equal names count as in order, which matches a stable sort leaving them in place.
        if (QStringView(list[i - 1].name).compare(QStringView(list[i].name), Qt::CaseSensitive) > 0)
            return false;
    }
    return true;
}

}  // namespace

// Only an empty search hides products that are out of stock. With a key, the whole list goes to
// searchCatalogue without that filter. The key is trimmed first, so a search of blanks counts as
// empty.
CatalogueList visibleCatalogue(const CatalogueList& catalogue, const QString& search) {
    const QString key = search.trimmed().toLower();
    const CatalogueList byName = cartProvidersInNameOrder(catalogue)
                                     ? catalogue
                                     : catalogue_sort::apply(CatalogueSort::nameAsc, catalogue);
    if (!key.isEmpty())
        return searchCatalogue(byName, key);
    // The items are shared, never copied: a keystroke back to an empty search
    // must not copy the whole catalogue.
    std::vector<CatalogueItemPtr> inStock;
    inStock.reserve(std::size_t(byName.size()));
    byName.forEachShared([&inStock](std::size_t, const CatalogueItemPtr& item) {
        if (item->stockLevel != StockLevel::out)
            inStock.push_back(item);
    });
    return CatalogueList(std::move(inStock));
}

namespace {

// A value read from the session, or the fallback while it cannot be read
// (no database in the container, still loading).
template <class F, class T>
T cartSessionValue(F&& read, T fallback) {
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

const StateHolderProvider<LastDispenseNotice> lastDispenseNoticeProvider{
    QStringLiteral("lastDispenseNoticeProvider"), [](Ref& ref) {
        // Two fallbacks: the system clock is used when the read throws, and again when it answers
        // null.
        Clock* clock = cartSessionValue([&] { return ref.read(clockProvider); }, &Clock::system());
        return std::make_unique<LastDispenseNotice>(clock ? *clock : Clock::system());
    }};

const StateHolderProvider<Cart> cartProvider{
    QStringLiteral("cartProvider"), [](Ref& ref) {
        // The closures keep the container and read through it when called, so each use gets the
        // value of that moment.
        ProviderContainer* container = &ref.container();
        Cart::Settings settings{
            .openingKind =
                [container] {
                    return cartSessionValue(
                        [container] {
                            const auto value = container->read(pharmacyProvider);
                            const auto* pharmacy = value.valueOrNull();
                            // The profile can be missing in two ways, not loaded or loaded without
                            // a pharmacy. Both open the bill as cash, as does any method other
                            // than "credit".
                            return pharmacy && *pharmacy &&
                                           (*pharmacy)->defaultPaymentMethod ==
                                               QStringLiteral("credit")
                                       ? PaymentKind::credit
                                       : PaymentKind::cash;
                        },
                        PaymentKind::cash);
                },
            .pieceMargin =
                [container] {
                    return cartSessionValue(
                        [container] {
                            return std::int64_t{container->read(pieceMarginPctProvider)};
                        },
                        std::int64_t{25});
                }};
        // The notice holder is read, not watched: a watched change would rebuild the cart and lose
        // the bill.
        return std::make_unique<Cart>(std::move(settings), &ref.read(lastDispenseNoticeProvider));
    }};

// Narrows the bill to three fields, so that changing a quantity from 2 to 3 leaves the identity
// equal. The first line added, a new id or another payment kind changes it, and the tendered cash
// then starts again at 0.
const Provider<CartIdentity> cartIdentityProvider{
    QStringLiteral("cartIdentityProvider"), [](Ref& ref) {
        const CartState& cart = ref.watch(cartProvider).state();
        return CartIdentity{
            .invoiceId = cart.id, .isEmpty = cart.isEmpty(), .payment = cart.paymentKind};
    }};

const StateHolderProvider<CashTendered> cashTenderedProvider{
    QStringLiteral("cashTenderedProvider"),
    [](Ref& ref) {
        // Watching the identity makes a fresh holder (at 0) whenever it changes.
        ref.watch(cartIdentityProvider);
        return std::make_unique<CashTendered>();
    },
    Lifetime::AutoDispose};

const Provider<CartTotals> cartTotalsProvider{
    QStringLiteral("cartTotalsProvider"),
    [](Ref& ref) {
        const CartState& cart = ref.watch(cartProvider).state();
        const std::int64_t tendered = ref.watch(cashTenderedProvider).state();
        // The rounding step comes from the posting context and is 250 while there is none or the
        // gate cannot be read. The gate is watched, so the totals follow when the context arrives.
        const std::int64_t step = cartSessionValue(
            [&] {
                const PostingGate gate = ref.watch(postingGateProvider);
                const auto* context = std::get_if<PostingContext>(&gate);
                return context ? context->cashRounding : std::int64_t{250};
            },
            std::int64_t{250});
        return cartTotalsOf(cart, step, tendered);
    },
    Lifetime::AutoDispose};

const StateHolderProvider<ProductSearch> productSearchProvider{
    QStringLiteral("productSearchProvider"),
    [](Ref&) { return std::make_unique<ProductSearch>(); }};

const Provider<CatalogueList> visibleCatalogueProvider{
    QStringLiteral("visibleCatalogueProvider"), [](Ref& ref) {
        const QString search = ref.watch(productSearchProvider).state();
        // While the catalogue is loading or cannot be read, the list is empty and no error reaches
        // the screen. Watching it brings the items in once they arrive.
        const CatalogueList catalogue = cartSessionValue(
            [&] { return ref.watch(catalogueProvider).valueOr(CatalogueList{}); }, CatalogueList{});
        return visibleCatalogue(catalogue, search);
    }};

}  // namespace velora
