#include "features/sell/application/cart_providers.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/session/repository_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/new_id.h"

namespace velora {

void LastDispenseNotice::added(const QString& name, bool prescription, bool controlled) {
    setState(dispenseNoticeAfter(state(), name, prescription, controlled, m_clock->now()));
}

Cart::Cart() : Cart(Settings{}, nullptr) {}

Cart::Cart(Settings settings, LastDispenseNotice* notice)
    : StateHolder(CartState{}), m_settings(std::move(settings)), m_notice(notice) {
    setState(fresh(newId()));
}

CartState Cart::fresh(QString id) const {
    return freshCart(std::move(id),
                     m_settings.openingKind ? m_settings.openingKind() : PaymentKind::cash);
}

void Cart::addItem(const CatalogueItem& item, std::optional<PackLevel> level, std::int64_t qty) {
    const std::int64_t margin = m_settings.pieceMargin ? m_settings.pieceMargin() : 25;
    const bool isNew = state().lineOf(item.id) == nullptr;
    setState(cart_ops::add(state(), lineFromItem(item, level, qty, margin)));
    if (isNew && m_notice)
        m_notice->added(item.name, item.requiresPrescription, item.isControlled);
}

void Cart::add(const CartLine& line) {
    setState(cart_ops::add(state(), line));
}

void Cart::addScanned(const CatalogueItem& item, std::int64_t pieces) {
    const auto at = cart_ops::scannedLevel(item.pack(), pieces);
    if (!at) {
        addItem(item);
        return;
    }
    addItem(item, at->first, at->second);
}

void Cart::increment(const QString& productId) {
    if (const CartLine* line = state().lineOf(productId))
        setState(cart_ops::setQty(state(), productId, line->qty + 1));
}

void Cart::decrement(const QString& productId) {
    if (const CartLine* line = state().lineOf(productId))
        setState(cart_ops::setQty(state(), productId, line->qty - 1));
}

void Cart::setQty(const QString& productId, std::int64_t qty) {
    setState(cart_ops::setQty(state(), productId, qty));
}

void Cart::setLevel(const QString& productId, PackLevel level) {
    setState(cart_ops::setLevel(state(), productId, level));
}

void Cart::remove(const QString& productId) {
    setState(cart_ops::remove(state(), productId));
}

void Cart::setLineDiscount(const QString& productId, std::int64_t amount) {
    setState(cart_ops::setLineDiscount(state(), productId, amount));
}

void Cart::setDiscounts(const QHash<QString, std::int64_t>& lineDiscounts,
                        std::int64_t invoiceDiscount) {
    setState(cart_ops::setDiscounts(state(), lineDiscounts, invoiceDiscount));
}

void Cart::setPaymentKind(PaymentKind kind) {
    CartState next = state();
    next.paymentKind = kind;
    next.cashPaidIqd = 0;
    setState(std::move(next));
}

void Cart::setCashPaid(std::int64_t amount) {
    CartState next = state();
    next.cashPaidIqd = std::max<std::int64_t>(0, amount);
    setState(std::move(next));
}

void Cart::setCustomer(const QString& id, const QString& name) {
    CartState next = state();
    next.customerId = id;
    next.customerName = name;
    setState(std::move(next));
}

void Cart::clearCustomer() {
    CartState next = state();
    next.customerId.reset();
    next.customerName.reset();
    setState(std::move(next));
}

void Cart::grantOverride(const OverrideGrant& grant) {
    setState(cart_ops::grantOverride(state(), grant));
}

void Cart::dropGrants() {
    CartState next = state();
    next.overrides.clear();
    setState(std::move(next));
}

void Cart::clear() {
    setState(fresh(state().id));
}

void Cart::reset() {
    setState(fresh(newId()));
}

std::int64_t CashTendered::set(std::int64_t amount) {
    setState(std::max<std::int64_t>(0, amount));
    return state();
}

CatalogueList visibleCatalogue(const CatalogueList& catalogue, const QString& search) {
    const QString key = search.trimmed().toLower();
    const CatalogueList byName = catalogue_sort::apply(CatalogueSort::nameAsc, catalogue);
    if (!key.isEmpty())
        return searchCatalogue(byName, key);
    QList<CatalogueItem> inStock;
    for (const CatalogueItem& item : byName) {
        if (item.stockLevel != StockLevel::out)
            inStock.append(item);
    }
    return CatalogueList(inStock);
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
        Clock* clock = cartSessionValue([&] { return ref.read(clockProvider); }, &Clock::system());
        return std::make_unique<LastDispenseNotice>(clock ? *clock : Clock::system());
    }};

const StateHolderProvider<Cart> cartProvider{
    QStringLiteral("cartProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        Cart::Settings settings{
            .openingKind =
                [container] {
                    return cartSessionValue(
                        [container] {
                            const auto value = container->read(pharmacyProvider);
                            const auto* pharmacy = value.valueOrNull();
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
        return std::make_unique<Cart>(std::move(settings), &ref.read(lastDispenseNoticeProvider));
    }};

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
        const CatalogueList catalogue = cartSessionValue(
            [&] { return ref.watch(catalogueProvider).valueOr(CatalogueList{}); }, CatalogueList{});
        return visibleCatalogue(catalogue, search);
    }};

}  // namespace velora
